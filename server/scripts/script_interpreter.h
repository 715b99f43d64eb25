// Choosing the command that runs a script command: from its "#!" line, else from its file
// extension, then located with a program finder (the executable search path in the server,
// a fake one in tests).
#pragma once

#include "common/result.h"
#include "common/script_metadata.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Full path of a program given by name, or nothing when it cannot be found.
using ProgramFinder = std::function<std::optional<std::filesystem::path>(const std::string &)>;

// The built-in command for a file extension written with its dot (".py"); matched exactly,
// case included. Empty when there is none.
std::vector<std::string> interpreterForExtension(std::string_view extension);

// The command a "#!" line asks for, as a program name and its arguments: "/usr/bin/env -S
// deno run" gives "deno", "run". Empty when the line names no program.
std::vector<std::string> interpreterFromShebang(const std::vector<std::string> &words);

// The command words to put before the script's path: the "#!" line when it names an existing
// file, otherwise the program it or the extension asks for, located with findProgram. An
// empty list when nothing applies; an error when the program cannot be found.
Result<std::vector<std::string>> resolveScriptInterpreter(const ScriptMetadata &metadata,
                                                          const std::filesystem::path &scriptPath,
                                                          const ProgramFinder &findProgram);
