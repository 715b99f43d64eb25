// What the tests of the system commands and small views stand on: a private profile, a service
// registry (configuration, toasts, a loopback clipboard, the root item manager, the application
// index over a database the test fills, the test desktop's window manager and runtime, a power
// manager whose answers the test sets) and a navigation controller with a root view and its window
// shown. The journal records what the user would see: "closed", "shown", "cleared" (the search
// text), "text <text>", "hud <title>", "alert".
#pragma once

#include "server/apps/app_service.h"
#include "server/clipboard/clipboard_service.h"
#include "server/commands/preference_store.h"
#include "server/config/config_manager.h"
#include "server/core/application_context.h"
#include "server/core/directories.h"
#include "server/core/service_registry.h"
#include "server/core/toast_service.h"
#include "server/desktop/abstract_power_manager.h"
#include "server/desktop/app_runtime.h"
#include "server/desktop/window_manager.h"
#include "server/root/root_item_manager.h"
#include "server/views/action_panel_state.h"
#include "server/views/alert_widget.h"
#include "server/views/base_view.h"
#include "server/views/navigation_controller.h"
#include "server/views/section_list_model.h"

#include "tests/support/clipboard/loopback_clipboard_server.h"
#include "tests/support/desktop/test_desktop.h"
#include "tests/support/root/fake_app_database.h"
#include "tests/support/temp_profile.h"
#include "tests/support/test_files.h"
#include "tests/support/wait_until.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <glaze/glaze.hpp>

#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace systemtest {

namespace fs = std::filesystem;

class SystemBottomView : public ViewHostBase {
public:
  QUrl qmlComponentUrl() const override { return QUrl(QStringLiteral("qrc:/qt/qml/Orvanta/TestView.qml")); }
  QVariantMap qmlProperties() const override { return {}; }
};

// Every answer a plain member; every action asked for is logged by name.
class FakePowerManager final : public AbstractPowerManager {
public:
  bool can = true;
  bool succeeds = true;
  bool hibernates = true; // whether hibernation is among the system's capabilities
  std::vector<std::string> calls;

  bool canPowerOff() const override { return can; }
  bool powerOff() override { return act("power-off"); }
  bool canReboot() const override { return can; }
  bool reboot() override { return act("reboot"); }
  bool canSoftReboot() const override { return can; }
  bool softReboot() override { return act("soft-reboot"); }
  bool canSleep() const override { return can; }
  bool sleep() override { return act("sleep"); }
  bool canSuspend() const override { return can; }
  bool suspend() override { return act("suspend"); }
  bool canHibernate() const override { return can && hibernates; }
  bool hibernate() override { return act("hibernate"); }
  bool canLock() const override { return can; }
  bool lock() override { return act("lock"); }
  bool canLogOut() const override { return can; }
  bool logOut() override { return act("logout"); }
  QString backendId() const override { return QStringLiteral("fake"); }

private:
  bool act(const char *name) {
    calls.emplace_back(name);
    return succeeds;
  }
};

// The same stored values for every command.
class SystemPreferenceStore : public AbstractPreferenceStore {
public:
  explicit SystemPreferenceStore(std::string json) : m_json(std::move(json)) {}
  PreferenceValues preferenceValues(const EntrypointId &) const override {
    glz::generic values;
    EXPECT_FALSE(glz::read_json(values, m_json));
    return values.get_object();
  }
  bool setPreferenceValues(const EntrypointId &, const PreferenceValues &) override { return false; }

private:
  std::string m_json;
};

