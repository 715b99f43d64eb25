// The file tools over a file service with scripted indexer and recent files, and over real files
// in a private home: the limits and records of "search", and the pages, notes and refusals of
// "read".
#include "server/ai/tools/file_tools.h"

#include "server/files/file_service.h"
#include "tests/support/root/fake_file_indexer.h"
#include "tests/support/temp_profile.h"
#include "tests/support/wait_until.h"

#include <QDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// Waits for the future instead of expecting it to be finished on return, since an answer from the
// file tools may come later. The tool is held by reference and outlives the call in every test
// here.
std::expected<AI::ToolOutput, std::string> runFileTool(AI::AbstractTool &tool, const std::string &arguments) {
  AI::ToolTask<AI::ToolOutput> task = tool.runRaw(arguments);
  EXPECT_TRUE(testsupport::waitUntil([&] { return task.future.isFinished(); }));
  return task.future.result();
}

// Writes the string by its length, so zero bytes inside it reach the file too.
void writeBytes(const fs::path &path, const std::string &bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Hands both scripted sources to a real FileService and keeps plain pointers to them, so a test
// can set the answers beforehand and look at the recorded requests afterwards.
class SearchFilesToolTest : public testing::Test {
protected:
  SearchFilesToolTest() {
    auto indexerMade = std::make_unique<testsupport::FakeFileIndexer>();
    auto recentMade = std::make_unique<testsupport::FakeRecentFilesProvider>();
    // Taken before the moves below, which leave both unique pointers empty.
    indexer = indexerMade.get();
    recent = recentMade.get();
    service = std::make_unique<FileService>(std::move(indexerMade), std::move(recentMade));
  }

  // These two pointers own nothing; the objects belong to service and live as long as it does.
  testsupport::FakeFileIndexer *indexer = nullptr;
  testsupport::FakeRecentFilesProvider *recent = nullptr;
  std::unique_ptr<FileService> service;
};

// The first half checks what reaches the indexer, the second that bad arguments never get there.
TEST_F(SearchFilesToolTest, LimitsAndTheCategoryArePassedOn) {
  struct Case {
    std::string arguments;
    std::int32_t limit;
    std::optional<FileCategory> category;
  };
  // Covers both ends of the range, 1 and 50, and the default of 20. A null category must act like
  // one left out.
  const std::vector<Case> cases = {
      {R"({"query":"report","limit":1})", 1, std::nullopt},
      {R"({"query":"report","limit":50})", 50, std::nullopt},
      {R"({"query":"report"})", 20, std::nullopt},
      {R"({"query":"report","category":null,"limit":7})", 7, std::nullopt},
      {R"({"query":"report","category":"image"})", 20, FileCategory::Image},
  };
  AI::SearchFilesTool tool(*service);
  for (const Case &test : cases) {
    SCOPED_TRACE(test.arguments);
    // The fake keeps adding to one list over all cases, so each case counts from the length it
    // found.
    const std::size_t before = indexer->queries.size();
    ASSERT_TRUE(runFileTool(tool, test.arguments));
    // Exactly one search per call. It must also stop the test on failure, as back() on an empty
    // list is undefined.
    ASSERT_EQ(indexer->queries.size(), before + 1);
    EXPECT_EQ(indexer->queries.back().text, "report");
    EXPECT_EQ(indexer->queries.back().params.limit, test.limit);
    EXPECT_EQ(indexer->queries.back().params.category, test.category);
  }
  // A query with text goes to the index alone and never asks for recent files.
  EXPECT_TRUE(recent->listings.empty());

  // Outside the schema's bounds, or without the query, nothing is searched and the model is told.
  for (const auto &[arguments, error] : std::vector<std::pair<const char *, std::string>>{
           {R"({"query":"report","limit":0})", R"("limit" must be between 1 and 50, not 0.)"},
           {R"({"query":"report","limit":-3})", R"("limit" must be between 1 and 50, not -3.)"},
           {R"({"query":"report","limit":100})", R"("limit" must be between 1 and 50, not 100.)"},
           {"{}", R"(Missing required argument "query".)"}}) {
    SCOPED_TRACE(arguments);
    const std::size_t before = indexer->queries.size();
    const auto reply = runFileTool(tool, arguments);
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error(), error);
    // An unchanged count shows that the refusal came before the index was asked, rather than after
    // a search whose results were dropped.
    EXPECT_EQ(indexer->queries.size(), before);
  }
}

