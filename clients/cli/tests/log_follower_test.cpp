// The tail and follow rules of LogFollower on small files.
#include "clients/cli/log_follower.h"
#include "tests/support/temp_profile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// Checks on a real file in a temporary profile what LogFollower prints. tailLogFile gives the last
// lines and leaves the follower at the end of the file; each pollOnce then prints what was added
// since, or starts over when the file has become shorter. Tests change the file between calls on
// one follower, with no timing involved.
class LogFollowerTest : public ::testing::Test {
protected:
  // By default the content is replaced; std::ios::app adds to it. Binary mode keeps "\r\n" as
  // written, and the temporary stream is closed by the end of the statement.
  void write(const std::string &content, std::ios::openmode mode = std::ios::trunc) {
    std::ofstream(path, std::ios::binary | std::ios::out | mode) << content;
  }
  std::string tail(std::uint64_t count) {
    cli::LogFollower follower(path);
    std::ostringstream out;
    follower.tailLogFile(count, out);
    return out.str();
  }

  testsupport::TempProfile profile;
  // Has to stay below profile: members are initialized in the order of declaration, and this one
  // reads profile.root().
  std::filesystem::path path = std::filesystem::path(profile.root().toStdString()) / "orvanta.log";
};

TEST_F(LogFollowerTest, Tail) {
  struct Row {
    std::string content;
    std::uint64_t count;
    std::string out;
  };
  const std::string longLine(20000, 'x');
  // A final newline ends the last line and does not begin an empty one: two lines of "\n\n\n" are
  // "\n\n".
  const Row rows[] = {
      {"a\nb\nc\n", 2, "b\nc\n"},
      {"a\nb\nc", 2, "b\nc"},
      {"a\nb\nc\n", 0, ""},
      {"a\nb\nc\n", 10, "a\nb\nc\n"},
      {"", 3, ""},
      {"a\r\nb\r\nc\r\n", 2, "b\r\nc\r\n"},
      {"first\n" + longLine + "\n", 1, longLine + "\n"},
      {"first\n" + longLine + "\nlast\n", 2, longLine + "\nlast\n"},
      {"\n\n\n", 2, "\n\n"},
  };
  for (const Row &row : rows) {
    write(row.content);
    EXPECT_EQ(tail(row.count), row.out) << row.content.substr(0, 20) << " / " << row.count;
  }
}

TEST_F(LogFollowerTest, MissingFileIsNotOpen) {
  cli::LogFollower follower(path);
  EXPECT_FALSE(follower.isOpen());
  std::ostringstream out;
  follower.tailLogFile(5, out);
  EXPECT_EQ(out.str(), "");
  // Following picks the file up from its start once it exists.
  follower.pollOnce(out);
  EXPECT_EQ(out.str(), "");
  write("hello\n");
  follower.pollOnce(out);
  EXPECT_EQ(out.str(), "hello\n");
}

TEST_F(LogFollowerTest, FollowPrintsGrowthAndRestartsAfterTruncation) {
  write("a\nb\n");
  cli::LogFollower follower(path);
  std::ostringstream out;
  follower.tailLogFile(0, out);
  EXPECT_EQ(out.str(), "");
  follower.pollOnce(out);
  EXPECT_EQ(out.str(), ""); // nothing new
  write("c\n", std::ios::app);
  follower.pollOnce(out);
  EXPECT_EQ(out.str(), "c\n");
  write("x\n"); // shorter than what was printed
  follower.pollOnce(out);
  EXPECT_EQ(out.str(), "c\nx\n");
  // The position counts within the new file, the 2 bytes of "x\n", not everything printed so far.
  EXPECT_EQ(follower.position(), 2);
}

} // namespace