class SystemFixture {
public:
  // `preferences`: the stored values every launched command reads.
  explicit SystemFixture(const std::string &preferences = "{}") {
    installPreferenceStore(std::make_shared<SystemPreferenceStore>(preferences));
    fs::create_directories(core::dataDir());
    registry.setConfig(std::make_unique<config::Manager>(root() / "settings.json"));
    registry.setWindowManager(std::move(desktop.windowManager));
    registry.setAppRuntime(std::move(desktop.appRuntime));
    registry.setAppService(std::make_unique<AppService>([this]() -> std::unique_ptr<AbstractAppDatabase> {
      auto made = std::make_unique<testsupport::FakeAppDatabase>();
      database = made.get();
      return made;
    }));
    registry.setToastService(std::make_unique<ToastService>());
    registry.setClipboard(std::make_unique<ClipboardService>(
        ClipboardService::Options{.databasePath = core::dataDir() / "clipboard.db", .databaseKey = {},
                                  .editDirectory = {}, .findApp = {}, .frontmostApp = {}},
        testsupport::loopbackClipboardFactory(clipboardServer)));
    registry.setRootItemManager(std::make_unique<RootItemManager>(*registry.config(), nullptr));
    auto manager = std::make_unique<FakePowerManager>();
    power = manager.get();
    registry.setPowerManager(std::unique_ptr<AbstractPowerManager>(std::move(manager)));

    context.services = &registry;
    navigation = std::make_unique<NavigationController>(&context);
    context.navigation = navigation.get();
    navigation->pushView(new SystemBottomView);
    navigation->showWindow();

    QObject::connect(navigation.get(), &NavigationController::windowVisiblityChanged,
                     [this](bool visible) { journal.push_back(visible ? "shown" : "closed"); });
    QObject::connect(navigation.get(), &NavigationController::searchTextTampered, [this](const QString &text) {
      journal.push_back(text.isEmpty() ? std::string("cleared") : "text " + text.toStdString());
    });
    QObject::connect(navigation.get(), &NavigationController::showHudRequested,
                     [this](const QString &title, const std::optional<ImageURL> &) {
                       journal.push_back("hud " + title.toStdString());
                     });
    QObject::connect(navigation.get(), &NavigationController::confirmAlertRequested, [this](DialogContentWidget *widget) {
      journal.push_back("alert");
      alert.reset(static_cast<CallbackAlertWidget *>(widget));
    });
  }
  ~SystemFixture() {
    installPreferenceStore(nullptr);
    navigation.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  SystemFixture(const SystemFixture &) = delete;
  SystemFixture &operator=(const SystemFixture &) = delete;

  fs::path root() const { return fs::path(profile.root().toStdString()); }
  testsupport::TestWindowManager &windows() {
    return *static_cast<testsupport::TestWindowManager *>(registry.windowManager()->provider());
  }
  void type(const QString &text) { navigation->forwardSearchText(text); }

  // "<title> <style>" of the toast shown, or empty.
  std::string toast() const {
    const Toast *shown = registry.toastService()->current();
    if (!shown)
      return {};
    static constexpr const char *kStyles[] = {"success", "info", "warning", "danger", "dynamic"};
    return shown->title().toStdString() + " " + kStyles[std::min<int>(int(shown->style()), 4)];
  }

  // "<section title>" for a header, "  <title> | <subtitle>" for an item of the current view.
  std::vector<std::string> rows() const {
    std::vector<std::string> texts;
    SectionListModel *model = navigation->currentView() ? static_cast<ViewHostBase *>(navigation->currentView())->listModel()
                                                        : nullptr;
    if (!model)
      return texts;
    for (int row = 0; row < model->rowCount(); ++row) {
      const QModelIndex index = model->index(row);
      if (model->data(index, SectionListModel::IsSectionRole).toBool()) {
        texts.push_back(model->data(index, SectionListModel::SectionNameRole).toString().toStdString());
        continue;
      }
      std::string text = "  " + model->data(index, SectionListModel::TitleRole).toString().toStdString();
      if (const QString subtitle = model->data(index, SectionListModel::SubtitleRole).toString(); !subtitle.isEmpty())
        text += " | " + subtitle.toStdString();
      texts.push_back(text);
    }
    return texts;
  }

  // A section's item panel, prepared as the panel view prepares it.
  static std::unique_ptr<ActionPanelState> panel(SectionSource &section, int item) {
    std::unique_ptr<ActionPanelState> state = section.actionPanel(item);
    if (state)
      state->prepare();
    return state;
  }
  static std::vector<std::string> titles(const ActionPanelState &panel) {
    std::vector<std::string> result;
    for (const auto &section : panel.sections())
      for (const auto &action : section->actions())
        result.push_back(action->title().toStdString());
    return result;
  }
  // The action bound to Return (preset 0) or Shift+Return (1).
  static AbstractAction *bound(const ActionPanelState &panel, std::size_t preset) {
    const Keyboard::Shortcut key = panel.shortcutPreset().at(preset);
    return panel.findByShortcut(std::span(&key, 1));
  }

  testsupport::TempProfile profile;
  testsupport::TestDesktopServices desktop;
  ServiceRegistry registry;
  ApplicationContext context;
  std::unique_ptr<NavigationController> navigation;
  testsupport::FakeAppDatabase *database = nullptr;
  testsupport::LoopbackClipboardServer *clipboardServer = nullptr;
  FakePowerManager *power = nullptr;
  std::vector<std::string> journal;
  std::unique_ptr<CallbackAlertWidget> alert;
};

} // namespace systemtest
