/*
 * Turns a theme into a QPalette and keeps the Qt Quick windows painted with it.
 * followThemeInWindowPalettes creates a keeper object owned by the service; when a window is shown
 * or the theme changes, the keeper asks the service for the current theme, builds the palette anew
 * and writes it into the window by property name. The same pass then walks the window's items to
 * recolour the file dialog's path bar. No palette is cached between passes. The application object
 * must exist before the keeper is made.
 */
#include "server/themes/theme_palette.h"

#include "server/themes/theme_file.h"
#include "server/themes/theme_service.h"

#include <QByteArrayView>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QWindow>

#include <utility>

namespace {

// `color` as it shows over an opaque `under`.
QColor over(const QColor &color, const QColor &under) {
  // Plain alpha blending: white at alpha 0.25 over black gives 0.25 in each channel, and alpha 0
  // gives `under` itself. The result's own alpha is 1.
  const double a = color.alphaF();
  return QColor::fromRgbF(float(color.redF() * a + under.redF() * (1 - a)),
                          float(color.greenF() * a + under.greenF() * (1 - a)),
                          float(color.blueF() * a + under.blueF() * (1 - a)), 1.0F);
}

} // namespace

QPalette themePalette(const ThemeFile &theme) {
  QColor background = theme.color(ThemeColorRole::CoreBackground);
  // The background is the layer the other colours are laid over, so it must be opaque before the
  // first call of over(). Its own translucency is dropped, not blended.
  background.setAlphaF(1.0F);
  const QColor foreground = over(theme.color(ThemeColorRole::CoreForeground), background);
  const auto opaque = [&](ThemeColorRole role) { return over(theme.color(role), background); };
  // Shades between the background and the text, as the toolkit's styles draw frames and pressed
  // buttons with them.
  const auto shade = [&](double towardText) { return mixColors(background, foreground, towardText); };

  const QColor secondary = opaque(ThemeColorRole::CoreSecondaryBackground);
  const QColor muted = opaque(ThemeColorRole::TextMuted);
  const QColor accent = opaque(ThemeColorRole::CoreAccent);

  QPalette palette;
  // Active and Inactive get equal colours, so a window keeps its look when it loses focus.
  // Disabled differs only in its texts and its highlight.
  for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    const bool disabled = group == QPalette::Disabled;
    const QColor text = disabled ? muted : foreground;
    palette.setColor(group, QPalette::Window, background);
    palette.setColor(group, QPalette::WindowText, text);
    palette.setColor(group, QPalette::Base, secondary);
    palette.setColor(group, QPalette::AlternateBase, shade(0.04));
    palette.setColor(group, QPalette::Text, text);
    palette.setColor(group, QPalette::PlaceholderText, opaque(ThemeColorRole::TextPlaceholder));
    // The frame shades run from background to text: Button 0.1, Midlight 0.16, Light 0.22, Mid
    // 0.3, Dark 0.4. Black under white text makes Button a 10% grey; white under black text makes
    // it a 90% grey and Light a darker 78%.
    palette.setColor(group, QPalette::Button, shade(0.1));
    palette.setColor(group, QPalette::ButtonText, text);
    palette.setColor(group, QPalette::BrightText, opaque(ThemeColorRole::TextDanger));
    palette.setColor(group, QPalette::Light, shade(0.22));
    palette.setColor(group, QPalette::Midlight, shade(0.16));
    palette.setColor(group, QPalette::Mid, shade(0.3));
    palette.setColor(group, QPalette::Dark, shade(0.4));
    // On a dark theme a shade towards the text would make the shadow brighter than the window,
    // hence plain black there.
    palette.setColor(group, QPalette::Shadow, theme.isDark() ? QColor(Qt::black) : shade(0.6));
    palette.setColor(group, QPalette::Highlight, disabled ? shade(0.2) : accent);
    palette.setColor(group, QPalette::HighlightedText,
                     disabled ? muted : opaque(ThemeColorRole::CoreAccentForeground));
    palette.setColor(group, QPalette::Accent, accent);
    palette.setColor(group, QPalette::ToolTipBase, opaque(ThemeColorRole::TooltipBackground));
    palette.setColor(group, QPalette::ToolTipText, opaque(ThemeColorRole::TooltipForeground));
    palette.setColor(group, QPalette::Link, opaque(ThemeColorRole::TextLinksDefault));
    palette.setColor(group, QPalette::LinkVisited, opaque(ThemeColorRole::TextLinksVisited));
  }
  return palette;
}

