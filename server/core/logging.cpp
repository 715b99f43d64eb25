#include "server/core/logging.h"

#include <QDateTime>

#include <rang.hpp>

#include <cstdlib>
#include <format>
#include <iostream>

namespace core {

namespace {

std::string currentTime() {
  return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd'T'hh:mm:ss")).toStdString();
}

int tagColour(std::string_view tag) {
  if (tag == "F")
    return 34;
  if (tag == "E")
    return 35;
  if (tag == "I")
    return 36;
  if (tag == "C")
    return 32;
  return 33;
}

// rang's foreground values are the ANSI numbers themselves (30-37, 39 the default).
rang::fg colour(int number) { return static_cast<rang::fg>(number); }

std::string_view trimBlanks(std::string_view text) {
  constexpr std::string_view blanks = " \t\r\n\v\f";
  const auto first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos)
    return {};
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

} // namespace

LogLevelStyle logLevelStyle(QtMsgType type) {
  switch (type) {
  case QtDebugMsg:
    return {36, "debug"};
  case QtInfoMsg:
    return {32, "info "};
  case QtWarningMsg:
    return {33, "warn "};
  case QtCriticalMsg:
    return {31, "error"};
  case QtFatalMsg:
    return {35, "FATAL"};
  }
  return {39, ""};
}

LogLevelStyle parseLogLevel(std::string_view word) {
  if (word == "error" || word == "fatal")
    return {31, "error"};
  if (word == "warn" || word == "warning")
    return {33, "warn "};
  if (word == "trace")
    return {36, "debug"};
  return {32, "info "};
}

LogSink::LogSink(std::ostream &console) : m_console(console) {}

LogSink &LogSink::instance() {
  static LogSink sink(std::cerr);
  return sink;
}

void LogSink::openFile(const std::filesystem::path &path) {
  std::lock_guard lock(m_mutex);
  m_path = path;
  m_rotatedPath = path;
  m_rotatedPath += ".1";
  std::error_code error;
  std::filesystem::create_directories(path.parent_path(), error);
  m_file.open(path, std::ios::out | std::ios::app | std::ios::binary);
  const auto size = std::filesystem::file_size(path, error);
  m_bytes = error ? 0 : size;
}

void LogSink::writeLine(std::string_view tag, LogLevelStyle style, std::string_view time, std::string_view message,
                        std::string_view location) {
  std::lock_guard lock(m_mutex);

  m_console << colour(39) << '[' << colour(tagColour(tag)) << tag << colour(39) << "] " << colour(37) << time << ' '
            << colour(style.colour) << style.level << colour(39) << " - " << message;
  if (!location.empty())
    m_console << " (" << colour(34) << location << colour(39) << ')';
  m_console << '\n';
  m_console.flush();

  if (!m_file.is_open())
    return;
  std::string line = std::format("[{}] {} {} - {}", tag, time, style.level, message);
  if (!location.empty())
    line += std::format(" ({})", location);
  line += '\n';
  m_file.write(line.data(), std::streamsize(line.size()));
  m_file.flush();
  m_bytes += line.size();
  if (m_bytes >= kLogRotateBytes) {
    m_file.close();
    std::error_code error;
    std::filesystem::rename(m_path, m_rotatedPath, error); // a failed rename still starts a new file
    m_file.open(m_path, std::ios::out | std::ios::trunc | std::ios::binary);
    m_bytes = 0;
  }
}

void LogSink::writeExternalLine(std::string_view tag, std::string_view levelWord, std::string_view text) {
  const std::string_view trimmed = trimBlanks(text);
  if (trimmed.empty() || levelWord == "debug")
    return;
  writeLine(tag, parseLogLevel(levelWord), currentTime(), trimmed, {});
}

void installLogHandler() { qInstallMessageHandler(logMessageHandler); }

void openLogFile(const std::filesystem::path &path) { LogSink::instance().openFile(path); }

void logMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message) {
  std::string location;
  if (context.file && *context.file)
    location = std::format("{}:{}", std::filesystem::path(context.file).filename().string(), context.line);
  LogSink::instance().writeLine(kServerLogTag, logLevelStyle(type), currentTime(), message.toStdString(), location);
  if (type == QtFatalMsg)
    std::abort();
}

void logExternalLine(std::string_view tag, std::string_view levelWord, std::string_view text) {
  LogSink::instance().writeExternalLine(tag, levelWord, text);
}

} // namespace core
