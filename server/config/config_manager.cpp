#include "server/config/config_manager.h"

#include "server/config/config_codec.h"
#include "server/core/file_io.h"
#include "server/core/text_utils.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QStyleHints>

#include <algorithm>
#include <cstdio>
#include <format>
#include <ranges>
#include <stdexcept>
#include <system_error>
#include <utility>

#ifndef _WIN32
#include <sys/stat.h>
#endif

Q_LOGGING_CATEGORY(lcConfig, "orvanta.config")

namespace fs = std::filesystem;

namespace config {

namespace {

QString qtPath(const fs::path &path) { return QString::fromStdString(path.string()); }

QString inQuotes(std::string_view text) { return u'"' + QString::fromUtf8(text.data(), text.size()) + u'"'; }

ColorSchemeSource &installedColorSchemeSource() {
  static ColorSchemeSource source;
  return source;
}

Qt::ColorScheme platformColorScheme() {
  const QStyleHints *hints = QGuiApplication::styleHints();
  return hints ? hints->colorScheme() : Qt::ColorScheme::Unknown;
}

bool isLightScheme() { return currentColorScheme() == Qt::ColorScheme::Light; }

// Null values are how a change deletes a preference.
void pruneNullPreferences(std::optional<PreferenceValues> &preferences) {
  if (!preferences)
    return;
  for (auto it = preferences->begin(); it != preferences->end();) {
    if (it->second.holds<std::nullptr_t>())
      it = preferences->erase(it);
    else
      ++it;
  }
  if (preferences->empty())
    preferences.reset();
}

// The user file's nine header lines, before the JSON.
constexpr std::string_view kHeaderLines[] = {
    "// This configuration is merged with the default orvanta configuration file, which you can obtain by running "
    "the `orvanta config default` command.",
    "// Every item defined in this file takes precedence over the values defined in the default config or any other "
    "imported file.",
    "//",
    "// You can make manual edits to this file, however you should keep in mind that this file may be written to by "
    "orvanta when a configuration change is made through the GUI.",
    "// When that happens, any custom comments or formatting will be lost.",
    "//",
    "// If you want to maintain a configuration file with your own comments and formatting, you should create a "
    "separate file and add it to the 'imports' array.",
    "//",
};

// The stored file uses CR LF throughout, the JSON lines included.
std::string userFileText(const std::string &prettyJsonText) {
  std::string text;
  text.reserve(prettyJsonText.size() + prettyJsonText.size() / 8 + 1024);
  for (const std::string_view line : kHeaderLines) {
    text += line;
    text += "\r\n";
  }
  text += "// Learn more about configuration at ";
  text += kConfigDocsUrl;
  text += "\r\n\r\n";
  for (const char c : prettyJsonText) {
    if (c == '\n')
      text += '\r';
    text += c;
  }
  return text;
}

// What tells a folder from another made at its path later; nothing when no folder is there.
std::optional<FolderIdentity> folderIdentity(const fs::path &folder) {
#ifdef _WIN32
  std::error_code error;
  return fs::is_directory(folder, error) ? std::optional<FolderIdentity>(FolderIdentity{}) : std::nullopt;
#else
  struct stat info{};
  if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
    return std::nullopt;
  return FolderIdentity{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
#endif
}

// "line:column: error text", counted from 1, for the error at its byte offset in `text`.
std::string describeError(const glz::error_ctx &error, std::string_view text) {
  const std::size_t offset = std::min<std::size_t>(error.count, text.size());
  const std::string_view before = text.substr(0, offset);
  const std::size_t line = static_cast<std::size_t>(std::ranges::count(before, '\n')) + 1;
  const std::size_t lineStart = before.rfind('\n');
  const std::size_t column = offset - (lineStart == std::string_view::npos ? 0 : lineStart + 1) + 1;
  return std::format("{}:{}: {}", line, column, errorText(error));
}

} // namespace

Qt::ColorScheme currentColorScheme() {
  const ColorSchemeSource &source = installedColorSchemeSource();
  return source ? source() : platformColorScheme();
}

ColorSchemeSource setColorSchemeSource(ColorSchemeSource source) {
  return std::exchange(installedColorSchemeSource(), std::move(source));
}

const ThemeVariant &ConfigValue::currentThemeName() const { return isLightScheme() ? theme.light : theme.dark; }

namespace {

// Writes both values as one object and reads it back with `read`: later members win.
template <typename Value, typename Base>
Value mergeThroughText(const Base &base, const PartialConfig &overlay,
                       glz::error_ctx (*read)(Value &, const std::string &)) {
  std::string text;
  if (const auto error = writeMergedJson(base, overlay, text))
    std::fprintf(stderr, "Failed to merge %s\n", errorText(error).c_str());
  Value result;
  if (const auto error = read(result, text))
    qCWarning(lcConfig).noquote() << "Failed to read merged" << inQuotes(errorText(error));
  return result;
}

} // namespace

PartialConfig mergeValues(const PartialConfig &base, const PartialConfig &overlay) {
  return mergeThroughText<PartialConfig>(base, overlay, &readJsonText);
}

ConfigValue mergeValues(const ConfigValue &base, const PartialConfig &overlay) {
  return mergeThroughText<ConfigValue>(base, overlay, &readConfigJson);
}

void pruneProviders(PartialConfig &partial) {
  if (!partial.providers)
    return;
  auto &providers = *partial.providers;
  for (auto providerIt = providers.begin(); providerIt != providers.end();) {
    Partial<ProviderConfig> &provider = providerIt->second;
    pruneNullPreferences(provider.preferences);

    if (provider.entrypoints) {
      auto &entrypoints = *provider.entrypoints;
      for (auto it = entrypoints.begin(); it != entrypoints.end();) {
        EntrypointConfig &entry = it->second;
        pruneNullPreferences(entry.preferences);
        if (entry.alias && entry.alias->empty())
          entry.alias.reset();
        if (entry.shortcut && entry.shortcut->empty())
          entry.shortcut.reset();
        if (!entry.enabled && !entry.preferences && !entry.alias && !entry.shortcut)
          it = entrypoints.erase(it);
        else
          ++it;
      }
      if (entrypoints.empty())
        provider.entrypoints.reset();
    }

    if (provider.tools) {
      auto &tools = *provider.tools;
      for (auto it = tools.begin(); it != tools.end();) {
        ToolConfig &tool = it->second;
        pruneNullPreferences(tool.preferences);
        if (!tool.policy && !tool.preferences)
          it = tools.erase(it);
        else
          ++it;
      }
      if (tools.empty())
        provider.tools.reset();
    }

    if (!provider.enabled && !provider.preferences && !provider.entrypoints && !provider.tools)
      providerIt = providers.erase(providerIt);
    else
      ++providerIt;
  }
  if (providers.empty())
    partial.providers.reset();
}

std::vector<std::string> splitOverridePaths(std::string_view value) {
  // The platform's list separator: a drive letter's colon on Windows must not split a path.
  const char separator = QDir::listSeparator().toLatin1();
  std::vector<std::string> paths;
  for (const auto part : std::views::split(value, separator)) {
    if (!part.empty()) // a stray separator must not turn into the user file's folder
      paths.emplace_back(part.begin(), part.end());
  }
  return paths;
}

Manager::Manager(fs::path userConfigPath) : m_userConfigPath(std::move(userConfigPath)) {
  m_snapshot.store(std::make_shared<const ConfigValue>(m_value));

  QFile defaultFile(QStringLiteral(":config.jsonc"));
  if (!defaultFile.open(QIODevice::ReadOnly))
    throw std::runtime_error("Failed to open default config");
  const QByteArray defaultBytes = defaultFile.readAll();
  if (defaultFile.error() != QFileDevice::NoError)
    throw std::runtime_error("Failed to open default config");
  m_defaultText.assign(defaultBytes.constData(), static_cast<std::size_t>(defaultBytes.size()));

  if (const auto error = readConfigJsonc(m_defaultValue, m_defaultText))
    throw std::runtime_error(
        std::format("Failed to parse default config file: {}", describeError(error, m_defaultText)));

  m_reloadTimer.setSingleShot(true);
  m_reloadTimer.setInterval(100);

  if (qEnvironmentVariableIsSet("ORVANTA_OVERRIDES")) {
    m_overridePaths = splitOverridePaths(qgetenv("ORVANTA_OVERRIDES").toStdString());
    if (m_overridePaths.size() > kMaxOverridePaths) {
      qCWarning(lcConfig).noquote() << "ConfigManager:" << m_overridePaths.size() - kMaxOverridePaths
                                    << "paths of ORVANTA_OVERRIDES beyond the first" << kMaxOverridePaths
                                    << "are ignored";
      m_overridePaths.resize(kMaxOverridePaths);
    }
    qCInfo(lcConfig).noquote() << "Loaded" << m_overridePaths.size() << "path(s) from ORVANTA_OVERRIDES";
    for (const std::string &path : m_overridePaths)
      qCInfo(lcConfig).noquote() << inQuotes(path);
  }

  removeStaleTemporary();

  std::error_code error;
  const fs::path folder = m_userConfigPath.parent_path();
  // A new user file is loaded by its write: a second load would only repeat its warnings.
  bool loaded = false;
  if (!fs::is_regular_file(m_userConfigPath, error)) {
    if (!folder.empty()) {
      fs::create_directories(folder, error);
      if (error) // named after the call, whatever the standard library would say
        throw fs::filesystem_error("create_directories", folder, error);
    }
    loaded = writeUser(PartialConfig{});
  }
  if (!loaded)
    reload();

  // The folder too: a user file that was deleted (or briefly a folder) and written again has
  // no watch of its own left, and only the folder tells that it is back.
  watchFolder();

  connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, &Manager::handleFileChanged);
  connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &Manager::handleDirectoryChanged);
  connect(&m_reloadTimer, &QTimer::timeout, this, &Manager::reload);
}