namespace {

// The palette's roles by the names a window's palette object gives them.
constexpr std::pair<const char *, QPalette::ColorRole> kRoles[] = {
    {"window", QPalette::Window},
    {"windowText", QPalette::WindowText},
    {"base", QPalette::Base},
    {"alternateBase", QPalette::AlternateBase},
    {"text", QPalette::Text},
    {"placeholderText", QPalette::PlaceholderText},
    {"button", QPalette::Button},
    {"buttonText", QPalette::ButtonText},
    {"brightText", QPalette::BrightText},
    {"light", QPalette::Light},
    {"midlight", QPalette::Midlight},
    {"mid", QPalette::Mid},
    {"dark", QPalette::Dark},
    {"shadow", QPalette::Shadow},
    {"highlight", QPalette::Highlight},
    {"highlightedText", QPalette::HighlightedText},
    {"accent", QPalette::Accent},
    {"toolTipBase", QPalette::ToolTipBase},
    {"toolTipText", QPalette::ToolTipText},
    {"link", QPalette::Link},
    {"linkVisited", QPalette::LinkVisited},
};

constexpr std::pair<const char *, QPalette::ColorGroup> kGroups[] = {
    {"active", QPalette::Active}, {"inactive", QPalette::Inactive}, {"disabled", QPalette::Disabled}};

// A window's palette is reached through its properties: its palette object and that object's
// three colour groups.
void applyPalette(QQuickWindow *window, const QPalette &palette) {
  // An unknown property reads as an invalid QVariant, whose value here is null, so a window
  // without a palette object is left alone.
  auto *target = window->property("palette").value<QObject *>();
  if (!target)
    return;
  for (const auto &[groupName, group] : kGroups) {
    auto *colors = target->property(groupName).value<QObject *>();
    if (!colors)
      continue;
    // setProperty does not fail loudly on an undeclared name, it adds a dynamic property; a
    // misspelt entry in kRoles would simply have no effect.
    for (const auto &[roleName, role] : kRoles)
      colors->setProperty(roleName, palette.color(group, role));
  }
}

// The toolkit's file dialog draws its path bar on a white field of its own, whatever the palette
// says, with the palette's button text on it: the path of a dark theme was unreadable there.
void paintPathBars(QQuickItem *item, const QPalette &palette) {
  // A substring match, so a prefix or suffix around the type name in the class name does not
  // matter.
  if (QByteArrayView(item->metaObject()->className()).contains("FolderBreadcrumbBar"))
    if (auto *field = item->property("background").value<QQuickItem *>())
      field->setProperty("color", palette.color(QPalette::Active, QPalette::Base));
  // Reaches the items that exist now; those created later wait for the window's next Show event or
  // theme change.
  for (QQuickItem *child : item->childItems())
    paintPathBars(child, palette);
}

class WindowPaletteKeeper : public QObject {
public:
  // The service is the parent, so m_service stays valid without a guard, and the filter and the
  // connection end with this object.
  explicit WindowPaletteKeeper(ThemeService *service) : QObject(service), m_service(service) {
    QCoreApplication::instance()->installEventFilter(this);
    connect(service, &ThemeService::themeChanged, this, [this] {
      for (QWindow *window : QGuiApplication::topLevelWindows())
        if (auto *quick = qobject_cast<QQuickWindow *>(window))
          apply(quick);
    });
    for (QWindow *window : QGuiApplication::topLevelWindows())
      if (auto *quick = qobject_cast<QQuickWindow *>(window))
        apply(quick);
  }

  // Installed on the application, this sees the events of all its objects, hence the cheap type
  // test before the cast. Returning false lets the event go on to its receiver.
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (event->type() == QEvent::Show)
      if (auto *quick = qobject_cast<QQuickWindow *>(watched))
        apply(quick);
    return false;
  }

private:
  void apply(QQuickWindow *window) {
    // With no current theme the window keeps the palette it has.
    const auto theme = m_service->theme();
    if (!theme)
      return;
    const QPalette palette = themePalette(*theme);
    applyPalette(window, palette);
    paintPathBars(window->contentItem(), palette);
  }

  ThemeService *m_service;
};

} // namespace

// The pointer is not kept because the service deletes the keeper. Each call adds another keeper,
// so call this once per service.
void followThemeInWindowPalettes(ThemeService *service) { new WindowPaletteKeeper(service); }
