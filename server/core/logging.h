// The server's log: every Qt message becomes one line on standard error (coloured on a
// terminal) and in a size-limited file in the state folder, in one format:
//   [O] 2026-12-16T21:40:00 warn  - message (file.cpp:12)
// Lines from outside processes (the extension manager) are written the same way.
#pragma once

#include <QtLogging>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <ostream>
#include <string>
#include <string_view>

namespace core {

// Colour (an ANSI graphic-rendition number) and the five-character level text of a line.
struct LogLevelStyle {
  int colour = 39;
  std::string_view level;

  bool operator==(const LogLevelStyle &) const = default;
};

// The tag of the server's own lines: the product name's first letter.
inline constexpr std::string_view kServerLogTag = "O";
// The log file is rotated once it reaches this many bytes.
inline constexpr std::uint64_t kLogRotateBytes = 5'242'880;

LogLevelStyle logLevelStyle(QtMsgType type);
// The style for an outside process's level word (exact, case-sensitive).
LogLevelStyle parseLogLevel(std::string_view word);

// Where the lines go. One process-wide sink serves Qt's handler; tests make their own.
// Every operation holds the sink's one lock, so lines of different threads never mix.
class LogSink {
public:
  explicit LogSink(std::ostream &console);
  static LogSink &instance();

  // Opens (appending) the log file; a file that cannot be opened leaves the sink console-only.
  void openFile(const std::filesystem::path &path);
  void writeLine(std::string_view tag, LogLevelStyle style, std::string_view time, std::string_view message,
                 std::string_view location);
  // An outside process's line: blank lines and its debug lines are dropped.
  void writeExternalLine(std::string_view tag, std::string_view levelWord, std::string_view text);

private:
  std::mutex m_mutex;
  std::ostream &m_console;
  std::filesystem::path m_path;
  std::filesystem::path m_rotatedPath;
  std::ofstream m_file;
  std::uint64_t m_bytes = 0;
};

// Makes logMessageHandler Qt's message handler. First thing the server does.
void installLogHandler();
// Starts writing the log file as well; called once, with serverLogPath().
void openLogFile(const std::filesystem::path &path);
void logMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message);
// A line of the extension manager's standard error, already split at its first tab.
void logExternalLine(std::string_view tag, std::string_view levelWord, std::string_view text);

} // namespace core
