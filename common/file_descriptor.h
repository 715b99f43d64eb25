// The descriptor-level pieces of reading and writing files that anyone may have put in the
// user's folders: the opens, reads and writes of either platform, whether an open descriptor is a
// regular file, whatever its path named a moment before, and a guard that closes it. The
// whole-file read (file_read.h) and the server's state file writes share them.
#pragma once

#include <cstddef>
#include <filesystem>
#include <utility>

namespace core {

// Opens for reading; -1 with errno on failure. Never blocks: a FIFO that took the file's place
// after a type check opens at once instead of waiting for a writer.
int openForReading(const std::filesystem::path &path);
// Opens for writing, creating or truncating the file; -1 with errno on failure. A FIFO in the
// file's place fails instead of waiting for a reader.
int openForWriting(const std::filesystem::path &path);
// One read or write of at most `size` bytes: the count, 0 at the end of a read, -1 with errno.
long long readSome(int fd, char *data, std::size_t size);
long long writeSome(int fd, const char *data, std::size_t size);
// Flushes the file's data to the disk; false with errno on failure.
bool syncToDisk(int fd);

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
