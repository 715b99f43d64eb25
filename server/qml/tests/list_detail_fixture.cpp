/*
 * Opens clipboard, browser, file search and dmenu views in the launcher of a LauncherFixture and
 * supplies their data. world() sets up the shared stores on first use; clipboard() and browsers()
 * build on it, each installing its service and extension once, after which launch() finds a
 * command by id and opens its view. Clipboard content goes in through the service, whose signal
 * brings back the new entry's id. Browser requests wait in scripted peers until a test answers
 * them, so a browser has to be connected before its answers can be given.
 */
#include "server/core/hook_guard.h"
#include "server/qml/tests/list_detail_fixture.h"

#include "server/browser/browser_extension_service.h"
#include "server/browser/views/browser_extension.h"
#include "server/clipboard/clipboard_service.h"
#include "server/clipboard/views/clipboard_extension.h"
#include "server/clipboard/views/clipboard_history_view_host.h"
#include "server/commands/abstract_command_repository.h"
#include "server/commands/preference_store.h"
#include "server/core/application_context.h"
#include "server/core/directories.h"
#include "server/core/local_storage_service.h"
#include "server/core/service_registry.h"
#include "server/files/views/search_files_view_host.h"
#include "server/launcher/dmenu/dmenu_view_host.h"
#include "server/qml/tests/launcher_fixture.h"
#include "server/root/command_root_item.h"
#include "server/root/root_entrypoints.h"
#include "server/root/root_item_manager.h"
#include "server/views/action_panel_state.h"
#include "server/views/action_panel_view.h"
#include "server/views/actions.h"
#include "server/views/navigation_controller.h"
#include "tests/support/browser/scripted_browser_peer.h"
#include "tests/support/clipboard/loopback_clipboard_server.h"
#include "tests/support/core/profile_database.h"
#include "tests/support/launcher/headless_launcher.h"
#include "tests/support/wait_until.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QUrl>

#include <filesystem>
#include <map>

// Members are destroyed in reverse order: the preference store guard goes first and the database
// last, after the peers and this struct's shares in the extensions. The server is a plain pointer
// that World does not delete.
struct ListDetailFixture::World {
  testsupport::ProfileMainDatabase opened = testsupport::openProfileMainDatabase(false);
  testsupport::LoopbackClipboardServer *server = nullptr;
  std::shared_ptr<ClipboardExtension> clipboard;
  std::shared_ptr<BrowserExtension> browser;
  std::map<QString, std::shared_ptr<testsupport::ScriptedBrowserPeer>> peers;
  core::HookGuard preferenceStore;
};

// The launcher fixture is held by reference and has to outlive this object.
ListDetailFixture::ListDetailFixture(LauncherFixture &launcher, QObject *parent)
    : QObject(parent), m_launcher(launcher) {}

// Defined where World is a complete type, which destroying m_world needs.
ListDetailFixture::~ListDetailFixture() = default;

ServiceRegistry &ListDetailFixture::services() const { return m_launcher.launcher().services(); }

// The stores and root items the commands need, once.
ListDetailFixture::World &ListDetailFixture::world() {
  if (m_world)
    return *m_world;
  m_world = std::make_unique<World>();
  ServiceRegistry &registry = services();
  // clipboard() later puts its database file into this directory.
  std::filesystem::create_directories(core::dataDir());
  registry.setLocalStorage(std::make_unique<LocalStorageService>(m_world->opened.database.connection()));
  // A manager that is already installed stays, together with the providers it holds.
  if (!registry.rootItemManager())
    registry.setRootItemManager(std::make_unique<RootItemManager>(*registry.config(), nullptr));
  // The preference store works on the root item manager, so this step comes after the manager is
  // in place. The guard is kept in World, so the store's scope lasts as long as World does.
  m_world->preferenceStore = scopedPreferenceStore(std::make_shared<RootPreferenceStore>(*registry.rootItemManager()));
  return *m_world;
}

// Needs the root item manager from world(), so callers run that first. The manager gets a share in
// the extension; launch() does not look there but reads the commands from the extension itself.
void ListDetailFixture::adopt(std::shared_ptr<AbstractCommandRepository> extension) {
  RootItemManager &manager = *services().rootItemManager();
  manager.addProvider(std::make_unique<ExtensionRootProvider>(std::move(extension)));
  manager.reloadProviders();
}

