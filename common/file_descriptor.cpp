#include "common/file_descriptor.h"

#include <algorithm>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace core {

#ifdef _WIN32
int openForReading(const fs::path &path) { return ::_wopen(path.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT); }
int openForWriting(const fs::path &path) {
  return ::_wopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
}
long long readSome(int fd, char *data, std::size_t size) {
  return ::_read(fd, data, static_cast<unsigned>(std::min<std::size_t>(size, 1u << 30)));
}
long long writeSome(int fd, const char *data, std::size_t size) {
  return ::_write(fd, data, static_cast<unsigned>(std::min<std::size_t>(size, 1u << 30)));
}
// _commit is FlushFileBuffers on the file's handle.
bool syncToDisk(int fd) { return ::_commit(fd) == 0; }
bool isRegularDescriptor(int fd) {
  struct _stat64 status{};
  return ::_fstat64(fd, &status) == 0 && (status.st_mode & _S_IFMT) == _S_IFREG;
}
int closeDescriptor(int fd) { return ::_close(fd); }
#else
int openForReading(const fs::path &path) { return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC); }
int openForWriting(const fs::path &path) {
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
}
long long readSome(int fd, char *data, std::size_t size) { return ::read(fd, data, size); }
long long writeSome(int fd, const char *data, std::size_t size) { return ::write(fd, data, size); }
bool syncToDisk(int fd) { return ::fsync(fd) == 0; }
bool isRegularDescriptor(int fd) {
  struct stat status{};
  return ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
}
int closeDescriptor(int fd) { return ::close(fd); }
#endif

} // namespace core
