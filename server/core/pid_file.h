// The process id of a child kept in a small file of the runtime folder, so that a child left
// over from an earlier run of the server (after a crash, say) can be ended at the next start.
// The extension manager's file is "extension-manager.pid".
//
// An id read back after a reboot, or after the child ended on its own, may name any process by
// now: kill ends a process only when its executable is the program the caller expects.
#pragma once

#include <QString>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

namespace core {

class PidFile {
public:
  explicit PidFile(std::string name) : m_name(std::move(name)) {}

  // runtimeDir() joined with "<name>.pid".
  std::filesystem::path path() const;

  // Whether anything is there; a status that cannot be read is an error with its message.
  std::expected<bool, QString> exists() const;
  // The first line's decimal number as a text stream reads it (leading blanks skipped, trailing
  // text ignored); none when the file cannot be read or the number is not positive.
  std::optional<std::int32_t> readPid() const;
  // Ends the process named in the file when it runs `program`; true when it was ended. The file
  // stays.
  bool kill(const std::filesystem::path &program) const;
  // Stores the id in decimal, with no line end, replacing the file whole; a failure is logged.
  void write(std::int32_t pid) const;

private:
  std::string m_name;
};

} // namespace core