// Compares ids in their text form, such as "clipboard:history". Returns null for an unknown id,
// before anything is launched, and also when the current view is not a ViewHostBase.
QObject *ListDetailFixture::launch(const AbstractCommandRepository &extension, const QString &id) {
  m_launcher.ensureRoot();
  std::shared_ptr<AbstractCmd> command;
  for (const auto &each : extension.commands())
    if (each->uniqueId().toString() == id)
      command = each;
  if (!command)
    return nullptr;
  NavigationController &nav = m_launcher.launcher().nav();
  nav.launchCommand(command, {});
  auto *host = qobject_cast<ViewHostBase *>(nav.currentView());
  // openSearchFiles() and openDMenu() make the same pushed() call once their view is on the stack.
  if (host)
    host->pushed();
  return host;
}

ClipboardService *ListDetailFixture::clipboard() {
  World &w = world();
  ServiceRegistry &registry = services();
  // The extension pointer doubles as the mark that the service is installed, so later calls return
  // the same service with its history intact.
  if (!w.clipboard) {
    registry.setClipboard(std::make_unique<ClipboardService>(
        ClipboardService::Options{.databasePath = core::dataDir() / "clipboard.db", .databaseKey = {},
                                  .editDirectory = {}, .findApp = {}, .frontmostApp = {}},
        testsupport::loopbackClipboardFactory(w.server)));
    registry.clipboard()->setEviction(std::nullopt, false);
    // The extension takes its pointer from the registry, so the service has to be registered
    // before this.
    w.clipboard = std::make_shared<ClipboardExtension>(registry.clipboard());
    adopt(w.clipboard);
  }
  return registry.clipboard();
}

QObject *ListDetailFixture::openClipboard() {
  // Called for its effect: it fills world().clipboard, which the next line dereferences.
  clipboard();
  return launch(*world().clipboard, QStringLiteral("clipboard:history"));
}

BrowserExtensionService *ListDetailFixture::browsers() {
  World &w = world();
  if (!w.browser) {
    services().setBrowserExtension(std::make_unique<BrowserExtensionService>());
    w.browser = std::make_shared<BrowserExtension>();
    adopt(w.browser);
  }
  return services().browserExtension();
}

// The command is the part of the id after the colon; the prefix is added here.
QObject *ListDetailFixture::openBrowser(const QString &command) {
  browsers();
  return launch(*world().browser, QStringLiteral("browser-extension:") + command);
}

// The peer is shared: the service reaches it through the browser record, and the answer functions
// through the map. Connecting the same id again replaces the peer in the map, so answers then go
// to the new one.
void ListDetailFixture::connectBrowser(const QString &id, const QString &name) {
  BrowserExtensionService *browsers = this->browsers();
  auto peer = std::make_shared<testsupport::ScriptedBrowserPeer>();
  BrowserExtensionService::Browser browser;
  browser.id = id.toStdString();
  browser.name = name.toStdString();
  browser.permissions = std::vector<std::string>{"bookmarks", "history"};
  browser.peer = peer;
  world().peers[id] = peer;
  browsers->registerBrowser(std::move(browser));
}

void ListDetailFixture::disconnectBrowser(const QString &id) {
  // Asks the registry and not browsers(), so that disconnecting does not install a service where
  // there was none.
  if (BrowserExtensionService *browsers = services().browserExtension())
    browsers->unregisterBrowser(id.toStdString());
  if (m_world)
    m_world->peers.erase(id);
}

