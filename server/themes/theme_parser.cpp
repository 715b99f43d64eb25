// Theme files: a [meta] table and colour roles under "colors.", with toml++ doing the TOML itself.
#include "server/themes/theme_file.h"

#include "server/core/file_io.h"

#include <toml++/toml.hpp>

#include <cmath>
#include <expected>
#include <limits>
#include <unordered_set>

namespace fs = std::filesystem;

// The parser's way into ThemeFile's fields.
class ThemeFileBuilder {
public:
  // Moves its by-value arguments into the theme and leaves the icon, the colours and the parent as
  // they are.
  static ThemeFile &setMeta(ThemeFile &theme, QString id, QString name, QString description, QString inherits,
                            ThemeVariant variant, fs::path path) {
    theme.m_id = std::move(id);
    theme.m_name = std::move(name);
    theme.m_description = std::move(description);
    theme.m_inherits = std::move(inherits);
    theme.m_variant = variant;
    theme.m_path = std::move(path);
    return theme;
  }
  static void setIcon(ThemeFile &theme, fs::path icon) { theme.m_icon = std::move(icon); }
  static std::unordered_map<ThemeColorRole, ThemeFile::ColorEntry> &colors(ThemeFile &theme) { return theme.m_colors; }
};

namespace {

// Serves both the keys of the file and the references inside colour values. The dot belongs to it,
// so the key "colors" alone does not match.
constexpr std::string_view kColorsPrefix = "colors.";

// The path's UTF-8 bytes are char8_t; the cast only lets QString read them as char.
QString themePathText(const fs::path &path) {
  const std::u8string text = path.u8string();
  return QString::fromUtf8(reinterpret_cast<const char *>(text.data()), static_cast<qsizetype>(text.size()));
}

// Going through char8_t makes the path read the bytes as UTF-8 rather than in the platform's
// narrow encoding.
fs::path pathFromUtf8(std::string_view text) { return fs::path(std::u8string(text.begin(), text.end())); }

// "colors.core.accent" gives CoreAccent; "core.accent" without the prefix gives nothing and is
// then tried as a literal colour.
std::optional<ThemeColorRole> referencedRole(std::string_view text) {
  if (!text.starts_with(kColorsPrefix))
    return std::nullopt;
  return colorRoleFromName(text.substr(kColorsPrefix.size()));
}

// Tries a role reference, then the text as Qt reads it, then the text with '#' in front. So
// "ff0000" fails the second step and becomes red in the third, and "80ff0000" is a
// half-transparent red, as Qt puts alpha first. A misspelt reference falls through to the error.
std::expected<ThemeFile::ColorEntry, std::string> readColorName(std::string_view text) {
  if (const auto role = referencedRole(text))
    return ThemeFile::ColorRef{.role = *role};
  const QString name = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  if (const QColor color = QColor::fromString(name); color.isValid())
    return color;
  if (const QColor color = QColor::fromString(QString(u'#' + name)); color.isValid())
    return color;
  return std::unexpected(std::string(text) + " is not a valid color name or reference");
}

// A missing or unusable value gives nothing, without a warning. The range 0..1 is not checked
// here.
std::optional<double> readOpacity(const toml::node *node) {
  if (!node)
    return std::nullopt;
  if (const auto *integer = node->as_integer()) {
    // Up to 2^53 a double holds every integer exactly, so the conversion below loses nothing.
    constexpr std::int64_t limit = std::int64_t{1} << 53;
    const std::int64_t value = integer->get();
    if (value < -limit || value > limit)
      return std::nullopt;
    return static_cast<double>(value);
  }
  if (const auto *floating = node->as_floating_point())
    return floating->get();
  return std::nullopt;
}

// Takes whole numbers in whatever form TOML gives them: 20 and 20.0 both give 20, true gives 1,
// while 20.5 and text give nothing, without a warning.
std::optional<std::int32_t> readFactor(const toml::node *node) {
  if (!node)
    return std::nullopt;
  constexpr auto low = std::numeric_limits<std::int32_t>::min();
  constexpr auto high = std::numeric_limits<std::int32_t>::max();
  if (const auto *integer = node->as_integer()) {
    const std::int64_t value = integer->get();
    if (value < low || value > high)
      return std::nullopt;
    return static_cast<std::int32_t>(value);
  }
  if (const auto *floating = node->as_floating_point()) {
    const double value = floating->get();
    // The range is tested before the cast, because casting a double that does not fit the integer
    // is undefined behaviour. Both limits are exact as doubles.
    if (!std::isfinite(value) || std::trunc(value) != value || value < low || value > high)
      return std::nullopt;
    return static_cast<std::int32_t>(value);
  }
  if (const auto *boolean = node->as_boolean())
    return boolean->get() ? 1 : 0;
  return std::nullopt;
}

// A colour is either a text or a table such as { name = "colors.core.accent", opacity = 0.5 }.
// Only a bad name makes it an error.
std::expected<ThemeFile::ColorEntry, std::string> readColorValue(const toml::node &node) {
  if (const auto *text = node.as_string())
    return readColorName(text->get());

  const auto *table = node.as_table();
  if (!table)
    return std::unexpected(std::string("Not a valid color"));

  const auto *name = table->get_as<std::string>("name");
  if (!name)
    return std::unexpected(std::string("Color value expressed as a map should have a name key"));
  auto entry = readColorName(name->get());
  if (!entry)
    return entry;

  const auto opacity = readOpacity(table->get("opacity"));
  const auto lighter = readFactor(table->get("lighter"));
  const auto darker = readFactor(table->get("darker"));

  // A reference keeps its modifiers for resolving, since the colour it points to is not known yet.
  // Its factors count from 100: lighter = 50 on a reference matches lighter = 150 on a literal.
  if (auto *ref = std::get_if<ThemeFile::ColorRef>(&*entry)) {
    ref->opacity = opacity;
    ref->lighter = lighter;
    ref->darker = darker;
    return entry;
  }

  // A literal takes its modifiers now; here lighter and darker are Qt's factors themselves.
  QColor color = std::get<QColor>(*entry);
  // Replaces the literal's own alpha rather than multiplying it. NaN is caught first because
  // std::clamp would hand it on.
  if (opacity) {
    const auto alpha = static_cast<float>(*opacity);
    color.setAlphaF(std::isnan(alpha) ? 1.0f : std::clamp(alpha, 0.0f, 1.0f));
  }
  if (lighter)
    color = color.lighter(*lighter);
  // Works on the already lightened colour when both factors are given, so the order of these two
  // steps affects the result.
  if (darker)
    color = color.darker(*darker);
  return color;
}

// Nested tables and dotted keys come out alike: accent under [colors.core] arrives as
// "colors.core.accent". Problems become warnings, so one bad key does not cost the rest of the
// theme.
void walkColors(const toml::table &table, const std::string &prefix, ThemeFile::ParseResult &result) {
  for (const auto &[key, node] : table) {
    const std::string_view name = key.str();
    if (name == "meta")
      continue;
    const std::string fullKey = prefix.empty() ? std::string(name) : prefix + '.' + std::string(name);

    if (fullKey.starts_with(kColorsPrefix)) {
      // The role is looked up before descending, because a colour may itself be a table; walked as
      // a group, its name and opacity would be reported as unused keys.
      if (const auto role = colorRoleFromName(std::string_view(fullKey).substr(kColorsPrefix.size()))) {
        // On failure the role stays unset and so resolves by its rule.
        if (auto value = readColorValue(node))
          ThemeFileBuilder::colors(result.theme)[*role] = *value;
        else
          result.addWarning(fullKey + " is not a valid color: " + value.error());
        continue;
      }
    }
    // Unknown tables are walked too, so a warning names the exact key, as in "foo.bar" for bar
    // under [foo].
    if (const auto *child = node.as_table()) {
      walkColors(*child, fullKey, result);
      continue;
    }
    result.addWarning("unused config key " + fullKey);
  }
}

// The first stored reference whose chain of stored references comes back to a role already met.
std::optional<ThemeColorRole> findReferenceLoop(const ThemeFile &theme) {
  const auto &colors = theme.colors();
  for (const auto &[role, entry] : colors) {
    const auto *ref = std::get_if<ThemeFile::ColorRef>(&entry);
    if (!ref)
      continue;
    std::unordered_set<ThemeColorRole> visited;
    ThemeColorRole next = ref->role;
    while (true) {
      // With accent -> blue and blue -> accent, starting at accent meets blue, accent, then blue
      // again, and accent is returned. Each turn adds a role to the set, so the walk ends.
      if (!visited.insert(next).second)
        return role;
      // A role the theme does not store ends the chain. Loops that pass through rules or parents
      // are not seen here; color() handles those when resolving.
      const auto it = colors.find(next);
      if (it == colors.end())
        break;
      const auto *nextRef = std::get_if<ThemeFile::ColorRef>(&it->second);
      if (!nextRef)
        break;
      next = nextRef->role;
    }
  }
  return std::nullopt;
}

QString qstring(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

} // namespace

// Syntax errors, missing required meta keys and reference loops refuse the file; bad colours and
// unknown keys only add warnings.
Result<ThemeFile::ParseResult> ThemeFile::fromString(std::string_view text, const fs::path &path) {
  toml::table document;
  try {
    const std::u8string source = path.u8string();
    document = toml::parse(text, std::string_view(reinterpret_cast<const char *>(source.data()), source.size()));
  } catch (const toml::parse_error &error) {
    // Where the file went wrong first, so that whoever reads the message (a toast that may cut
    // it short) can go there.
    const toml::source_position &at = error.source().begin;
    const QString where = at.line > 0 ? QStringLiteral("line %1, column %2: ").arg(at.line).arg(at.column) : QString();
    return std::unexpected(QStringLiteral("Parsing error: ") + where + qstring(error.description()));
  } catch (const std::exception &error) {
    return std::unexpected(QStringLiteral("Parsing error: ") + QString::fromUtf8(error.what()));
  }

  // The id is the file name without its last extension: "nord.dark.toml" gives "nord.dark", and a
  // name without a dot is used whole.
  const QString fileName = themePathText(path.filename());
  const qsizetype dot = fileName.lastIndexOf(u'.');
  const QString id = dot < 0 ? fileName : fileName.left(dot);

  const auto *meta = document.get_as<toml::table>("meta");
  if (!meta)
    return std::unexpected(QStringLiteral("a [meta] table is required"));
  const auto *name = meta->get_as<std::string>("name");
  if (!name)
    return std::unexpected(QStringLiteral("meta.name must be a string"));
  const auto *description = meta->get_as<std::string>("description");
  if (!description)
    return std::unexpected(QStringLiteral("meta.description must be a string"));
  const auto *variantText = meta->get_as<std::string>("variant");
  if (!variantText)
    return std::unexpected(QStringLiteral("meta.variant must be a string (\"light\" | \"dark\")"));
  // Only the exact text "light" selects the light variant; any other text gives the dark one.
  const ThemeVariant variant = variantText->get() == "light" ? ThemeVariant::Light : ThemeVariant::Dark;

  // An `inherits` that is not a text is read as absent, like the other optional keys.
  QString inherits = variant == ThemeVariant::Dark ? kDarkThemeId : kLightThemeId;
  if (const auto *parent = meta->get_as<std::string>("inherits"))
    inherits = qstring(parent->get());

  ParseResult result;
  ThemeFileBuilder::setMeta(result.theme, id, qstring(name->get()), qstring(description->get()), inherits, variant,
                            path);
  if (const auto *icon = meta->get_as<std::string>("icon")) {
    // A relative icon is joined to the theme file's folder: "a.png" beside /t/x.toml becomes
    // /t/a.png. Whether the icon exists is not checked.
    const std::string &iconText = icon->get();
    ThemeFileBuilder::setIcon(result.theme, iconText.starts_with('/') ? pathFromUtf8(iconText)
                                                                      : path.parent_path() / pathFromUtf8(iconText));
  }

  walkColors(document, {}, result);

  // Must follow walkColors, as it reads the stored references.
  if (const auto looped = findReferenceLoop(result.theme)) {
    return std::unexpected(QStringLiteral("Detected circular binding for key ") +
                           QString::fromStdString(colorRoleName(*looped).value_or("???")));
  }
  return result;
}

Result<ThemeFile::ParseResult> ThemeFile::fromFile(const fs::path &path) {
  const auto text = core::readRegularFile(path);
  if (!text) {
    QString error = QStringLiteral("Failed to open ") + themePathText(path);
    // A plain open failure gets no reason after the path; the other read errors do.
    if (text.error() != core::FileReadError::OpenFailed) // a FIFO, a device or a huge file: say which
      error += QStringLiteral(": ") + QString::fromUtf8(core::fileReadErrorText(text.error()));
    return std::unexpected(error);
  }
  return fromString(*text, path);
}
