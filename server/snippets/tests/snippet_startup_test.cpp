// The snippet and saved-link stores as the built server makes them at start-up, in a private
// profile.
#include "tests/support/server_process.h"
#include "tests/support/temp_profile.h"
#include "tests/support/test_files.h"
#include "tests/support/wait_until.h"
#include "tests/support/xvfb_server.h"

#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;
using testsupport::ServerProcess;
using testsupport::TempProfile;

namespace {

// Sits below the profile's own local data folder, so each test has a store of its own and can
// write the file before its server starts.
fs::path snippetFile(const TempProfile &profile) {
  return fs::path(profile.localAppData().toStdString()) / "orvanta" / "data" / "snippets" / "snippets.json";
}

TEST(SnippetStartup, AFreshProfileGetsEmptyLists) {
  TempProfile profile;
  ServerProcess server(profile, {});
  // The store files are read only after the start-up line is in the log, because the server is a
  // separate process and may not have written them before then.
  ASSERT_TRUE(server.waitForLog(testsupport::kServerStarted)) << server.log().toStdString();
  EXPECT_EQ(testsupport::readFile(snippetFile(profile)), "[]");
  // Climbs from data/snippets/snippets.json to data, then down into the sibling shortcuts folder.
  const fs::path shortcuts = snippetFile(profile).parent_path().parent_path() / "shortcuts" / "shortcuts.json";
  EXPECT_EQ(testsupport::readFile(shortcuts), "[]");
  EXPECT_FALSE(server.log().contains("Migrated")) << "a new database has no old links";
  // concat() appends to the whole name without a separator, which gives snippets.json.invalid, the
  // name a set-aside copy would have.
  EXPECT_FALSE(fs::exists(fs::path(snippetFile(profile)).concat(".invalid")));
}

TEST(SnippetStartup, AnUnreadableFileIsKeptAsItIsAndTheServerRuns) {
  TempProfile profile;
  // The JSON is well formed; the negative createdAt is what the parse_number_failure in the
  // expected log line is about.
  const std::string damaged = R"([{"id":"snp-0123456789ab","name":"Old","data":{"text":"kept"},"createdAt":-1,)"
                              R"("apps":[]}])";
  testsupport::writeFile(snippetFile(profile), damaged);

  ServerProcess server(profile, {});
  ASSERT_TRUE(server.waitForLog(testsupport::kServerStarted)) << server.log().toStdString();
  const fs::path copy = fs::path(snippetFile(profile)).concat(".invalid");
  // The log line must name the full path and the reason, so the path is built from the same helper
  // that wrote the file.
  EXPECT_TRUE(server.log().contains("Could not read snippets from " + QByteArray::fromStdString(snippetFile(profile).string()) +
                                    ": parse_number_failure; it is kept aside before the next save"))
      << server.log().toStdString();
  EXPECT_FALSE(fs::exists(copy)) << "nothing was saved yet";
  EXPECT_EQ(testsupport::readFile(snippetFile(profile)), damaged) << "nothing was saved over it yet";
  EXPECT_TRUE(server.running());
}

// The person hears of it where they look: the launcher, shown at the start, says in its footer
// which file could not be read (see artefacts/e2e/snippets-do-not-read.png).
TEST(SnippetStartup, ADamagedFileIsToldInTheShownLauncher) {
  // The launcher needs a display to be shown on, so the virtual one must be up before the server
  // is given its environment.
  testsupport::XvfbServer xvfb;
  ASSERT_TRUE(xvfb.started()) << xvfb.error().toStdString();
  TempProfile profile;
  // Cut off after a key, so this is not even valid JSON, unlike the damaged record in the test
  // above.
  testsupport::writeFile(snippetFile(profile), "[{\"name\":");

  ServerProcess server(profile, {R"({"open":true,"noExtensionRuntime":true})"},
                       xvfb.environment(testsupport::keyringEnvironment(profile)));
  const QByteArray told =
      "Snippets: told the user that " + QByteArray::fromStdString(snippetFile(profile).string()) + " could not be read";
  ASSERT_TRUE(server.waitForLog(told)) << server.log().toStdString();
  // The shortcuts file does not exist in this profile, and a store that is merely absent must not
  // be reported.
  EXPECT_EQ(server.log().count("told the user that"), 1) << "once, and only of the damaged file";

  // The footer's picture comes once it is drawn; what the test checks does not wait for it.
  QImage shown;
  // The result of the wait is dropped on purpose: running out of the ten seconds costs the
  // picture, not the test.
  testsupport::waitUntil([&] { return !(shown = xvfb.screen()).isNull() && server.log().contains("RENDERER"); },
                         std::chrono::seconds(10));
  // A renderer line in the log does not mean the footer is painted, so the screen is taken again
  // after a short pause.
  testsupport::settle(std::chrono::milliseconds(500));
  shown = xvfb.screen();
  const QString folder = QStringLiteral(ORVANTA_ARTEFACTS_DIR "/e2e");
  QDir().mkpath(folder);
  // Without a grabbed screen there is nothing to save, and the check of the file below still runs.
  if (!shown.isNull())
    EXPECT_TRUE(shown.save(folder + "/snippets-do-not-read.png"));
  EXPECT_EQ(testsupport::readFile(snippetFile(profile)), "[{\"name\":") << "nothing was saved over it";
}

} // namespace
