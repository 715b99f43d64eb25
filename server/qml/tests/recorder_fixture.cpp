#include "server/qml/tests/recorder_fixture.h"

#include "server/app/app_config.h"
#include "server/config/config_manager.h"
#include "server/config/keybind_manager.h"
#include "server/core/directories.h"
#include "server/core/service_registry.h"
#include "server/desktop/global_shortcut_service.h"
#include "server/hotkeys/config_global_shortcuts.h"
#include "server/hotkeys/global_shortcut_bridge.h"
#include "server/images/builtin_icons.h"
#include "server/themes/theme_service.h"
#include "server/qml/tests/launcher_fixture.h"
#include "server/root/root_item_manager.h"
#include "server/settings/onboarding_window.h"
#include "server/views/shortcut_recorder_panel.h"
#include "tests/support/desktop/test_global_shortcut_backend.h"
#include "tests/support/launcher/headless_launcher.h"

#include <QFile>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <filesystem>

// Before any engine has imported the module, which closes it to further types.
Q_CONSTRUCTOR_FUNCTION(registerGlobalShortcutsQmlType)

RecorderFixture::RecorderFixture(LauncherFixture &launcher, QQmlEngine *engine)
    : QObject(engine), m_launcher(launcher) {
  // As the server's start-up: a changed keybind goes into the user's configuration, and the
  // theme follows the configuration.
  config::Manager *manager = &m_launcher.config();
  connect(KeybindManager::instance(), &KeybindManager::keybindChanged, this,
          [manager](Keybind bind, const Keyboard::Shortcut &shortcut) { persistKeybind(*manager, bind, shortcut); });
  connect(manager, &config::Manager::configChanged, this,
          [](const config::ConfigValue &next, const config::ConfigValue &) { followColorScheme(next, *ThemeService::installed()); });
}

RecorderFixture::~RecorderFixture() {
  m_panel.reset();
  m_onboarding.reset();
  removeService();
}

void RecorderFixture::installService() {
  if (hasService())
    return;
  ServiceRegistry &services = m_launcher.launcher().services();
  auto backend = std::make_unique<testsupport::TestGlobalShortcutBackend>();
  backend->readyOnStart = true;
  m_backend = backend.get();
  services.setGlobalShortcuts(
      std::make_unique<GlobalShortcutService>(m_launcher.config(), nullptr, std::move(backend)));
  if (!services.rootItemManager())
    services.setRootItemManager(std::make_unique<RootItemManager>(m_launcher.config(), nullptr));
  m_configShortcuts = std::make_unique<ConfigGlobalShortcuts>(*services.globalShortcuts(), m_launcher.config(),
                                                              *services.rootItemManager(),
                                                              m_launcher.launcher().nav());
}

void RecorderFixture::removeService() {
  m_configShortcuts.reset();
  m_backend = nullptr;
  m_launcher.launcher().services().setGlobalShortcuts(std::unique_ptr<GlobalShortcutService>());
}

bool RecorderFixture::hasService() const { return m_launcher.launcher().services().globalShortcuts() != nullptr; }

void RecorderFixture::setAvailable(bool available) {
  if (m_backend)
    m_backend->available = available;
}

void RecorderFixture::refuse(const QString &shortcutText, const QString &error) {
  if (m_backend)
    m_backend->refuse(shortcutText, error);
}

void RecorderFixture::captureKey(int key, int modifiers, bool down) {
  if (m_backend)
    m_backend->captureKey(key, modifiers, down);
}

QStringList RecorderFixture::calls() const {
  QStringList result;
  if (m_backend) {
    for (const std::string &call : m_backend->calls)
      result.append(QString::fromStdString(call));
  }
  return result;
}

void RecorderFixture::clearCalls() {
  if (m_backend)
    m_backend->clearCalls();
}

QStringList RecorderFixture::registeredIds() const {
  QStringList ids;
  if (m_backend) {
    for (const auto &[id, shortcut] : m_backend->registrations)
      ids.append(id);
  }
  return ids;
}

bool RecorderFixture::capturing() const {
  GlobalShortcutService *service = m_launcher.launcher().services().globalShortcuts();
  return service && service->isCapturing();
}

QObject *RecorderFixture::createPanelView(const QString &shortcutId, const QString &currentShortcut) {
  m_panelChanges.clear();
  m_panelCloses = 0;
  m_panel = std::make_unique<ShortcutRecorderPanelView>(QStringLiteral("Zephyr Notes"),
                                                        ImageURL(BuiltinIcon::Keyboard), shortcutId, currentShortcut);
  m_panel->setChangeCallback([this](const QString &text) { m_panelChanges.append(text); });
  connect(m_panel.get(), &ShortcutRecorderPanelView::closeRequested, this, [this] { ++m_panelCloses; });
  return m_panel.get();
}

QObject *RecorderFixture::showOnboarding() {
  if (!m_onboarding)
    m_onboarding = std::make_unique<OnboardingWindow>(&m_launcher.launcher().context());
  m_onboarding->show();
  return m_onboarding->window();
}

QObject *RecorderFixture::onboardingController() const { return m_onboarding.get(); }

void RecorderFixture::dropOnboarding() { m_onboarding.reset(); }

bool RecorderFixture::activateOnboardingItem(const QString &objectName, const QString &id) {
  QQuickWindow *window = m_onboarding ? m_onboarding->window() : nullptr;
  QQuickItem *dropdown = window ? window->findChild<QQuickItem *>(objectName) : nullptr;
  if (!dropdown)
    return false;
  const QVariantMap item{{QStringLiteral("id"), id}, {QStringLiteral("displayName"), id}};
  return QMetaObject::invokeMethod(dropdown, "activated", Q_ARG(QVariant, QVariant(item)));
}

void RecorderFixture::onboardingKey(int key) {
  QQuickWindow *window = m_onboarding ? m_onboarding->window() : nullptr;
  if (window)
    QTest::keyClick(window, Qt::Key(key));
}

QString RecorderFixture::onboardingState() const {
  QFile file(OnboardingWindow::stateFilePath());
  if (!file.open(QIODevice::ReadOnly))
    return {};
  return QString::fromUtf8(file.readAll());
}

void RecorderFixture::removeOnboardingState() {
  std::error_code ignored;
  std::filesystem::remove(OnboardingWindow::stateFilePath(), ignored);
}

bool RecorderFixture::saveOnboardingScreenshot(const QString &path) const {
  QQuickWindow *window = m_onboarding ? m_onboarding->window() : nullptr;
  return window && window->grabWindow().save(path);
}

QString RecorderFixture::colorScheme() const {
  return config::currentColorScheme() == Qt::ColorScheme::Light ? QStringLiteral("light") : QStringLiteral("dark");
}
