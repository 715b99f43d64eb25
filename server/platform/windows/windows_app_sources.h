// What the Windows application database reads from the system, one small function per source
// detail: known folders, the "App Paths" registry keys, shell links, display names, ".url" files,
// version resources and environment expansion. None of them logs: a source that cannot be read
// contributes nothing. Shell calls need COM on the calling thread (ComApartmentScope).
#pragma once

#include "win32/shell.h"

#include <QString>

#include <filesystem>
#include <optional>
#include <vector>

namespace winapps {

// The known folder's path, when the shell gives one.
std::optional<std::filesystem::path> knownFolderPath(REFKNOWNFOLDERID folder);

// What a ".lnk" file points at. Every member is empty when the link does not load.
struct ResolvedLink {
  QString target;
  QString arguments;
  QString workingDirectory;
  QString appUserModelId;
};
ResolvedLink resolveShellLink(const std::filesystem::path &linkPath);

// The shell's display name of the file (localised shortcut names included), or empty.
QString shellDisplayName(const std::filesystem::path &path);

// The "URL" value of a ".url" file's "InternetShortcut" section, or empty.
QString internetShortcutUrl(const std::filesystem::path &path);
// "Game" for a game launcher's scheme, "Link" for http and https, else empty.
QString internetShortcutLabel(const QString &url);

// The executable's "FileDescription", else its "ProductName", from its version resource; empty
// when it has neither.
QString versionDescription(const std::filesystem::path &exePath);

// %NAME% replaced by the environment's values; the text as it was when that fails.
QString expandEnvironment(const QString &text);

// The default values of the "App Paths" subkeys (HKLM 64-bit, HKLM 32-bit, then HKCU), without
// enclosing quotes and with environment variables expanded, empty ones left out.
std::vector<QString> appPathsCandidates();

// The file name holds "unins", ignoring case.
bool isUninstaller(const std::filesystem::path &path);
// Whether `path` lies under `directory`, ignoring case.
bool isUnder(const std::filesystem::path &path, const std::filesystem::path &directory);

} // namespace winapps