TEST_F(SearchFilesToolTest, IndexResultsKeepTheirOrderCategoryAndMimeType) {
  // Results are scripted under the query text. The second entry has no MIME type, and the record
  // below leaves the member out instead of writing null.
  indexer->results["notes"] = {
      {.path = "/home/me/notes.txt", .score = 2, .category = FileCategory::Document, .mimeType = "text/plain"},
      {.path = "/home/me/notes", .score = 1, .category = FileCategory::Directory, .mimeType = std::nullopt},
  };
  AI::SearchFilesTool tool(*service);
  const auto reply = runFileTool(tool, R"({"query":"notes"})");
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_EQ(reply->content, R"([{"path":"/home/me/notes.txt","category":"document","mime_type":"text/plain"},)"
                            R"({"path":"/home/me/notes","category":"directory"}])");
  // A query with no results still succeeds, with an empty JSON array rather than an error.
  EXPECT_EQ(runFileTool(tool, R"({"query":"nothing"})")->content, "[]");
}

TEST_F(SearchFilesToolTest, AnEmptyQueryListsRecentFilesWithPathsOnly) {
  testsupport::TempProfile profile;
  const fs::path home = profile.home().toStdString();
  // The text file stands second on purpose. With category image and limit 2 the answer is a.png
  // and c.jpg; cutting to two before filtering would leave a.png alone.
  recent->recent = {home / "a.png", home / "b.txt", home / "c.jpg", home / "d.png"};
  AI::SearchFilesTool tool(*service);

  auto reply = runFileTool(tool, R"({"query":"","category":"image","limit":2})");
  ASSERT_TRUE(reply) << reply.error();
  // Doubled braces stand for single ones in std::format. The records hold only a path, even though
  // a category was asked for.
  EXPECT_EQ(reply->content, std::format(R"([{{"path":"{}"}},{{"path":"{}"}}])", (home / "a.png").string(),
                                        (home / "c.jpg").string()));
  ASSERT_EQ(recent->listings.size(), 1u);
  EXPECT_EQ(recent->listings[0].limit, 2);
  EXPECT_EQ(recent->listings[0].category, FileCategory::Image);
  // An empty query takes the other route entirely: the index is not searched.
  EXPECT_TRUE(indexer->queries.empty());

  reply = runFileTool(tool, R"({"query":""})");
  EXPECT_EQ(recent->listings.back().limit, 20);
  EXPECT_FALSE(recent->listings.back().category);

  // A call given up gives up its listing, so that a walk nobody else waits for can stop.
  recent->hold = true;
  // Calls runRaw directly, because runFileTool would wait for a listing that is being held open.
  AI::ToolTask<AI::ToolOutput> task = tool.runRaw(R"({"query":""})");
  ASSERT_TRUE(task.cancel);
  // Checked before cancelling too, so that the final check shows the effect of cancel() and not a
  // future that was already canceled.
  EXPECT_FALSE(recent->futures.back().isCanceled());
  task.cancel();
  EXPECT_TRUE(recent->futures.back().isCanceled());
}

