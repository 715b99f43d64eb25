// The headless launcher of headless_launcher.h.
#include "tests/support/launcher/headless_launcher.h"

#include "server/config/config_manager.h"
#include "server/config/config_qml.h"
#include "server/config/keyboard_qml.h"
#include "server/core/directories.h"
#include "server/core/state_file.h"
#include "server/core/file_chooser_service.h"
#include "server/core/toast_service.h"
#include "server/images/image_qml.h"
#include "server/launcher/keys/key_router.h"
#include "server/launcher/launcher_qml.h"
#include "server/launcher/launcher_window.h"
#include "server/quick/quick_qml.h"
#include "server/themes/theme_qml.h"
#include "server/views/list_stepping.h"
#include "server/views/navigation_controller.h"
#include "server/views/overlay_controller.h"
#include "tests/support/wait_until.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

namespace testsupport {

namespace {

// The static's initialiser runs on the first call only, so a program that makes several fixtures
// one after another registers the types once.
void registerQmlTypesOnce() {
  static const bool registered = [] {
    registerKeyboardQmlTypes();
    registerConfigQmlTypes();
    registerThemeQmlTypes();
    registerImageQmlTypes();
    registerQuickQmlTypes();
    registerLauncherQmlTypes();
    return true;
  }();
  static_cast<void>(registered);
}

// Replaces what the file held. The file is closed on return, so a reader that opens it afterwards
// finds the text written out.
bool writeFile(const QString &path, const QString &text) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text.toUtf8()) >= 0;
}

} // namespace

QUrl HeadlessLauncher::minimalWindowUrl() { return QUrl(QStringLiteral("qrc:/orvanta-tests/MinimalLauncherWindow.qml")); }

// Goes from the process-wide settings to the profile's files, the services, the controllers and at
// last the launcher, since each step uses what the ones before it made.
HeadlessLauncher::HeadlessLauncher(const QUrl &window, const QString &userConfig, const QUrl &hudWindow) {
  // Cleared for the whole process, so a value from the shell that runs the tests reaches nothing
  // built below.
  qunsetenv("ORVANTA_OVERRIDES");
  registerQmlTypesOnce();
  // Otherwise closing the last window would ask the application to quit in the middle of a test
  // program.
  QGuiApplication::setQuitOnLastWindowClosed(false);
  // The offscreen platform has no OpenGL here; shader-drawn tests run under Xvfb instead.
  if (QGuiApplication::platformName() == QLatin1String("offscreen") && qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);

  // The state folder holds the saved window position.
  core::createUserDirectories();
  const QString configPath = QDir(m_profile.root()).filePath(QStringLiteral("settings.json"));
  // Written before the manager is made on this path; with an empty `userConfig` no file is written
  // here.
  if (!userConfig.isEmpty())
    writeFile(configPath, userConfig);
  m_services = std::make_unique<ServiceRegistry>();
  m_services->setConfig(std::make_unique<config::Manager>(configPath.toStdString()));
  m_navigationConfig = scopedNavigationConfig(*m_services->config());
  m_services->setToastService(std::make_unique<ToastService>());
  m_stateFileToasts = core::scopedStateFileToasts(*m_services->toastService());
  m_services->setFileChooser(std::make_unique<FileChooserService>());

  // The controllers take the context's address and the launcher takes the context itself, so the
  // services go in first and the launcher is made once both controllers are set. The context's
  // pointers are plain ones: the destructor deletes the controllers.
  m_context.services = m_services.get();
  m_context.navigation = new NavigationController(&m_context);
  m_context.overlay = new OverlayController(&m_context);
  m_launcher = std::make_unique<LauncherWindow>(m_context, nullptr, LauncherWindow::WindowSources{window, hudWindow});
}

HeadlessLauncher::~HeadlessLauncher() {
  // Taken down in the reverse of the order of construction, as the launcher was built on the
  // controllers.
  m_launcher.reset();
  delete m_context.overlay;
  delete m_context.navigation;
  // Views and contexts left by the stack go now (a view by a zero-delay timer, a context later),
  // while the services they may ask still exist.
  settle(std::chrono::milliseconds(20));
  // Asked for by type, because handling events by hand does not carry out deletions posted while
  // no event loop ran; the null receiver means every object.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  m_services.reset();
}

config::Manager &HeadlessLauncher::config() const { return *m_services->config(); }

QQuickWindow *HeadlessLauncher::window() const { return m_launcher->window(); }

QQmlApplicationEngine &HeadlessLauncher::engine() const { return *m_launcher->engine(); }

// Hands the event straight to the key router, not to Qt's event delivery: after false the focused
// item has not seen the key. Without a window it is false too. No release follows, and the event
// carries no text.
bool HeadlessLauncher::pressKey(int key, Qt::KeyboardModifiers modifiers) {
  QQuickWindow *target = window();
  if (!target)
    return false;
  QKeyEvent press(QEvent::KeyPress, key, modifiers);
  return m_launcher->keys()->press(target, &press);
}

// True tells that the file was written, not that its JSON was accepted; when the write fails
// nothing is reloaded.
bool HeadlessLauncher::writeUserConfig(const QString &json) {
  if (!writeFile(QString::fromStdString(config().userConfigPath().string()), json))
    return false;
  config().reload();
  return true;
}

} // namespace testsupport
