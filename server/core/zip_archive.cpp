/*
 * Wraps libzip's C handles in owning C++ types and reads entries through them in chunks. An
 * archive is opened from a path or from bytes it holds itself; listing it yields entries that
 * carry the raw handle and an index. Reading one entry and extracting them all both go through a
 * short-lived open entry: read until a count of 0, then close, and only a clean close lets the
 * data be returned or the target file be committed. Failures to open leave a null handle, which
 * lists no entries.
 */
#include "server/core/zip_archive.h"

#include "server/core/text_utils.h"

#include <QLoggingCategory>
#include <QSaveFile>

#include <zip.h>

#include <array>
#include <string>
#include <system_error>

Q_LOGGING_CATEGORY(lcZip, "orvanta.zip")

namespace core {

namespace {

constexpr qint64 kChunkSize = 64 * 1024;

// Going through char8_t makes the path decode the name as UTF-8 on each platform. Backslashes are
// turned first because elsewhere than on Windows they are ordinary characters: "pkg\lib\a.js"
// would be one element, and the stripping and the ".." check work on elements.
std::filesystem::path entryPath(const char *utf8Name) {
  std::u8string name(reinterpret_cast<const char8_t *>(utf8Name));
  for (char8_t &c : name)
    if (c == u8'\\')
      c = u8'/';
  return std::filesystem::path(name);
}

// Looks at the raw name, before entryPath, so both separators count. An empty name is no folder
// here.
bool isFolderName(const char *name) {
  const std::string_view text(name);
  return !text.empty() && (text.back() == '/' || text.back() == '\\');
}

// Outside Windows a path has no drive as its root name, so the text itself is looked at: "C:x"
// matches, "ab:c" does not.
bool startsWithDriveLetter(const std::filesystem::path &path) {
  const std::u16string text = path.u16string();
  return text.size() >= 2 && text[1] == u':' &&
         ((text[0] >= u'a' && text[0] <= u'z') || (text[0] >= u'A' && text[0] <= u'Z'));
}

// Whether a relative entry name stays below the folder it is joined to.
bool staysInside(const std::filesystem::path &relative) {
  // An empty path, left when stripping took each element, would join to the destination folder
  // itself.
  if (relative.empty() || relative.has_root_name() || relative.has_root_directory() || startsWithDriveLetter(relative))
    return false;
  // Elements are compared whole: "a/../b" is refused though it would end up inside, while "..a"
  // passes.
  for (const auto &element : relative)
    if (element == "..")
      return false;
  return true;
}

// An open entry, closed on every way out. close() reports what the close found (a CRC mismatch
// may only show there).
class OpenEntry {
public:
  // The text is copied at once, since the archive keeps only its latest error.
  OpenEntry(zip *archive, std::uint64_t index) : m_file(zip_fopen_index(archive, index, 0)) {
    if (!m_file)
      m_openError = QString::fromUtf8(zip_strerror(archive));
  }
  ~OpenEntry() {
    if (m_file)
      zip_fclose(m_file);
  }
  OpenEntry(const OpenEntry &) = delete;
  OpenEntry &operator=(const OpenEntry &) = delete;

  explicit operator bool() const { return m_file != nullptr; }
  const QString &openError() const { return m_openError; }

  // Up to `size` bytes into `buffer`: the count, 0 at the end, or the error's text.
  std::expected<qint64, QString> read(char *buffer, qint64 size) {
    // A count below `size` is not the end; only 0 is.
    const zip_int64_t count = zip_fread(m_file, buffer, zip_uint64_t(size));
    if (count < 0)
      return std::unexpected(QString::fromUtf8(zip_error_strerror(zip_file_get_error(m_file))));
    return qint64(count);
  }