TEST_F(SearchFilesToolTest, ArgumentsEnablingAndSummary) {
  AI::SearchFilesTool tool(*service);
  // An unknown category name, a number given as a string, and no arguments at all. Here the error
  // only has to be non-empty.
  for (const std::string arguments : {R"({"query":"x","category":"folder"})", R"({"query":"x","limit":"5"})", ""}) {
    SCOPED_TRACE(arguments);
    const auto reply = runFileTool(tool, arguments);
    ASSERT_FALSE(reply);
    EXPECT_FALSE(reply.error().empty());
  }
  EXPECT_NE(runFileTool(tool, R"({"query":"x","category":"folder"})").error().find("unexpected_enum"),
            std::string::npos);
  EXPECT_TRUE(indexer->queries.empty());

  EXPECT_TRUE(tool.isEnabled());
  // Availability changes after the tool was built, so isEnabled() has to ask again and not keep an
  // earlier answer.
  indexer->available = false;
  EXPECT_FALSE(tool.isEnabled());

  EXPECT_EQ(tool.summary(R"({"query":"budget"})"), "budget");
  // Nothing to show for an empty query, nor for arguments that don't parse.
  EXPECT_FALSE(tool.summary(R"({"query":""})"));
  EXPECT_FALSE(tool.summary("{"));
}

// Needs no service: the tool reads real files, which the tests create in the profile's home. home
// is computed from profile and must stay declared after it.
class ReadFileToolTest : public testing::Test {
protected:
  std::expected<AI::ToolOutput, std::string> read(const std::string &arguments) {
    return runFileTool(tool, arguments);
  }
  // The path goes into the JSON unescaped, so it must hold no quotes or backslashes.
  std::expected<AI::ToolOutput, std::string> readAt(const fs::path &path, std::uint64_t offset) {
    return read(std::format(R"({{"path":"{}","offset":{}}})", path.string(), offset));
  }

  testsupport::TempProfile profile;
  fs::path home = profile.home().toStdString();
  AI::ReadFileTool tool;
};

TEST_F(ReadFileToolTest, PathsAreAbsoluteOrUnderTheHomeDirectory) {
  EXPECT_EQ(read(R"({"path":"notes.txt"})").error(), "The path must be absolute.");
  // In JSON the two backslashes are one, so the path is a tilde followed by a backslash. The tilde
  // is expanded alone or before a slash, and here it is neither.
  EXPECT_EQ(read(R"({"path":"~\\notes.txt"})").error(), "The path must be absolute.");
  EXPECT_EQ(read(R"({"path":"~"})").error(), std::format("{} is a directory.", QDir::homePath().toStdString()));

  writeBytes(home / "hello.txt", "hello");
  // Makes sure that Qt's home directory is the profile's, since otherwise the "~/" reads would
  // look somewhere other than where the file was written.
  ASSERT_EQ(fs::path(QDir::homePath().toStdString()), home);
  EXPECT_EQ(read(R"({"path":"~/hello.txt"})")->content, "hello");
  EXPECT_EQ(read(R"({"path":"~/hello.txt","offset":null})")->content, "hello");
  // The summary keeps the path as the caller wrote it, with the tilde.
  EXPECT_EQ(tool.summary(R"({"path":"~/hello.txt"})"), "~/hello.txt");

  const fs::path missing = home / "missing.txt";
  EXPECT_EQ(readAt(missing, 0).error(), std::format("Could not read {}: No such file or directory", missing.string()));
}

TEST_F(ReadFileToolTest, OffsetsMustBeWholeAndNotNegative) {
  writeBytes(home / "a.txt", "abc");
  // Placed in the JSON as they are: a negative number, a fraction and a string.
  for (const char *offset : {"-1", "1.5", "\"1\""}) {
    SCOPED_TRACE(offset);
    const auto reply = read(std::format(R"({{"path":"{}","offset":{}}})", (home / "a.txt").string(), offset));
    ASSERT_FALSE(reply);
    // The path is absolute, so a refusal that blames it would mean the offset was not what failed.
    EXPECT_NE(reply.error(), "The path must be absolute.");
  }
  // For three bytes, offset 3 is the end and gives an empty page, while 4 is past it and an error.
  EXPECT_EQ(readAt(home / "a.txt", 3)->content, "");
  EXPECT_EQ(readAt(home / "a.txt", 4).error(), "The offset is past the end of the file (3 bytes).");
  EXPECT_EQ(readAt(home / "a.txt", 1)->content, "bc");
}

