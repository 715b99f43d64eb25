// A FIFO for tests of code that must never wait on one. Should the code under test block on it
// after all, the watchdog opens both ends of the FIFO after a while, which lets the blocked open
// return and the next read see its end, so that the test fails instead of hanging. The patience
// is generous: a loaded machine running the sanitized build starts the server slowly.
#pragma once

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {

class FifoWatchdog {
public:
  // Makes the FIFO (its folder must exist) and starts watching.
  explicit FifoWatchdog(std::filesystem::path path, std::chrono::seconds patience = std::chrono::seconds(30))
      : m_path(std::move(path)), m_made(::mkfifo(m_path.c_str(), 0600) == 0) {
    m_thread = std::thread([this, patience] {
      std::unique_lock lock(m_mutex);
      if (m_cv.wait_for(lock, patience, [this] { return m_done; }))
        return;
      m_fired = true;
      // Read and write at once: never blocks, and satisfies an open waiting on the other end.
      const int fd = ::open(m_path.c_str(), O_RDWR | O_NONBLOCK);
      if (fd >= 0)
        ::close(fd);
    });
  }
  ~FifoWatchdog() {
    {
      std::lock_guard lock(m_mutex);
      m_done = true;
    }
    m_cv.notify_all();
    m_thread.join();
  }
  FifoWatchdog(const FifoWatchdog &) = delete;
  FifoWatchdog &operator=(const FifoWatchdog &) = delete;

  bool made() const { return m_made; }
  // Whether something was still blocked on the FIFO when patience ran out.
  bool fired() const {
    std::lock_guard lock(m_mutex);
    return m_fired;
  }

private:
  std::filesystem::path m_path;
  bool m_made;
  mutable std::mutex m_mutex;
  std::condition_variable m_cv;
  bool m_done = false;
  bool m_fired = false;
  std::thread m_thread;
};

} // namespace testsupport
