// One theme: its metadata and the colours it sets for the semantic colour roles. A role the theme
// leaves unset is derived from other roles by a fixed rule; the few base roles that no rule derives
// come from the parent theme. Themes are plain values, copied freely, immutable once the theme
// database has linked their parent. Resolving is safe on any thread for a theme nobody modifies.
#pragma once

#include "common/result.h"

#include <QColor>
#include <QMetaType>
#include <QString>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

enum class ThemeVariant : std::uint8_t { Light = 0, Dark = 1 };

// In this order; the dotted names are the keys of theme files.
enum class ThemeColorRole : std::uint8_t {
  AccentBlue,                          // accents.blue
  AccentGreen,                         // accents.green
  AccentMagenta,                       // accents.magenta
  AccentOrange,                        // accents.orange
  AccentRed,                           // accents.red
  AccentYellow,                        // accents.yellow
  AccentCyan,                          // accents.cyan
  AccentPurple,                        // accents.purple
  MainWindowBorder,                    // main_window.border
  MainWindowOuterBorder,               // main_window.outer_border
  SettingsWindowBorder,                // settings_window.border
  MainWindowFooterBackground,          // main_window.footer.background
  CoreBackground,                      // core.background
  CoreBorder,                          // core.border
  CoreSecondaryBackground,             // core.secondary_background
  ListItemSelectionBackground,         // list.item.selection.background
  ListItemSelectionForeground,         // list.item.selection.foreground
  ListItemHoverBackground,             // list.item.hover.background
  ListItemHoverForeground,             // list.item.hover.foreground
  ListItemHoverSecondaryForeground,    // list.item.hover.secondary_foreground
  ListItemSelectionSecondaryBackground, // list.item.selection.secondary_background
  ListItemSelectionSecondaryForeground, // list.item.selection.secondary_foreground
  ButtonPrimaryBackground,             // button.primary.background
  ButtonPrimaryForeground,             // button.primary.foreground
  ButtonPrimaryHoverBackground,        // button.primary.hover.background
  ButtonPrimaryHoverForeground,        // button.primary.hover.foreground
  ButtonPrimaryFocusOutline,           // button.primary.focus.outline
  GridItemSelectionOutline,            // grid.item.selection.outline
  GridItemHoverOutline,                // grid.item.hover.outline
  GridItemBackground,                  // grid.item.background
  PopoverBackground,                   // no name: not settable from a file
  PopoverBorder,                       // no name: not settable from a file
  TooltipBackground,                   // tooltip.background
  TooltipForeground,                   // tooltip.foreground
  TooltipBorder,                       // tooltip.border
  LoadingBar,                          // loading.bar
  LoadingSpinner,                      // loading.spinner
  ScrollBarBackground,                 // scrollbars.background
  ScrollBarSecondaryBackground,        // scrollbars.secondary_background
  CoreForeground,                      // core.foreground
  CoreAccentForeground,                // core.accent_foreground
  CoreAccent,                          // core.accent
  TextSelectionBackground,             // text.selection.background
  TextSelectionForeground,             // text.selection.foreground
  InputBackground,                     // input.background
  InputBorder,                         // input.border
  InputBorderFocus,                    // input.border_focus
  InputBorderError,                    // input.border_error
  TextDefault,                         // text.default
  TextMuted,                           // text.muted
  TextDanger,                          // text.danger
  TextSuccess,                         // text.success
  TextPlaceholder,                     // text.placeholder
  TextLinksDefault,                    // text.links.default
  TextLinksVisited,                    // text.links.visited
  ShortcutBorder,                      // shortcut.border
};

inline constexpr int kThemeColorRoleCount = 56;

// Exact, case-sensitive match of the whole dotted name.
std::optional<ThemeColorRole> colorRoleFromName(std::string_view name);
// Nothing for the two popover roles.
std::optional<std::string> colorRoleName(ThemeColorRole role);

// mix(x, y, t): every channel, alpha included, moves from x towards y by t (clamped to 0..1).
QColor mixColors(const QColor &x, const QColor &y, double t);