TEST_F(ReadFileToolTest, LongFilesComeInPagesThatNameTheNextOffset) {
  const fs::path exact = home / "exact.txt";
  // A file of exactly one page, 65536 bytes, comes whole and without a note.
  writeBytes(exact, std::string(65536, 'a'));
  EXPECT_EQ(readAt(exact, 0)->content, std::string(65536, 'a'));

  const fs::path longer = home / "longer.txt";
  writeBytes(longer, std::string(65537, 'b'));
  // The end in the note is exclusive and equals the next offset, so following it neither skips nor
  // repeats a byte.
  EXPECT_EQ(readAt(longer, 0)->content,
            std::string(65536, 'b') +
                "\n\n[Showing bytes 0 to 65536 of 65537. Read again with offset 65536 to continue.]");
  EXPECT_EQ(readAt(longer, 65536)->content, "b");

  // A euro sign (three bytes) across the page end moves the cut back to its first byte.
  const fs::path split = home / "split.txt";
  // The character takes bytes 65535 to 65537 and a full page would end at 65536, after its first
  // byte. The size is 65535 + 3 + 4 = 65542.
  writeBytes(split, std::string(65535, 'c') + "\xe2\x82\xac" + "tail");
  EXPECT_EQ(readAt(split, 0)->content,
            std::string(65535, 'c') +
                "\n\n[Showing bytes 0 to 65535 of 65542. Read again with offset 65535 to continue.]");
  EXPECT_EQ(readAt(split, 65535)->content, "\xe2\x82\xactail");

  // Starting inside a character skips to the next whole one, and the note counts from there.
  const fs::path inside = home / "inside.txt";
  std::string accents;
  for (int i = 0; i < 40000; ++i)
    accents += "\xc3\xa9";
  writeBytes(inside, accents);
  // There are 40000 characters of two bytes each, 80000 in all, so whole ones start at even
  // offsets. Offset 1 moves on to 2. A page of 65536 bytes counted from 1 would end at 65537,
  // inside a character, and so is cut back to 65536.
  const auto page = readAt(inside, 1);
  ASSERT_TRUE(page) << page.error();
  EXPECT_TRUE(page->content.starts_with("\xc3\xa9"));
  EXPECT_NE(page->content.find("[Showing bytes 2 to 65536 of 80000. Read again with offset 65536 to continue.]"),
            std::string::npos);
}

TEST_F(ReadFileToolTest, WhatIsNotATextFileIsRefused) {
  const fs::path zero = home / "zero.bin";
  // The length is given because the constructor would otherwise stop at the zero byte: 4 + 1 + 4 =
  // 9.
  writeBytes(zero, std::string("text\0more", 9));
  EXPECT_EQ(readAt(zero, 0).error(), std::format("{} is not a text file.", zero.string()));
  // The same file can be read from just behind the zero byte, as the check covers the page and not
  // the whole file.
  EXPECT_EQ(readAt(zero, 5)->content, "more");

  // A zero byte past the page does not matter.
  const fs::path later = home / "later.txt";
  writeBytes(later, std::string(70000, 'd') + std::string(1, '\0'));
  EXPECT_TRUE(readAt(later, 0));

  const fs::path invalid = home / "invalid.txt";
  // The bytes ff and fe never occur in UTF-8, so the file is refused even without a zero byte.
  writeBytes(invalid, "ok\xff\xfe");
  EXPECT_EQ(readAt(invalid, 0).error(), std::format("{} is not a text file.", invalid.string()));

  // Opening a FIFO would wait for a writer for ever.
  const fs::path fifo = home / "pipe";
  // Without the pipe, the next line would only be testing a missing file.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(readAt(fifo, 0).error(), std::format("Could not read {}: not a regular file", fifo.string()));
}

} // namespace
