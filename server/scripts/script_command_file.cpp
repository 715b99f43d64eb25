/*
 * Turns a script file and its parsed header into what the launcher shows and runs. Both factories
 * end in the private constructor, so a record exists only with metadata that parsed. Icon,
 * subtitle and command line are worked out from that metadata at each call and not cached, so they
 * follow a reload() at once. Text is held as UTF-8 in the metadata and converted to QString on the
 * way out.
 */
#include "server/scripts/script_command_file.h"

#include "server/core/text_utils.h"
#include "server/scripts/script_interpreter.h"
#include "server/scripts/script_logging.h"
#include "server/scripts/script_metadata_store.h"
#include "server/scripts/utf8_paths.h"

#include <QStandardPaths>
#include <QUrl>

#include <system_error>
#include <utility>

namespace fs = std::filesystem;

namespace {

using scripts::pathFromUtf8;
using scripts::utf8Of;

QString utf8Text(const std::string &text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

// The error_code overload answers false for a missing or unreadable path instead of throwing.
bool isRegularFile(const fs::path &path) {
  std::error_code error;
  return fs::is_regular_file(path, error);
}

// The program of the given name on the search path, as an absolute path.
std::optional<fs::path> findExecutableOnPath(const std::string &name) {
  const QString found = QStandardPaths::findExecutable(utf8Text(name));
  if (found.isEmpty())
    return std::nullopt;
  // Goes through UTF-16 so that non-ASCII names do not depend on the platform's narrow encoding.
  return fs::path(found.toStdU16String());
}

} // namespace

ImageURL defaultScriptIcon() {
  ImageURL icon = ImageURL::builtin(BuiltinIcon::Code);
  icon.setBackgroundTint(ThemeColorRole::CoreAccent);
  return icon;
}

ScriptCommandFile::ScriptCommandFile(fs::path path, QString id, ScriptMetadata metadata)
    : m_path(std::move(path)), m_id(std::move(id)), m_metadata(std::move(metadata)) {}

Result<ScriptCommandFile> ScriptCommandFile::fromFile(const fs::path &path, QString id) {
  // Checked before parsing, so that a folder or a missing file gets this message and not a parser
  // result.
  if (!isRegularFile(path))
    return std::unexpected(QStringLiteral("%1 is not a valid file").arg(utf8Text(utf8Of(path))));
  auto metadata = parseScriptMetadataFile(path);
  if (!metadata)
    return std::unexpected(metadata.error());
  return ScriptCommandFile(path, std::move(id), std::move(*metadata));
}

Result<ScriptCommandFile> ScriptCommandFile::fromBytes(fs::path path, QString id, std::string_view bytes) {
  auto metadata = parseScriptMetadata(scriptHeaderTextOfFile(bytes));
  if (!metadata)
    return std::unexpected(metadata.error());
  return ScriptCommandFile(std::move(path), std::move(id), std::move(*metadata));
}

Result<void> ScriptCommandFile::reload() {
  auto metadata = parseScriptMetadataFile(m_path);
  if (!metadata)
    return std::unexpected(metadata.error());
  // Replaced only after a successful parse; path and id never change here.
  m_metadata = std::move(*metadata);
  return {};
}

ImageURL ScriptCommandFile::icon() const {
  if (!m_metadata.icon)
    return defaultScriptIcon();
  const std::string &text = *m_metadata.icon;
  // The whole text: a file named "🚀.png" is a file.
  if (isSingleEmoji(utf8Text(text)))
    return ImageURL::emoji(utf8Text(text));
  // As given: absolute, or relative to the server's working folder.
  if (isRegularFile(pathFromUtf8(text)))
    return ImageURL::local(utf8Text(text));
  // For "/s/tools/deploy.sh" and "icon.png" this is "/s/tools/icon.png". An absolute icon path
  // replaces the left side, so it is simply tested again.
  const fs::path beside = m_path.parent_path() / pathFromUtf8(text);
  if (isRegularFile(beside))
    return ImageURL::local(utf8Text(utf8Of(beside)));
  // Only https: a plain http image would be fetched in the clear.
  const QUrl url(utf8Text(text), QUrl::TolerantMode);
  if (url.isValid() && url.scheme() == QLatin1StringView("https"))
    return ImageURL::http(url);
  return defaultScriptIcon();
}

QString ScriptCommandFile::subtitle(const ScriptMetadataStore *store) const {
  if (m_metadata.mode == ScriptOutputMode::inline_) {
    if (store) {
      if (auto output = store->inlineOutput(m_id))
        return *output;
    }
    return QStringLiteral("No data");
  }
  if (m_metadata.packageName)
    return utf8Text(*m_metadata.packageName);
  // The folder's own name, not its path: "/s/tools/deploy.sh" gives "tools".
  return utf8Text(utf8Of(m_path.parent_path().filename()));
}

QStringList ScriptCommandFile::interpreter() const {
  // The resolver gets the path search as a function and so does no lookup of its own here.
  const auto words = resolveScriptInterpreter(m_metadata, m_path, findExecutableOnPath);
  if (!words) {
    qCWarning(lcScripts).noquote() << "Scripts:" << words.error();
    return {};
  }
  QStringList command;
  for (const std::string &word : *words)
    command.append(utf8Text(word));
  return command;
}

QStringList ScriptCommandFile::commandLine(const QStringList &values) const {
  QStringList command;
  // Exec words take the interpreter's place entirely; it is not even resolved then.
  if (!m_metadata.exec.empty()) {
    for (const std::string &word : m_metadata.exec)
      command.append(utf8Text(word));
  } else {
    command = interpreter();
  }
  command.append(utf8Text(utf8Of(m_path)));
  // Bounds both lists: two declared arguments with three values give 2, with one value 1. Missing
  // values are not padded.
  const qsizetype count = std::min(qsizetype(m_metadata.arguments.size()), values.size());
  for (qsizetype i = 0; i < count; ++i) {
    // "a b&c" becomes "a%20b%26c". The encoded bytes are pure ASCII, so reading them as Latin-1
    // loses nothing.
    if (m_metadata.arguments[std::size_t(i)].percentEncoded)
      command.append(QString::fromLatin1(QUrl::toPercentEncoding(values[i])));
    else
      command.append(values[i]);
  }
  return command;
}
