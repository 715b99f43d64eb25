// The QML singleton "Theme": the current theme's colours and the font sizes and families, read
// anew on every access from the theme service: that of the registry the window of the latest
// engine entered, else the installed one. One instance, a child of the application object, shared
// by every QML engine. GUI thread only.
#pragma once

#include "server/themes/theme_file.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>

// A declaration is enough here; the members that call the service are defined in the .cpp file,
// where the full type is included.
class ThemeService;

// A read-only view with no colour stored: each colour property calls its getter, which asks the
// service's current theme for one role. Those properties share the signal changed(), so one theme
// change makes QML re-read all the colours it has bound. A new colour needs a Q_PROPERTY line with
// NOTIFY changed and a getter naming its role; without the signal, bindings would keep the old
// theme's colour.
class ThemeBridge : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool isDark READ isDark NOTIFY changed)
  Q_PROPERTY(QColor background READ background NOTIFY changed)
  Q_PROPERTY(QColor foreground READ foreground NOTIFY changed)
  Q_PROPERTY(QColor textMuted READ textMuted NOTIFY changed)
  Q_PROPERTY(QColor textPlaceholder READ textPlaceholder NOTIFY changed)
  Q_PROPERTY(QColor listItemSelectionBg READ listItemSelectionBg NOTIFY changed)
  Q_PROPERTY(QColor listItemHoverBg READ listItemHoverBg NOTIFY changed)
  Q_PROPERTY(QColor accent READ accent NOTIFY changed)
  Q_PROPERTY(QColor statusBarBackground READ statusBarBackground NOTIFY changed)
  Q_PROPERTY(QColor mainWindowBorder READ mainWindowBorder NOTIFY changed)
  Q_PROPERTY(QColor mainWindowOuterBorder READ mainWindowOuterBorder NOTIFY changed)
  Q_PROPERTY(QColor inputBackground READ inputBackground NOTIFY changed)
  Q_PROPERTY(QColor inputBorder READ inputBorder NOTIFY changed)
  Q_PROPERTY(QColor inputBorderFocus READ inputBorderFocus NOTIFY changed)
  Q_PROPERTY(QColor inputBorderError READ inputBorderError NOTIFY changed)
  Q_PROPERTY(QColor buttonFocusOutline READ buttonFocusOutline NOTIFY changed)
  Q_PROPERTY(QColor divider READ divider NOTIFY changed)
  Q_PROPERTY(QColor secondaryBackground READ secondaryBackground NOTIFY changed)
  Q_PROPERTY(QColor popoverBackground READ popoverBackground NOTIFY changed)
  Q_PROPERTY(QColor popoverBorder READ popoverBorder NOTIFY changed)
  Q_PROPERTY(QColor listItemSelectionFg READ listItemSelectionFg NOTIFY changed)
  Q_PROPERTY(QColor listItemHoverFg READ listItemHoverFg NOTIFY changed)
  Q_PROPERTY(QColor listItemSecondarySelectionFg READ listItemSecondarySelectionFg NOTIFY changed)
  Q_PROPERTY(QColor listItemSecondaryHoverFg READ listItemSecondaryHoverFg NOTIFY changed)
  Q_PROPERTY(QColor scrollBarBackground READ scrollBarBackground NOTIFY changed)
  Q_PROPERTY(QColor gridItemBackground READ gridItemBackground NOTIFY changed)
  Q_PROPERTY(QColor gridItemSelectionOutline READ gridItemSelectionOutline NOTIFY changed)
  Q_PROPERTY(QColor gridItemHoverOutline READ gridItemHoverOutline NOTIFY changed)
  Q_PROPERTY(QColor danger READ danger NOTIFY changed)
  Q_PROPERTY(QColor toastSuccess READ toastSuccess NOTIFY changed)
  Q_PROPERTY(QColor toastInfo READ toastInfo NOTIFY changed)
  Q_PROPERTY(QColor toastWarning READ toastWarning NOTIFY changed)
  Q_PROPERTY(QColor toastDanger READ toastDanger NOTIFY changed)
  Q_PROPERTY(QColor textSelectionBg READ textSelectionBg NOTIFY changed)
  Q_PROPERTY(QColor textSelectionFg READ textSelectionFg NOTIFY changed)
  Q_PROPERTY(QColor linkColor READ linkColor NOTIFY changed)
  Q_PROPERTY(QColor loadingBar READ loadingBar NOTIFY changed)
  Q_PROPERTY(QColor buttonPrimaryBg READ buttonPrimaryBg NOTIFY changed)
  Q_PROPERTY(QColor buttonPrimaryHoverBg READ buttonPrimaryHoverBg NOTIFY changed)
  Q_PROPERTY(double surfaceOpacity READ surfaceOpacity CONSTANT)
  Q_PROPERTY(double regularFontSize READ regularFontSize NOTIFY changed)
  Q_PROPERTY(double smallerFontSize READ smallerFontSize NOTIFY changed)
  Q_PROPERTY(QString fontFamily READ fontFamily NOTIFY fontFamilyChanged)
  Q_PROPERTY(QString monoFontFamily READ monoFontFamily NOTIFY fontFamilyChanged)

