/*
 * Turns the sparse colour entries of a theme into a QColor for a role, and builds the two built-in
 * themes. A lookup enters through color(), which notes the theme and role on a per-thread stack
 * and calls resolve(). That uses the stored entry or, without one, defaultColor(), and both go
 * back through color() for the roles they build on. The stack ends loops, so a nested lookup must
 * not call resolve() directly. An invalid QColor means "no colour". Results are not cached: each
 * lookup walks its chain again.
 */
#include "server/themes/theme_file.h"

#include "server/core/text_utils.h"
#include "server/themes/theme_logging.h"

#include <QFile>

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>
#include <set>
#include <unordered_map>

Q_LOGGING_CATEGORY(lcThemes, "orvanta.themes")

namespace {

using R = ThemeColorRole;

// The count must equal the number of rows. A larger one would compile and add rows with an empty
// name and role value 0, and lookups() would then overwrite the real name of that role. The
// popover roles have no row, so colorRoleFromName() cannot yield them.
constexpr std::array<std::pair<std::string_view, ThemeColorRole>, 54> kRoleNames{{
    {"accents.blue", R::AccentBlue},
    {"accents.green", R::AccentGreen},
    {"accents.magenta", R::AccentMagenta},
    {"accents.orange", R::AccentOrange},
    {"accents.red", R::AccentRed},
    {"accents.yellow", R::AccentYellow},
    {"accents.cyan", R::AccentCyan},
    {"accents.purple", R::AccentPurple},
    {"main_window.border", R::MainWindowBorder},
    {"main_window.outer_border", R::MainWindowOuterBorder},
    {"settings_window.border", R::SettingsWindowBorder},
    {"main_window.footer.background", R::MainWindowFooterBackground},
    {"core.background", R::CoreBackground},
    {"core.border", R::CoreBorder},
    {"core.secondary_background", R::CoreSecondaryBackground},
    {"list.item.selection.background", R::ListItemSelectionBackground},
    {"list.item.selection.foreground", R::ListItemSelectionForeground},
    {"list.item.hover.background", R::ListItemHoverBackground},
    {"list.item.hover.foreground", R::ListItemHoverForeground},
    {"list.item.hover.secondary_foreground", R::ListItemHoverSecondaryForeground},
    {"list.item.selection.secondary_background", R::ListItemSelectionSecondaryBackground},
    {"list.item.selection.secondary_foreground", R::ListItemSelectionSecondaryForeground},
    {"button.primary.background", R::ButtonPrimaryBackground},
    {"button.primary.foreground", R::ButtonPrimaryForeground},
    {"button.primary.hover.background", R::ButtonPrimaryHoverBackground},
    {"button.primary.hover.foreground", R::ButtonPrimaryHoverForeground},
    {"button.primary.focus.outline", R::ButtonPrimaryFocusOutline},
    {"grid.item.selection.outline", R::GridItemSelectionOutline},
    {"grid.item.hover.outline", R::GridItemHoverOutline},
    {"grid.item.background", R::GridItemBackground},
    {"tooltip.background", R::TooltipBackground},
    {"tooltip.foreground", R::TooltipForeground},
    {"tooltip.border", R::TooltipBorder},
    {"loading.bar", R::LoadingBar},
    {"loading.spinner", R::LoadingSpinner},
    {"scrollbars.background", R::ScrollBarBackground},
    {"scrollbars.secondary_background", R::ScrollBarSecondaryBackground},
    {"core.foreground", R::CoreForeground},
    {"core.accent_foreground", R::CoreAccentForeground},
    {"core.accent", R::CoreAccent},
    {"text.selection.background", R::TextSelectionBackground},
    {"text.selection.foreground", R::TextSelectionForeground},
    {"input.background", R::InputBackground},
    {"input.border", R::InputBorder},
    {"input.border_focus", R::InputBorderFocus},
    {"input.border_error", R::InputBorderError},
    {"text.default", R::TextDefault},
    {"text.muted", R::TextMuted},
    {"text.danger", R::TextDanger},
    {"text.success", R::TextSuccess},
    {"text.placeholder", R::TextPlaceholder},
    {"text.links.default", R::TextLinksDefault},
    {"text.links.visited", R::TextLinksVisited},
    {"shortcut.border", R::ShortcutBorder},
}};

// The views point into the string literals of kRoleNames, which live as long as the program, so no
// text is copied.
struct RoleLookups {
  std::unordered_map<std::string_view, ThemeColorRole> byName;
  std::array<std::optional<std::string_view>, kThemeColorRoleCount> byRole;
};

// Built on the first call; C++ makes that initialisation safe across threads, and the tables are
// only read afterwards. If a name stood in two rows the first would win in byName, while for a
// role in two rows the last name would win in byRole.
const RoleLookups &lookups() {
  static const RoleLookups tables = [] {
    RoleLookups result;
    for (const auto &[name, role] : kRoleNames) {
      result.byName.emplace(name, role);
      result.byRole[static_cast<std::size_t>(role)] = name;
    }
    return result;
  }();
  return tables;
}

// Sets the alpha instead of multiplying it: a colour at 0.5 given 0.7 ends at 0.7, not 0.35. An
// invalid colour stays invalid.
QColor withAlpha(QColor color, float alpha) {
  if (!color.isValid())
    return color;
  color.setAlphaF(alpha);
  return color;
}

// A factor of 100 plus `percent`; a factor of 0 or less leaves the colour as it is.
QColor lighterBy(const QColor &color, std::int32_t percent) {
  // Added in 64 bits because 100 plus a percent near INT32_MAX overflows 32; the sum is capped
  // again for Qt's int parameter. 20 gives a factor of 120, while -20 gives 80, which
  // QColor::lighter treats as darkening.
  const std::int64_t factor = 100 + static_cast<std::int64_t>(percent);
  if (factor <= 0 || !color.isValid())
    return color;
  return color.lighter(static_cast<int>(std::min<std::int64_t>(factor, INT32_MAX)));
}

// Like lighterBy(), but the factor divides the brightness: 25 gives 125, which leaves 80 % of it,
// and 100 leaves half. From -100 down the colour is returned unchanged.
QColor darkerBy(const QColor &color, std::int32_t percent) {
  const std::int64_t factor = 100 + static_cast<std::int64_t>(percent);
  if (factor <= 0 || !color.isValid())
    return color;
  return color.darker(static_cast<int>(std::min<std::int64_t>(factor, INT32_MAX)));
}

// NaN counts as fully opaque. It needs its own test because std::clamp would hand NaN through, and
// rounding it to a channel value has no defined result.
float clampUnit(double value) {
  const auto single = static_cast<float>(value);
  if (std::isnan(single))
    return 1.0f;
  return std::clamp(single, 0.0f, 1.0f);
}

// Opacity without an alpha channel: the colour blended over the theme's own background.
QColor blendOver(const QColor &color, const QColor &background, double opacity) {
  // The alpha of both inputs is ignored and the result is opaque. At opacity 0.25, a channel of
  // 200 over 40 becomes 50 + 30 = 80. An invalid background reads as 0 in each channel, so the
  // blend is then over black.
  const float t = clampUnit(opacity);
  const auto channel = [t](int c, int b) {
    return static_cast<int>(std::lround(static_cast<float>(c) * t + static_cast<float>(b) * (1.0f - t)));
  };
  return QColor(channel(color.red(), background.red()), channel(color.green(), background.green()),
                channel(color.blue(), background.blue()), 255);
}

// The roles being resolved on this thread, innermost last: a role met again is a loop.
thread_local std::vector<std::pair<const ThemeFile *, ThemeColorRole>> t_resolving;

// The set is shared by all threads, hence the mutex, and lasts for the whole run. It is keyed by
// theme id, not by address, so a theme built anew under the same id does not repeat the warning.
void warnLoopOnce(const ThemeFile &theme, ThemeColorRole role) {
  static std::mutex mutex;
  static std::set<std::pair<QString, ThemeColorRole>> reported;
  std::lock_guard lock(mutex);
  if (!reported.emplace(theme.id(), role).second)
    return;
  const auto name = colorRoleName(role);
  qCWarning(lcThemes).noquote() << "Theme:" << theme.id() << "colour" << QString::fromStdString(name.value_or("???"))
                                << "refers back to itself; using no colour";
}

} // namespace

