// startServer run inside the test process: the event loop is quit by a timer that the
// application object's construction schedules, and the teardown is watched from outside.
// Each test runs in a process of its own (one application object per process), inside a keyring
// session of its own.
#include "server/app/server.h"

#include "server/ai/conversation_store.h"
#include "server/ai/local_model_registry.h"
#include "server/app/launch_options.h"
#include "tests/support/temp_profile.h"

#include "server/apps/app_actions.h"
#include "server/config/config_manager.h"
#include "server/config/keybind_manager.h"
#include "server/core/application_context.h"
#include "server/core/directories.h"
#include "server/core/file_chooser_service.h"
#include "server/core/local_storage_service.h"
#include "server/core/qml_singleton_instances.h"
#include "server/core/service_registry.h"
#include "server/core/toast_service.h"
#include "server/desktop/abstract_power_manager.h"
#include "server/desktop/app_runtime.h"
#include "server/desktop/media_control.h"
#include "server/desktop/wallpaper_manager.h"
#include "server/desktop/window_manager.h"
#include "server/launcher/launcher_window.h"
#include "server/platform/windows/tray_service_windows.h"
#include "server/platform/windows/windows_power_manager.h"
#include "server/root/root_item_manager.h"
#include "server/scripts/script_command_service.h"
#include "server/themes/theme_service.h"
#include "server/views/base_view.h"
#include "server/views/navigation_controller.h"
#include "server/views/view_components.h"
#include "tests/support/desktop/test_desktop.h"
#include "tests/support/wait_until.h"
#include "win32/input.h"
#include "win32/keyboard.h"
#include "win32/notify_icon.h"
#include "win32/process.h"
#include "win32/simulated_desktop.h"
#include "win32/simulated_windows.h"
#include "win32/window_list.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QTimer>

#include <algorithm>

#include <gtest/gtest.h>

namespace win32sim {
void PrintTo(const DeliveredKey &key, std::ostream *out) { *out << (key.down ? "+" : "-") << key.virtualKey; }
void PrintTo(const HotKeyCall &call, std::ostream *out) {
  *out << (call.registering ? "RegisterHotKey(" : "UnregisterHotKey(") << call.id << ", " << call.modifiers << ", "
       << call.virtualKey << (call.succeeded ? ")" : ") refused");
}
} // namespace win32sim

