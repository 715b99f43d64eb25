// One script command: a script file found in a script folder, the id the launcher knows it by, and
// what its header declares. The scan builds one per file and the service's list, the root items
// and their actions share it. From the record come the script's icon and subtitle in the root
// search and the command line of a run.
//
// Immutable once built, except that reload() reads the header again right before a run, so that a
// run always uses the file's current header. Built on a pool thread during a scan; everything
// else, reload() included, runs on the GUI thread.
#pragma once

#include "common/result.h"
#include "common/script_metadata.h"
#include "server/images/image_url.h"

#include <QString>
#include <QStringList>

#include <filesystem>
#include <memory>
#include <string_view>

class ScriptMetadataStore;

class ScriptCommandFile {
public:
  // The record of a regular file (links followed) whose header parses; anything else is no script
  // command: "<path> is not a valid file", or the header parser's error text.
  static Result<ScriptCommandFile> fromFile(const std::filesystem::path &path, QString id);
  // The same over the bytes of the file, which the scan has read already (a regular file under the
  // size limit): it reads every file once.
  static Result<ScriptCommandFile> fromBytes(std::filesystem::path path, QString id, std::string_view bytes);

  // Reads the header of path() again and replaces metadata(); on failure the parser's error text,
  // and metadata() stays. A file that has gone reads as an empty header.
  Result<void> reload();

  // The declared icon: an emoji, an image file (as given, else beside the script) or an https
  // image; without one, or with one that is none of these, the accent-tinted "code" icon.
  ImageURL icon() const;
  // Inline scripts show the output of their last run from `store`, or "No data"; the others their
  // packageName, else the name of the folder that holds them.
  QString subtitle(const ScriptMetadataStore *store) const;
  // The program and its arguments for one run: the exec words or the interpreter, the script's
  // path, then one value per declared argument (values beyond the declared ones are dropped),
  // percent-encoded where the argument asks for it.
  QStringList commandLine(const QStringList &values) const;

  const std::filesystem::path &path() const { return m_path; }
  // The path below the scanned folder with "." between the parts: "tools.deploy.sh".
  const QString &id() const { return m_id; }
  const ScriptMetadata &metadata() const { return m_metadata; }

private:
  ScriptCommandFile(std::filesystem::path path, QString id, ScriptMetadata metadata);

  // The interpreter's words, found on the search path; empty (and logged) when there is none.
  QStringList interpreter() const;

  std::filesystem::path m_path;
  QString m_id;
  ScriptMetadata m_metadata;
};

using ScriptCommandFilePtr = std::shared_ptr<ScriptCommandFile>;

// The accent-tinted "code" icon: scripts without an icon of their own, the "Run script" action and
// the script commands' provider show it.
ImageURL defaultScriptIcon();
