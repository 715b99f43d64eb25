// What the store views' tests share: a shown headless launcher with a root view, both store
// clients pointed at a local HTTP server, the extension registry over a user folder of the
// profile (followed by a scan at every change, as the start-up's reload does first), toasts, and
// a clipboard service over a loopback server. The view check answers yes for every component.
#pragma once

#include "server/clipboard/clipboard_service.h"
#include "server/core/directories.h"
#include "server/core/service_registry.h"
#include "server/core/toast_service.h"
#include "server/extensions/extension_registry.h"
#include "server/extensions/orvanta_store_service.h"
#include "server/extensions/raycast_store_service.h"
#include "server/views/action_panel_state.h"
#include "server/views/action_panel_view.h"
#include "server/views/base_view.h"
#include "server/views/navigation_controller.h"
#include "server/views/view_components.h"
#include "tests/support/clipboard/loopback_clipboard_server.h"
#include "tests/support/launcher/headless_launcher.h"
#include "tests/support/local_http_server.h"
#include "tests/support/log_capture.h"
#include "tests/support/test_zip.h"
#include "tests/support/wait_until.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace storetest {

namespace fs = std::filesystem;

// The bottom of the view stack. With it in place a test can pop a store listing and still leave a
// view behind.
class RootPage : public ViewHostBase {
public:
  QUrl qmlComponentUrl() const override { return QUrl(QStringLiteral("qrc:/Root.qml")); }
  QVariantMap qmlProperties() const override { return {}; }
};

// By default a plain success without delay. Tests pass a status for failures and a delay in
// milliseconds where an answer has to come late.
inline testsupport::CannedResponse json(const QByteArray &body, int status = 200, int delayMs = 0) {
  return {.status = status, .body = body, .contentType = "application/json", .delayMs = delayMs};
}

// One Raycast listing record.
inline QJsonObject raycastExtension(const QString &name, const QString &title, const QString &author = QStringLiteral("Ann"),
                                    const QString &archive = {}) {
  // The id differs from the name on purpose of comparison: a test can tell which of them an
  // extension id was built from. The record has no icons and no avatar, so its row shows the
  // fallbacks unless a test adds them. The handle is the author in lower case, "Ann" giving "ann".
  return QJsonObject{{"id", "raw-" + name},
                     {"name", name},
                     {"title", title},
                     {"description", title + " described"},
                     {"download_count", 1250},
                     {"download_url", archive},
                     {"author", QJsonObject{{"name", author}, {"handle", author.toLower()}}}};
}

inline QByteArray raycastListing(const std::vector<QJsonObject> &extensions) {
  // The records go under "data", in the order given, which is the order the rows are expected in.
  QJsonArray data;
  for (const QJsonObject &extension : extensions)
    data.append(extension);
  return QJsonDocument(QJsonObject{{"data", data}}).toJson(QJsonDocument::Compact);
}

// One own-store listing record.
inline QJsonObject orvantaExtension(const QString &name, const QString &title, const QString &authorName,
                                    const QString &handle, const QString &archive = {}) {
  // This store's keys are in camel case, unlike the Raycast records above, so the two helpers
  // can't stand in for each other. The download count of 2000000 is what the rows show as "2M".
  return QJsonObject{{"id", "raw-" + name},
                     {"name", name},
                     {"title", title},
                     {"description", title + " described"},
                     {"downloadCount", 2000000},
                     {"downloadUrl", archive},
                     {"author", QJsonObject{{"handle", handle}, {"name", authorName}, {"avatarUrl", ""}}}};
}

inline QByteArray orvantaListing(const std::vector<QJsonObject> &extensions) {
  // This store's listing keeps its records under "extensions", where the Raycast one uses "data".
  QJsonArray list;
  for (const QJsonObject &extension : extensions)
    list.append(extension);
  return QJsonDocument(QJsonObject{{"extensions", list}}).toJson(QJsonDocument::Compact);
}

// Tests set answers and count requests under these targets, query included. If a client asks for
// another page size, the constant has to change with it.
inline const QString kRaycastPage1 = QStringLiteral("/api/v1/store_listings?page=1&per_page=50");
inline const QString kOrvantaListing = QStringLiteral("/v1/store/list?page=1&limit=500");