namespace {

std::vector<std::string> gone;
int quitCode = 0;
QVariantList fromQml;
std::map<std::string, std::string> savedKeybinds;
bool storageHandedOn = false;
bool scriptStoreMade = false;
bool themesInstalled = false;
QJsonValue storedBack;
struct ShownToast {
  QString title;
  QString message;
  int style = -1;
  bool operator==(const ShownToast &) const = default;
};
ShownToast storageToast;

void record(QObject *object, const char *name) {
  QObject::connect(object, &QObject::destroyed, [name] { gone.push_back(name); });
}

// Waits for the start-up to finish: the keychain runs event loops of its own before that, and
// quitting one of them would cut the start-up short.
void quitOnceStarted() {
  QTimer::singleShot(10, [] {
    ServiceRegistry *registry = ServiceRegistry::instance();
    if (!registry || !registry->fileChooser())
      return quitOnceStarted();
    // The launcher controller runs without a window until the window's QML exists.
    if (QObject *launcher = qmlSingletonInstances().findInAnyEngine(LauncherWindow::staticMetaObject))
      record(launcher, "launcher");
    // Made over the data folder; the registry deletes it first, which joins its worker thread.
    if (AI::ConversationStore *conversations = registry->conversationStore()) {
      record(conversations, "conversationStore");
      // A failed save is shown as a danger toast.
      emit conversations->errorOccurred(QStringLiteral("disk full"));
      if (const Toast *toast = registry->toastService()->current())
        storageToast = {toast->title(), toast->message(), int(toast->style())};
    }
    if (LocalModelRegistry *models = registry->localModelRegistry())
      record(models, "localModelRegistry");
    // The view the controllers leave on their stack once the loop has ended.
    if (BaseView *root = registry->appContext()->navigation->currentView())
      record(root, "rootView");
    record(registry->fileChooser(), "fileChooser");
    // Made at start-up over the data folder; its first scan waits for the script root provider.
    if (ScriptCommandService *scripts = registry->scriptCommands()) {
      record(scripts, "scriptCommands");
      scriptStoreMade = std::filesystem::is_regular_file(core::dataDir() / "script-metadata.json");
    }
    record(registry->toastService(), "toastService");
    record(registry->config(), "config");
    // The registry owns the theme service, installed for the code no owner hands it to; the QML
    // "Theme" below reads it.
    record(registry->themeService(), "themeService");
    themesInstalled = registry->themeService() && ThemeService::installed() == registry->themeService() &&
                      ThemeService::currentTheme() == registry->themeService()->theme();
    record(registry, "registry");
    record(QCoreApplication::instance(), "application");
    // QML reaches the registry's file chooser, entered for the engine as a window enters it, and
    // the platform answers.
    QQmlEngine engine;
    qmlSingletonInstances().insert(&engine, registry);
    QQmlComponent component(&engine);
    component.setData("import QtQml\nimport Orvanta\nQtObject { property var answers: "
                      "[FileChooser.active, Platform.supports('layerShell'), Platform.preferItemPopup('menu'), "
                      "BuiltinIcon.Zig, Theme.isDark] }",
                      QUrl());
    std::unique_ptr<QObject> object(component.create());
    if (object)
      fromQml = object->property("answers").toList();
    else
      qWarning() << component.errorString();
    // A keybind recorded in the interface lands in the user file under its own id and comes back.
    KeybindManager::instance()->setShortcut(Keybind::OpenSettings, Keyboard::Shortcut::fromString(u"control+shift+p"));
    savedKeybinds = registry->config()->value().keybinds;
    // The root item manager keeps its passwords in the registry's one local storage.
    if (LocalStorageService *storage = registry->localStorage()) {
      storageHandedOn = registry->rootItemManager()->localStorage() == storage;
      storage->setItem(QStringLiteral("probe"), QStringLiteral("key"), 1700000000123.0);
      storedBack = storage->getItem(QStringLiteral("probe"), QStringLiteral("key"));
    }
    QCoreApplication::exit(quitCode);
  });
}

// Runs while the application object is being built, before any start-up step that follows it.
void quitOnceRunning() { quitOnceStarted(); }

TEST(ServerRun, ReturnsTheLoopsCodeAfterTearingDownInOrder) {
  testsupport::TempProfile profile;
  profile.completeOnboarding();
  quitCode = 7;
  qAddPreRoutine(quitOnceRunning);
  EXPECT_EQ(startServer(ServerLaunchOptions{}), 7);
  // The launcher controller goes before the registry, the root view the controllers left while
  // the services still exist, the registry before the application object, its members in reverse
  // order.
  EXPECT_EQ(gone, (std::vector<std::string>{"launcher", "rootView", "conversationStore", "localModelRegistry",
                                            "fileChooser", "scriptCommands", "toastService", "config", "themeService",
                                            "registry", "application"}));
  EXPECT_TRUE(themesInstalled);
  EXPECT_EQ(ThemeService::installed(), nullptr) << "given back with the run's hooks";
  EXPECT_TRUE(scriptStoreMade);
  EXPECT_EQ(storageToast, (ShownToast{"Could not save conversation.", "", int(ToastStyle::danger)}));
  EXPECT_EQ(fromQml, (QVariantList{false, false, false, 867, true}));
  EXPECT_TRUE(storageHandedOn);
  EXPECT_EQ(storedBack, QJsonValue(1700000000123.0));
  EXPECT_EQ(savedKeybinds, (std::map<std::string, std::string>{
                               {KeybindManager::keybindId(Keybind::OpenSettings).toStdString(), "control+shift+P"}}));
}

// What the global-shortcut run saw.
struct HotKeyRun {
  bool supported = false;
  bool shownByTheFirst = false;
  bool hiddenByTheSecond = false;
  bool heldReleaseReachedTheProgram = true;
  std::vector<win32sim::HotKeyCall> hotKeyCalls;
  std::size_t trayIcons = 0;
  bool shownByTheTray = false;
};
HotKeyRun hotKeyRun;

bool launcherWindowVisible() {
  const QWindowList windows = QGuiApplication::topLevelWindows();
  return std::ranges::any_of(
      windows, [](QWindow *window) { return qobject_cast<QQuickWindow *>(window) && window->isVisible(); });
}

// Each key goes through the server's keyboard hook, then what it set off runs.
bool typeKey(DWORD key, bool down) {
  const bool reached = win32sim::typeKey(key, down);
  QCoreApplication::processEvents();
  return reached;
}

void typeAltSpace() {
  typeKey(VK_LMENU, true);
  typeKey(VK_SPACE, true);
  typeKey(VK_SPACE, false);
  typeKey(VK_LMENU, false);
}

void typeTheToggleOnceStarted() {
  QTimer::singleShot(10, [] {
    ServiceRegistry *registry = ServiceRegistry::instance();
    QObject *launcher = qmlSingletonInstances().findInAnyEngine(LauncherWindow::staticMetaObject);
    if (!registry || !registry->fileChooser() || !launcher)
      return typeTheToggleOnceStarted();
    NavigationController *navigation = qobject_cast<LauncherWindow *>(launcher)->nav();
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(
        "import QtQml\nimport Orvanta\nQtObject { property bool answer: Platform.supports('globalShortcuts') }", QUrl());
    std::unique_ptr<QObject> object(component.create());
    hotKeyRun.supported = object && object->property("answer").toBool();
    hotKeyRun.hotKeyCalls = win32sim::hotKeyCalls();

    typeAltSpace();
    hotKeyRun.shownByTheFirst = navigation->isWindowVisible() && launcherWindowVisible();
    // Once the launcher has the focus the toggle hides it (behind another window it would come
    // forward instead).
    testsupport::waitUntil([&] { return navigation->isWindowActive(); });
    typeKey('A', true);
    typeAltSpace();
    hotKeyRun.hiddenByTheSecond = !navigation->isWindowVisible() && !launcherWindowVisible();
    hotKeyRun.heldReleaseReachedTheProgram = typeKey('A', false);

    // The tray's icon toggles with a left click and quits from its menu.
    const std::vector<NOTIFYICONDATAW> icons = win32sim::notifyIcons();
    hotKeyRun.trayIcons = icons.size();
    if (icons.empty())
      return QCoreApplication::exit(3);
    auto &windows = win32sim::SimulatedWindows::instance();
    windows.send(icons[0].hWnd, icons[0].uCallbackMessage, 0, LPARAM(NIN_SELECT));
    hotKeyRun.shownByTheTray = navigation->isWindowVisible();
    win32sim::setMenuChoice(TrayServiceWindows::QuitCommand);
    windows.send(icons[0].hWnd, icons[0].uCallbackMessage, 0, LPARAM(WM_CONTEXTMENU));
    // Keeps a quit entry that does nothing from hanging the test; gone with the registry.
    auto *guard = new QTimer(registry);
    guard->setSingleShot(true);
    QObject::connect(guard, &QTimer::timeout, [] { QCoreApplication::exit(3); });
    guard->start(std::chrono::seconds(30));
  });
}

// Alt+Space, the default toggle, typed into the keyboard hook of a server in a fresh profile; then
// the tray, which ends the run with its quit entry.
TEST(ServerRun, AltSpaceTypedAnywhereTogglesTheLauncherAndTheTrayQuits) {
  testsupport::TempProfile profile;
  profile.completeOnboarding();
  win32sim::resetInput();
  qAddPreRoutine(typeTheToggleOnceStarted);
  EXPECT_EQ(startServer(ServerLaunchOptions{}), 0);
  EXPECT_TRUE(hotKeyRun.supported);
  EXPECT_EQ(hotKeyRun.hotKeyCalls, (std::vector<win32sim::HotKeyCall>{{true, 1, MOD_ALT, VK_SPACE, true}}));
  EXPECT_TRUE(hotKeyRun.shownByTheFirst);
  EXPECT_TRUE(hotKeyRun.hiddenByTheSecond);
  // A key held while the launcher hid: the program that gets the foreground sees no lone release.
  EXPECT_FALSE(hotKeyRun.heldReleaseReachedTheProgram);
  EXPECT_EQ(hotKeyRun.trayIcons, 1u);
  EXPECT_TRUE(hotKeyRun.shownByTheTray);
  // Everything else the user typed went past the hook; Space never did.
  EXPECT_EQ(win32sim::deliveredKeys(), (std::vector<win32sim::DeliveredKey>{{VK_LMENU, true},
                                                                             {VK_LMENU, false},
                                                                             {'A', true},
                                                                             {VK_LMENU, true},
                                                                             {VK_LMENU, false}}));
}

} // namespace

