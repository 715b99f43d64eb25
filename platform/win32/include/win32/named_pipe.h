// Where the stand-in's named pipes live on hosts without them.
//
// A pipe "\\.\pipe\NAME" is the local socket <base>/<NAME>-ipc/<NAME>. <base> is the user's
// runtime folder (XDG_RUNTIME_DIR) when that is a folder of the current user closed to everyone
// else, and the temporary folder (TMPDIR) otherwise: a shared temporary folder lets any local
// user make the pipe's folder first. The listening side (QLocalServer, given this path) makes the
// folder and keeps it private to the user; CreateFileA connects to the same path, so both ends
// find each other through this one function. CreateFileA opens only a pipe whose folder passes
// pipeFolderIsPrivate.
#pragma once

#ifndef _WIN32

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace win32sim {

// The socket path of the pipe named `name` (without "\\.\pipe\"). Reads XDG_RUNTIME_DIR and
// TMPDIR on every call; "/tmp" when the temporary folder cannot be determined.
std::string pipeSocketPath(std::string_view name);

// Why pipeSocketPath takes the temporary folder rather than the user's runtime folder, in words for
// the person who started the program ("XDG_RUNTIME_DIR is not set", ...); nothing when it takes the
// runtime folder.
std::optional<std::string> runtimeFolderProblem();

// Whether the folder of pipeSocketPath(name) is a real folder (not a link) of the current user
// with no access for anyone else: only then can a server listening there be the user's own.
bool pipeFolderIsPrivate(std::string_view name);

// The variables pipeSocketPath reads, with the values that make it give in another process, whatever
// that process's own environment holds, the path it gives here: XDG_RUNTIME_DIR as here when that is
// the folder in use, else empty (so that the other process does not take a runtime folder of its
// own), and TMPDIR the temporary folder in use here.
std::vector<std::pair<std::string, std::string>> pipeEnvironment();

// The same guard for a folder of the user's own files (a folder's access list on Windows): makes
// `folder` with its parents when missing and takes every access from group and others when it is
// a real folder of the current user. True when it then is one that nobody else may enter.
bool ensurePrivateFolder(const std::string &folder);

} // namespace win32sim

#endif