// A write-back that a kill cut short leaves "settings.json.tmp" beside the file it replaces (the
// link's target, through a link); nothing else ever removes it.
void Manager::removeStaleTemporary() {
  fs::path target = m_userConfigPath;
  std::error_code error;
  if (fs::is_symlink(fs::symlink_status(m_userConfigPath, error))) {
    target = fs::canonical(m_userConfigPath, error);
    if (error)
      return;
  }
  if (core::removeStaleTemporary(target))
    qCInfo(lcConfig).noquote() << "ConfigManager: removed" << qtPath(target) + QStringLiteral(".tmp")
                               << "left by a write-back that did not finish";
}

Manager::FileStamp Manager::stampOf(const fs::path &path) {
  FileStamp stamp;
  std::error_code error;
  stamp.type = fs::status(path, error).type();
  if (stamp.type != fs::file_type::regular)
    return stamp;
  stamp.size = fs::file_size(path, error);
  if (error)
    stamp.size = 0;
  stamp.modified = fs::last_write_time(path, error);
  return stamp;
}

bool Manager::reloadIfStale() {
  if (!m_reloadTimer.isActive() && m_userFileStamp == stampOf(m_userConfigPath))
    return false;
  m_reloadTimer.stop();
  // A watch that a replaced file ended is armed again, as its event would have done.
  rearmUserFileWatch();
  reload();
  return true;
}