// Does nothing for a browser that is not connected. Otherwise the view should have asked already,
// or ask within the five seconds waited below.
void ListDetailFixture::answerBookmarks(const QString &browser, const QVariantList &rows) {
  // Without a world there is no map to search, so the iterator is a placeholder; the test below
  // checks m_world first and never compares it.
  const auto peer = m_world ? m_world->peers.find(browser) : decltype(m_world->peers)::iterator();
  if (!m_world || peer == m_world->peers.end())
    return;
  std::vector<ipc_gen::BrowserBookmarkInfo> bookmarks;
  for (const QVariant &row : rows) {
    // A key missing from a row gives empty text, an empty folder path or 0 for "added".
    const QVariantMap map = row.toMap();
    std::vector<std::string> folder;
    for (const QString &name : map.value(QStringLiteral("folder")).toStringList())
      folder.push_back(name.toStdString());
    bookmarks.push_back(testsupport::bookmarkInfo(map.value(QStringLiteral("id")).toString().toStdString(),
                                                  map.value(QStringLiteral("title")).toString().toStdString(),
                                                  map.value(QStringLiteral("url")).toString().toStdString(),
                                                  std::move(folder), map.value(QStringLiteral("added")).toDouble()));
  }
  testsupport::waitUntil([&] { return peer->second->waitingBookmarks() > 0; }, std::chrono::seconds(5));
  // The index picks the newest request: with three waiting it is 2, and the two older ones are not
  // answered here.
  peer->second->answerBookmarks(std::move(bookmarks), peer->second->waitingBookmarks() - 1);
}

void ListDetailFixture::answerHistory(const QString &browser, const QVariantList &rows) {
  const auto peer = m_world ? m_world->peers.find(browser) : decltype(m_world->peers)::iterator();
  if (!m_world || peer == m_world->peers.end())
    return;
  std::vector<ipc_gen::BrowserHistoryItemInfo> items;
  for (const QVariant &row : rows) {
    const QVariantMap map = row.toMap();
    // A row without "visits" counts as visited once, while a missing "visited" becomes 0.
    items.push_back(testsupport::historyInfo(map.value(QStringLiteral("id")).toString().toStdString(),
                                             map.value(QStringLiteral("title")).toString().toStdString(),
                                             map.value(QStringLiteral("url")).toString().toStdString(),
                                             map.value(QStringLiteral("visited")).toDouble(),
                                             map.value(QStringLiteral("visits"), 1).toInt()));
  }
  // Only the newest request counts: let the search's throttle send what it holds, then answer that.
  testsupport::waitUntil([&] { return peer->second->waitingHistory() > 0; }, std::chrono::seconds(5));
  testsupport::settle(std::chrono::milliseconds(150));
  // The count is read again after the pause: if one request waited at first and a second came
  // during the 150 ms, index 1 is answered and not 0.
  peer->second->answerHistory(std::move(items), peer->second->waitingHistory() - 1);
}

// Looks through the current view's panel in section order and runs the first action whose title
// matches exactly. True means that the action was handed to the controller, not that it succeeded;
// false means no such action or no action list.
bool ListDetailFixture::runAction(const QString &title) {
  NavigationController &nav = m_launcher.launcher().nav();
  auto *host = qobject_cast<ViewHostBase *>(nav.currentView());
  auto *panel = host ? qobject_cast<ActionListView *>(host->actionPanelView()) : nullptr;
  ActionPanelState *state = panel ? panel->state() : nullptr;
  if (!state)
    return false;
  for (const auto &section : state->sections())
    for (const auto &action : section->actions())
      if (action->title() == title) {
        nav.executeAction(action.get());
        // Returning at once also ends the walk over the sections, which the action may have
        // changed.
        return true;
      }
  return false;
}

// Returns the new entry's id, or an empty string when no insertion is signalled within the spy's
// default wait of five seconds.
QString ListDetailFixture::copy(const QString &mime, const QString &utf8) {
  ClipboardService *service = clipboard();
  // The spy has to listen before the save. Its wait() runs the event loop and counts signals that
  // arrive during the wait, so the insertion is expected to be reported asynchronously.
  QSignalSpy inserted(service, &ClipboardService::itemInserted);
  service->saveSelection({{{mime, utf8.toUtf8()}}, std::nullopt, false});
  if (!inserted.wait())
    return {};
  return inserted.front().front().value<ClipboardHistoryEntry>().id;
}

QString ListDetailFixture::copyImage(int w, int h) {
  ClipboardService *service = clipboard();
  QImage image(w, h, QImage::Format_ARGB32);
  image.fill(QColor(200, 60, 40));
  QByteArray png;
  // The buffer writes straight into png, which therefore holds the whole encoded image by the time
  // the selection is built.
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  QSignalSpy inserted(service, &ClipboardService::itemInserted);
  service->saveSelection({{{QStringLiteral("image/png"), png}}, std::nullopt, false});
  if (!inserted.wait())
    return {};
  return inserted.front().front().value<ClipboardHistoryEntry>().id;
}

