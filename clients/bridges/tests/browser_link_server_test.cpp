// The built orvanta-browser-link against the built orvanta-server in a temporary profile: the
// server registers the extension, and refuses its tabs before that.
#include "clients/bridges/tests/link_harness.h"

#include "tests/support/server_process.h"
#include "tests/support/temp_profile.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using linktest::LinkProcess;

// Runs three links one after another against one real server. The first sends init with an id and
// then tabs, the second init without an id, the third tabs with no init. Each link is a connection
// of its own, and a registration does not carry over to the next: the third is refused although
// two extensions registered before it. Waiting for a line of the link before closing its input
// makes sure that the server's answer has come.
constexpr std::string_view kInit =
    R"({"id":7,"method":"browser/init","data":{"id":"chrome-1","name":"Chrome","engine":"chromium",)"
    R"("version":"1.2.0","permissions":["tabs"],"protocolVersion":2}})";
constexpr std::string_view kInitWithoutId =
    R"({"method":"browser/init","data":{"id":"chrome-2","name":"Chrome","engine":"chromium","protocolVersion":2}})";
constexpr std::string_view kTabs =
    R"({"method":"browser/tabs-changed","data":[{"id":1,"windowId":1,"title":"Mail",)"
    R"("url":"https://mail.example.org/?token=secret-token","active":true,"muted":false,"audible":false,)"
    R"("lastAccessed":1700000000000.5,"pinned":false}]})";

std::string text(const QByteArray &bytes) { return bytes.toStdString(); }

TEST(BrowserLinkServer, TheServerRegistersTheExtensionAndRefusesTabsBeforeThat) {
  testsupport::TempProfile profile;
  testsupport::ServerProcess server(profile, {});
  // A link started before the server listens would fail to connect and exit with 1, hence the
  // wait.
  ASSERT_TRUE(server.waitForLog(testsupport::kServerStarted)) << text(server.log());

  {
    SCOPED_TRACE("init with an id: answered once the server accepted it");
    LinkProcess link(profile.environment());
    link.writeFrame(kInit);
    ASSERT_TRUE(link.waitForError("browserInit ok")) << text(link.errors());
    ASSERT_TRUE(link.waitForFrames(1));
    // 0x14 is 20, the length of {"id":7,"result":{}}, in four bytes with the lowest first. The
    // size 4 is given because three of them are zero.
    EXPECT_EQ(link.output(), QByteArray("\x14\x00\x00\x00", 4) + R"({"id":7,"result":{}})");
    // Registered, its tabs are taken: the server's answer is no refusal.
    link.writeFrame(kTabs);
    // The init was the link's request 1, so the tabs are 2. This line comes for a refusal as well;
    // that the tabs were taken shows in the missing "failed" below.
    ASSERT_TRUE(link.waitForError("got message from orvanta: answer, id 2,")) << text(link.errors());
    link.closeInput();
    EXPECT_EQ(link.waitForExit(), 0);
    EXPECT_FALSE(link.errors().contains("failed")) << text(link.errors());
    EXPECT_FALSE(link.errors().contains("secret-token")) << text(link.errors());
  }
  {
    SCOPED_TRACE("init without an id: nothing to answer");
    LinkProcess link(profile.environment());
    link.writeFrame(kInitWithoutId);
    ASSERT_TRUE(link.waitForError("browserInit ok")) << text(link.errors());
    link.closeInput();
    EXPECT_EQ(link.waitForExit(), 0);
    EXPECT_TRUE(link.output().isEmpty());
  }
  {
    SCOPED_TRACE("tabs before any init");
    LinkProcess link(profile.environment());
    link.writeFrame(kTabs);
    ASSERT_TRUE(link.waitForError("browserTabsChanged failed: ")) << text(link.errors());
    link.closeInput();
    EXPECT_EQ(link.waitForExit(), 0);
    // The refusal names its kind, not allowed, and does not end the link, which goes on until its
    // input is closed and exits with 0.
    EXPECT_EQ(link.errorLines(),
              (std::vector<std::string>{"Listening for messages...",
                                 "got message from extension: browser/tabs-changed, no id, 222 bytes",
                                 "got message from orvanta: answer, id 1, 108 bytes",
                                 "browserTabsChanged failed: Only browser extensions can do this (not allowed)",
                                 "extension input closed, exiting...", "Native host is exiting."}));
    EXPECT_TRUE(link.output().isEmpty());
  }
  EXPECT_FALSE(server.log().contains("secret-token"));
  EXPECT_FALSE(server.log().contains("too old"));
}

} // namespace