// A light/dark pair of colour texts: `light` on light themes, `dark` on dark ones.
struct LightDarkColor {
  QString light;
  QString dark;
  bool adjustContrast = true; // whether the theme may adjust it for contrast; kept, not yet applied
};

// How other parts name a colour: a literal, a colour text, a theme role or a light/dark pair.
using ColorLike = std::variant<QColor, QString, ThemeColorRole, LightDarkColor>;

class ThemeFile {
public:
  // Another role's colour, modified when resolved.
  struct ColorRef {
    ThemeColorRole role = ThemeColorRole::CoreBackground;
    std::optional<double> opacity = std::nullopt;       // blend over the theme background
    std::optional<std::int32_t> lighter = std::nullopt; // added to a lighter factor of 100
    std::optional<std::int32_t> darker = std::nullopt;  // added to a darker factor of 100

    bool operator==(const ColorRef &) const = default;
  };
  using ColorEntry = std::variant<QColor, ColorRef>;

  struct ParseResult;

  ThemeFile() = default;

  const QString &id() const { return m_id; }
  const QString &name() const { return m_name; }
  const QString &description() const { return m_description; }
  const QString &inherits() const { return m_inherits; }
  const std::optional<std::filesystem::path> &icon() const { return m_icon; }
  const std::optional<std::filesystem::path> &path() const { return m_path; }
  ThemeVariant variant() const { return m_variant; }
  bool isDark() const { return m_variant == ThemeVariant::Dark; }
  bool isLight() const { return m_variant == ThemeVariant::Light; }
  const std::shared_ptr<ThemeFile> &parent() const { return m_parent; }
  const std::unordered_map<ThemeColorRole, ColorEntry> &colors() const { return m_colors; }

  // For the theme database only, while it links the themes of one scan.
  void setParent(std::shared_ptr<ThemeFile> parent) { m_parent = std::move(parent); }

  // The role's colour: the theme's own value, else the role's rule. An unset base role without a
  // parent, and a role whose resolution comes back to itself (a loop through rules or parents),
  // give the invalid colour; the loop is logged.
  QColor color(ThemeColorRole role) const;
  QColor colorValue(const ColorLike &color) const;
  // The rule for a role the theme does not set.
  QColor defaultColor(ThemeColorRole role) const;

  // The theme file format: `path` gives the id, the base of a relative icon and the theme's path;
  // the file need not exist.
  static Result<ParseResult> fromString(std::string_view text, const std::filesystem::path &path);
  static Result<ParseResult> fromFile(const std::filesystem::path &path);

private:
  friend ThemeFile makeDarkTheme();
  friend ThemeFile makeLightTheme();
  friend class ThemeFileBuilder;

  QColor resolve(ThemeColorRole role) const;

  std::shared_ptr<ThemeFile> m_parent;
  QString m_id;
  QString m_name;
  QString m_description;
  QString m_inherits;
  std::optional<std::filesystem::path> m_icon;
  std::optional<std::filesystem::path> m_path;
  ThemeVariant m_variant = ThemeVariant::Dark;
  std::unordered_map<ThemeColorRole, ColorEntry> m_colors;
};

struct ThemeFile::ParseResult {
  // A file can hold any number of bad keys; only the first few texts are kept, the rest counted.
  static constexpr std::size_t kKeptWarnings = 16;

  ThemeFile theme;
  std::vector<std::string> warnings; // UTF-8; the first kKeptWarnings of them
  std::size_t warningCount = 0;      // all of them, kept or not

  void addWarning(std::string text) {
    if (warnings.size() < kKeptWarnings)
      warnings.push_back(std::move(text));
    ++warningCount;
  }
};

// The commented template of the theme file format, documenting every key; empty should the
// resource be missing.
std::string themeFileTemplate();

ThemeFile makeDarkTheme();  // "orvanta-dark"
ThemeFile makeLightTheme(); // "orvanta-light"

Q_DECLARE_METATYPE(ThemeFile)

inline const QString kDarkThemeId = QStringLiteral("orvanta-dark");
inline const QString kLightThemeId = QStringLiteral("orvanta-light");
