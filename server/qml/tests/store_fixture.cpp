/*
 * Gives the store tests canned HTTP answers and a launcher whose services ask for them. The server
 * runs from construction on, so answers can be set and its address read before anything else. The
 * methods that push a view, install or uninstall first go through ensureServices, which points
 * both stores at that server and builds the extension registry. Link openings end up in a fake app
 * database, which openedTargets, offerOpener and clearOpened reach through m_apps; until that
 * pointer is set they find or do nothing.
 */
#include "server/qml/tests/store_fixture.h"

#include "server/apps/app_service.h"
#include "server/core/service_registry.h"
#include "server/extensions/extension_registry.h"
#include "server/extensions/orvanta_store_service.h"
#include "server/extensions/raycast_store_service.h"
#include "server/extensions/store/orvanta_store_view_host.h"
#include "server/extensions/store/raycast_store_view_host.h"
#include "server/extensions/store/store_detail_host.h"
#include "server/qml/tests/launcher_fixture.h"
#include "server/views/action_panel_state.h"
#include "server/views/action_panel_view.h"
#include "server/views/base_view.h"
#include "server/views/navigation_controller.h"
#include "tests/support/launcher/headless_launcher.h"
#include "tests/support/local_http_server.h"
#include "tests/support/root/fake_app_database.h"
#include "tests/support/test_zip.h"
#include "tests/support/wait_until.h"

#include <QBuffer>
#include <QColor>
#include <QImage>

#include <filesystem>

StoreFixture::StoreFixture(LauncherFixture &launcher, QObject *parent)
    : QObject(parent), m_launcher(launcher), m_server(std::make_unique<testsupport::LocalHttpServer>()) {}

StoreFixture::~StoreFixture() {
  // m_ready tells that ensureServices set the variable. A fixture that was never used leaves the
  // process environment as it found it.
  if (m_ready)
    qunsetenv("ORVANTA_API_URL");
}

void StoreFixture::ensureServices() {
  // The exchange sets the flag and gives its former value in one step, so the body runs on the
  // first call only. Later calls keep the same stores and registry, and with them what was
  // installed before.
  if (std::exchange(m_ready, true))
    return;
  testsupport::HeadlessLauncher &launcher = m_launcher.launcher();
  ServiceRegistry &services = launcher.services();
  // The own store reads its address when it is made.
  qputenv("ORVANTA_API_URL", baseUrl().toUtf8() + "/v1");
  services.setRaycastStore(std::make_unique<RaycastStoreService>(baseUrl() + QStringLiteral("/api/v1")));
  services.setOrvantaStore(std::make_unique<OrvantaStoreService>());
  // The only folder handed to the registry lies under the launcher's profile, which keeps test
  // bundles apart from extensions installed elsewhere on the machine. It is created before the
  // first scan, so that the scan finds a folder, though an empty one.
  const std::filesystem::path user = std::filesystem::path(launcher.profile().root().toStdString()) / "extensions";
  std::filesystem::create_directories(user);
  services.setExtensionRegistry(std::make_unique<ExtensionRegistry>(nullptr, std::vector{user}));
  ExtensionRegistry *extensions = services.extensionRegistry();
  extensions->scanAll();
  // As the start-up's reload does: every change is followed by a scan.
  QObject::connect(
      extensions, &ExtensionRegistry::extensionsChanged, extensions, [extensions] { extensions->scanAll(); },
      Qt::DirectConnection);
  // An app service that is already registered stays. The factory below then never runs for this
  // fixture and m_apps remains null, so openedTargets gives an empty list.
  if (!services.appService())
    services.setAppService(std::make_unique<AppService>([this]() -> std::unique_ptr<AbstractAppDatabase> {
      // The unique_ptr goes to the caller of the factory; m_apps only borrows the object, to read
      // its calls and add openers later.
      auto database = std::make_unique<testsupport::FakeAppDatabase>();
      m_apps = database.get();
      return database;
    }));
  // The root comes last, when the stores, the registry and the app service can already be looked
  // up.
  m_launcher.ensureRoot();
}

QString StoreFixture::baseUrl() const { return m_server->baseUrl().toString(); }

void StoreFixture::serveJson(const QString &target, const QString &json, int delayMs) {
  m_server->setResponse(target, {.status = 200, .body = json.toUtf8(), .contentType = "application/json",
                                 .delayMs = delayMs});
}

void StoreFixture::servePng(const QString &path, const QString &color, int size) {
  QImage image(size, size, QImage::Format_ARGB32);
  image.fill(QColor(color));
  // The buffer writes straight into this array, so the encoded picture is complete once save
  // returns.
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  m_server->setResponse(path, {.status = 200, .body = bytes, .contentType = "image/png"});
}

