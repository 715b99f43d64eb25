// Finding the script commands in the script folders: a depth-first walk of each root, down to four
// levels of subfolders, that turns every file that may be a script into a ScriptCommandFile.
// Skipped without a word: names beginning with ".", names containing ".template", the extensions
// ".md", ".svg" and ".txt", files that are not regular text files of at most kMaxScriptFileSize
// bytes (a zero byte in the first 8192 bytes makes a binary), links to folders (never followed, so
// a link cycle cannot multiply the walk) and folders that cannot be listed. A file whose header
// does not parse is logged and skipped. Runs on a pool thread; touches only the file system.
#pragma once

#include "server/scripts/script_command_file.h"

#include <filesystem>
#include <vector>

// The most subfolder levels below a root that are searched.
inline constexpr int kMaxScriptFolderDepth = 4;
// How much of a file's start decides whether it is text.
inline constexpr std::size_t kScriptTextProbeSize = 8192;

// The scripts of `roots`, in discovery order. The last root is walked first; of two files with
// the same id (the same path below two roots) the first one found is kept.
std::vector<ScriptCommandFilePtr> scanScriptDirectories(const std::vector<std::filesystem::path> &roots);
