#include "server/themes/theme_qml.h"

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

QObject *sharedThemeBridge(QQmlEngine *, QJSEngine *) {
  static QPointer<ThemeBridge> instance;
  if (!instance) {
    instance = new ThemeBridge(nullptr, QCoreApplication::instance());
    // What the toolkit draws itself (its file dialog, a control left to its style) takes the
    // theme's colours from the first window that reads the theme on, and keeps to them.
    followThemeInWindowPalettes(ThemeService::instance());
  }
  QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
  return instance;
}

} // namespace

ThemeBridge::ThemeBridge(ThemeService *service, QObject *parent)
    : QObject(parent), m_service(service ? service : ThemeService::instance()) {
  connect(m_service, &ThemeService::themeChanged, this, &ThemeBridge::changed);
  if (QCoreApplication *app = QCoreApplication::instance())
    app->installEventFilter(this);
}

QColor ThemeBridge::color(ThemeColorRole role) const {
  const auto theme = m_service->theme();
  return theme ? theme->color(role) : QColor();
}

bool ThemeBridge::isDark() const {
  const auto theme = m_service->theme();
  return theme && theme->isDark();
}

double ThemeBridge::regularFontSize() const { return m_service->pointSize(ThemeTextSize::Regular); }

double ThemeBridge::smallerFontSize() const { return m_service->pointSize(ThemeTextSize::Smaller); }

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