public:
  // Follows `service` (none: no colours, and the default sizes) for as long as it lives; watches
  // the application for font changes.
  explicit ThemeBridge(ThemeService *service, QObject *parent = nullptr);

  // Null when none was given or when the service has been destroyed. The singleton's factory
  // compares it with an engine's service to decide whether to switch.
  ThemeService *service() const;
  // Follows `service` from now on.
  void setService(ThemeService *service);

  // Also false without a service or a current theme, so false alone does not prove that a light
  // theme is in use.
  bool isDark() const;
  // This getter and the colour getters below give the resolved colour, so a role the theme leaves
  // unset still yields its derived value. Without a service or a theme they give an invalid
  // QColor.
  QColor background() const { return color(ThemeColorRole::CoreBackground); }
  QColor foreground() const { return color(ThemeColorRole::CoreForeground); }
  QColor textMuted() const { return color(ThemeColorRole::TextMuted); }
  QColor textPlaceholder() const { return color(ThemeColorRole::TextPlaceholder); }
  QColor listItemSelectionBg() const { return color(ThemeColorRole::ListItemSelectionBackground); }
  QColor listItemHoverBg() const { return color(ThemeColorRole::ListItemHoverBackground); }
  QColor accent() const { return color(ThemeColorRole::CoreAccent); }
  // The property speaks of a status bar, the theme file of a footer: the key behind it is
  // main_window.footer.background.
  QColor statusBarBackground() const { return color(ThemeColorRole::MainWindowFooterBackground); }
  QColor mainWindowBorder() const { return color(ThemeColorRole::MainWindowBorder); }
  QColor mainWindowOuterBorder() const { return color(ThemeColorRole::MainWindowOuterBorder); }
  QColor inputBackground() const { return color(ThemeColorRole::InputBackground); }
  QColor inputBorder() const { return color(ThemeColorRole::InputBorder); }
  QColor inputBorderFocus() const { return color(ThemeColorRole::InputBorderFocus); }
  QColor inputBorderError() const { return color(ThemeColorRole::InputBorderError); }
  QColor buttonFocusOutline() const { return color(ThemeColorRole::ButtonPrimaryFocusOutline); }
  // Dividers share core.border, so a theme that changes that key changes them too.
  QColor divider() const { return color(ThemeColorRole::CoreBorder); }
  QColor secondaryBackground() const { return color(ThemeColorRole::CoreSecondaryBackground); }
  // A theme file cannot set the two popover roles, so these colours come from resolution, not from
  // a key of the file.
  QColor popoverBackground() const { return color(ThemeColorRole::PopoverBackground); }
  QColor popoverBorder() const { return color(ThemeColorRole::PopoverBorder); }
  QColor listItemSelectionFg() const { return color(ThemeColorRole::ListItemSelectionForeground); }
  QColor listItemHoverFg() const { return color(ThemeColorRole::ListItemHoverForeground); }
  // The QML name puts "Secondary" before the state, the role after it; the same holds for the
  // hover getter below.
  QColor listItemSecondarySelectionFg() const { return color(ThemeColorRole::ListItemSelectionSecondaryForeground); }
  QColor listItemSecondaryHoverFg() const { return color(ThemeColorRole::ListItemHoverSecondaryForeground); }
  QColor scrollBarBackground() const { return color(ThemeColorRole::ScrollBarBackground); }
  QColor gridItemBackground() const { return color(ThemeColorRole::GridItemBackground); }
  QColor gridItemSelectionOutline() const { return color(ThemeColorRole::GridItemSelectionOutline); }
  QColor gridItemHoverOutline() const { return color(ThemeColorRole::GridItemHoverOutline); }
  QColor danger() const { return color(ThemeColorRole::TextDanger); }
  // Toasts use the accent colours, not the text roles. A theme that sets text.danger to a colour
  // of its own therefore changes danger() but not toastDanger(), which follows accents.red.
  QColor toastSuccess() const { return color(ThemeColorRole::AccentGreen); }
  QColor toastInfo() const { return color(ThemeColorRole::AccentCyan); }
  QColor toastWarning() const { return color(ThemeColorRole::AccentOrange); }
  QColor toastDanger() const { return color(ThemeColorRole::AccentRed); }
  QColor textSelectionBg() const { return color(ThemeColorRole::TextSelectionBackground); }
  QColor textSelectionFg() const { return color(ThemeColorRole::TextSelectionForeground); }
  // The colour of links not yet visited; the visited role has no property here.
  QColor linkColor() const { return color(ThemeColorRole::TextLinksDefault); }
  QColor loadingBar() const { return color(ThemeColorRole::LoadingBar); }
  QColor buttonPrimaryBg() const { return color(ThemeColorRole::ButtonPrimaryBackground); }
  QColor buttonPrimaryHoverBg() const { return color(ThemeColorRole::ButtonPrimaryHoverBackground); }
  // The same for every theme, which is why its property is CONSTANT and has no signal. If it ever
  // came to depend on the theme, the property would need NOTIFY changed, or bindings would keep
  // their first value.
  double surfaceOpacity() const { return 0.6; }
  // The sizes come from the service, not from the application font. QML re-reads them on
  // changed(), that is, when the service emits themeChanged or another service is set.
  double regularFontSize() const;
  // Without a service this is 0.9 times the default base size, so it stays below the regular one.
  double smallerFontSize() const;
  // Read from the application font at each call, so it works without a service and does not depend
  // on the theme.
  QString fontFamily() const;
  QString monoFontFamily() const;

  // Emits fontFamilyChanged() when the application font changes. The filter sees events of other
  // objects as well, so it reacts only to the one addressed to the application itself. It returns
  // false and so holds no event back.
  bool eventFilter(QObject *watched, QEvent *event) override;

signals:
  // Emitted for each themeChanged of the followed service and at each setService(), even when the
  // same service is set again.
  void changed();
  // Kept apart from changed() because the families depend on the fonts of the application and the
  // system, not on the theme.
  void fontFamilyChanged();

private:
  // The one path from the colour getters to the theme. The theme is fetched on each call, so a
  // getter does not return a colour of an earlier theme.
  QColor color(ThemeColorRole role) const;

  // The bridge does not own the service, and the two may end in either order. The QPointer turns
  // null when the service is destroyed, and the getters then fall back as if none had been given.
  QPointer<ThemeService> m_service;
};

// Registers "Theme" as a singleton of the module "Orvanta" 1.0.
void registerThemeQmlTypes();
