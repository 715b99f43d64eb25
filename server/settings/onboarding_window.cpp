#include "server/settings/onboarding_window.h"

#include "build_info.h"

#include "server/apps/app_service.h"
#include "server/config/config_manager.h"
#include "server/config/config_qml.h"
#include "server/core/application_context.h"
#include "server/core/directories.h"
#include "server/core/file_io.h"
#include "server/core/qml_singleton_instances.h"
#include "server/core/service_registry.h"
#include "server/desktop/platform_permissions.h"
#include "server/quick/window_keyboard.h"
#include "server/quick/work_area_fit.h"
#include "server/views/navigation_controller.h"
#include "server/settings/general_settings_model.h"
#include "server/views/view_components.h"

#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QLoggingCategory>
#include <QQmlFile>
#include <QQuickWindow>

#include <limits>
#include <optional>

Q_LOGGING_CATEGORY(lcOnboarding, "orvanta.onboarding")

namespace {

const QString kVersionKey = QStringLiteral("version");
const QString kCompletedAtKey = QStringLiteral("completedAt");

// Whether the numbers of a JSON text are written as whole numbers: no fraction, no exponent (the
// parser reads 1.0 as 1). Only for a text whose values are numbers and strings, so that outside
// strings a point or an "e" can only belong to a number.
bool writtenAsInteger(const std::string &bytes) {
  bool inString = false;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (inString) {
      if (c == '\\')
        ++i;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '.' || c == 'e' || c == 'E') {
      return false;
    }
  }
  return true;
}

// The version of a state file's text; nothing when the text is no state object: not an object,
// a key besides the two, a version that is no whole number in 32 bits (1.0 and "1" included) or
// a completion time that is no text.
std::optional<int> parseStoredVersion(const std::string &bytes) {
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(bytes), &error);
  if (error.error != QJsonParseError::NoError || !document.isObject())
    return std::nullopt;
  const QJsonObject object = document.object();
  int version = 0;
  for (auto it = object.begin(); it != object.end(); ++it) {
    if (it.key() == kVersionKey) {
      if (!it.value().isDouble() || !writtenAsInteger(bytes))
        return std::nullopt;
      const double value = it.value().toDouble();
      if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return std::nullopt;
      version = int(value);
    } else if (it.key() == kCompletedAtKey) {
      if (!it.value().isString())
        return std::nullopt;
    } else {
      return std::nullopt;
    }
  }
  return version;
}

} // namespace

QUrl OnboardingWindow::defaultComponentUrl() {
  return orvantaComponentUrl(QStringLiteral("OnboardingWindow"));
}

OnboardingWindow::OnboardingWindow(ApplicationContext *context, QObject *parent)
    : OnboardingWindow(context, defaultComponentUrl(), parent) {}

OnboardingWindow::OnboardingWindow(ApplicationContext *context, QUrl component, QObject *parent)
    : QObject(parent), m_context(context), m_component(std::move(component)) {}

OnboardingWindow::~OnboardingWindow() {
  // The window and its bindings go before the objects they read.
  if (m_window)
    m_window->disconnect(this);
}

QString OnboardingWindow::repositoryUrl() { return QString::fromUtf8(build_info::repositoryUrl); }

QString OnboardingWindow::sponsorUrl() {
  // The sponsorship page of the repository's owner.
  const QUrl repository(repositoryUrl());
  const QString owner = repository.path().section(u'/', 1, 1);
  QUrl sponsors = repository.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment);
  sponsors.setPath(QStringLiteral("/sponsors/") + owner);
  return sponsors.toString();
}

QString OnboardingWindow::shortcutHelpUrl() {
  return QString::fromLatin1(build_info::documentationUrl) + QStringLiteral("/faq#bind-a-launcher-shortcut");
}

std::filesystem::path OnboardingWindow::stateFilePath() { return core::stateDir() / "onboarding.json"; }

int OnboardingWindow::readStoredVersion() {
  const std::expected<std::string, core::FileReadError> bytes = core::readRegularFile(stateFilePath());
  if (!bytes || bytes->empty())
    return 0;
  return parseStoredVersion(*bytes).value_or(0);
}

void OnboardingWindow::show() {
  ensureLoaded();
  if (!m_window)
    return;
  placeOnLauncherScreen(m_window, m_context && m_context->navigation ? m_context->navigation->launcherWindow() : nullptr);
  windowkeyboard::present(m_window);
}

void OnboardingWindow::finish() {
  markCompleted();
  if (m_window)
    m_window->hide();
}

void OnboardingWindow::openUrl(const QString &url) {
  ServiceRegistry *registry = m_context ? m_context->services : nullptr;
  if (AppService *apps = registry ? registry->appService() : nullptr)
    apps->openTarget(url);
}

void OnboardingWindow::ensureLoaded() {
  if (m_loaded)
    return;
  m_loaded = true;

  ServiceRegistry *registry = m_context ? m_context->services : nullptr;
  config::Manager *manager = registry ? registry->config() : nullptr;
  if (manager)
    m_configBridge = new ConfigBridge(*manager, true, this);
  m_generalModel = new GeneralSettingsModel(manager, registry ? registry->themeService() : nullptr, this);

  qmlSingletonInstances().insert(&m_engine, this);
  if (m_configBridge)
    qmlSingletonInstances().insert(&m_engine, m_configBridge);
  if (registry)
    qmlSingletonInstances().insert(&m_engine, registry);

  m_permissions = new MacosPermissionService(this);

  // Until the module carries the component there is no window, and nothing to say about it.
  if (!QFile::exists(QQmlFile::urlToLocalFileOrQrc(m_component)))
    return;
  m_engine.load(m_component);
  const QList<QObject *> roots = m_engine.rootObjects();
  if (!roots.isEmpty())
    m_window = qobject_cast<QQuickWindow *>(roots.first());
  if (m_window)
    keepWindowInsideScreen(m_window);
}

void OnboardingWindow::markCompleted() {
  if (m_completed)
    return;
  // Once per object, also when the write fails: the window is due again at the next start.
  m_completed = true;

  // Compact, "version" first; the time is digits, dashes, colons, "T" and "Z": nothing to escape.
  const QString completedAt = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
  const QString text = QStringLiteral("{\"version\":%1,\"completedAt\":\"%2\"}").arg(kCurrentVersion).arg(completedAt);
  const QByteArray bytes = text.toUtf8();
  const std::filesystem::path path = stateFilePath();
  // Not kept nor tried again: a completion that could not be written leaves onboarding due again
  // at the next start, which is what is wanted, since that start cannot know it was finished.
  if (const auto written = core::replaceFile(path, bytes.toStdString()); !written)
    qCWarning(lcOnboarding).noquote() << "Onboarding: Failed to write onboarding state file"
                                      << QString::fromStdString(path.string()) + QStringLiteral(":")
                                      << QString::fromStdString(core::describeFailure(written.error()));
}
