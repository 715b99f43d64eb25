// Reading ZIP archives, from a file or from bytes in memory: listing the file entries, reading
// one, and extracting all of them below a folder. Extension packages arrive as downloaded bytes
// and are unpacked with their top folder dropped; the Node.js runtime is taken out of its
// downloaded archive.
//
// Entry names come from outside: extraction never writes outside the destination folder (an
// entry that would is skipped), and it streams each entry to disk, so the sizes an archive
// declares never decide how much memory is taken. An archive that cannot be opened behaves as
// an empty one.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <vector>

struct zip;

namespace core {

class ZipArchive {
public:
  class Entry {
  public:
    // The name inside the archive; "\" separators read as "/".
    const std::filesystem::path &path() const { return m_path; }
    std::uint64_t index() const { return m_index; }

    // The whole uncompressed content; empty, with a warning logged, when the entry cannot be
    // opened or its data does not read back intact.
    QByteArray read() const;

  private:
    friend class ZipArchive;
    Entry(zip *archive, std::filesystem::path path, std::uint64_t index)
        : m_archive(archive), m_path(std::move(path)), m_index(index) {}

    zip *m_archive; // not owned
    std::filesystem::path m_path;
    std::uint64_t m_index;
  };

  static ZipArchive openFile(const std::filesystem::path &path);
  // Keeps its own copy of the bytes for as long as it lives.
  static ZipArchive openBytes(QByteArray bytes);

  ZipArchive(ZipArchive &&other) noexcept;
  ZipArchive &operator=(ZipArchive &&other) noexcept;
  ZipArchive(const ZipArchive &) = delete;
  ZipArchive &operator=(const ZipArchive &) = delete;
  ~ZipArchive();

  bool isOpen() const { return m_handle != nullptr; }

  // The file entries in directory order; folder entries are left out. The entries refer to this
  // archive and are valid while it lives.
  std::vector<Entry> entries() const;

  // Writes every file entry below `destination`, each under its name without the first
  // `stripCount` elements. Entries left with no name, a rooted name (a separator or a drive
  // letter first) or a ".." element are skipped. Stops at the first entry that cannot be read
  // or written, or whose folder cannot be made, with an error naming it; files written before
  // stay, and the failed entry's file is not left behind half-written.
  std::expected<void, QString> extractAll(const std::filesystem::path &destination, int stripCount = 0) const;

private:
  ZipArchive() = default;

  zip *m_handle = nullptr;
  QByteArray m_bytes; // the data of an archive opened from memory; outlives the handle
};

} // namespace core