// The match is exact, including case and dots; an unknown name gives nullopt.
std::optional<ThemeColorRole> colorRoleFromName(std::string_view name) {
  const auto &byName = lookups().byName;
  if (const auto it = byName.find(name); it != byName.end())
    return it->second;
  return std::nullopt;
}

std::optional<std::string> colorRoleName(ThemeColorRole role) {
  // The range test comes first so that a value cast from outside the enum cannot index past
  // byRole.
  const auto index = static_cast<std::size_t>(role);
  if (index >= kThemeColorRoleCount || !lookups().byRole[index])
    return std::nullopt;
  return std::string(*lookups().byRole[index]);
}

// 0 gives x and 1 gives y, alpha included; t is clamped to that range. NaN counts as 0 here,
// unlike in clampUnit(). One invalid input makes the result invalid, since its zero channels would
// otherwise pull the mix towards black.
QColor mixColors(const QColor &x, const QColor &y, double t) {
  if (!x.isValid() || !y.isValid())
    return {};
  const float f = std::isnan(t) ? 0.0f : static_cast<float>(std::clamp(t, 0.0, 1.0));
  const auto lerp = [f](float a, float b) { return a + (b - a) * f; };
  return QColor::fromRgbF(lerp(x.redF(), y.redF()), lerp(x.greenF(), y.greenF()), lerp(x.blueF(), y.blueF()),
                          lerp(x.alphaF(), y.alphaF()));
}