  // Call it once, on an entry that opened. zip_fclose frees the handle even when it reports an
  // error, so the pointer is cleared before the status is looked at and the destructor does not
  // close it again.
  std::expected<void, QString> close() {
    const int status = zip_fclose(m_file);
    m_file = nullptr;
    if (status != 0) {
      // The status is a bare code; the text made from it belongs to this error object, so it is
      // copied before zip_error_fini.
      zip_error_t error;
      zip_error_init_with_code(&error, status);
      QString text = QString::fromUtf8(zip_error_strerror(&error));
      zip_error_fini(&error);
      return std::unexpected(text);
    }
    return {};
  }

private:
  zip_file_t *m_file;
  QString m_openError;
};

} // namespace

QByteArray ZipArchive::Entry::read() const {
  OpenEntry file(m_archive, m_index);
  if (!file) {
    qCWarning(lcZip).noquote() << "Failed to open zipped file" << core::pathText(m_path);
    return {};
  }
  // Grown as data arrives: the size the archive declares is not trusted.
  QByteArray data;
  std::array<char, kChunkSize> buffer;
  for (;;) {
    const auto count = file.read(buffer.data(), qint64(buffer.size()));
    if (!count) {
      qCWarning(lcZip).noquote() << "Failed to read zipped file" << core::pathText(m_path) << count.error();
      return {};
    }
    if (*count == 0)
      break;
    data.append(buffer.data(), *count);
  }
  // Reaching the end is not enough: when the close fails, the data already gathered is dropped.
  if (const auto closed = file.close(); !closed) {
    qCWarning(lcZip).noquote() << "Failed to read zipped file" << core::pathText(m_path) << closed.error();
    return {};
  }
  return data;
}

ZipArchive ZipArchive::openFile(const std::filesystem::path &path) {
  ZipArchive archive;
  int error = 0;
  const std::u8string name = path.u8string();
  archive.m_handle = zip_open(reinterpret_cast<const char *>(name.c_str()), ZIP_RDONLY, &error);
  return archive;
}

ZipArchive ZipArchive::openBytes(QByteArray bytes) {
  ZipArchive archive;
  // The bytes move in first, because the source points into m_bytes; the 0 passed below tells
  // libzip not to free them.
  archive.m_bytes = std::move(bytes);
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t *source =
      zip_source_buffer_create(archive.m_bytes.constData(), zip_uint64_t(archive.m_bytes.size()), 0, &error);
  if (source) {
    // On success the archive takes over the source; on failure it is still ours to free.
    archive.m_handle = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (!archive.m_handle)
      zip_source_free(source);
  }
  zip_error_fini(&error);
  return archive;
}

// Moving the QByteArray hands over its buffer at the same address, so the handle's source still
// points at valid data.
ZipArchive::ZipArchive(ZipArchive &&other) noexcept
    : m_handle(std::exchange(other.m_handle, nullptr)), m_bytes(std::move(other.m_bytes)) {}

ZipArchive &ZipArchive::operator=(ZipArchive &&other) noexcept {
  if (this != &other) {
    // The old handle goes before m_bytes is replaced, as its source may read from them.
    if (m_handle)
      zip_discard(m_handle);
    m_handle = std::exchange(other.m_handle, nullptr);
    m_bytes = std::move(other.m_bytes);
  }
  return *this;
}

ZipArchive::~ZipArchive() {
  if (m_handle)
    zip_discard(m_handle);
}

std::vector<ZipArchive::Entry> ZipArchive::entries() const {
  std::vector<Entry> result;
  if (!m_handle)
    return result;
  const zip_int64_t count = zip_get_num_entries(m_handle, 0);
  for (zip_int64_t index = 0; index < count; ++index) {
    // An entry whose data cannot be opened is still listed: reading it reports the failure,
    // where skipping it here would let an extraction succeed without the file.
    const char *name = zip_get_name(m_handle, zip_uint64_t(index), 0);
    if (!name || isFolderName(name))
      continue;
    // The index is the archive's own, not the place in the result: a folder at 0 and a file at 1
    // give one entry with index 1.
    result.push_back(Entry(m_handle, entryPath(name), zip_uint64_t(index)));
  }
  return result;
}

// With a stripCount of 1, "pkg/lib/a.js" lands at "lib/a.js". When two entries end at the same
// path, the later one replaces the earlier.
std::expected<void, QString> ZipArchive::extractAll(const std::filesystem::path &destination, int stripCount) const {
  std::array<char, kChunkSize> buffer;
  for (const Entry &entry : entries()) {
    const std::filesystem::path relative = stripPathComponents(entry.path(), stripCount);
    if (!staysInside(relative))
      continue;
    const std::filesystem::path target = destination / relative;
    const QString name = core::pathText(entry.path());

    std::error_code error;
    // Folder entries are not listed, so folders come from the files' own paths, and an empty
    // folder in the archive is not made.
    std::filesystem::create_directories(target.parent_path(), error);
    if (error)
      return std::unexpected(QStringLiteral("Failed to create directory %1 for %2: %3")
                                 .arg(core::pathText(target.parent_path()), name, QString::fromStdString(error.message())));

    OpenEntry file(entry.m_archive, entry.index());
    if (!file) {
      qCWarning(lcZip).noquote() << "Failed to open zipped file" << name;
      return std::unexpected(QStringLiteral("Failed to open zipped file %1: %2").arg(name, file.openError()));
    }
    // Written aside and renamed into place only when complete.
    QSaveFile out(core::pathText(target));
    if (!out.open(QIODevice::WriteOnly))
      return std::unexpected(QStringLiteral("Failed to write %1 from %2: %3").arg(out.fileName(), name, out.errorString()));
    for (;;) {
      const auto count = file.read(buffer.data(), qint64(buffer.size()));
      if (!count)
        return std::unexpected(QStringLiteral("Failed to read zipped file %1: %2").arg(name, count.error()));
      if (*count == 0)
        break;
      if (out.write(buffer.data(), *count) != *count)
        return std::unexpected(
            QStringLiteral("Failed to write %1 from %2: %3").arg(out.fileName(), name, out.errorString()));
    }
    // The close comes before the commit so that a mismatch found only there keeps the target as it
    // was; leaving without a commit drops the temporary file.
    if (const auto closed = file.close(); !closed)
      return std::unexpected(QStringLiteral("Failed to read zipped file %1: %2").arg(name, closed.error()));
    if (!out.commit())
      return std::unexpected(QStringLiteral("Failed to write %1 from %2: %3").arg(out.fileName(), name, out.errorString()));
  }
  return {};
}

} // namespace core