// The root providers once the start-up is over, and how often the script folders were scanned.
std::vector<std::string> providerIds;
int scriptScans = -1;

void recordProvidersOnceStarted() {
  QTimer::singleShot(10, [] {
    ServiceRegistry *registry = ServiceRegistry::instance();
    if (!registry || !registry->appContext())
      return recordProvidersOnceStarted();
    for (const RootProvider *provider : registry->rootItemManager()->providers())
      providerIds.push_back(provider->uniqueId().toStdString());
    scriptScans = registry->scriptCommands()->scanCount();
    QCoreApplication::exit(0);
  });
}

TEST(ServerRun, SavedLinksThenScriptCommandsFollowTheApplications) {
  testsupport::TempProfile profile;
  profile.completeOnboarding();
  qAddPreRoutine(recordProvidersOnceStarted);
  EXPECT_EQ(startServer(ServerLaunchOptions{}), 0);
  const auto applications = std::ranges::find(providerIds, "applications");
  ASSERT_NE(applications, providerIds.end());
  ASSERT_GE(providerIds.end() - applications, 3);
  EXPECT_EQ(*(applications + 1), "shortcuts");
  EXPECT_EQ(*(applications + 2), "scripts");
  ASSERT_GE(providerIds.end() - applications, 6);
  EXPECT_EQ(*(applications + 3), "browser-tabs");
  EXPECT_EQ(*(applications + 4), "windows-settings");
  EXPECT_EQ(*(applications + 5), "control-panel");
  // The provider handed its folders over: the first scan ran.
  EXPECT_EQ(scriptScans, 1);
}

