// Process-wide state that a test changes for a while and puts back: an environment variable, and
// the largest file the process may write.
#pragma once

#include <QByteArray>
#include <QString>

#include <csignal>
#include <optional>

#include <sys/resource.h>

namespace testsupport {

// Sets an environment variable, or unsets it when there is no value, for the life of the object.
class ScopedVariable {
public:
  ScopedVariable(const char *name, const std::optional<QString> &value) : m_name(name) {
    if (qEnvironmentVariableIsSet(name))
      m_saved = qgetenv(name);
    if (value)
      qputenv(name, value->toUtf8());
    else
      qunsetenv(name);
  }
  ~ScopedVariable() {
    if (m_saved)
      qputenv(m_name, *m_saved);
    else
      qunsetenv(m_name);
  }
  ScopedVariable(const ScopedVariable &) = delete;
  ScopedVariable &operator=(const ScopedVariable &) = delete;

private:
  const char *m_name;
  std::optional<QByteArray> m_saved;
};

// Writes fail past `bytes` bytes while it lives, as on a full disk: a write that crosses the limit
// is cut short, the next fails with EFBIG instead of raising SIGXFSZ.
class FileSizeLimit {
public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &m_saved);
    m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = m_saved;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &m_saved);
    std::signal(SIGXFSZ, m_previousHandler);
  }
  FileSizeLimit(const FileSizeLimit &) = delete;
  FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
  rlimit m_saved{};
  void (*m_previousHandler)(int) = nullptr;
};

} // namespace testsupport
