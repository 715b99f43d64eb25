// startServer run inside the test process: the event loop is quit by a timer that the
// application object's construction schedules, and the teardown is watched from outside.
// Each test runs in a process of its own (one application object per process), inside a keyring
// session of its own.
#include "server/app/server.h"

#include "server/app/launch_options.h"
#include "tests/support/temp_profile.h"

#include "server/config/config_manager.h"
#include "server/config/keybind_manager.h"
#include "server/core/file_chooser_service.h"
#include "server/core/local_storage_service.h"
#include "server/core/qml_singleton_instances.h"
#include "server/core/directories.h"
#include "server/core/service_registry.h"
#include "server/core/toast_service.h"
#include "server/launcher/launcher_window.h"
#include "server/root/root_item_manager.h"
#include "server/scripts/script_command_service.h"

#include <QCoreApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

std::vector<std::string> gone;
int quitCode = 0;
QVariantList fromQml;
std::map<std::string, std::string> savedKeybinds;
bool storageHandedOn = false;
bool scriptStoreMade = false;
QJsonValue storedBack;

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
    record(registry->fileChooser(), "fileChooser");
    // Made at start-up over the data folder; its first scan waits for the script root provider.
    if (ScriptCommandService *scripts = registry->scriptCommands()) {
      record(scripts, "scriptCommands");
      scriptStoreMade = std::filesystem::is_regular_file(core::dataDir() / "script-metadata.json");
    }
    record(registry->toastService(), "toastService");
    record(registry->config(), "config");
    record(registry, "registry");
    record(QCoreApplication::instance(), "application");
    // QML reaches the registry's file chooser and the platform answers.
    QQmlEngine engine;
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
  quitCode = 7;
  qAddPreRoutine(quitOnceRunning);
  EXPECT_EQ(startServer(ServerLaunchOptions{}), 7);
  // The launcher controller goes before the registry, the registry before the application
  // object, its members in reverse order.
  EXPECT_EQ(gone, (std::vector<std::string>{"launcher", "fileChooser", "scriptCommands", "toastService", "config",
                                            "registry", "application"}));
  EXPECT_TRUE(scriptStoreMade);
  EXPECT_EQ(fromQml, (QVariantList{false, false, false, 867, true}));
  EXPECT_TRUE(storageHandedOn);
  EXPECT_EQ(storedBack, QJsonValue(1700000000123.0));
  EXPECT_EQ(savedKeybinds, (std::map<std::string, std::string>{
                               {KeybindManager::keybindId(Keybind::OpenSettings).toStdString(), "control+shift+P"}}));
}

} // namespace

int main(int argc, char **argv) {
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
