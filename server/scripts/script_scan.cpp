#include "server/scripts/script_scan.h"

#include "common/file_read.h"
#include "server/core/text_utils.h"
#include "server/scripts/script_logging.h"
#include "server/scripts/utf8_paths.h"

#include <QSet>

#include <array>
#include <string_view>
#include <system_error>

namespace fs = std::filesystem;

namespace {

using scripts::utf8Of;

struct PendingFolder {
  QString idPrefix;
  fs::path path;
  int depth = 0;
};

constexpr std::array<std::string_view, 3> kExcludedExtensions = {".md", ".svg", ".txt"};

// From the last dot; a name's leading dot makes no extension (such names are skipped anyway).
bool hasExcludedExtension(std::string_view name) {
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0)
    return false;
  return std::ranges::find(kExcludedExtensions, name.substr(dot)) != kExcludedExtensions.end();
}

enum class FolderKind { None, Folder, LinkToFolder };

// A folder is only entered through its real name: a link to one is told apart.
FolderKind folderKind(const fs::directory_entry &entry) {
  std::error_code error;
  const fs::file_status own = entry.symlink_status(error);
  if (error)
    return FolderKind::None;
  if (!fs::is_symlink(own))
    return fs::is_directory(own) ? FolderKind::Folder : FolderKind::None;
  const fs::file_status target = entry.status(error);
  return !error && fs::is_directory(target) ? FolderKind::LinkToFolder : FolderKind::None;
}

class ScriptScan {
public:
  std::vector<ScriptCommandFilePtr> run(const std::vector<fs::path> &roots) {
    for (const fs::path &root : roots)
      m_pending.push_back({QString(), root, 0});
    while (!m_pending.empty()) {
      PendingFolder folder = std::move(m_pending.back());
      m_pending.pop_back();
      list(folder);
    }
    return std::move(m_found);
  }

private:
  // An error while listing ends this folder's listing; what was found so far stays.
  void list(const PendingFolder &folder) {
    std::error_code error;
    fs::directory_iterator it(folder.path, error);
    for (; !error && it != fs::directory_iterator(); it.increment(error))
      visit(folder, *it);
  }

  void visit(const PendingFolder &folder, const fs::directory_entry &entry) {
    const std::string name = utf8Of(entry.path().filename());
    if (name.starts_with('.') || name.find(".template") != std::string::npos)
      return;
    const QString nameText = QString::fromStdString(name);
    QString id = folder.idPrefix.isEmpty() ? nameText : folder.idPrefix + QLatin1Char('.') + nameText;
    switch (folderKind(entry)) {
    case FolderKind::Folder:
      if (folder.depth < kMaxScriptFolderDepth)
        m_pending.push_back({std::move(id), entry.path(), folder.depth + 1});
      return;
    case FolderKind::LinkToFolder:
      return;
    case FolderKind::None:
      break;
    }
    if (m_taken.contains(id) || hasExcludedExtension(name))
      return;

    const auto bytes = core::readRegularFile(entry.path(), kMaxScriptFileSize);
    if (!bytes) {
      if (bytes.error() == core::FileReadError::TooLarge)
        qCDebug(lcScripts).noquote() << "Scripts: skipped" << core::pathText(entry.path()) << "(too large for a script)";
      return;
    }
    if (std::string_view(*bytes).substr(0, kScriptTextProbeSize).find('\0') != std::string_view::npos)
      return;

    auto script = ScriptCommandFile::fromBytes(entry.path(), id, *bytes);
    if (!script) {
      qCWarning(lcScripts).noquote() << "Scripts: Failed to parse script at" << core::pathText(entry.path())
                                     << script.error();
      return;
    }
    m_taken.insert(id);
    m_found.push_back(std::make_shared<ScriptCommandFile>(std::move(*script)));
  }

  std::vector<PendingFolder> m_pending;
  QSet<QString> m_taken;
  std::vector<ScriptCommandFilePtr> m_found;
};

} // namespace

std::vector<ScriptCommandFilePtr> scanScriptDirectories(const std::vector<fs::path> &roots) {
  return ScriptScan().run(roots);
}