QColor ThemeFile::color(ThemeColorRole role) const {
  // The theme is part of the key because a child asking its parent for the same role is no loop.
  // Parents that lead back to the same theme are caught, though.
  const std::pair key{this, role};
  // One entry can close a loop through the defaults: if core.accent refers to
  // text.selection.background, which has no entry, defaultColor() asks for core.accent again. That
  // inner call returns no colour. It leaves before the push, so the pop below removes only what
  // this call added.
  if (std::ranges::find(t_resolving, key) != t_resolving.end()) {
    warnLoopOnce(*this, role);
    return {};
  }
  t_resolving.push_back(key);
  QColor result = resolve(role);
  t_resolving.pop_back();
  return result;
}

QColor ThemeFile::resolve(ThemeColorRole role) const {
  const auto it = m_colors.find(role);
  if (it == m_colors.end())
    return defaultColor(role);
  // A stored literal is final even when it is invalid; defaultColor() is used only when the role
  // has no entry at all.
  if (const auto *literal = std::get_if<QColor>(&it->second))
    return *literal;

  const ColorRef &ref = std::get<ColorRef>(it->second);
  QColor c = color(ref.role);
  // The validity test keeps "no colour" from being blended as if it were black. If the entry is
  // for core.background itself, the nested lookup counts as a loop and the blend is over black.
  if (ref.opacity && c.isValid())
    c = blendOver(c, color(ThemeColorRole::CoreBackground), *ref.opacity);
  // Shading follows the blend, and the order shows: 200 at opacity 0.5 over 100 is 150, and darker
  // 100 makes it 75. Shading first would give 100 blended over 100, so 100.
  if (ref.darker)
    c = darkerBy(c, *ref.darker);
  if (ref.lighter)
    c = lighterBy(c, *ref.lighter);
  return c;
}

// Only a role goes through color() and its loop check. A light/dark pair is parsed from the one
// text that fits the theme's variant; the other is not looked at.
QColor ThemeFile::colorValue(const ColorLike &value) const {
  struct Visitor {
    const ThemeFile &theme;
    QColor operator()(const QColor &literal) const { return literal; }
    QColor operator()(const QString &text) const { return core::parseColor(text); }
    QColor operator()(ThemeColorRole role) const { return theme.color(role); }
    QColor operator()(const LightDarkColor &pair) const {
      return core::parseColor(theme.isDark() ? pair.dark : pair.light);
    }
  };
  return std::visit(Visitor{*this}, value);
}

