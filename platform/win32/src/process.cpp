// Processes and kill-on-close jobs on hosts without them: fork, a gate pipe that holds the child
// until it is resumed, and PR_SET_PDEATHSIG for a child whose job kills on close.
#ifndef _WIN32

#include "win32/process.h"
#include "win32/simulated_desktop.h"

#include "platform/win32/src/desktop_text.h"
#include "platform/win32/src/last_error.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/pidfd.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Offers Win32 process, thread and job calls over real Linux children, over running processes
// opened by id, and over simulated processes that exist only in a table. A handle is a pointer to
// a heap object that starts with a kind tag; as() checks the tag before a call uses the object,
// and closeProcessObject frees it. For a child to die with its parent, it must be created
// suspended, put into a job that kills on close, and only then resumed, since the choice is read
// at resume. Simulated processes are dropped when the desktop's generation changes.
constexpr std::uint32_t kJobKind = 0x4a4f4221;
constexpr std::uint32_t kProcessKind = 0x50524f43;
constexpr std::uint32_t kThreadKind = 0x54485244;
constexpr std::uint32_t kOpenedKind = 0x4f50454e;

struct Job {
  // Stays the first member here and in the other handle types, because as() reads it before it
  // knows which type it has.
  std::uint32_t kind = kJobKind;
  bool killOnClose = false;
  // Ids of assigned children, kept apart from the Process objects so that the job can still kill a
  // child whose process handle was closed.
  std::vector<pid_t> members;
};

struct Process {
  std::uint32_t kind = kProcessKind;
  pid_t pid = -1;
  int gate = -1; // write end; the child runs once a byte arrives
  // Not owned; ResumeThread reads it to choose the child's mode.
  Job *job = nullptr;
  bool exited = false;
  // STILL_ACTIVE is 259, above any value reap can store, so a finished child cannot look as if it
  // were running.
  DWORD exitCode = STILL_ACTIVE;
};

struct Thread {
  std::uint32_t kind = kThreadKind;
  // Not owned: closing the thread handle leaves the process object alone.
  Process *process = nullptr;
};

// A process opened by id: not our child, so never waited for.
struct OpenedProcess {
  std::uint32_t kind = kOpenedKind;
  pid_t pid = -1;
  int pidfd = -1;
  DWORD access = 0;
};

template <class T> T *as(HANDLE handle, std::uint32_t kind) {
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE)
    return nullptr;
  auto *object = static_cast<T *>(handle);
  return object->kind == kind ? object : nullptr;
}

using win32sim::fail;

