// ZIP archives made by tests, for code that reads or unpacks them. Programs that include this link
// libzip themselves.
#pragma once

#include "tests/support/test_files.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <zip.h>

#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

struct ZipItem {
  std::string name;
  std::string content; // ignored for folders
  bool folder = false;
};

// Writes a stored (uncompressed) archive holding the items in order to `file`, replacing it.
inline void writeZip(const std::filesystem::path &file, const std::vector<ZipItem> &items) {
  std::filesystem::remove(file);
  int error = 0;
  zip_t *archive = zip_open(file.c_str(), ZIP_CREATE | ZIP_EXCL, &error);
  ASSERT_NE(archive, nullptr) << error;
  for (const ZipItem &item : items) {
    if (item.folder) {
      EXPECT_GE(zip_dir_add(archive, item.name.c_str(), ZIP_FL_ENC_UTF_8), 0) << item.name;
      continue;
    }
    zip_source_t *source = zip_source_buffer(archive, item.content.data(), item.content.size(), 0);
    const zip_int64_t index = zip_file_add(archive, item.name.c_str(), source, ZIP_FL_ENC_UTF_8);
    EXPECT_GE(index, 0) << item.name;
    zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_STORE, 0);
  }
  EXPECT_EQ(zip_close(archive), 0);
}

// The bytes of such an archive, made in `scratch`.
inline QByteArray makeZip(const std::filesystem::path &scratch, const std::vector<ZipItem> &items) {
  const std::filesystem::path file = scratch / "made.zip";
  writeZip(file, items);
  return QByteArray::fromStdString(readFile(file));
}

} // namespace testsupport
