// Which program is at the other end of a connection, as the operating system tells it rather than
// as the peer says: links that reach the URL-scheme handler may come from any web page, so what
// the handler forwards is handled more carefully than what the user's own client programs send.
#pragma once

#include <filesystem>

class QLocalSocket;

enum class IpcPeerKind {
  Other, // the command-line client, the bridges, anything else of the user's
  UrlHandler, // orvanta-url-handler, or a program the system does not name
};

// The executable file of the process connected to `socket`: here from the socket's peer
// credentials (its process id, then /proc/<pid>/exe), on Windows from the pipe's client process
// id and that process's image name. Empty when the system does not say.
std::filesystem::path peerExecutable(const QLocalSocket &socket);

// UrlHandler for an executable named "orvanta-url-handler" (on Windows "orvanta-url-handler.exe",
// in any letter case) and for an empty path (the system did not say); Other for any other name.
IpcPeerKind peerKindOf(const std::filesystem::path &executable);
