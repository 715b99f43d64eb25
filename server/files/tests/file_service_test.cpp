// The file categories by name and extension, and the file service passing every call to the
// indexer and recent-files provider it owns.
#include "server/commands/builtin_preferences.h"
#include "server/files/file_category.h"
#include "server/files/file_service.h"
#include "tests/support/root/fake_file_indexer.h"

#include <QFutureWatcher>

#include <gtest/gtest.h>

#include <memory>

namespace {

struct CategoryCase {
  const char *path;
  bool isDirectory;
  FileCategory expected;
};

TEST(FileCategory, ClassifiesByFolderFlagThenExtension) {
  const CategoryCase cases[] = {
      {"/home/ada/photos.jpg", true, FileCategory::Directory}, // a folder whatever its name
      {"/home/ada/Report.PDF", false, FileCategory::Document}, // case is ignored
      {"/home/ada/archive.tar.gz", false, FileCategory::Archive}, // the last extension decides
      {"/home/ada/.profile", false, FileCategory::Other},       // a leading dot is no extension
      {"/home/ada/Makefile", false, FileCategory::Other},
      {"/home/ada/notes.", false, FileCategory::Other},         // a trailing dot alone
      {"C:\\Users\\ada\\clip.mp4:stream", false, FileCategory::Video}, // stream name cut off
      {"C:\\Users\\ada\\song.FLAC", false, FileCategory::Audio},
      {"/opt/Tool.AppImage", false, FileCategory::Application},
      {"/tmp/x.heic", false, FileCategory::Image},
      {"/tmp/.tar.gz", false, FileCategory::Archive},
      {"/tmp/a", false, FileCategory::Other},
      {"/tmp/..", false, FileCategory::Other},
      {"/tmp/tool.unknown", false, FileCategory::Other},
  };
  // EXPECT rather than ASSERT lets the remaining rows run after a failed one, and the streamed
  // path tells which row it was.
  for (const CategoryCase &c : cases)
    EXPECT_EQ(fileCategory(c.path, c.isDirectory), c.expected) << c.path;
}

TEST(FileCategory, NamesFollowTheValues) {
  EXPECT_EQ(fileCategoryName(FileCategory::Other), "other");
  EXPECT_EQ(fileCategoryName(FileCategory::Directory), "directory");
  EXPECT_EQ(fileCategoryName(FileCategory::Application), "application");
  // A value outside the enumerators gets the fallback name.
  EXPECT_EQ(fileCategoryName(FileCategory(42)), "other");
  // The extension comes back in lower case without its dot. In the check after it the dot belongs
  // to the folder b.c, so the file has none.
  EXPECT_EQ(fileCategoryExtension("/a/B.TxT"), "txt");
  EXPECT_EQ(fileCategoryExtension("/a/b.c/noext"), "");
}

// The raw pointers let a test look into the fakes after the service took ownership, so they are
// valid only while service lives and must not be deleted here. They are declared before service
// because members initialise in declaration order and its initialiser reads them.
struct ServiceBench {
  testsupport::FakeFileIndexer *indexer = new testsupport::FakeFileIndexer;
  testsupport::FakeRecentFilesProvider *recent = new testsupport::FakeRecentFilesProvider;
  FileService service{std::unique_ptr<AbstractFileIndexer>(indexer),
                      std::unique_ptr<AbstractRecentFilesProvider>(recent)};
};

TEST(FileService, SearchPassesQueryAndParametersThroughAndKeepsTheIndexersOrder) {
  ServiceBench bench;
  // The paths run /b before /a, the numbers 2.0 before 5.0, and the second hit is a directory
  // though the search asks for documents. Sorting by path or by falling number, or filtering by
  // category in the service, would break the checks below.
  bench.indexer->results["rep"] = {testsupport::fileHit("/b/report.pdf", 2.0, FileCategory::Document),
                                   testsupport::fileHit("/a/repo", 5.0, FileCategory::Directory)};
  QFuture<std::vector<IndexerFileResult>> future =
      bench.service.search("rep", IndexerQueryParams{.limit = 7, .category = FileCategory::Document});
  // Read before waiting on the future: the query must have reached the indexer by the time search
  // returns. ASSERT ends the test here on a mismatch, as indexing an empty vector is undefined.
  ASSERT_EQ(bench.indexer->queries.size(), 1u);
  EXPECT_EQ(bench.indexer->queries[0].text, "rep");
  EXPECT_EQ(bench.indexer->queries[0].params.limit, 7);
  EXPECT_EQ(bench.indexer->queries[0].params.category, FileCategory::Document);
  future.waitForFinished();
  const std::vector<IndexerFileResult> hits = future.result();
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(hits[0].path, "/b/report.pdf");
  EXPECT_EQ(hits[1].path, "/a/repo");

  // A non-ASCII query reaches the indexer as its UTF-8 bytes, and no category stays none.
  (void)bench.service.search("\xc3\xa9t\xc3\xa9", IndexerQueryParams{.limit = 1, .category = std::nullopt});
  EXPECT_EQ(bench.indexer->queries[1].text, "\xc3\xa9t\xc3\xa9");
  EXPECT_FALSE(bench.indexer->queries[1].params.category);
}

TEST(FileService, AvailabilityPreferencesAndRecentFilesReachTheOwnedObjects) {
  ServiceBench bench;
  EXPECT_EQ(bench.service.indexer(), bench.indexer);
  EXPECT_EQ(bench.service.recentFilesProvider(), bench.recent);

  // No first, then yes, so both of the service's logging branches run; the checks cover just the
  // returned values.
  bench.indexer->available = false;
  EXPECT_FALSE(bench.service.isIndexerAvailable());
  bench.indexer->available = true;
  EXPECT_TRUE(bench.service.isIndexerAvailable());

  FilePreferences preferences;
  preferences.searchBackend = FileSearchBackend::Everything;
  // The spaces around the value show that the service hands preferences on without trimming them.
  preferences.everythingInstance = QStringLiteral(" 1.5a ");
  bench.service.setPreferences(preferences);
  ASSERT_EQ(bench.indexer->preferences.size(), 1u);
  EXPECT_EQ(bench.indexer->preferences[0].searchBackend, FileSearchBackend::Everything);
  EXPECT_EQ(bench.indexer->preferences[0].everythingInstance, QStringLiteral(" 1.5a "));

  bench.service.addRecentFile("/home/ada/r\xc3\xa9sum\xc3\xa9.pdf");
  ASSERT_EQ(bench.recent->added.size(), 1u);
  EXPECT_EQ(bench.recent->added[0], std::filesystem::path("/home/ada/r\xc3\xa9sum\xc3\xa9.pdf"));
}

TEST(FileService, DestroyingTheServiceDestroysWhatItOwns) {
  bool indexerGone = false;
  bool recentGone = false;
  {
    auto indexer = std::make_unique<testsupport::FakeFileIndexer>();
    auto recent = std::make_unique<testsupport::FakeRecentFilesProvider>();
    // The flags live outside the inner scope so that they outlast the fakes that report to them.
    // They are attached before the moves, which leave both local pointers null.
    indexer->destroyed = &indexerGone;
    recent->destroyed = &recentGone;
    FileService service(std::move(indexer), std::move(recent));
    // Taking ownership must not already have destroyed the fake; the end of the scope does that.
    EXPECT_FALSE(indexerGone);
  }
  EXPECT_TRUE(indexerGone);
  EXPECT_TRUE(recentGone);
}

} // namespace
