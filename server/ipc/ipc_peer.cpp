#include "server/ipc/ipc_peer.h"

#include <QLocalSocket>
#include <QString>

#include <string>
#include <string_view>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#elif defined(__linux__)
#include <sys/socket.h>
#endif

std::filesystem::path peerExecutable(const QLocalSocket &socket) {
  const qintptr descriptor = socket.socketDescriptor();
  if (descriptor == -1)
    return {};
#ifdef _WIN32
  ULONG processId = 0;
  if (!GetNamedPipeClientProcessId(reinterpret_cast<HANDLE>(descriptor), &processId))
    return {};
  const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
  if (!process)
    return {};
  std::wstring name(32768, L'\0');
  DWORD size = DWORD(name.size());
  const bool named = QueryFullProcessImageNameW(process, 0, name.data(), &size);
  CloseHandle(process);
  if (!named)
    return {};
  name.resize(size);
  return std::filesystem::path(name);
#elif defined(__linux__)
  // The credentials are those of the process that connected, fixed at connect time.
  struct ucred credentials {};
  socklen_t length = sizeof credentials;
  if (::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 || credentials.pid <= 0)
    return {};
  std::error_code error;
  std::filesystem::path executable =
      std::filesystem::read_symlink("/proc/" + std::to_string(credentials.pid) + "/exe", error);
  if (error)
    return {};
  // A file replaced since the process started is still the same program.
  std::string text = executable.string();
  constexpr std::string_view kDeleted = " (deleted)";
  if (text.ends_with(kDeleted))
    text.resize(text.size() - kDeleted.size());
  return std::filesystem::path(text);
#else
  return {};
#endif
}

IpcPeerKind peerKindOf(const std::filesystem::path &executable) {
  // A peer the system would not name gets the care a web page's link gets.
  if (executable.empty())
    return IpcPeerKind::UrlHandler;
  const QString name = QString::fromStdU16String(executable.filename().u16string());
#ifdef _WIN32
  const bool handler = name.compare(u"orvanta-url-handler.exe", Qt::CaseInsensitive) == 0;
#else
  const bool handler = name == u"orvanta-url-handler";
#endif
  return handler ? IpcPeerKind::UrlHandler : IpcPeerKind::Other;
}