// What the start-up made of the desktop's windows.
struct WindowRun {
  bool available = false;
  std::vector<QString> titles;
  bool runtimeMade = false;
  std::size_t closeRequests = 0;
};
WindowRun windowRun;
const HWND kNotesWindow = reinterpret_cast<HWND>(std::uintptr_t(0x4401));

void quitApplicationOnceStarted() {
  QTimer::singleShot(10, [] {
    ServiceRegistry *registry = ServiceRegistry::instance();
    if (!registry || !registry->appContext())
      return quitApplicationOnceStarted();
    windowRun.available = registry->windowManager()->isAvailable();
    for (const auto &window : registry->windowManager()->windows())
      windowRun.titles.push_back(window->title());
    windowRun.runtimeMade = registry->appRuntime() != nullptr;
    auto notes = std::make_shared<testsupport::TestApplication>(
        QStringLiteral("notes"), QStringLiteral("Notes"), QStringList{QStringLiteral(R"(c:\apps\notes.exe)")});
    QuitAppAction quit(notes);
    quit.execute(registry->appContext());
    for (const win32sim::SimulatedMessage &message : win32sim::SimulatedWindows::instance().window(kNotesWindow).posted)
      windowRun.closeRequests += message.message == WM_CLOSE ? 1 : 0;
    QCoreApplication::exit(0);
  });
}

TEST(ServerRun, TheWindowManagerSeesTheDesktopAndQuitClosesAnApplicationsWindows) {
  testsupport::TempProfile profile;
  profile.completeOnboarding();
  win32sim::SimulatedDesktop::instance().reset();
  win32sim::addSimulatedProcess(4400, R"(C:\Apps\Notes.exe)");
  win32sim::addTopLevelWindow(kNotesWindow, {.title = "Notes - todo.txt", .className = "Notepad", .processId = 4400});
  qAddPreRoutine(quitApplicationOnceStarted);
  EXPECT_EQ(startServer(ServerLaunchOptions{}), 0);
  EXPECT_TRUE(windowRun.available);
  EXPECT_EQ(windowRun.titles, std::vector<QString>{QStringLiteral("Notes - todo.txt")});
  EXPECT_TRUE(windowRun.runtimeMade);
  EXPECT_EQ(windowRun.closeRequests, 1u);
}

// Which backends the start-up gave the machine's services.
struct SystemServicesRun {
  bool windowsPower = false;
  QString audioId;
  QString mediaId;
  bool wallpaperSupported = false;
  bool powerProvider = false;
};
SystemServicesRun systemRun;

void recordSystemServicesOnceStarted() {
  QTimer::singleShot(10, [] {
    ServiceRegistry *registry = ServiceRegistry::instance();
    if (!registry || !registry->appContext())
      return recordSystemServicesOnceStarted();
    systemRun.windowsPower = dynamic_cast<WindowsPowerManager *>(registry->powerManager()) != nullptr;
    systemRun.audioId = registry->audioControl()->id();
    systemRun.mediaId = registry->mediaControl()->id();
    systemRun.wallpaperSupported = registry->wallpaperManager()->isSupported();
    for (const RootProvider *provider : registry->rootItemManager()->providers())
      systemRun.powerProvider = systemRun.powerProvider || provider->uniqueId() == QStringLiteral("power");
    QCoreApplication::exit(0);
  });
}

TEST(ServerRun, TheMachinesServicesRunOnTheirWindowsBackends) {
  testsupport::TempProfile profile;
  profile.completeOnboarding();
  win32sim::SimulatedDesktop::instance().reset();
  qAddPreRoutine(recordSystemServicesOnceStarted);
  EXPECT_EQ(startServer(ServerLaunchOptions{}), 0);
  EXPECT_TRUE(systemRun.windowsPower);
  EXPECT_EQ(systemRun.audioId, QStringLiteral("wasapi"));
  EXPECT_EQ(systemRun.mediaId, QStringLiteral("smtc"));
  EXPECT_TRUE(systemRun.wallpaperSupported);
  EXPECT_TRUE(systemRun.powerProvider);
}

int main(int argc, char **argv) {
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