std::string utf8(LPCWSTR text) {
  std::string out;
  for (; text && *text; ++text) {
    char32_t c = *text;
    // Looking at text[1] stays in bounds, as the closing zero is at worst the unit read and fails
    // the test. D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, which the last branch
    // below writes as F0 9F 98 80.
    if (c >= 0xD800 && c < 0xDC00 && text[1] >= 0xDC00 && text[1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (char32_t(*++text) - 0xDC00);
    }
    if (c < 0x80) {
      out += char(c);
    } else if (c < 0x800) {
      out += char(0xC0 | (c >> 6));
      out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += char(0xE0 | (c >> 12));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    } else {
      out += char(0xF0 | (c >> 18));
      out += char(0x80 | ((c >> 12) & 0x3F));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}

int descriptorOf(HANDLE handle) {
  const auto value = reinterpret_cast<std::intptr_t>(handle);
  // Standard streams travel as handles whose value is the descriptor number itself, so only 0, 1
  // and 2 are accepted.
  return value >= 0 && value <= 2 ? int(value) : -1;
}

void reap(Process *process, int options) {
  // A child can be waited for only once, and its id may be reused afterwards, so the first result
  // is kept and later calls stop here.
  if (process->exited)
    return;
  int status = 0;
  // With WNOHANG a running child gives 0, which leaves the process marked as active; with options
  // 0 the call blocks until the child ends.
  if (::waitpid(process->pid, &status, options) != process->pid)
    return;
  process->exited = true;
  // A child ended by a signal gets 128 plus its number, as shells report it: SIGKILL, 9, becomes
  // 137.
  process->exitCode = WIFEXITED(status) ? DWORD(WEXITSTATUS(status)) : DWORD(128 + WTERMSIG(status));
}

} // namespace

HANDLE CreateJobObjectW(LPSECURITY_ATTRIBUTES attributes, LPCWSTR name) {
  if (attributes != nullptr || name != nullptr) {
    fail(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  return new Job;
}

BOOL SetInformationJobObject(HANDLE handle, JOBOBJECTINFOCLASS infoClass, LPVOID info, DWORD infoLength) {
  Job *job = as<Job>(handle, kJobKind);
  if (!job)
    return fail(ERROR_INVALID_HANDLE);
  if (infoClass != JobObjectExtendedLimitInformation || infoLength < sizeof(JOBOBJECT_EXTENDED_LIMIT_INFORMATION) ||
      info == nullptr)
    return fail(ERROR_INVALID_PARAMETER);
  const auto *limits = static_cast<const JOBOBJECT_EXTENDED_LIMIT_INFORMATION *>(info);
  // Each call replaces the setting, so limits without the flag turn it off again.
  job->killOnClose = (limits->BasicLimitInformation.LimitFlags & JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE) != 0;
  return TRUE;
}

BOOL CreateProcessW(LPCWSTR applicationName, LPWSTR, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES, BOOL,
                    DWORD creationFlags, LPVOID environment, LPCWSTR currentDirectory, LPSTARTUPINFOW startupInfo,
                    LPPROCESS_INFORMATION processInformation) {
  // Arguments that would have no effect on the child are refused here, apart from the command
  // line, which is ignored.
  if (!applicationName || !processInformation || environment || currentDirectory ||
      (creationFlags & ~CREATE_SUSPENDED) != 0)
    return fail(ERROR_NOT_SUPPORTED);
  const std::string path = utf8(applicationName);
  if (::access(path.c_str(), X_OK) != 0)
    return fail(ERROR_FILE_NOT_FOUND);
  // By default the child keeps the parent's own three streams.
  int standard[3] = {0, 1, 2};
  if (startupInfo && (startupInfo->dwFlags & STARTF_USESTDHANDLES)) {
    standard[0] = descriptorOf(startupInfo->hStdInput);
    standard[1] = descriptorOf(startupInfo->hStdOutput);
    standard[2] = descriptorOf(startupInfo->hStdError);
    for (const int fd : standard)
      if (fd < 0)
        return fail(ERROR_NOT_SUPPORTED);
  }
  int gate[2];
  // Close-on-exec keeps the gate out of executed programs. A write end left open in another child
  // would stop this one from seeing end of file when the parent dies.
  if (::pipe2(gate, O_CLOEXEC) != 0)
    return fail(ERROR_GEN_FAILURE);
  // Taken before the fork so the child has a value to compare its parent id with.
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(gate[0]);
    ::close(gate[1]);
    return fail(ERROR_GEN_FAILURE);
  }
  if (pid == 0) {
    ::close(gate[1]);
    char mode = 0;
    // Blocks until ResumeThread writes the mode byte. End of file comes only when no write end is
    // left, which is why the child closed its own copy first.
    if (::read(gate[0], &mode, 1) != 1)
      ::_exit(1); // the parent went away before resuming us
    if (mode == 'K') {
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      // The death signal covers only a parent that dies after prctl. One that died just before has
      // already been replaced as parent, which the changed id reveals.
      if (::getppid() != parent)
        ::_exit(1);
    }
    // With standard set to 0, 1, 1 only descriptor 2 is replaced, so errors join the normal
    // output.
    for (int fd = 0; fd < 3; ++fd)
      if (standard[fd] != fd)
        ::dup2(standard[fd], fd);
    // The program gets its path as the only argument. A failed execv shows up just as exit code
    // 127, since the parent does not wait for it and reports success.
    char *const argv[] = {const_cast<char *>(path.c_str()), nullptr};
    ::execv(path.c_str(), argv);
    ::_exit(127);
  }
  ::close(gate[0]);
  auto *process = new Process;
  process->pid = pid;
  process->gate = gate[1];
  auto *thread = new Thread;
  thread->process = process;
  *processInformation = {process, thread, DWORD(pid), DWORD(pid)};
  // No job can be assigned yet at this point, so a child that is not created suspended runs
  // without the death signal.
  if (!(creationFlags & CREATE_SUSPENDED))
    ResumeThread(thread);
  return TRUE;
}

BOOL AssignProcessToJobObject(HANDLE jobHandle, HANDLE processHandle) {
  Job *job = as<Job>(jobHandle, kJobKind);
  Process *process = as<Process>(processHandle, kProcessKind);
  if (!job || !process)
    return fail(ERROR_INVALID_HANDLE);
  process->job = job;
  // Membership counts when the job is closed, even if the child was resumed earlier; only the
  // death signal depends on assigning before the resume.
  job->members.push_back(process->pid);
  return TRUE;
}

DWORD ResumeThread(HANDLE handle) {
  Thread *thread = as<Thread>(handle, kThreadKind);
  if (!thread || !thread->process) {
    fail(ERROR_INVALID_HANDLE);
    return DWORD(-1);
  }
  Process *process = thread->process;
  // Returns the earlier suspend count, as Win32 does: 1 for the call that opens the gate, 0 for
  // later ones.
  if (process->gate < 0)
    return 0;
  // 'K' tells the child to ask for the death signal before it runs its program; 'R' just lets it
  // run.
  const char mode = process->job && process->job->killOnClose ? 'K' : 'R';
  (void)::write(process->gate, &mode, 1);
  ::close(process->gate);
  // Marks the child as resumed, so neither a second call nor closeProcessObject touches a
  // descriptor number that may be in use for something else.
  process->gate = -1;
  return 1;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  Process *process = as<Process>(handle, kProcessKind);
  // Only own children can be waited for, and only without a time limit, because reap either blocks
  // or polls.
  if (!process || milliseconds != INFINITE) {
    fail(process ? ERROR_NOT_SUPPORTED : ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
  }
  reap(process, 0);
  return process->exited ? WAIT_OBJECT_0 : WAIT_FAILED;
}

BOOL GetExitCodeProcess(HANDLE handle, LPDWORD exitCode) {
  Process *process = as<Process>(handle, kProcessKind);
  if (!process || !exitCode)
    return fail(ERROR_INVALID_HANDLE);
  // Polls without blocking, so a child still running reports STILL_ACTIVE.
  reap(process, WNOHANG);
  *exitCode = process->exitCode;
  return TRUE;
}

namespace {

constexpr std::uint32_t kSimulatedKind = 0x53494d50; // "SIMP"

struct SimulatedProcess {
  std::string imagePath;
  std::optional<std::string> appUserModelId;
};

struct SimulatedProcesses {
  std::mutex mutex;
  // Differs from a generation counted up from 0, so the first followReset adopts the desktop's
  // value.
  unsigned generation = ~0u;
  std::map<DWORD, SimulatedProcess> byId;
  std::vector<DWORD> terminated;

  // Called with the mutex held.
  void followReset() {
    const unsigned now = win32sim::SimulatedDesktop::instance().generation();
    if (now != generation) {
      byId.clear();
      terminated.clear();
      generation = now;
    }
  }
};

SimulatedProcesses &simulatedProcesses() {
  static SimulatedProcesses instance;
  return instance;
}

struct OpenedSimulated {
  std::uint32_t kind = kSimulatedKind;
  DWORD id = 0;
  DWORD access = 0;
};

std::optional<SimulatedProcess> simulatedProcess(DWORD processId) {
  SimulatedProcesses &processes = simulatedProcesses();
  std::lock_guard lock(processes.mutex);
  processes.followReset();
  const auto found = processes.byId.find(processId);
  // Gives back a copy, so the caller can use it after the lock is released, even if the table is
  // cleared meanwhile.
  return found == processes.byId.end() ? std::nullopt : std::optional(found->second);
}

BOOL copyImagePath(const std::string &path, LPWSTR exeName, PDWORD size) {
  const std::u16string wide = win32sim::utf16(path);
  // On entry size counts the room including the zero, on success it returns the length without it.
  // A path of 8 units needs a size of 9 and reports 8; with 8 the call fails and size stays as it
  // was.
  if (wide.size() + 1 > *size)
    return fail(ERROR_INSUFFICIENT_BUFFER);
  std::copy(wide.begin(), wide.end(), exeName);
  exeName[wide.size()] = 0;
  *size = DWORD(wide.size());
  return TRUE;
}

} // namespace

HANDLE OpenProcess(DWORD desiredAccess, BOOL inheritHandle, DWORD processId) {
  if (inheritHandle) {
    fail(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  // The table comes first, so a simulated process hides a real one with the same id.
  if (simulatedProcess(processId))
    return new OpenedSimulated{kSimulatedKind, processId, desiredAccess};
  // The pidfd stays tied to this very process even when its id is used again later. Id 0 is
  // refused without asking the system.
  const int pidfd = processId == 0 ? -1 : int(::pidfd_open(pid_t(processId), 0));
  if (pidfd < 0) {
    fail(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return new OpenedProcess{kOpenedKind, pid_t(processId), pidfd, desiredAccess};
}

BOOL TerminateProcess(HANDLE handle, UINT) {
  if (OpenedSimulated *opened = as<OpenedSimulated>(handle, kSimulatedKind)) {
    if (!(opened->access & PROCESS_TERMINATE))
      return fail(ERROR_ACCESS_DENIED);
    SimulatedProcesses &processes = simulatedProcesses();
    std::lock_guard lock(processes.mutex);
    processes.followReset();
    // Only the request is noted: the entry stays in the table, so the process can still be opened
    // and queried, and a second request is listed again.
    processes.terminated.push_back(opened->id);
    return TRUE;
  }
  if (OpenedProcess *opened = as<OpenedProcess>(handle, kOpenedKind)) {
    if (!(opened->access & PROCESS_TERMINATE))
      return fail(ERROR_ACCESS_DENIED);
    // Signals through the pidfd and not the id, so a process that later took over the id cannot be
    // hit.
    if (::pidfd_send_signal(opened->pidfd, SIGKILL, nullptr, 0) != 0)
      return fail(errno == EPERM ? ERROR_ACCESS_DENIED : ERROR_GEN_FAILURE);
    return TRUE;
  }
  if (Process *process = as<Process>(handle, kProcessKind)) {
    // An ended child is collected first, and its id is not used after that. One not yet collected
    // still holds its id, so the kill below reaches the right process.
    reap(process, WNOHANG);
    if (process->exited)
      return fail(ERROR_ACCESS_DENIED);
    return ::kill(process->pid, SIGKILL) == 0 ? TRUE : fail(ERROR_GEN_FAILURE);
  }
  return fail(ERROR_INVALID_HANDLE);
}

BOOL QueryFullProcessImageNameW(HANDLE handle, DWORD flags, LPWSTR exeName, PDWORD size) {
  if (OpenedSimulated *simulated = as<OpenedSimulated>(handle, kSimulatedKind)) {
    if (flags != 0 || !exeName || !size)
      return fail(ERROR_INVALID_PARAMETER);
    if (!(simulated->access & PROCESS_QUERY_LIMITED_INFORMATION))
      return fail(ERROR_ACCESS_DENIED);
    // Looked up at each call, so a handle opened before a desktop reset fails here unless its id
    // was added again.
    const std::optional<SimulatedProcess> process = simulatedProcess(simulated->id);
    return process ? copyImagePath(process->imagePath, exeName, size) : fail(ERROR_GEN_FAILURE);
  }
  OpenedProcess *opened = as<OpenedProcess>(handle, kOpenedKind);
  if (!opened)
    return fail(ERROR_INVALID_HANDLE);
  if (flags != 0 || !exeName || !size)
    return fail(ERROR_INVALID_PARAMETER);
  if (!(opened->access & PROCESS_QUERY_LIMITED_INFORMATION))
    return fail(ERROR_ACCESS_DENIED);
  std::error_code error;
  const std::filesystem::path link = "/proc/" + std::to_string(opened->pid) + "/exe";
  const std::filesystem::path target = std::filesystem::read_symlink(link, error);
  // Read through the id, so only trusted while the pidfd says the process still lives: an ended
  // process's id may already name another.
  if (error || target.empty() || ::pidfd_send_signal(opened->pidfd, 0, nullptr, 0) != 0)
    return fail(ERROR_GEN_FAILURE);
  const std::u16string wide = win32sim::utf16(target.string());
  if (wide.size() + 1 > *size)
    return fail(ERROR_INSUFFICIENT_BUFFER);
  std::copy(wide.begin(), wide.end(), exeName);
  exeName[wide.size()] = 0;
  *size = DWORD(wide.size());
  return TRUE;
}

namespace {

struct AppModelIds {
  std::mutex mutex;
  // Holds ids for real processes only; simulated ones carry theirs in their own entry. Not tied to
  // the desktop's generation, so an entry stays until it is replaced or erased.
  std::map<DWORD, std::string> byProcess;
};

AppModelIds &appModelIds() {
  static AppModelIds instance;
  return instance;
}

} // namespace

LONG GetApplicationUserModelId(HANDLE handle, UINT32 *length, PWSTR applicationUserModelId) {
  OpenedProcess *opened = as<OpenedProcess>(handle, kOpenedKind);
  OpenedSimulated *simulated = as<OpenedSimulated>(handle, kSimulatedKind);
  // Errors are returned directly in this function and not left as the last error.
  if (!opened && !simulated)
    return LONG(ERROR_INVALID_HANDLE);
  if (!length)
    return LONG(ERROR_INVALID_PARAMETER);
  std::u16string wide;
  if (simulated) {
    const std::optional<SimulatedProcess> process = simulatedProcess(simulated->id);
    if (!process || !process->appUserModelId)
      return APPMODEL_ERROR_NO_APPLICATION;
    wide = win32sim::utf16(*process->appUserModelId);
  } else {
    AppModelIds &ids = appModelIds();
    std::lock_guard lock(ids.mutex);
    const auto found = ids.byProcess.find(DWORD(opened->pid));
    if (found == ids.byProcess.end())
      return APPMODEL_ERROR_NO_APPLICATION;
    wide = win32sim::utf16(found->second);
  }
  // Here the length includes the zero both ways, unlike copyImagePath. An id of 3 units needs 4; a
  // shorter buffer or a null one gets 4 stored in length, so a caller can ask for the size first.
  const UINT32 needed = UINT32(wide.size() + 1);
  if (*length < needed || !applicationUserModelId) {
    *length = needed;
    return LONG(ERROR_INSUFFICIENT_BUFFER);
  }
  std::copy(wide.begin(), wide.end(), applicationUserModelId);
  applicationUserModelId[wide.size()] = 0;
  *length = needed;
  return LONG(ERROR_SUCCESS);
}

namespace win32sim {

void setProcessAppUserModelId(DWORD processId, std::optional<std::string> appUserModelId) {
  AppModelIds &ids = appModelIds();
  std::lock_guard lock(ids.mutex);
  if (appUserModelId)
    ids.byProcess[processId] = std::move(*appUserModelId);
  else
    ids.byProcess.erase(processId);
}

void addSimulatedProcess(DWORD processId, std::string imagePath, std::optional<std::string> appUserModelId) {
  SimulatedProcesses &processes = simulatedProcesses();
  std::lock_guard lock(processes.mutex);
  // Must come before the insertion; otherwise the next call would notice the old generation and
  // clear the entry just added.
  processes.followReset();
  processes.byId[processId] = {std::move(imagePath), std::move(appUserModelId)};
}

std::vector<DWORD> terminatedProcesses() {
  SimulatedProcesses &processes = simulatedProcesses();
  std::lock_guard lock(processes.mutex);
  processes.followReset();
  return processes.terminated;
}

// Tries each kind in turn and returns false for an object that is none of them, so the caller can
// tell that nothing was freed.
bool closeProcessObject(HANDLE object) {
  if (OpenedSimulated *simulated = as<OpenedSimulated>(object, kSimulatedKind)) {
    simulated->kind = 0;
    delete simulated;
    return true;
  }
  if (Job *job = as<Job>(object, kJobKind)) {
    if (job->killOnClose) {
      // Only children not reaped yet are ours to kill: a reaped pid may already name another process.
      for (const pid_t pid : job->members) {
        int status = 0;
        // A result of 0 means the child still runs. It is killed and then waited for, so closing
        // the job returns only after those children are gone.
        if (::waitpid(pid, &status, WNOHANG) == 0) {
          ::kill(pid, SIGKILL);
          ::waitpid(pid, &status, 0);
        }
      }
    }
    job->kind = 0;
    delete job;
    return true;
  }
  if (Process *process = as<Process>(object, kProcessKind)) {
    // A child that was not resumed sees its gate close and exits with 1. One already resumed goes
    // on running, since closing its handle does not end it.
    if (process->gate >= 0)
      ::close(process->gate);
    process->kind = 0;
    delete process;
    return true;
  }
  if (OpenedProcess *opened = as<OpenedProcess>(object, kOpenedKind)) {
    ::close(opened->pidfd);
    opened->kind = 0;
    delete opened;
    return true;
  }
  if (Thread *thread = as<Thread>(object, kThreadKind)) {
    thread->kind = 0;
    delete thread;
    return true;
  }
  return false;
}

} // namespace win32sim

#endif