void Manager::reload() {
  // Taken before the read: a write while it reads makes the next look find the file changed.
  m_userFileStamp = stampOf(m_userConfigPath);
  // Nothing there (deleted, or between an editor's delete and write) keeps the value quietly;
  // a folder, FIFO or device in its place fails below like any file that does not read.
  std::error_code error;
  if (fs::status(m_userConfigPath, error).type() == fs::file_type::not_found)
    return;

  LoadContext context;
  m_readFailure.reset();
  auto partial = readPartialFile(m_userConfigPath, context, true);
  logSkippedImports(context);
  if (!partial) {
    // Logged here as well: the first load has no receivers; the start-up shows it from loadFailure.
    qCCritical(lcConfig).noquote() << "ConfigManager: " + QString::fromStdString(partial.error());
    LoadFailure failure = m_readFailure.value_or(LoadFailure{});
    failure.message = partial.error();
    m_loadFailure = std::move(failure);
    emit configLoadingError(partial.error());
    return;
  }
  const bool recovered = m_loadFailure.has_value();
  if (recovered) {
    m_loadFailure.reset();
    qCInfo(lcConfig).noquote() << "ConfigManager:" << qtPath(m_userConfigPath) << "reads again; its settings are in force";
  }

  ConfigValue prev = std::move(m_value);
  m_value = mergeValues(m_defaultValue, *partial);
  m_snapshot.store(std::make_shared<const ConfigValue>(m_value));

  std::string prevText;
  std::string nextText;
  const auto prevError = writeConfigJson(prev, prevText);
  const auto nextError = writeConfigJson(m_value, nextText);
  if (prevError || nextError || prevText != nextText)
    emit configChanged(m_value, prev);
  if (recovered)
    emit readsAgain();
}