// Only the accents and the four basic core colours come from the parent. The other roles derive
// from this theme's own colours, so a child that changes core.foreground gets matching text. It
// also means a parent's explicit core.accent is not inherited: without an entry, the child's is
// its accents.blue.
QColor ThemeFile::defaultColor(ThemeColorRole role) const {
  const bool dark = isDark();
  switch (role) {
  case R::AccentBlue:
  case R::AccentGreen:
  case R::AccentMagenta:
  case R::AccentOrange:
  case R::AccentRed:
  case R::AccentYellow:
  case R::AccentCyan:
  case R::AccentPurple:
  case R::CoreBackground:
  case R::CoreBorder:
  case R::CoreSecondaryBackground:
  case R::CoreForeground:
    return m_parent ? m_parent->color(role) : QColor();
  case R::MainWindowBorder: {
    const QColor border = color(R::CoreBorder);
    if (!border.isValid())
      return border;
    return dark ? border.lighter(110) : border.darker(110);
  }
  case R::MainWindowOuterBorder:
    return withAlpha(QColor(Qt::black), dark ? 0.5f : 0.15f);
  case R::SettingsWindowBorder:
    return color(R::MainWindowBorder);
  case R::MainWindowFooterBackground:
  case R::ListItemSelectionBackground:
  case R::GridItemBackground:
    return color(R::CoreSecondaryBackground);
  case R::ListItemSelectionForeground:
  case R::ListItemHoverForeground:
  case R::ButtonPrimaryForeground:
  case R::GridItemSelectionOutline:
  case R::TooltipForeground:
  case R::LoadingSpinner:
  case R::TextDefault:
    return color(R::CoreForeground);
  case R::ListItemHoverBackground: {
    const QColor selection = color(R::ListItemSelectionBackground);
    if (dark)
      return selection.isValid() ? selection.darker(110) : selection;
    // A quarter of the way to the background: for the light built-in theme, red goes from 202
    // towards 250 and lands on 214.
    return mixColors(selection, color(R::CoreBackground), 0.25);
  }
  case R::ListItemHoverSecondaryForeground:
    return color(R::ListItemSelectionSecondaryForeground);
  case R::ListItemSelectionSecondaryBackground:
    return color(R::ListItemSelectionBackground);
  case R::ListItemSelectionSecondaryForeground:
    return color(R::ListItemSelectionForeground);
  case R::ButtonPrimaryBackground:
    return withAlpha(color(R::ListItemSelectionBackground), 0.7f);
  case R::ButtonPrimaryHoverBackground:
    return withAlpha(color(R::ButtonPrimaryBackground), 0.7f);
  case R::ButtonPrimaryHoverForeground:
    // The button's text colour: its background would make hovered text invisible.
    return color(R::ButtonPrimaryForeground);
  case R::ButtonPrimaryFocusOutline:
    return color(R::InputBorderFocus);
  case R::GridItemHoverOutline:
    return color(R::GridItemSelectionOutline);
  case R::PopoverBackground:
    return color(R::CoreBackground);
  case R::PopoverBorder:
    return color(R::MainWindowBorder);
  case R::TooltipBackground:
    return color(R::PopoverBackground);
  case R::TooltipBorder:
    return color(R::PopoverBorder);
  case R::LoadingBar:
    return color(R::TextMuted);
  case R::ScrollBarBackground:
    return withAlpha(color(R::CoreForeground), 0.25f);
  case R::ScrollBarSecondaryBackground:
    return color(R::ScrollBarBackground);
  case R::CoreAccentForeground:
    return QColor(QStringLiteral("#FFFFFF"));
  case R::CoreAccent:
  case R::TextLinksDefault:
    return color(R::AccentBlue);
  case R::TextSelectionBackground:
    return color(R::CoreAccent);
  case R::TextSelectionForeground:
    return color(R::CoreAccentForeground);
  case R::InputBackground:
    return color(R::GridItemBackground);
  case R::InputBorder:
  case R::ShortcutBorder:
    return color(R::CoreBorder);
  case R::InputBorderFocus:
    // For the dark built-in theme, red goes from 55 towards 231 and lands on about 125.
    return mixColors(color(R::InputBorder), color(R::CoreForeground), 0.4);
  case R::InputBorderError:
  case R::TextDanger:
    return color(R::AccentRed);
  case R::TextMuted:
    return withAlpha(color(R::TextDefault), 0.7f);
  case R::TextSuccess:
    return color(R::AccentGreen);
  case R::TextPlaceholder:
    return withAlpha(color(R::TextDefault), 0.6f);
  case R::TextLinksVisited:
    return color(R::AccentPurple);
  }
  // Reached only for a value without a case. The switch has no default label, so compilers that
  // check enum switches can point out a newly added role.
  return {};
}

