// The descriptor-level pieces of reading and writing files that anyone may have put in the
// user's folders: whether an open descriptor is a regular file, whatever its path named a moment
// before, and a guard that closes it. The whole-file read (file_read.h) and the server's state
// file writes share them.
#pragma once

#include <utility>

namespace core {

// Whether `fd` is open on a regular file (links were followed by the open).
bool isRegularDescriptor(int fd);
int closeDescriptor(int fd);

// Closes the descriptor when the scope ends, unless close() did it first.
class DescriptorGuard {
public:
  explicit DescriptorGuard(int fd) : m_fd(fd) {}
  ~DescriptorGuard() {
    if (m_fd >= 0)
      closeDescriptor(m_fd);
  }
  DescriptorGuard(const DescriptorGuard &) = delete;
  DescriptorGuard &operator=(const DescriptorGuard &) = delete;
  int get() const { return m_fd; }
  // Whether the close succeeded (true when there was nothing to close).
  bool close() { return m_fd < 0 || closeDescriptor(std::exchange(m_fd, -1)) == 0; }

private:
  int m_fd;
};

} // namespace core
