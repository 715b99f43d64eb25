// A launcher for the browser views: a real browser service fed with scripted peers, the
// "browser-extension" extension adopted by a real root item manager, local storage in a private
// profile's main database and a navigation controller with its window shown. Every view QML is
// taken as present, so that every command and action is offered.
#pragma once

#include "server/apps/app_service.h"
#include "server/browser/browser_extension_service.h"
#include "server/browser/views/browser_extension.h"
#include "server/config/config_manager.h"
#include "server/config/keybind_manager.h"
#include "server/core/application_context.h"
#include "server/core/directories.h"
#include "server/core/hook_guard.h"
#include "server/core/local_storage_service.h"
#include "server/core/service_registry.h"
#include "server/core/toast_service.h"
#include "server/root/command_root_item.h"
#include "server/root/root_entrypoints.h"
#include "server/root/root_item_manager.h"
#include "server/views/action_panel_state.h"
#include "server/views/actions.h"
#include "server/views/alert_widget.h"
#include "server/views/base_view.h"
#include "server/views/navigation_controller.h"
#include "server/views/view_components.h"
#include "tests/support/browser/scripted_browser_peer.h"
#include "tests/support/core/profile_database.h"
#include "tests/support/root/fake_app_database.h"
#include "tests/support/temp_profile.h"
#include "tests/support/wait_until.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace browsertest {

// The view at the bottom of the navigation stack. It keeps one view in place when a test pops the
// view it opened.
class BottomView : public ViewHostBase {
public:
  QUrl qmlComponentUrl() const override { return QUrl(QStringLiteral("qrc:/qt/qml/Orvanta/TestView.qml")); }
  QVariantMap qmlProperties() const override { return {}; }
};

// Delivers queued answers and signals. Several passes are made because handling one event can
// queue another, as when an answer leads to a toast. It does not wait for time to pass; a test
// that needs that uses waitUntil.
inline void drain() {
  for (int i = 0; i < 3; ++i)
    QCoreApplication::processEvents();
}

// Builds a failed answer. T cannot be deduced from the text, so callers name it, as in
// refusal<void>("Tab was closed"). The text is copied into a string, so the pointer need not
// outlive the call.
template <class T> ipc::Result<T> refusal(const char *text) { return std::unexpected(std::string(text)); }

