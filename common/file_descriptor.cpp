#include "common/file_descriptor.h"

#ifdef _WIN32
#include <io.h>
#include <sys/stat.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace core {

#ifdef _WIN32
bool isRegularDescriptor(int fd) {
  struct _stat64 status{};
  return ::_fstat64(fd, &status) == 0 && (status.st_mode & _S_IFMT) == _S_IFREG;
}
int closeDescriptor(int fd) { return ::_close(fd); }
#else
bool isRegularDescriptor(int fd) {
  struct stat status{};
  return ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
}
int closeDescriptor(int fd) { return ::close(fd); }
#endif

} // namespace core
