#include "server/app/app_config.h"

#include "server/config/config_manager.h"
#include "server/config/keyboard_shortcut.h"
#include "server/config/keybind_manager.h"
#include "server/desktop/tray_service.h"
#include "server/images/favicon_service.h"
#include "server/images/image_rendering.h"
#include "server/themes/font_service.h"
#include "server/themes/theme_service.h"
#include "server/views/navigation_controller.h"

#include <QGuiApplication>
#include <QIcon>
#include <QQuickWindow>

namespace {

void applyIconTheme(const config::ThemeVariant &theme) {
  // "auto" keeps whatever icon theme is in force, the platform's or one set earlier.
  if (theme.icon_theme == "auto")
    return;
  const QString name = QString::fromStdString(theme.icon_theme);
  if (name == QIcon::themeName())
    return;
  QIcon::setThemeName(name);
  // Workers read theme icons from a cache that would go on handing out the old theme's icons.
  ImageRendering::clearThemeIconCache();
}

} // namespace

QFont appFontFromConfig(const config::FontSpec &font, const FontService *fonts) {
  QFont result;
  if (font.family == "auto") {
    // The font catalogue's interface family; when it knows none the toolkit's default stays.
    if (fonts && !fonts->uiFamily().isEmpty())
      result.setFamily(fonts->uiFamily());
  } else if (font.family != "system" && font.family.size() <= kMaxFontFamilyBytes) {
    result.setFamily(QString::fromStdString(font.family));
  }
  result.setPointSizeF(font.size);
  result.setWeight(QFont::Normal);
  return result;
}

void applyConfig(const config::ConfigValue &next, const config::ConfigValue &prev, NavigationController *navigation,
                 TrayService *tray, const FontService *fonts, ThemeService *themes) {
  QQuickWindow::setTextRenderType(next.font.rendering == "qt" ? QQuickWindow::QtTextRendering
                                                               : QQuickWindow::NativeTextRendering);

  const config::ThemeVariant &nextTheme = next.currentThemeName();
  const bool themeChanged = nextTheme.name != prev.currentThemeName().name;
  if (themes)
    themes->setBasePointSize(next.font.normal.size);

  // Setting the font re-lays out every window: only when it changed.
  const bool fontChanged =
      next.font.normal.size != prev.font.normal.size || next.font.normal.family != prev.font.normal.family;
  if (fontChanged)
    QGuiApplication::setFont(appFontFromConfig(next.font.normal, fonts));

  // A new font changes the theme's text sizes, so the theme is applied again.
  if (themes && themeChanged)
    themes->setTheme(QString::fromStdString(nextTheme.name));
  else if (themes && fontChanged)
    themes->reloadCurrentTheme();

  if (navigation) {
    navigation->setPopToRootOnClose(next.pop_to_root_on_close);
    navigation->setCloseOnFocusLoss(next.close_on_focus_loss);
  }
  KeybindManager::instance()->loadFromConfig(next.keybinds);
  Keyboard::setEmacsNavigation(Keyboard::isEmacsScheme(QString::fromStdString(next.keybinding)));
  if (FaviconService *favicons = FaviconService::instance())
    favicons->setProvider(QString::fromStdString(next.favicon_service));
  applyIconTheme(nextTheme);
  if (tray) {
    if (next.tray.enabled)
      tray->show();
    else
      tray->hide();
  }
}

void persistKeybind(config::Manager &manager, Keybind bind, const Keyboard::Shortcut &shortcut) {
  // Saved under the id of the bind that changed: looking it up by shortcut would find another
  // bind sharing the shortcut, and none at all for a cleared one.
  config::PartialConfig change;
  change.keybinds.emplace()[KeybindManager::keybindId(bind).toStdString()] = shortcut.toString().toStdString();
  manager.mergeWithUser(change);
}

void followColorScheme(const config::ConfigValue &current, ThemeService &themes) {
  const config::ThemeVariant &theme = current.currentThemeName();
  applyIconTheme(theme);
  themes.setTheme(QString::fromStdString(theme.name));
}
