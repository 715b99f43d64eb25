/*
 * Checks the limits on text input at their edges: the last accepted size gives nullopt, and one
 * step more gives a message. The messages are compared whole, so a changed limit or wording fails
 * here.
 */
#include "common/request_limits.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// `count` lines of 1023 bytes, each with its line feed.
std::string kilobyteLines(std::size_t count) {
  // With its line feed a line takes 1024 bytes, so 268435456 / 1024 = 262144 lines fill the byte
  // limit exactly, while staying far below the line length and line count limits.
  std::string text;
  for (std::size_t i = 0; i < count; ++i)
    text.append(1023, 'a').push_back('\n');
  return text;
}

TEST(RequestLimitsTest, DMenuContentIsCheckedLineByLine) {
  const std::string fullLine(ipc::kMaxDMenuLineBytes, 'x');
  const struct {
    const char *name;
    std::string content;
    std::optional<std::string> error;
  } cases[] = {
      {"nothing", "", std::nullopt},
      {"lines at the line limit", fullLine + "\n" + fullLine, std::nullopt},
      {"the last line too long", "a\n" + fullLine + "y", "line 2 of 16385 bytes exceeds the limit of 16384 bytes per line"},
      {"a carriage return counts", fullLine + "\r\nb", "line 1 of 16385 bytes exceeds the limit of 16384 bytes per line"},
      {"the most lines, the last one ended", std::string(ipc::kMaxDMenuLines, '\n'), std::nullopt},
      {"one line more", std::string(ipc::kMaxDMenuLines, '\n') + "z", "the input has more than 8000000 lines"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(ipc::dmenuContentError(c.content), c.error) << c.name;
  // The largest inputs one at a time: each is a quarter of a gigabyte.
  EXPECT_EQ(ipc::dmenuContentError(kilobyteLines(ipc::kMaxDMenuBytes / 1024)), std::nullopt) << "all the bytes";
  // This input is also one overlong line, so the expected text shows that the total size is
  // reported ahead of the line length.
  EXPECT_EQ(ipc::dmenuContentError(std::string(ipc::kMaxDMenuBytes + 1, 'a')),
            "the input of 268435457 bytes exceeds the limit of 268435456 bytes")
      << "one byte more";
}

TEST(RequestLimitsTest, SearchTextsNameWhatWasRefused) {
  // The limit itself is still accepted.
  EXPECT_EQ(ipc::searchTextError("fallbackText", ipc::kMaxSearchTextBytes), std::nullopt);
  EXPECT_EQ(ipc::searchTextError("fallbackText", ipc::kMaxSearchTextBytes + 1),
            "fallbackText of 16385 bytes exceeds the limit of 16384 bytes");
}

} // namespace
