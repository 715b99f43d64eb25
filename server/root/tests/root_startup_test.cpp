// The root item manager as the server builds it at start-up, in a private profile.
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

// The server's log carries this text once start-up has succeeded, so waiting for it ensures the
// checks below read a finished start.
const QByteArray kStarted = R"(Orvanta server successfully started. Call "orvanta toggle" to toggle the window)";

TEST(RootStartup, ADamagedVisitsFileIsReportedAndLeftForTheNextSaveToKeepAside) {
  TempProfile profile;
  const fs::path dataDir = fs::path(profile.localAppData().toStdString()) / "orvanta" / "data";
  // Well-formed JSON whose count is a fraction: 2.5 makes the load fail with a number error rather
  // than a syntax error.
  const std::string damaged = R"({"visited":{"clipboard:history":{"visit_count":2.5}}})";
  // Written before the server is launched, because the file is read during start-up.
  testsupport::writeFile(dataDir / "metadata.json", damaged);

  ServerProcess server(profile, {});
  ASSERT_TRUE(server.waitForLog(kStarted)) << server.log().toStdString();
  const QByteArray log = server.log();
  // The quotes belong to the log line: path and error code each appear quoted, with one space
  // between them.
  const QByteArray line = "Failed to load visits file from \"" +
                          QByteArray::fromStdString((dataDir / "metadata.json").string()) +
                          "\" \"parse_number_failure\"";
  EXPECT_TRUE(log.contains(line)) << log.toStdString();
  EXPECT_EQ(testsupport::readFile(dataDir / "metadata.json"), damaged);
  EXPECT_FALSE(fs::exists(dataDir / "metadata.json.invalid")) << "nothing was saved yet";
  // No history file yet is no warning.
  EXPECT_FALSE(log.contains("search history")) << log.toStdString();
}

} // namespace