// Owns everything a view test needs. The services go into the registry, the context points at the
// registry and the navigation controller, and the controller's signals are caught in huds and
// alert for the tests to read. The lambdas capture this, so a launcher must stay where it was
// built.
class Launcher {
public:
  // The profile member is declared before opened, so the private profile exists by the time the
  // database is opened.
  Launcher() : opened(testsupport::openProfileMainDatabase(false)) {
    std::filesystem::create_directories(core::dataDir());
    registry.setConfig(std::make_unique<config::Manager>(std::filesystem::path(profile.root().toStdString()) /
                                                         "settings.json"));
    registry.setToastService(std::make_unique<ToastService>());
    // The storage works on the connection held by opened, which is declared before the registry
    // and therefore outlives it.
    registry.setLocalStorage(std::make_unique<LocalStorageService>(opened.database.connection()));
    registry.setAppService(std::make_unique<AppService>(
        []() -> std::unique_ptr<AbstractAppDatabase> { return std::make_unique<testsupport::FakeAppDatabase>(); }));
    registry.setBrowserExtension(std::make_unique<BrowserExtensionService>());
    registry.setRootItemManager(std::make_unique<RootItemManager>(*registry.config(), nullptr));
    // The extension is shared: the root provider offers its commands to the item manager, while
    // command() looks them up here directly.
    extension = std::make_shared<BrowserExtension>();
    registry.rootItemManager()->addProvider(std::make_unique<ExtensionRootProvider>(extension));
    registry.rootItemManager()->reloadProviders();
    // The store is built on the root item manager, so it comes after the manager is registered.
    // The guard is declared after the registry and is released before the registry goes.
    preferenceStore = scopedPreferenceStore(std::make_shared<RootPreferenceStore>(*registry.rootItemManager()));

    context.services = &registry;
    // The controller takes the context's address and the context then gets a plain pointer back,
    // so neither owns the other.
    navigation = std::make_unique<NavigationController>(&context);
    context.navigation = navigation.get();
    navigation->pushView(new BottomView);
    navigation->showWindow();
    // Connected once the bottom view is shown, so the list holds just the HUDs that later steps
    // cause.
    QObject::connect(navigation.get(), &NavigationController::showHudRequested,
                     [this](const QString &title, const std::optional<ImageURL> &) { huds.push_back(title.toStdString()); });
    QObject::connect(navigation.get(), &NavigationController::confirmAlertRequested, [this](DialogContentWidget *widget) {
      // Takes ownership of the dialog and destroys the one held before. The cast is unchecked, so
      // a dialog asked for through this signal has to be a CallbackAlertWidget.
      alert.reset(static_cast<CallbackAlertWidget *>(widget));
    });
  }
  // Removes the views while the registry and context are still alive, since members are destroyed
  // after this body. Deletions postponed with deleteLater need the explicit DeferredDelete pass to
  // run here too, before the services go away.
  ~Launcher() {
    navigation.reset();
    testsupport::settle(std::chrono::milliseconds(10));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  BrowserExtensionService &browsers() { return *registry.browserExtension(); }

  // A browser with a scripted peer (none when `peer` is false).
  std::shared_ptr<testsupport::ScriptedBrowserPeer> connect(const std::string &id, const std::string &name,
                                                             std::optional<std::vector<std::string>> permissions,
                                                             std::optional<std::vector<std::string>> optional = {},
                                                             bool peer = true) {
    // The peer is created and returned in both cases. With peer set to false it is not attached to
    // the browser, which the views treat as an extension that needs an update.
    auto scripted = std::make_shared<testsupport::ScriptedBrowserPeer>();
    BrowserExtensionService::Browser browser;
    browser.id = id;
    browser.name = name;
    browser.permissions = std::move(permissions);
    browser.optionalPermissions = std::move(optional);
    if (peer)
      browser.peer = scripted;
    // Registered last, so the service sees the browser with its permissions and peer already set.
    browsers().registerBrowser(std::move(browser));
    return scripted;
  }

  // Looks a command up by its full id, so "browse-tabs" matches "browser-extension:browse-tabs".
  // An unknown id records a test failure and returns null.
  std::shared_ptr<AbstractCmd> command(const std::string &id) const {
    for (const auto &each : extension->commands())
      if (each->uniqueId().toString() == "browser-extension:" + id)
        return each;
    ADD_FAILURE() << "no command " << id;
    return nullptr;
  }
  // Launches the command; the view it pushed, told that it is shown.
  template <class View> View *open(const std::string &id) {
    // Goes through the command as a user would, so a guard may show a different view. The cast
    // then gives null and records a failure without stopping the test, which is why callers that
    // go on to use the view assert on it.
    navigation->launchCommand(command(id), {});
    auto *view = dynamic_cast<View *>(navigation->currentView());
    EXPECT_NE(view, nullptr) << id;
    if (auto *host = dynamic_cast<ViewHostBase *>(view))
      host->pushed();
    return view;
  }

  // An empty text stands for no toast, which lets tests compare for silence directly.
  std::string toast() const {
    const Toast *shown = registry.toastService()->current();
    return shown ? shown->title().toStdString() : std::string();
  }
  // Returns -1 when there is no toast.
  int toastStyle() const {
    const Toast *shown = registry.toastService()->current();
    return shown ? int(shown->style()) : -1;
  }
  QJsonValue stored(const QString &key) const {
    return registry.localStorage()->getItem(QStringLiteral("browser-extension"), key);
  }

  testsupport::TempProfile profile;
  testsupport::ProfileMainDatabase opened;
  ServiceRegistry registry;
  std::shared_ptr<BrowserExtension> extension;
  core::HookGuard preferenceStore;
  ApplicationContext context;
  std::unique_ptr<NavigationController> navigation;
  std::vector<std::string> huds;
  std::unique_ptr<CallbackAlertWidget> alert;
};

// An empty section still adds an empty list, so the outer index matches the panel's section index.
inline std::vector<std::vector<std::string>> panelSections(const ActionPanelState &panel) {
  std::vector<std::vector<std::string>> out;
  for (const auto &section : panel.sections()) {
    out.emplace_back();
    for (const auto &action : section->actions())
      out.back().push_back(action->title().toStdString());
  }
  return out;
}

// Returns the first action with this title in panel order, or null. The panel owns the action, so
// the pointer must not be used after the panel is gone.
inline AbstractAction *titled(const ActionPanelState &panel, const QString &title) {
  for (const auto &section : panel.sections())
    for (const auto &action : section->actions())
      if (action->title() == title)
        return action.get();
  return nullptr;
}

} // namespace browsertest
