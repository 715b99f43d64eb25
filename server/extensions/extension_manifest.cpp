// The reading of "package.json" (glaze, straight into plain records that mirror the file) and the
// conversion of those records into an ExtensionManifest. The glaze instantiations of the package
// records stay in this file.
#include "server/extensions/extension_manifest.h"

#include "server/core/file_io.h"
#include "server/core/text_utils.h"

#include <QLoggingCategory>

#include <glaze/glaze.hpp>

#include <charconv>
#include <limits>
#include <map>
#include <string>

Q_LOGGING_CATEGORY(lcManifest, "orvanta.extensions.manifest")

namespace {

// The file's records, field for field: texts as the file has them, optionals where the file may
// give null.
struct PkgDropdownItem {
  std::string title;
  std::string value;
};

struct PkgPreference {
  std::string name;
  std::string type;
  std::string title;
  std::string description;
  std::string placeholder;
  std::string label;
  bool required = false;
  bool multiple = false;
  std::optional<glz::generic> default_;
  std::vector<PkgDropdownItem> data;
};

struct PkgArgument {
  std::string name;
  std::string type;
  std::string placeholder;
  bool required = false;
  std::vector<PkgDropdownItem> data;
};

struct PkgCommand {
  std::string name;
  std::string title;
  std::string description;
  std::string mode;
  std::optional<std::string> icon;
  std::optional<std::string> interval;
  bool disabledByDefault = false;
  std::vector<std::string> keywords;
  std::vector<PkgPreference> preferences;
  std::vector<PkgArgument> arguments;
};

struct PkgTool {
  std::string name;
  std::string title;
  std::string description;
  std::optional<std::string> instructions;
  std::optional<std::string> icon;
  // Cut out of the text unparsed: only its brackets have to balance.
  std::optional<glz::raw_json> input;
  std::vector<PkgPreference> preferences;
  bool confirmation = false;
  std::vector<std::string> functionalities;
};

struct PkgManifest {
  std::string name;
  std::string title;
  std::string description;
  std::string icon;
  std::string author;
  std::vector<std::string> categories;
  std::vector<PkgPreference> preferences;
  std::vector<PkgCommand> commands;
  std::vector<PkgTool> tools;
  std::map<std::string, std::string> dependencies;
};

} // namespace

template <> struct glz::meta<PkgPreference> {
  using T = PkgPreference;
  static constexpr auto value =
      glz::object("name", &T::name, "type", &T::type, "title", &T::title, "description", &T::description,
                  "placeholder", &T::placeholder, "label", &T::label, "required", &T::required, "multiple",
                  &T::multiple, "default", &T::default_, "data", &T::data);
};

