// ZIP reading and extraction on archives made here: entries that try to leave the destination,
// stripped top folders, folder entries, and entries whose data is damaged.
#include "server/core/zip_archive.h"

#include "tests/support/log_capture.h"
#include "tests/support/test_files.h"
#include "tests/support/test_zip.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using core::ZipArchive;
using testsupport::readFile;

namespace {

using Item = testsupport::ZipItem;
using testsupport::makeZip;

class ZipArchiveTest : public testing::Test {
protected:
  fs::path scratch() const { return fs::path(m_scratch.path().toStdString()); }
  fs::path destination() const { return fs::path(m_destination.path().toStdString()) / "out"; }
  fs::path outside() const { return fs::path(m_destination.path().toStdString()); }

  // Every file below `folder`, relative and sorted.
  static std::vector<std::string> filesBelow(const fs::path &folder) {
    std::vector<std::string> files;
    if (!fs::exists(folder))
      return files;
    for (const auto &entry : fs::recursive_directory_iterator(folder))
      files.push_back(fs::relative(entry.path(), folder).generic_string() + (entry.is_directory() ? "/" : ""));
    std::sort(files.begin(), files.end());
    return files;
  }

  QTemporaryDir m_scratch;
  QTemporaryDir m_destination;
};

TEST_F(ZipArchiveTest, ListsFileEntriesInOrderAndReadsThem) {
  const QByteArray bytes = makeZip(scratch(), {{"pkg/", "", true},
                                               {"pkg/package.json", "{}"},
                                               {"pkg\\src\\index.js", "run()"},
                                               {"pkg/empty.txt", ""}});
  for (const ZipArchive &archive : {ZipArchive::openBytes(bytes), ZipArchive::openFile(scratch() / "made.zip")}) {
    ASSERT_TRUE(archive.isOpen());
    const auto entries = archive.entries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].path(), "pkg/package.json");
    EXPECT_EQ(entries[1].path(), "pkg/src/index.js") << "a backslash separates too";
    EXPECT_EQ(entries[2].path(), "pkg/empty.txt");
    EXPECT_EQ(entries[0].read(), "{}");
    EXPECT_EQ(entries[1].read(), "run()");
    EXPECT_EQ(entries[2].read(), "");
  }
}

TEST_F(ZipArchiveTest, AnUnreadableArchiveIsEmpty) {
  testsupport::writeFile(scratch() / "junk.zip", "not a zip archive");
  const struct {
    const char *name;
    ZipArchive archive;
  } cases[] = {
      {"junk bytes", ZipArchive::openBytes("not a zip archive")},
      {"junk file", ZipArchive::openFile(scratch() / "junk.zip")},
      {"missing file", ZipArchive::openFile(scratch() / "missing.zip")},
  };
  for (const auto &c : cases) {
    EXPECT_FALSE(c.archive.isOpen()) << c.name;
    EXPECT_TRUE(c.archive.entries().empty()) << c.name;
    EXPECT_TRUE(c.archive.extractAll(destination()).has_value()) << c.name;
  }
  // No bytes at all read as an archive without entries.
  EXPECT_TRUE(ZipArchive::openBytes({}).entries().empty());
  EXPECT_FALSE(fs::exists(destination()));
}

TEST_F(ZipArchiveTest, StrippingOneElementPutsTheTopFolderAtTheDestination) {
  const auto archive = ZipArchive::openBytes(makeZip(scratch(), {{"top/", "", true},
                                                                  {"top/package.json", "{\"name\":\"x\"}"},
                                                                  {"top/assets/", "", true},
                                                                  {"top/assets/icon.png", "png"},
                                                                  {"top/empty/", "", true},
                                                                  {"README.md", "top-level file"}}));
  ASSERT_TRUE(archive.extractAll(destination(), 1).has_value());
  // The top-level file has nothing left after stripping; the empty folder entry makes nothing.
  EXPECT_EQ(filesBelow(destination()), (std::vector<std::string>{"assets/", "assets/icon.png", "package.json"}));
  EXPECT_EQ(readFile(destination() / "package.json"), "{\"name\":\"x\"}");

  // Without stripping the names are kept whole.
  const fs::path whole = outside() / "whole";
  ASSERT_TRUE(archive.extractAll(whole).has_value());
  EXPECT_EQ(filesBelow(whole),
            (std::vector<std::string>{"README.md", "top/", "top/assets/", "top/assets/icon.png", "top/package.json"}));
}

