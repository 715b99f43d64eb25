// Where the stand-in's named pipes live on hosts without them.
//
// A pipe "\\.\pipe\NAME" is the local socket <temp>/<NAME>-ipc/<NAME>, <temp> being the
// temporary folder of the current user (TMPDIR). The listening side (QLocalServer, given this
// path) makes the folder and keeps it private to the user; CreateFileA connects to the same
// path, so both ends find each other through this one function. CreateFileA opens only a pipe
// whose folder is a real folder of the current user with no access for anyone else.
#pragma once

#ifndef _WIN32

#include <string>
#include <string_view>

namespace win32sim {

// The socket path of the pipe named `name` (without "\\.\pipe\"). Reads TMPDIR on every call;
// "/tmp" when the temporary folder cannot be determined.
std::string pipeSocketPath(std::string_view name);

} // namespace win32sim

#endif