void Manager::handleFileChanged(const QString &) {
  m_reloadTimer.start();
  // An editor (or writeUser) that renames a new file over the old one ends the old watch.
  rearmUserFileWatch();
}

void Manager::handleDirectoryChanged(const QString &) {
  rearmFolderWatch();
  // Other changes in the folder are none of the configuration's business.
  if (rearmUserFileWatch())
    m_reloadTimer.start();
}

fs::path Manager::userFolder() const {
  const fs::path folder = m_userConfigPath.parent_path();
  return folder.empty() ? fs::path(".") : folder;
}

bool Manager::rearmFolderWatch() {
  const fs::path folder = userFolder();
  const QString path = qtPath(folder);
  const auto identity = folderIdentity(folder);
  if (m_watcher.directories().contains(path)) {
    if (identity && identity == m_folderIdentity)
      return false;
    // Moved away, or moved away and made again: the watch went with the old folder.
    m_watcher.removePath(path);
  }
  // Watches on the files that were in it still name their paths but follow the old files
  // wherever they went: dropped, so that the next load sets them anew.
  if (const QStringList files = m_watcher.files(); !files.isEmpty())
    m_watcher.removePaths(files);
  return watchFolder();
}

bool Manager::watchFolder() {
  const fs::path folder = userFolder();
  bool armed = false;
  for (;;) {
    const QString path = qtPath(folder);
    if (const auto identity = folderIdentity(folder); identity && !m_watcher.directories().contains(path)) {
      armed = m_watcher.addPath(path);
      if (armed)
        m_folderIdentity = identity;
    }
    // The nearest folder above it that exists tells when it is moved away, deleted or made (a
    // folder's own watch says nothing when the folder is moved).
    std::error_code error;
    fs::path ancestor = folder.parent_path();
    while (!ancestor.empty() && ancestor != ancestor.parent_path() && !fs::is_directory(ancestor, error))
      ancestor = ancestor.parent_path();
    const QString standIn = qtPath(ancestor.empty() ? fs::path(".") : ancestor);
    if (standIn == m_folderStandIn)
      return armed;
    if (!m_folderStandIn.isEmpty())
      m_watcher.removePath(m_folderStandIn);
    m_folderStandIn = m_watcher.addPath(standIn) ? standIn : QString();
    if (m_folderStandIn.isEmpty())
      return armed;
    // What was made before this watch began reports nothing: look again.
  }
}

bool Manager::rearmUserFileWatch() {
  const QString path = qtPath(m_userConfigPath);
  if (m_watcher.files().contains(path))
    return false;
  // A folder in the user file's place would be watched as a folder: only a file is taken.
  std::error_code error;
  if (!fs::is_regular_file(m_userConfigPath, error))
    return false;
  return m_watcher.addPath(path);
}