struct StoreWorld {
  StoreWorld() {
    // Must come before the OrvantaStoreService is made below: that one is given no address,
    // whereas the Raycast service gets its own as an argument.
    qputenv("ORVANTA_API_URL", server.baseUrl().toString().toUtf8() + "/v1");
    ServiceRegistry &services = launcher.services();
    services.setRaycastStore(std::make_unique<RaycastStoreService>(server.baseUrl().toString() + "/api/v1"));
    services.setOrvantaStore(std::make_unique<OrvantaStoreService>());
    // The folder exists before the registry is set up over it and scans it for the first time.
    fs::create_directories(user);
    services.setExtensionRegistry(std::make_unique<ExtensionRegistry>(nullptr, std::vector{user}));
    services.setClipboard(std::make_unique<ClipboardService>(
        ClipboardService::Options{.databasePath = core::dataDir() / "clipboard.db", .databaseKey = {},
                                  .editDirectory = {}, .findApp = {}, .frontmostApp = {}},
        testsupport::loopbackClipboardFactory(clipboardServer)));
    ExtensionRegistry *extensions = &registry();
    extensions->scanAll();
    // The direct connection scans within the signal's emission. Qt calls slots in the order they
    // were connected, and views are pushed later, so a listing that reacts to the same signal
    // finds the registry already up to date. The registry is also the context object, which ends
    // the connection with it.
    QObject::connect(
        extensions, &ExtensionRegistry::extensionsChanged, extensions, [extensions] { extensions->scanAll(); },
        Qt::DirectConnection);
    nav().pushView(new RootPage);
    nav().showWindow();
  }
  ~StoreWorld() {
    // The variable belongs to the whole process, so a later test would otherwise inherit the
    // address of a server that is gone.
    qunsetenv("ORVANTA_API_URL");
  }

  NavigationController &nav() { return launcher.nav(); }
  ExtensionRegistry &registry() { return *launcher.services().extensionRegistry(); }
  ApplicationContext *context() { return &launcher.context(); }

  // "title style" of the toast shown, or "".
  std::string toast() {
    const Toast *shown = launcher.services().toastService()->current();
    if (!shown)
      return {};
    // Indexed by the style's number, so the order must follow the enum: value 3 reads "danger". A
    // new style needs its entry here.
    static const char *const styles[] = {"success", "info", "warning", "danger", "dynamic"};
    return shown->title().toStdString() + " " + styles[int(shown->style())];
  }
  bool waitForToast(const std::string &expected) {
    // Compares the whole text, style included, so a progress toast shown in between doesn't end
    // the wait. False means that the time ran out.
    return testsupport::waitUntil([&] { return toast() == expected; });
  }

  // A ZIP of one bundle folder holding a package.json with one view command.
  QByteArray bundleZip(const std::string &name) {
    // The name is put into the JSON unescaped, so it must be free of quotes and backslashes. For
    // "good" the file reads {"name":"good","commands":[{"name":"go","mode":"view"}]}.
    return testsupport::makeZip(fs::path(launcher.profile().root().toStdString()),
                                {{.name = "pkg/", .content = {}, .folder = true},
                                 {.name = "pkg/package.json",
                                  .content = R"({"name":")" + name + R"(","commands":[{"name":"go","mode":"view"}]})"}});
  }

  // The titles of a panel's actions, section by section ("|" between sections, empty ones left out).
  static std::string panelTitles(const ActionPanelState &panel) {
    std::string text;
    for (const auto &section : panel.sections()) {
      // Skipped before the separator is added, so an empty section leaves no stray " | " behind.
      // Two filled sections read like "Show details | Uninstall Extension".
      if (section->actions().empty())
        continue;
      if (!text.empty())
        text += " | ";
      for (const auto &action : section->actions())
        text += (action == section->actions().front() ? "" : ", ") + action->title().toStdString();
    }
    return text;
  }
  static ActionPanelState *viewPanel(const BaseView &view) {
    // A view without a panel, or with one that is no action list, gives null: the cast passes a
    // null pointer through.
    const auto *list = dynamic_cast<const ActionListView *>(view.actionPanelView());
    return list ? list->state() : nullptr;
  }
  // The action of that title in the panel, or null.
  static AbstractAction *action(const ActionPanelState &panel, const QString &title) {
    // The match is exact, letter case included, and the first one wins. The panel keeps ownership,
    // so the pointer is good only while the panel lives.
    for (const auto &section : panel.sections())
      for (const auto &action : section->actions())
        if (action->title() == title)
          return action.get();
    return nullptr;
  }

  // The order of these members matters. The log comes first, so it captures what the others write
  // while they are built and torn down. The launcher follows the server and is destroyed before
  // it, so the store clients never outlive the server they talk to.
  testsupport::LogCapture log;
  testsupport::LocalHttpServer server;
  testsupport::HeadlessLauncher launcher;
  // Read from the launcher's profile, so it has to be declared after the launcher.
  fs::path user = fs::path(launcher.profile().root().toStdString()) / "extensions";
  testsupport::LoopbackClipboardServer *clipboardServer = nullptr;
};

} // namespace storetest