namespace {

// The built-in themes fill this with designated initialisers, which C++ requires in declaration
// order; moving a field here means moving it there too.
struct BuiltinColors {
  const char *background, *secondaryBackground, *selection, *gridItem, *foreground, *border, *accent,
      *accentForeground, *links, *textSelectionBg, *textSelectionFg, *red, *orange, *yellow, *green, *cyan, *blue,
      *magenta, *purple;
};

// Covers each role that defaultColor() would take from a parent, so the built-in themes need none.
// A text that is no colour would be stored as an invalid literal and hide the default.
std::unordered_map<ThemeColorRole, ThemeFile::ColorEntry> builtinColors(const BuiltinColors &c) {
  const auto entry = [](const char *text) {
    return ThemeFile::ColorEntry{QColor::fromString(QLatin1StringView(text))};
  };
  return {
      {R::CoreBackground, entry(c.background)},
      {R::CoreSecondaryBackground, entry(c.secondaryBackground)},
      {R::ListItemSelectionBackground, entry(c.selection)},
      {R::GridItemBackground, entry(c.gridItem)},
      {R::CoreForeground, entry(c.foreground)},
      {R::CoreBorder, entry(c.border)},
      {R::CoreAccent, entry(c.accent)},
      {R::CoreAccentForeground, entry(c.accentForeground)},
      {R::TextLinksDefault, entry(c.links)},
      {R::TextSelectionBackground, entry(c.textSelectionBg)},
      {R::TextSelectionForeground, entry(c.textSelectionFg)},
      {R::AccentRed, entry(c.red)},
      {R::AccentOrange, entry(c.orange)},
      {R::AccentYellow, entry(c.yellow)},
      {R::AccentGreen, entry(c.green)},
      {R::AccentCyan, entry(c.cyan)},
      {R::AccentBlue, entry(c.blue)},
      {R::AccentMagenta, entry(c.magenta)},
      {R::AccentPurple, entry(c.purple)},
  };
}

} // namespace

// Read from the Qt resources compiled into the program; empty when the resource cannot be opened.
std::string themeFileTemplate() {
  QFile file(QStringLiteral(":/themes/template.toml"));
  if (!file.open(QIODevice::ReadOnly))
    return {};
  return file.readAll().toStdString();
}

// Roles not set here follow from defaultColor(): muted text, for example, is the foreground
// #e7e5e4 at alpha 0.7.
ThemeFile makeDarkTheme() {
  ThemeFile theme;
  theme.m_id = kDarkThemeId;
  theme.m_name = QStringLiteral("Orvanta Inkwell");
  theme.m_description = QStringLiteral("Cool ink grounds, warm sand accents");
  theme.m_variant = ThemeVariant::Dark;
  theme.m_colors = builtinColors({
      .background = "#0f1014",
      .secondaryBackground = "#15161b",
      .selection = "#272831",
      .gridItem = "#1b1c22",
      .foreground = "#e7e5e4",
      .border = "#373842",
      .accent = "#b8944e",
      .accentForeground = "#0f1014",
      .links = "#c9a76e",
      .textSelectionBg = "#264f78",
      .textSelectionFg = "#e7e5e4",
      .red = "#B9543B",
      .orange = "#F0883E",
      .yellow = "#c9a76e",
      .green = "#3A9C61",
      .cyan = "#6a8a7c",
      .blue = "#2F6FED",
      .magenta = "#BC8CFF",
      .purple = "#BC8CFF",
  });
  return theme;
}

// Sets the same roles as makeDarkTheme(). The text selection pair is given outright because its
// default would be the accent colours, #faf8f4 on #8a6d35.
ThemeFile makeLightTheme() {
  ThemeFile theme;
  theme.m_id = kLightThemeId;
  theme.m_name = QStringLiteral("Orvanta Sandstone");
  theme.m_description = QStringLiteral("Warm cream grounds, deepened sand accents");
  theme.m_variant = ThemeVariant::Light;
  theme.m_colors = builtinColors({
      .background = "#faf8f4",
      .secondaryBackground = "#f0ece5",
      .selection = "#cac0aa",
      .gridItem = "#e6e1d5",
      .foreground = "#1c1917",
      .border = "#82807a",
      .accent = "#8a6d35",
      .accentForeground = "#faf8f4",
      .links = "#7a6132",
      .textSelectionBg = "#add6ff",
      .textSelectionFg = "#1c1917",
      .red = "#b9543b",
      .orange = "#c97a30",
      .yellow = "#9a7b3f",
      .green = "#2d7a4d",
      .cyan = "#44635a",
      .blue = "#1F6FEB",
      .magenta = "#8B6EBF",
      .purple = "#8B6EBF",
  });
  return theme;
}