TEST_F(ZipArchiveTest, EntriesThatWouldLeaveTheDestinationAreNotWritten) {
  const struct {
    const char *name;
    int strip;
  } cases[] = {
      {"../escaped.txt", 0},
      {"a/../../escaped.txt", 0},
      {"top/../escaped.txt", 1},
      {"..\\escaped.txt", 0},
      {"/tmp/escaped.txt", 0},
      {"C:/escaped.txt", 0},
      {"top/c:escaped.txt", 1},
  };
  for (const auto &c : cases) {
    const auto archive = ZipArchive::openBytes(makeZip(scratch(), {{c.name, "evil"}, {"top/kept.txt", "ok"}}));
    ASSERT_EQ(archive.entries().size(), 2u) << c.name;
    ASSERT_TRUE(archive.extractAll(destination(), c.strip).has_value()) << c.name;
    const std::vector<std::string> expected =
        c.strip == 1 ? std::vector<std::string>{"kept.txt"} : std::vector<std::string>{"top/", "top/kept.txt"};
    EXPECT_EQ(filesBelow(destination()), expected) << c.name;
    EXPECT_FALSE(fs::exists(outside() / "escaped.txt")) << c.name;
    EXPECT_FALSE(fs::exists("/tmp/escaped.txt")) << c.name;
    fs::remove_all(destination());
  }
}

TEST_F(ZipArchiveTest, ADamagedEntryIsReportedAndNotLeftBehind) {
  QByteArray bytes = makeZip(scratch(), {{"top/first.txt", "fine"},
                                         {"top/broken.txt", "PAYLOAD THAT GETS DAMAGED"},
                                         {"top/last.txt", "never reached"}});
  const qsizetype at = bytes.indexOf("PAYLOAD THAT GETS DAMAGED");
  ASSERT_GE(at, 0);
  bytes[at] = 'X'; // the stored CRC no longer matches

  const auto archive = ZipArchive::openBytes(bytes);
  const auto extracted = archive.extractAll(destination(), 1);
  ASSERT_FALSE(extracted.has_value());
  EXPECT_TRUE(extracted.error().contains("top/broken.txt")) << extracted.error().toStdString();
  EXPECT_EQ(filesBelow(destination()), std::vector<std::string>{"first.txt"});

  testsupport::LogCapture log;
  EXPECT_EQ(archive.entries()[1].read(), QByteArray());
  ASSERT_EQ(log.texts(QtWarningMsg).size(), 1u);
  EXPECT_NE(log.texts(QtWarningMsg)[0].find("top/broken.txt"), std::string::npos);
}

TEST_F(ZipArchiveTest, AFolderThatCannotBeMadeStopsTheExtraction) {
  // "top/clash" is a file, so "top/clash/inner.txt" has no folder to go to.
  const auto archive = ZipArchive::openBytes(
      makeZip(scratch(), {{"top/clash", "file"}, {"top/clash/inner.txt", "x"}, {"top/after.txt", "y"}}));
  const auto extracted = archive.extractAll(destination(), 1);
  ASSERT_FALSE(extracted.has_value());
  EXPECT_TRUE(extracted.error().contains("top/clash/inner.txt")) << extracted.error().toStdString();
  EXPECT_EQ(filesBelow(destination()), std::vector<std::string>{"clash"});
}

} // namespace