QString ListDetailFixture::copyFiles(const QStringList &paths) {
  QStringList uris;
  for (const QString &path : paths)
    uris.append(QUrl::fromLocalFile(path).toString());
  return copy(QStringLiteral("text/uri-list"), uris.join(QStringLiteral("\r\n")));
}

// Uses the service as it stands in the registry and does not create one, so the result is false
// until clipboard() or another caller has installed it. setKeywords() does likewise.
bool ListDetailFixture::pin(const QString &id) {
  ClipboardService *service = m_launcher.launcher().services().clipboard();
  return service && testsupport::succeeded(service->setPinned(id, true));
}

bool ListDetailFixture::setKeywords(const QString &id, const QString &keywords) {
  ClipboardService *service = m_launcher.launcher().services().clipboard();
  return service && testsupport::succeeded(service->setKeywords(id, keywords));
}

void ListDetailFixture::setMonitoring(bool on) {
  if (ClipboardService *service = m_launcher.launcher().services().clipboard())
    service->setMonitoring(on);
}

// Gives -1 when the current view is not the clipboard history.
int ListDetailFixture::clipboardKindFilter() const {
  auto *host = qobject_cast<ClipboardHistoryViewHost *>(m_launcher.launcher().nav().currentView());
  return host ? host->currentKindFilter() : -1;
}

// Replaces a file of the same name. Returning destroys the QFile, which flushes and closes it, so
// the caller can read the content at once. An empty path means that the file could not be opened.
QString ListDetailFixture::writeText(const QString &name, const QString &utf8) {
  const QString path = m_files.filePath(name);
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
    return {};
  file.write(utf8.toUtf8());
  return path;
}

// Like writeText(), but in the user's home directory and not under m_files; a file of that name
// there is overwritten.
QString ListDetailFixture::writeHomeText(const QString &name, const QString &utf8) {
  const QString path = QDir(QDir::homePath()).filePath(name);
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
    return {};
  file.write(utf8.toUtf8());
  return path;
}

// The size counts UTF-8 bytes, not characters. Size 10 with tail "end" gives seven "a" and then
// "end".
QString ListDetailFixture::writeSized(const QString &name, int size, const QString &tail) {
  const QByteArray end = tail.toUtf8();
  QByteArray bytes(std::max(0, size - int(end.size())), 'a');
  bytes.append(end);
  // Matters when the tail alone is too long: size 2 with "end" gets no padding and is cut to "en".
  bytes.truncate(size);
  const QString path = m_files.filePath(name);
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
    return {};
  file.write(bytes);
  return path;
}

QString ListDetailFixture::writeImage(const QString &name, int w, int h) {
  QImage image(w, h, QImage::Format_ARGB32);
  image.fill(QColor(40, 120, 220));
  const QString path = m_files.filePath(name);
  // The format is named, so the content is PNG whatever ending the name has.
  return image.save(path, "PNG") ? path : QString();
}

QString ListDetailFixture::writeSvg(const QString &name) {
  return writeText(name, QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"40\">"
                                        "<rect width=\"40\" height=\"40\" fill=\"#22aa44\"/></svg>\n"));
}

// Creates missing parent folders too, and succeeds when the folder already exists.
QString ListDetailFixture::makeFolder(const QString &name) {
  const QString path = m_files.filePath(name);
  return QDir().mkpath(path) ? path : QString();
}

// Builds the view host directly instead of launching a command, so it needs neither world() nor an
// extension.
QObject *ListDetailFixture::openSearchFiles() {
  m_launcher.ensureRoot();
  auto *host = new SearchFilesViewHost;
  m_launcher.launcher().nav().pushView(host);
  host->pushed();
  return host;
}

// The text is passed on unsplit as the view's raw content, and both flags go into its options
// unchanged.
QObject *ListDetailFixture::openDMenu(const QString &lines, bool noQuickLook, bool noMetadata) {
  m_launcher.ensureRoot();
  auto *host = new DMenuViewHost(
      {.rawContent = lines.toStdString(), .noQuickLook = noQuickLook, .noMetadata = noMetadata});
  m_launcher.launcher().nav().pushView(host);
  host->pushed();
  return host;
}
