// Tail and follow of the server's log file, the way a tail-and-follow tool does it. The file is
// opened for reading only, so the server keeps writing while it is read.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iosfwd>

namespace cli {

class LogFollower {
public:
  explicit LogFollower(std::filesystem::path path);

  bool isOpen() const { return m_stream.is_open(); }
  const std::filesystem::path &path() const { return m_path; }
  std::int64_t position() const { return m_position; }

  // Prints the last `count` lines; nothing when the file is not open.
  void tailLogFile(std::uint64_t count, std::ostream &output);
  // Polls every 200 ms and prints what was appended; never returns.
  [[noreturn]] void followLogFile(std::ostream &output);
  // One poll of followLogFile, without the sleep.
  void pollOnce(std::ostream &output);

  // The byte offset at which the last `count` lines begin.
  std::int64_t findTailStart(std::uint64_t count);
  // Copies from the stream's position to its end; the number of bytes copied.
  std::int64_t copyNewBytes(std::ostream &output);
  // Opens the file anew and prints it from its first byte.
  void reopenLogFile(std::ostream &output);

private:
  void open();

  std::filesystem::path m_path;
  std::ifstream m_stream;
  std::int64_t m_position = 0;
};

} // namespace cli