namespace {

QString qtext(const std::string &text) { return QString::fromStdString(text); }

std::optional<QString> qtext(const std::optional<std::string> &text) {
  return text ? std::optional<QString>(qtext(*text)) : std::nullopt;
}

QStringList qtexts(const std::vector<std::string> &texts) {
  QStringList out;
  out.reserve(qsizetype(texts.size()));
  for (const std::string &text : texts)
    out.append(qtext(text));
  return out;
}

std::expected<PkgManifest, ManifestError> readPackageFile(const std::filesystem::path &file) {
  const auto failure = [&file](const QString &why) {
    return std::unexpected(ManifestError{QStringLiteral("Failed to parse %1: %2").arg(core::pathText(file), why)});
  };
  const auto bytes = core::readRegularFile(file);
  if (!bytes)
    return failure(QString::fromUtf8(core::fileReadErrorText(bytes.error())));
  PkgManifest manifest;
  constexpr glz::opts options{.error_on_unknown_keys = false};
  if (const glz::error_ctx error = glz::read<options>(manifest, *bytes))
    return failure(QString::fromStdString(glz::format_error(error, *bytes)));
  return manifest;
}

// An icon names a file in "assets"; a name that would leave the folder is dropped.
std::optional<QString> safeIcon(const std::optional<std::string> &icon, const QString &owner) {
  if (!icon)
    return std::nullopt;
  const QString name = qtext(*icon);
  if (isPlainPathElement(name))
    return name;
  qCWarning(lcManifest).noquote() << "Clearing icon" << name << "of" << owner << "- not a plain file name";
  return std::nullopt;
}

std::vector<Preference::DropdownData::Option> dropdownOptions(const std::vector<PkgDropdownItem> &items) {
  std::vector<Preference::DropdownData::Option> options;
  options.reserve(items.size());
  for (const PkgDropdownItem &item : items)
    options.push_back({qtext(item.title), qtext(item.value), std::nullopt});
  return options;
}

Preference convertPreference(const PkgPreference &from) {
  Preference to;
  to.name = qtext(from.name);
  to.title = qtext(from.title);
  to.description = qtext(from.description);
  to.placeholder = qtext(from.placeholder);
  to.required = from.required;
  if (from.default_)
    to.defaultValue = *from.default_;
  const std::string &type = from.type;
  if (type == "textfield") {
    to.data = Preference::TextData{};
  } else if (type == "password") {
    to.data = Preference::PasswordData{};
  } else if (type == "checkbox") {
    to.data = Preference::CheckboxData{qtext(from.label)};
  } else if (type == "dropdown") {
    Preference::DropdownData dropdown;
    dropdown.options = dropdownOptions(from.data);
    to.data = std::move(dropdown);
  } else if (type == "file") {
    to.data = Preference::FilePickerData{.multiple = from.multiple, .lockedPaths = {}};
  } else if (type == "directory") {
    to.data = Preference::DirectoryPickerData{.multiple = from.multiple, .lockedPaths = {}};
  } else if (type == "appPicker") {
    to.data = Preference::AppPickerData{.multiple = from.multiple};
  } else {
    qCWarning(lcManifest).noquote() << "Unknown extension preference type" << qtext(type);
  }
  return to;
}

std::vector<Preference> convertPreferences(const std::vector<PkgPreference> &from) {
  std::vector<Preference> out;
  out.reserve(from.size());
  for (const PkgPreference &preference : from)
    out.push_back(convertPreference(preference));
  return out;
}

CommandArgument convertArgument(const PkgArgument &from) {
  CommandArgument to;
  to.name = qtext(from.name);
  to.placeholder = qtext(from.placeholder);
  to.required = from.required;
  to.type = CommandArgument::typeFromText(qtext(from.type));
  if (to.type == CommandArgument::Type::Dropdown) {
    std::vector<CommandArgument::Choice> choices;
    for (const PkgDropdownItem &item : from.data)
      choices.push_back({qtext(item.title), qtext(item.value)});
    to.data = std::move(choices);
  }
  return to;
}

std::optional<ExtensionManifest::Command> convertCommand(const PkgCommand &from, const ExtensionManifest &extension) {
  ExtensionManifest::Command to;
  to.name = qtext(from.name);
  to.mode = commandModeFromText(qtext(from.mode));
  if (to.mode != CommandMode::View && to.mode != CommandMode::NoView)
    return std::nullopt;
  if (!isPlainPathElement(to.name)) {
    qCWarning(lcManifest).noquote() << "Dropping command" << to.name << "of" << extension.id
                                    << "- its name is not a plain file name";
    return std::nullopt;
  }
  to.title = qtext(from.title);
  to.description = qtext(from.description);
  to.disabledByDefault = from.disabledByDefault;
  to.icon = safeIcon(from.icon, to.name);
  if (from.interval && to.mode == CommandMode::NoView) {
    const auto seconds = parseInterval(qtext(*from.interval));
    if (seconds)
      to.interval = *seconds;
    else
      qCWarning(lcManifest).noquote() << "Failed to parse interval for command" << to.name << "-" << seconds.error();
  }
  to.keywords = qtexts(from.keywords);
  to.preferences = convertPreferences(from.preferences);
  for (const PkgArgument &argument : from.arguments)
    to.arguments.push_back(convertArgument(argument));
  to.origin = extension.origin;
  to.entrypoint = extension.path / (from.name + ".js");
  return to;
}

std::optional<ExtensionManifest::Tool> convertTool(const PkgTool &from, const ExtensionManifest &extension) {
  for (const std::string &tag : from.functionalities)
    if (tag == "AI mention search")
      return std::nullopt;
  ExtensionManifest::Tool to;
  to.name = qtext(from.name);
  if (!isPlainPathElement(to.name)) {
    qCWarning(lcManifest).noquote() << "Dropping tool" << to.name << "of" << extension.id
                                    << "- its name is not a plain file name";
    return std::nullopt;
  }
  to.preferences = convertPreferences(from.preferences);
  to.title = qtext(from.title);
  to.description = qtext(from.description);
  to.instructions = qtext(from.instructions);
  to.icon = safeIcon(from.icon, to.name);
  if (from.input)
    to.inputSchema = compactJsonText(from.input->str);
  to.confirmation = from.confirmation;
  to.entrypoint = extension.path / "tools" / (from.name + ".js");
  return to;
}

} // namespace