QByteArray StoreFixture::bundleZip(const QString &name) const {
  const std::filesystem::path scratch(m_launcher.launcher().profile().root().toStdString());
  // The archive holds one top folder with the manifest inside. The name is pasted into the JSON
  // unescaped, so it must not contain quotes or backslashes; "hello" gives {"name":"hello", ...}
  // with a single view command, "go".
  return testsupport::makeZip(
      scratch, {{.name = "pkg/", .content = {}, .folder = true},
                {.name = "pkg/package.json",
                 .content = R"({"name":")" + name.toStdString() + R"(","commands":[{"name":"go","mode":"view"}]})"}});
}

void StoreFixture::serveBundle(const QString &path, const QString &name) {
  m_server->setResponse(path, {.status = 200, .body = bundleZip(name), .contentType = "application/zip"});
}

bool StoreFixture::install(const QString &id) {
  ensureServices();
  ExtensionRegistry *extensions = m_launcher.launcher().services().extensionRegistry();
  // The part after the last dot names the package: "store.raycast.hello" is installed from a
  // bundle named "hello", and an id without a dot is used whole.
  extensions->installFromZip(id, bundleZip(id.section(u'.', -1)));
  // The registry is asked repeatedly rather than once, as the extension need not be there when
  // installFromZip returns. False means that it had not appeared when the wait ended.
  return testsupport::waitUntil([extensions, &id] { return extensions->isInstalled(id); });
}

bool StoreFixture::uninstall(const QString &id) {
  ensureServices();
  return m_launcher.launcher().services().extensionRegistry()->uninstall(id);
}

int StoreFixture::requestCount(const QString &part) const {
  // This is a plain substring test on the recorded targets: "page=1" also counts "page=10",
  // repeated requests count each time, and an empty part counts them all.
  return int(std::ranges::count_if(m_server->requests(), [&part](const QString &target) { return target.contains(part); }));
}

namespace {

// A template, so that pushView receives the host under its own class while the QML side gets a
// plain QObject. Callers run ensureServices before they construct the host, so the services are in
// place by then.
template <typename Host> QObject *pushed(NavigationController &nav, Host *host) {
  nav.pushView(host);
  return host;
}

} // namespace

QObject *StoreFixture::pushRaycastListing() {
  ensureServices();
  return pushed(m_launcher.launcher().nav(), new RaycastStoreViewHost);
}

QObject *StoreFixture::pushOrvantaListing() {
  ensureServices();
  return pushed(m_launcher.launcher().nav(), new OrvantaStoreViewHost);
}

QObject *StoreFixture::pushRaycastPage(const QString &author, const QString &name) {
  ensureServices();
  return pushed(m_launcher.launcher().nav(), new RaycastStoreDetailHost(author, name));
}

QObject *StoreFixture::pushOrvantaPage(const QString &handle, const QString &name) {
  ensureServices();
  return pushed(m_launcher.launcher().nav(), new OrvantaStoreDetailHost(handle, name));
}

QObject *StoreFixture::currentHost() const { return m_launcher.launcher().nav().currentView(); }

bool StoreFixture::runAction(const QString &title) {
  BaseView *view = m_launcher.launcher().nav().currentView();
  // The cast gives null for a panel that is missing or of another kind, and both end in false,
  // just as having no current view does.
  const auto *list = view ? dynamic_cast<const ActionListView *>(view->actionPanelView()) : nullptr;
  if (!list || !list->state())
    return false;
  for (const auto &section : list->state()->sections())
    for (const auto &action : section->actions())
      if (action->title() == title) {
        // The first exact match in section order wins when titles repeat. Returning right
        // afterwards matters, since the action may change the view whose sections the loops are
        // walking. True says that the action was found and handed over, not that it succeeded.
        m_launcher.launcher().nav().executeAction(action.get());
        return true;
      }
  return false;
}

QStringList StoreFixture::openedTargets() const {
  QStringList targets;
  if (m_apps)
    for (const std::string &call : m_apps->calls)
      targets.append(QString::fromStdString(call));
  return targets;
}

void StoreFixture::offerOpener(const QString &target) {
  // Openers are kept by exact target and only once m_apps is set, so a push or an install has to
  // come before this call.
  if (m_apps)
    m_apps->defaultOpeners[target] = testsupport::app(QStringLiteral("browser"), QStringLiteral("Browser"));
}

void StoreFixture::clearOpened() {
  // Only the record of calls is emptied; openers offered earlier stay in force.
  if (m_apps)
    m_apps->calls.clear();
}