std::expected<PartialConfig, std::string> Manager::readPartialFile(const fs::path &path, LoadContext &context,
                                                                   bool isTopFile) {
  // Only a regular file is watched: a folder would be watched as a folder, and a device such as
  // /dev/null reports every write that any program makes to it.
  std::error_code error;
  if (fs::is_regular_file(path, error))
    m_watcher.addPath(qtPath(path));

  PartialConfig partial;
  std::string buffer;
  if (const auto error = readJsoncFile(path.string(), partial, buffer)) {
    // The innermost file is the first to fail: the load stops there.
    if (!m_readFailure)
      m_readFailure = LoadFailure{.message = {}, .file = path, .error = errorText(error), .place = locateReadError(error, buffer)};
    return std::unexpected(std::format("Failed to read JSONC file at {}: {}", path.string(), errorText(error)));
  }

  if (partial.imports) {
    const std::vector<std::string> imports = *partial.imports;
    for (std::size_t i = 0; i < imports.size(); ++i) {
      if (context.importsFollowed == kMaxImportsPerLoad) {
        context.importsBeyondLimit += imports.size() - i;
        break;
      }
      ++context.importsFollowed;
      const std::string &text = imports[i];
      auto resolved = resolveImportPath(text, path);
      if (!resolved)
        return std::unexpected(std::move(resolved.error()));
      auto merged = mergeImport(*resolved, std::move(partial), ImportDirection::Beneath, context);
      if (!merged)
        return merged;
      partial = std::move(*merged);
    }
  }

  if (isTopFile) {
    for (const std::string &text : m_overridePaths) {
      auto resolved = resolveImportPath(text, m_userConfigPath);
      if (!resolved)
        return std::unexpected(std::move(resolved.error()));
      auto merged = mergeImport(*resolved, std::move(partial), ImportDirection::Above, context);
      if (!merged)
        return merged;
      partial = std::move(*merged);
    }
  }

  return partial;
}

std::expected<fs::path, std::string> Manager::resolveImportPath(const std::string &text, const fs::path &namingFile) {
  fs::path path = core::expandPath(fs::path(text));
  if (!path.string().starts_with('/'))
    path = namingFile.parent_path() / path;

  std::error_code error;
  fs::path canonical = fs::weakly_canonical(path, error);
  if (error) // a missing path is no error here; anything else stops the load like an unreadable file
    return std::unexpected(std::format("Failed to import file \"{}\": {}", path.string(), error.message()));
  return canonical;
}

std::expected<PartialConfig, std::string> Manager::mergeImport(const fs::path &path, PartialConfig partial,
                                                               ImportDirection direction, LoadContext &context) {
  const std::string key = path.string();
  if (context.seen.contains(key)) {
    context.circular.add(key);
    return partial;
  }
  context.seen.insert(key);

  std::error_code error;
  const bool exists = fs::exists(path, error);
  if (error)
    return std::unexpected(std::format("Failed to import file \"{}\": {}", key, error.message()));
  if (!exists) {
    context.missing.add(key);
    return partial;
  }

  auto imported = readPartialFile(path, context, false);
  if (!imported)
    return std::unexpected(std::format("Failed to import file \"{}\": {}", key, imported.error()));

  if (direction == ImportDirection::Beneath)
    return mergeValues(*imported, partial);
  return mergeValues(partial, *imported);
}

void Manager::logSkippedImports(const LoadContext &context) {
  const auto more = [](std::size_t count) {
    return count > 1 ? QStringLiteral(" (and %1 more)").arg(count - 1) : QString();
  };
  if (context.circular.count > 0)
    qCWarning(lcConfig).noquote() << "Circular import detected for " + inQuotes(context.circular.first) +
                                         ", ignoring..." + more(context.circular.count);
  if (context.missing.count > 0)
    qCWarning(lcConfig).noquote() << "Imported config file not found: " + inQuotes(context.missing.first) +
                                         more(context.missing.count);
  if (context.importsBeyondLimit > 0)
    qCWarning(lcConfig).noquote() << "ConfigManager:" << context.importsBeyondLimit << "imports beyond the first"
                                  << kMaxImportsPerLoad << "of a load are ignored";
}

std::string LoadFailure::describe(bool fullPath) const {
  if (file.empty())
    return message;
  const std::string name = fullPath ? file.string() : file.filename().string();
  if (place.line == 0)
    return std::format("{}: {}", name, place.describe());
  return std::format("{}, {}", name, place.describe());
}

bool Manager::refuseChange(std::string reason) {
  m_changeError = std::move(reason);
  ++m_refusals;
  emit changeRefused(m_changeError);
  return false;
}