ExtensionOrigin extensionOriginOf(const QString &id) {
  if (id.startsWith(QLatin1String("store.orvanta.")))
    return ExtensionOrigin::OrvantaStore;
  if (id.startsWith(QLatin1String("store.raycast.")))
    return ExtensionOrigin::RaycastStore;
  return ExtensionOrigin::Local;
}

bool isPlainPathElement(const QString &name) {
  if (name.isEmpty() || name == u"." || name == u"..")
    return false;
  for (const QChar c : name)
    if (c == u'/' || c == u'\\' || c == u':' || c == u'\0')
      return false;
  return true;
}

std::expected<ExtensionManifest, ManifestError> loadExtensionManifest(const std::filesystem::path &bundle) {
  auto package = readPackageFile(bundle / "package.json");
  if (!package)
    return std::unexpected(package.error());
  const PkgManifest &file = *package;

  ExtensionManifest manifest;
  manifest.path = bundle;
  manifest.id = QString::fromStdString(core::lastPathComponent(bundle));
  manifest.origin = extensionOriginOf(manifest.id);
  manifest.usesRaycastApi = file.dependencies.contains("@raycast/api");
  manifest.name = qtext(file.name);
  manifest.title = qtext(file.title);
  manifest.description = qtext(file.description);
  if (const auto icon = safeIcon(file.icon.empty() ? std::nullopt : std::optional(file.icon), manifest.id))
    manifest.icon = *icon;
  manifest.author = qtext(file.author);
  manifest.categories = qtexts(file.categories);
  for (const PkgCommand &command : file.commands)
    if (auto converted = convertCommand(command, manifest))
      manifest.commands.push_back(std::move(*converted));
  manifest.preferences = convertPreferences(file.preferences);
  for (const PkgTool &tool : file.tools)
    if (auto converted = convertTool(tool, manifest))
      manifest.tools.push_back(std::move(*converted));
  return manifest;
}

std::expected<std::int64_t, QString> parseInterval(const QString &text) {
  if (text.isEmpty())
    return std::unexpected(QStringLiteral("interval is empty"));
  const QByteArray bytes = text.toUtf8();
  const auto invalid = [&text] { return std::unexpected(QStringLiteral("invalid interval format: %1").arg(text)); };
  // The unit is the last byte; what comes before must be the whole count.
  const char *first = bytes.constData();
  const char *last = first + bytes.size() - 1;
  if (first == last || *first == '+')
    return invalid();
  std::int64_t count = 0;
  const auto [end, error] = std::from_chars(first, last, count);
  if (error != std::errc() || end != last)
    return invalid();

  // Minutes and hours (and days as hours) stay within 32 bits; beyond that the text is refused
  // rather than wrapped.
  constexpr std::int64_t kMax32 = std::numeric_limits<std::int32_t>::max();
  constexpr std::int64_t kMin32 = std::numeric_limits<std::int32_t>::min();
  std::int64_t seconds = 0;
  switch (*last) {
  case 's':
    seconds = count;
    break;
  case 'm':
  case 'h':
    if (count > kMax32 || count < kMin32)
      return invalid();
    seconds = count * (*last == 'm' ? 60 : 3600);
    break;
  case 'd':
    if (count > kMax32 / 24 || count < -(kMax32 / 24))
      return invalid();
    seconds = count * 86400;
    break;
  default:
    return std::unexpected(QStringLiteral("unknown interval unit: %1").arg(QString::fromUtf8(last, 1)));
  }
  if (seconds < 5)
    return std::unexpected(QStringLiteral("interval must be at least 5s, got %1s").arg(seconds));
  return seconds;
}

QString compactJsonText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool inString = false;
  bool escaped = false;
  for (const char c : text) {
    if (inString) {
      out.push_back(c);
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
      out.push_back(c);
    } else if (c != ' ' && c != '\t' && c != '\n' && c != '\r') {
      out.push_back(c);
    }
  }
  return QString::fromStdString(out);
}
