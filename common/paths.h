// Where Orvanta's programs and files are, and what the server's IPC endpoint is called.
// The server and every client program compute these with this same code, so they agree.
// Nothing here keeps state: each call reads the executable path, the environment and the
// logged-on user anew, and none of them creates anything.
#pragma once

#include <filesystem>
#include <istream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace core {

// Switches the C runtime to UTF-8, so narrow strings convert to paths as UTF-8.
// Called first thing by each program's entry; the result is informational only.
const char *setUtf8Locale();

// Full path of the running executable; empty when it cannot be read.
std::filesystem::path currentExecutablePath();

// Where a helper program ("orvanta-mcp", …) may lie, in the order they are tried: beside
// the executable, in libexec/orvanta beside the executable's folder, in the fixed install
// folder. Empty when the executable's own path cannot be read: relative candidates would
// resolve against whatever folder we were started in.
std::vector<std::filesystem::path> helperProgramCandidates(const std::string &name);

// The first candidate that is a regular file (links followed); no caching.
std::optional<std::filesystem::path> findHelperBinary(const std::string &name);

// The system's temporary folder for the current user (TMPDIR here).
std::filesystem::path temporaryDir();

// The temporary folder's "orvanta": scratch files of several subsystems.
std::filesystem::path serverRuntimeDir();

// LOCALAPPDATA/orvanta/state, or the temporary folder's orvanta/state when LOCALAPPDATA is
// unset or empty.
std::filesystem::path serverStateDir();

// LOCALAPPDATA/orvanta/data/scripts (same fallback): the user's own script folder, where
// the server looks for script commands first.
std::filesystem::path serverScriptsDir();

// The server's log file, in the state folder.
std::filesystem::path serverLogPath();

// Name of the per-user IPC endpoint: "orvanta-" and the logged-on user's name byte for byte,
// or "orvanta-default" when the name cannot be read or is empty.
std::string serverPipeName();

// What a local socket connects to or listens on for the endpoint `name`: on Windows the name
// itself (a named pipe); here a socket file in a folder of its own that the listening side
// keeps private to the user, under XDG_RUNTIME_DIR when that is the user's private folder and
// under the temporary folder otherwise.
std::string localEndpointAddress(const std::string &name);

// What a client program started with an environment we do not know (the MCP bridge an agent
// starts, say) must be given, as variable names and values, to find localEndpointAddress(name) where
// this process finds it. Nothing on Windows, where the name alone names the pipe.
std::vector<std::pair<std::string, std::string>> localEndpointEnvironment();

// Whether whoever listens at localEndpointAddress(name) can only be the current user: on Windows
// always (the pipe's access list says so); here when the endpoint's folder is a real folder of
// the user closed to everyone else. A folder someone else made first fails this.
bool localEndpointIsPrivate(const std::string &name);

// Makes `folder` when missing and closes it to other users. True when it then is a real folder of
// the current user that nobody else may enter: only there may the server put files that a child
// program runs or trusts, since in a shared temporary folder another user could swap them.
bool ensurePrivateFolder(const std::filesystem::path &folder);

// Everything left in the stream, as one string.
std::string readStreamToString(std::istream &stream);

// LOCALAPPDATA's value, or nothing when it is unset or empty.
std::optional<std::filesystem::path> localAppDataVariable();

} // namespace core
