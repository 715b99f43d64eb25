#include "server/themes/theme_qml.h"

#include "server/core/qml_singleton_instances.h"
#include "server/core/service_registry.h"
#include "server/themes/theme_palette.h"
#include "server/themes/theme_service.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QJSEngine>
#include <QPointer>
#include <QQmlEngine>

namespace {

// Cascadia Mono when installed, else the system's fixed-pitch font.
QString preferredMonospaceFamily() {
  const QString preferred = QStringLiteral("Cascadia Mono");
  if (QFontDatabase::hasFamily(preferred))
    return preferred;
  return QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
}

// The theme service of the registry the engine's window entered, else the installed one.
ThemeService *engineThemes(const QQmlEngine *engine) {
  const ServiceRegistry *services = engine ? qmlSingletonInstances().find<ServiceRegistry>(engine) : nullptr;
  return services && services->themeService() ? services->themeService() : ThemeService::installed();
}

QObject *sharedThemeBridge(QQmlEngine *engine, QJSEngine *) {
  static QPointer<ThemeBridge> instance;
  ThemeService *themes = engineThemes(engine);
  // The program has one service; a test's engine may come with another than the engine before.
  const bool follow = !instance || (themes && instance->service() != themes);
  if (!instance)
    instance = new ThemeBridge(themes, QCoreApplication::instance());
  else if (follow)
    instance->setService(themes);
  // What the toolkit draws itself (its file dialog, a control left to its style) takes the
  // theme's colours from the first window that reads the theme on, and keeps to them.
  if (follow && themes)
    followThemeInWindowPalettes(themes);
  QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
  return instance;
}

} // namespace

ThemeBridge::ThemeBridge(ThemeService *service, QObject *parent) : QObject(parent) {
  setService(service);
  if (QCoreApplication *app = QCoreApplication::instance())
    app->installEventFilter(this);
}

ThemeService *ThemeBridge::service() const { return m_service; }

void ThemeBridge::setService(ThemeService *service) {
  if (m_service)
    disconnect(m_service, &ThemeService::themeChanged, this, &ThemeBridge::changed);
  m_service = service;
  if (m_service)
    connect(m_service, &ThemeService::themeChanged, this, &ThemeBridge::changed);
  emit changed();
}

QColor ThemeBridge::color(ThemeColorRole role) const {
  const auto theme = m_service ? m_service->theme() : nullptr;
  return theme ? theme->color(role) : QColor();
}

bool ThemeBridge::isDark() const {
  const auto theme = m_service ? m_service->theme() : nullptr;
  return theme && theme->isDark();
}

// Without a service, the sizes of the default base size.
double ThemeBridge::regularFontSize() const {
  return m_service ? m_service->pointSize(ThemeTextSize::Regular) : ThemeService::kDefaultBasePointSize;
}

double ThemeBridge::smallerFontSize() const {
  return m_service ? m_service->pointSize(ThemeTextSize::Smaller) : ThemeService::kDefaultBasePointSize * 0.9;
}

QString ThemeBridge::fontFamily() const { return QGuiApplication::font().family(); }

QString ThemeBridge::monoFontFamily() const { return preferredMonospaceFamily(); }

bool ThemeBridge::eventFilter(QObject *watched, QEvent *event) {
  if (event->type() == QEvent::ApplicationFontChange && watched == QCoreApplication::instance())
    emit fontFamilyChanged();
  return false;
}

void registerThemeQmlTypes() {
  qmlRegisterSingletonType<ThemeBridge>("Orvanta", 1, 0, "Theme", sharedThemeBridge);
}