std::optional<PartialConfig> Manager::readUserForChange() {
  PartialConfig user;
  std::string buffer;
  if (const auto error = readJsoncFile(m_userConfigPath.string(), user, buffer)) {
    const std::string what = locateReadError(error, buffer).describe();
    // The file is left as the person wrote it: a change written over it would drop the rest.
    refuseChange(std::format("{} does not read, so the change was not saved: {}",
                             m_userConfigPath.filename().string(), what));
    return std::nullopt;
  }
  return user;
}

bool Manager::mergeWithUser(const PartialConfig &change) {
  std::optional<PartialConfig> read = readUserForChange();
  if (!read) {
    qCWarning(lcConfig) << "Failed to read user config as partial, config changes haven't been applied.";
    return false;
  }
  PartialConfig &user = *read;

  std::string text;
  if (writeMergedJson(user, change, text)) {
    qCWarning(lcConfig) << "Failed to merge partials: config changes haven't been applied";
    return refuseChange("the change could not be merged into " + m_userConfigPath.filename().string());
  }

  PartialConfig merged;
  if (readJsonText(merged, text)) {
    qCWarning(lcConfig) << "Failed to read merged partials: config changes haven't been applied";
    return refuseChange("the change could not be merged into " + m_userConfigPath.filename().string());
  }

  pruneProviders(merged);
  return writeUser(merged);
}

bool Manager::mergeEntrypointConfig(const EntrypointId &id, const EntrypointConfig &entry) {
  PartialConfig change;
  auto &provider = change.providers.emplace()[id.provider];
  provider.entrypoints.emplace()[id.entrypoint] = entry;
  return mergeWithUser(change);
}

bool Manager::mergeProviderConfig(std::string_view providerId, const Partial<ProviderConfig> &entry) {
  PartialConfig change;
  change.providers.emplace()[std::string(providerId)] = entry;
  return mergeWithUser(change);
}

bool Manager::setCurrentTheme(const Partial<ThemeVariant> &theme) {
  PartialConfig change;
  auto &section = change.theme.emplace();
  if (isLightScheme())
    section.light = theme;
  else
    section.dark = theme;
  return mergeWithUser(change);
}

bool Manager::updateUser(const std::function<void(PartialConfig &)> &mutation) {
  std::optional<PartialConfig> user = readUserForChange();
  if (!user) {
    qCWarning(lcConfig) << "Failed to read user config as partial";
    return false;
  }
  mutation(*user);
  return writeUser(*user);
}

bool Manager::writeUser(const PartialConfig &partial) {
  std::string compact;
  if (const auto error = writeJsonText(partial, compact)) {
    qCWarning(lcConfig).noquote() << "Failed to write json" << inQuotes(errorText(error));
    return refuseChange("the change could not be written as JSON: " + errorText(error));
  }
  const std::string text = userFileText(prettyJson(compact));

  // Through a symbolic link the file it points to is replaced, so the link stays a link.
  fs::path target = m_userConfigPath;
  std::error_code error;
  if (fs::is_symlink(fs::symlink_status(m_userConfigPath, error))) {
    target = fs::canonical(m_userConfigPath, error);
    if (error) {
      qCWarning(lcConfig).noquote() << "Failed to resolve config symlink" << qtPath(m_userConfigPath)
                                    << QString::fromStdString(error.message());
      return refuseChange(std::format("{} links to a file that cannot be found: {}", m_userConfigPath.string(),
                                      error.message()));
    }
  }

  // Nothing but the user's own regular file is replaced, or made where nothing is: through a link
  // the target may be a device, a FIFO or a file of the system's.
  if (const auto owned = core::resolveOwnedFile(target); !owned) {
    qCWarning(lcConfig).noquote() << "Refusing to write config file" << QString::fromStdString(owned.error());
    return refuseChange("the settings file is not written: " + owned.error());
  }

  // Not logged: the caller's false and the refusal are the whole report.
  if (const auto written = core::replaceFile(target, text); !written)
    return refuseChange(target.string() + " could not be written: " + core::failureReason(written.error()));

  m_changeError.clear();
  reload();
  return true;
}

} // namespace config
