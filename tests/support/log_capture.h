// Collects the log lines of the process while it lives; the previous handler comes back
// afterwards. For tests that check what a component logs. Lines may come from any thread; read
// them once the threads that log are done.
#pragma once

#include <QString>
#include <QtLogging>

#include <mutex>
#include <string>
#include <vector>

namespace testsupport {

struct LogLine {
  QtMsgType type;
  std::string text;
};

class LogCapture {
public:
  LogCapture() {
    s_current = this;
    m_previous = qInstallMessageHandler(&LogCapture::handle);
  }
  ~LogCapture() {
    qInstallMessageHandler(m_previous);
    s_current = nullptr;
  }
  LogCapture(const LogCapture &) = delete;
  LogCapture &operator=(const LogCapture &) = delete;

  // The texts of the lines of one type, in order.
  std::vector<std::string> texts(QtMsgType type) const {
    std::vector<std::string> result;
    for (const LogLine &line : lines)
      if (line.type == type)
        result.push_back(line.text);
    return result;
  }

  std::vector<LogLine> lines;

private:
  static void handle(QtMsgType type, const QMessageLogContext &, const QString &message) {
    if (!s_current)
      return;
    const std::lock_guard lock(s_current->m_mutex);
    s_current->lines.push_back({type, message.toStdString()});
  }
  static inline LogCapture *s_current = nullptr;
  QtMessageHandler m_previous = nullptr;
  std::mutex m_mutex;
};

} // namespace testsupport
