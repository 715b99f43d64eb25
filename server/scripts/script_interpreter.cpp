#include "server/scripts/script_interpreter.h"

#include "server/scripts/utf8_paths.h"
#include <array>
#include <format>
#include <map>
#include <system_error>
#include <utility>

namespace {

using scripts::pathFromUtf8;
using scripts::utf8Of;

using Command = std::vector<std::string>;

// Built on first use; the scan may make that first call from several pool threads at once,
// which a function-local static handles.
const std::map<std::string, Command, std::less<>> &interpreterTable() {
  static const std::map<std::string, Command, std::less<>> table = {
      {".py", {"python"}},
      {".js", {"node"}},
      {".mjs", {"node"}},
      {".cjs", {"node"}},
      {".sh", {"bash"}},
      {".bash", {"bash"}},
      {".ps1", {"pwsh", "-NoProfile", "-ExecutionPolicy", "Bypass", "-File"}},
      {".rb", {"ruby"}},
      {".pl", {"perl"}},
      {".lua", {"lua"}},
      {".php", {"php"}},
  };
  return table;
}

// Programs that often go by another name: the second is tried when the first is missing.
constexpr std::array<std::pair<std::string_view, std::string_view>, 3> kAlternatives = {{
    {"python3", "python"},
    {"pwsh", "powershell"},
    {"sh", "bash"},
}};

// "#!" words are written for any platform, so both separators count.
std::string_view fileNameOf(std::string_view word) {
  const auto separator = word.find_last_of("\\/");
  return separator == std::string_view::npos ? word : word.substr(separator + 1);
}

// The file name from its last dot; a leading dot alone (".profile") makes no extension.
std::string extensionOf(const std::filesystem::path &path) {
  const std::string name = utf8Of(path.filename());
  if (name == "." || name == "..")
    return {};
  const auto dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0)
    return {};
  return name.substr(dot);
}

} // namespace

std::vector<std::string> interpreterForExtension(std::string_view extension) {
  const auto &table = interpreterTable();
  const auto row = table.find(extension);
  return row == table.end() ? Command{} : row->second;
}

std::vector<std::string> interpreterFromShebang(const std::vector<std::string> &words) {
  std::size_t program = 0;
  if (!words.empty() && fileNameOf(words.front()) == "env") {
    program = 1;
    if (program < words.size() && words[program] == "-S")
      ++program;
  }
  if (program >= words.size())
    return {};

  Command command{std::string(fileNameOf(words[program]))};
  command.insert(command.end(), words.begin() + static_cast<std::ptrdiff_t>(program) + 1, words.end());
  return command;
}

Result<std::vector<std::string>> resolveScriptInterpreter(const ScriptMetadata &metadata,
                                                          const std::filesystem::path &scriptPath,
                                                          const ProgramFinder &findProgram) {
  Command command;
  if (!metadata.shebang.empty()) {
    // A "#!" line naming a real interpreter file is taken as written.
    std::error_code error;
    if (std::filesystem::is_regular_file(pathFromUtf8(metadata.shebang.front()), error))
      return metadata.shebang;
    command = interpreterFromShebang(metadata.shebang);
  }
  if (command.empty())
    command = interpreterForExtension(extensionOf(scriptPath));
  if (command.empty())
    return command;

  const std::string wanted = command.front();
  if (auto found = findProgram(wanted)) {
    command.front() = utf8Of(*found);
    return command;
  }
  for (const auto &[program, alternative] : kAlternatives) {
    if (program != wanted)
      continue;
    if (auto found = findProgram(std::string(alternative))) {
      command.front() = utf8Of(*found);
      return command;
    }
    break;
  }
  return std::unexpected(
      QString::fromStdString(std::format("No interpreter found for {} (wanted {})", utf8Of(scriptPath), wanted)));
}
