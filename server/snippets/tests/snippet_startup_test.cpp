// The snippet and saved-link stores as the built server makes them at start-up, in a private
// profile.
#include "tests/support/server_process.h"
#include "tests/support/temp_profile.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;
using testsupport::ServerProcess;
using testsupport::TempProfile;

namespace {

fs::path snippetFile(const TempProfile &profile) {
  return fs::path(profile.localAppData().toStdString()) / "orvanta" / "data" / "snippets" / "snippets.json";
}

TEST(SnippetStartup, AFreshProfileGetsEmptyLists) {
  TempProfile profile;
  ServerProcess server(profile, {});
  ASSERT_TRUE(server.waitForLog(testsupport::kServerStarted)) << server.log().toStdString();
  EXPECT_EQ(testsupport::readFile(snippetFile(profile)), "[]");
  const fs::path shortcuts = snippetFile(profile).parent_path().parent_path() / "shortcuts" / "shortcuts.json";
  EXPECT_EQ(testsupport::readFile(shortcuts), "[]");
  EXPECT_FALSE(server.log().contains("Migrated")) << "a new database has no old links";
  EXPECT_FALSE(fs::exists(fs::path(snippetFile(profile)).concat(".invalid")));
}

TEST(SnippetStartup, AnUnreadableFileIsKeptAsItIsAndTheServerRuns) {
  TempProfile profile;
  const std::string damaged = R"([{"id":"snp-0123456789ab","name":"Old","data":{"text":"kept"},"createdAt":-1,)"
                              R"("apps":[]}])";
  testsupport::writeFile(snippetFile(profile), damaged);

  ServerProcess server(profile, {});
  ASSERT_TRUE(server.waitForLog(testsupport::kServerStarted)) << server.log().toStdString();
  const fs::path copy = fs::path(snippetFile(profile)).concat(".invalid");
  EXPECT_TRUE(server.log().contains("Could not read snippets from " + QByteArray::fromStdString(snippetFile(profile).string()) +
                                    ": parse_number_failure; it is kept aside before the next save"))
      << server.log().toStdString();
  EXPECT_FALSE(fs::exists(copy)) << "nothing was saved yet";
  EXPECT_EQ(testsupport::readFile(snippetFile(profile)), damaged) << "nothing was saved over it yet";
  EXPECT_TRUE(server.running());
}

} // namespace
