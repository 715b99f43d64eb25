// The built server while its theme folder fills with huge theme files: a fresh client's ping is
// answered while they are read, and each file logs a single warning line however many keys it
// gets wrong.
#include "tests/support/program_runner.h"
#include "tests/support/server_process.h"
#include "tests/support/test_files.h"
#include "tests/support/wait_until.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

using testsupport::ServerProcess;
using testsupport::TempProfile;

namespace fs = std::filesystem;

namespace {

using testsupport::kServerStarted;

constexpr int kHugeFiles = 6;
constexpr int kUnknownKeys = 200000;

// Top-level keys first: after the [meta] header they would belong to it.
std::string themeWithUnknownKeys(int count) {
  std::string text;
  char line[32];
  for (int i = 0; i < count; ++i)
    text.append(line, static_cast<std::size_t>(std::snprintf(line, sizeof line, "k%06d = 1\n", i)));
  return text + "[meta]\nname = 'n'\ndescription = ''\nvariant = 'dark'\n";
}

// Written beside the folder and moved in whole, so that no scan reads a half-written file.
void placeTheme(const fs::path &staging, const fs::path &themes, const std::string &name, const std::string &text) {
  testsupport::writeFile(staging / name, text);
  fs::rename(staging / name, themes / name);
}

TEST(ServerThemeLoad, AnswersPingsWhileHugeThemeFilesAreRead) {
  TempProfile profile;
  ServerProcess server(profile, {});
  ASSERT_TRUE(server.waitForLog(kServerStarted)) << server.log().toStdString();

  const fs::path themes = (profile.localAppData() + "/orvanta/data/themes").toStdString();
  const fs::path staging = (profile.root() + "/staging").toStdString();
  ASSERT_TRUE(fs::is_directory(themes));
  const std::string huge = themeWithUnknownKeys(kUnknownKeys);
  for (int i = 0; i < kHugeFiles; ++i)
    placeTheme(staging, themes, "huge-" + std::to_string(i) + ".toml", huge);
  // Sorts first: a scan that reads the files in order has met it before the huge ones.
  placeTheme(staging, themes, "a-marker.toml", themeWithUnknownKeys(1));

  ASSERT_TRUE(server.waitForLog(R"(Warning for theme "a-marker" : "unused config key k000000")"))
      << server.log().right(2000).toStdString();
  const bool answered = testsupport::waitUntil(
      [&] {
        const auto run = testsupport::runProgram(QStringLiteral("orvanta"), {QStringLiteral("ping")},
                                                 profile.environment(), std::chrono::seconds(5));
        return run.exitCode == 0 && !run.timedOut;
      },
      std::chrono::seconds(20));
  EXPECT_TRUE(answered) << "no ping answered while the theme files were read";

  for (int i = 0; i < kHugeFiles; ++i) {
    const QByteArray line = "Warning for theme \"huge-" + QByteArray::number(i) +
                            "\" : \"unused config key k000000\" (and " + QByteArray::number(kUnknownKeys - 1) +
                            " more)";
    EXPECT_TRUE(server.waitForLog(line)) << line.toStdString();
  }
  EXPECT_FALSE(server.log().contains("unused config key k000001"));
  EXPECT_TRUE(server.running());
}

} // namespace
