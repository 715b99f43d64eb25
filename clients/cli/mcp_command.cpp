#include "clients/cli/commands.h"

#include "common/paths.h"
#include "common/result.h"
#include "win32/console.h"
#include "win32/process.h"

#include <format>
#include <iostream>
#include <string>

namespace cli {

namespace {

constexpr const char *kHelperName = "orvanta-mcp";

std::basic_string<WCHAR> widePath(const std::filesystem::path &path) {
#ifdef _WIN32
  return path.wstring();
#else
  return path.u16string();
#endif
}

} // namespace

// Runs the bridge on this console's standard handles, inside a job that ends it when this process
// ends, and returns its exit code.
ipc::Result<std::int32_t> runMcpBridge() {
  const auto helper = core::findHelperBinary(kHelperName);
  if (!helper)
    return std::unexpected(std::format("Could not find the {} helper", kHelperName));

  const HANDLE job = CreateJobObjectW(nullptr, nullptr);
  if (job == nullptr)
    return std::unexpected(std::format("Failed to create a job object: error {}", GetLastError()));
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof(limits));

  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  const std::basic_string<WCHAR> application = widePath(*helper);
  // Only the quoted path: the bridge takes its default endpoint.
  std::basic_string<WCHAR> commandLine = WCHAR('"') + application + WCHAR('"');

  PROCESS_INFORMATION process{};
  if (!CreateProcessW(application.c_str(), commandLine.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED, nullptr,
                      nullptr, &startup, &process)) {
    const DWORD error = GetLastError();
    CloseHandle(job);
    return std::unexpected(std::format("Failed to start {}: error {}", kHelperName, error));
  }
  AssignProcessToJobObject(job, process.hProcess);
  ResumeThread(process.hThread);
  CloseHandle(process.hThread);
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD exitCode = 1;
  if (!GetExitCodeProcess(process.hProcess, &exitCode))
    exitCode = 1;
  CloseHandle(process.hProcess);
  CloseHandle(job);
  return std::int32_t(exitCode);
}

bool McpCommand::run(CLI::App *) {
  // What this process buffered must not land after what the bridge writes.
  std::cout.flush();
  auto exitCode = runMcpBridge();
  if (!exitCode) {
    std::cerr << exitCode.error() << '\n';
    return false;
  }
  return *exitCode == 0;
}

} // namespace cli
