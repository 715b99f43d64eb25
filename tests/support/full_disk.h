// A real file system that fills up: a small tmpfs mounted over a folder of the test's own, which
// fill() fills to the last byte and makeRoom() empties again, so that the stores' writes fail
// with the system's ENOSPC (SQLite's "Database or disk is full") as on a person's full disk, and
// land once room is made. The tests run as root in the build root's private mount namespace;
// the mount goes with the object (lazily, so that a file still open does not keep it).
#pragma once

#include <QString>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace testsupport {

class FullDisk {
public:
  // Mounts a tmpfs of `bytes` at `folder`, made when missing.
  FullDisk(std::filesystem::path folder, std::size_t bytes) : m_folder(std::move(folder)) {
    std::error_code ignored;
    std::filesystem::create_directories(m_folder, ignored);
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
    if (::mount("tmpfs", m_folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0)
      m_error = QStringLiteral("mount tmpfs at %1: %2")
                    .arg(QString::fromStdString(m_folder.string()), QString::fromUtf8(std::strerror(errno)));
    else
      m_mounted = true;
  }
  ~FullDisk() {
    if (m_mounted)
      ::umount2(m_folder.c_str(), MNT_DETACH);
  }
  FullDisk(const FullDisk &) = delete;
  FullDisk &operator=(const FullDisk &) = delete;

  bool mounted() const { return m_mounted; }
  // Why it is not mounted.
  const QString &error() const { return m_error; }
  const std::filesystem::path &folder() const { return m_folder; }

  // Fills what is left with files of its own, to the last byte the file system gives; true when a
  // write then failed with ENOSPC.
  bool fill() {
    const std::filesystem::path filler = m_folder / (".filler-" + std::to_string(m_fillers.size()));
    const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
      return errno == ENOSPC;
    m_fillers.push_back(filler);
    std::vector<char> chunk(1 << 20, 'x');
    bool full = false;
    for (std::size_t size = chunk.size(); size > 0;) {
      const ssize_t wrote = ::write(fd, chunk.data(), size);
      if (wrote < 0 && errno == ENOSPC) {
        full = true;
        size /= 2; // what is left is smaller than this: smaller pieces take the rest
      } else if (wrote < 0 && errno != EINTR) {
        break;
      }
    }
    ::fsync(fd);
    ::close(fd);
    return full;
  }

  // Removes what fill() wrote: the room is back.
  void makeRoom() {
    for (const std::filesystem::path &filler : m_fillers)
      ::unlink(filler.c_str());
    m_fillers.clear();
  }

private:
  std::filesystem::path m_folder;
  std::vector<std::filesystem::path> m_fillers;
  QString m_error;
  bool m_mounted = false;
};

} // namespace testsupport
