#include "common/paths.h"

#include "win32/named_pipe.h"
#include "win32/win32.h"

#include <clocale>
#include <cstdlib>
#include <iterator>

namespace core {

namespace {

#ifdef _WIN32
constexpr const char *kExecutableSuffix = ".exe";
constexpr const char *kInstallHelperDir = "C:/Program Files (x86)/orvanta/libexec/orvanta";
#else
constexpr const char *kExecutableSuffix = "";
constexpr const char *kInstallHelperDir = "/usr/libexec/orvanta";
#endif

constexpr DWORD kUserNameBuffer = 256;
constexpr DWORD kModulePathBuffer = 260;

} // namespace

std::filesystem::path temporaryDir() {
  std::error_code error;
  auto dir = std::filesystem::temp_directory_path(error);
  return error ? std::filesystem::path() : dir;
}

const char *setUtf8Locale() {
  // ".UTF-8" is the Windows runtime's spelling; glibc knows the same locale as "C.UTF-8".
  if (const char *locale = std::setlocale(LC_ALL, ".UTF-8"))
    return locale;
  return std::setlocale(LC_ALL, "C.UTF-8");
}

std::filesystem::path currentExecutablePath() {
  WCHAR buffer[kModulePathBuffer];
  const DWORD length = GetModuleFileNameW(nullptr, buffer, kModulePathBuffer);
  // A path that filled the buffer was cut short; a cut path would name another file.
  if (length == 0 || length >= kModulePathBuffer)
    return {};
  return std::filesystem::path(std::basic_string_view<WCHAR>(buffer, length));
}

std::vector<std::filesystem::path> helperProgramCandidates(const std::string &name) {
  const std::filesystem::path executable = currentExecutablePath();
  if (executable.empty())
    return {};
  const std::string fileName = name + kExecutableSuffix;
  const std::filesystem::path dir = executable.parent_path();
  return {dir / fileName, dir.parent_path() / "libexec/orvanta" / fileName,
          std::filesystem::path(kInstallHelperDir) / fileName};
}

std::optional<std::filesystem::path> findHelperBinary(const std::string &name) {
  for (const auto &candidate : helperProgramCandidates(name)) {
    std::error_code error;
    if (std::filesystem::is_regular_file(candidate, error))
      return candidate;
  }
  return std::nullopt;
}

std::optional<std::filesystem::path> localAppDataVariable() {
  const char *value = std::getenv("LOCALAPPDATA");
  if (!value || !*value)
    return std::nullopt;
  return std::filesystem::path(value);
}

std::filesystem::path serverRuntimeDir() { return temporaryDir() / "orvanta"; }

std::filesystem::path serverStateDir() {
  return localAppDataVariable().value_or(temporaryDir()) / "orvanta" / "state";
}

std::filesystem::path serverScriptsDir() {
  return localAppDataVariable().value_or(temporaryDir()) / "orvanta" / "data" / "scripts";
}

std::filesystem::path serverLogPath() { return serverStateDir() / "orvanta.log"; }

std::string serverPipeName() {
  char buffer[kUserNameBuffer];
  DWORD length = kUserNameBuffer;
  std::string user = "default";
  if (GetUserNameA(buffer, &length) && length > 1)
    user.assign(buffer, length - 1);
  return "orvanta-" + user;
}

std::string localEndpointAddress(const std::string &name) {
#ifdef _WIN32
  return name;
#else
  // Where the pipe stand-in's CreateFileA looks for the pipe of this name.
  return win32sim::pipeSocketPath(name);
#endif
}

std::vector<std::pair<std::string, std::string>> localEndpointEnvironment() {
#ifdef _WIN32
  return {};
#else
  return win32sim::pipeEnvironment();
#endif
}

bool localEndpointIsPrivate(const std::string &name) {
#ifdef _WIN32
  (void)name;
  return true;
#else
  return win32sim::pipeFolderIsPrivate(name);
#endif
}

bool ensurePrivateFolder(const std::filesystem::path &folder) {
#ifdef _WIN32
  // The per-user folders' access lists admit the user alone.
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  return std::filesystem::is_directory(folder, error);
#else
  return win32sim::ensurePrivateFolder(folder.string());
#endif
}

std::string readStreamToString(std::istream &stream) {
  return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

} // namespace core
