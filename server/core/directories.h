// The per-user folders of the server, all under one base folder in the user's local
// application-data folder, and the lookup lists built from them and from PATH.
// Each call computes its result anew (a change of the environment shows at once); only
// createUserDirectories touches the file system.
#pragma once

#include "common/paths.h"

#include <filesystem>
#include <string>
#include <vector>

namespace core {

// LOCALAPPDATA/orvanta, or the temporary folder's "orvanta" when LOCALAPPDATA is unset or empty.
std::filesystem::path baseDir();
std::filesystem::path dataDir();   // databases, themes, extensions, models and other user data
std::filesystem::path configDir(); // the user configuration "settings.json"
std::filesystem::path cacheDir();  // downloads that can be fetched again
std::filesystem::path stateDir();  // the log and small JSON state files (serverStateDir)
std::filesystem::path runtimeDir(); // scratch files (serverRuntimeDir)
std::filesystem::path localAppDataDir(); // the folder that holds baseDir

// Where the data folder `subPath` ("themes", "scripts", "extensions") is looked for, the
// user's own first, then the copies shipped with the program. Earlier entries win.
std::vector<std::filesystem::path> dataDirs(const std::string &subPath);

// Folders shipped with the program: the parent of the program's folder, with a trailing separator.
std::vector<std::filesystem::path> installDataDirs();

// Creates runtime, data, state, config and cache folders. A folder that cannot be made is
// logged and skipped; whoever writes into it later meets the failure itself.
void createUserDirectories();

// The folders named by PATH, in order, each path once (compared element by element).
std::vector<std::filesystem::path> pathDirectories();

} // namespace core
