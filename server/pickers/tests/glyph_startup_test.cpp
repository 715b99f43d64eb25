// The server creates the emoji metadata file at start-up in a profile that has none.
#include "tests/support/server_process.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

TEST(GlyphStartup, TheServerLeavesAnEmptyEmojiList) {
  testsupport::TempProfile profile;
  const std::filesystem::path folder = profile.localAppData().toStdString() + "/orvanta/data/emojis";
  ASSERT_FALSE(std::filesystem::exists(folder));
  testsupport::ServerProcess server(profile, {});
  ASSERT_TRUE(server.waitForLog("Orvanta server successfully started.")) << server.log().toStdString();
  EXPECT_EQ(testsupport::readFile(folder / "emojis.json"), "[]");
  EXPECT_FALSE(server.log().contains("emoji metadata")) << server.log().toStdString();
}

} // namespace
