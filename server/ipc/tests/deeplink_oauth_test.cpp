// "oauth" links through "Ipc/deeplink" and the real router, with the OAuth service on a plain main
// database: the provider's redirect completes the sign-in waiting under its state, from the
// command-line client and from the URL-scheme handler alike.
#include "server/ipc/ipc_peer.h"
#include "server/ipc/ipc_server_service.h"
#include "server/ipc/tests/ipc_test_client.h"

#include "server/core/main_database.h"
#include "server/core/service_registry.h"
#include "server/extensions/oauth/oauth_service.h"
#include "tests/support/core/profile_database.h"
#include "tests/support/launcher/headless_launcher.h"
#include "tests/support/log_capture.h"

#include <QFuture>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

struct SilentTransport : ipc::AbstractTransport {
  bool send(std::string_view) override { return true; }
};

struct OAuthLinkWorld {
  OAuthLinkWorld() {
    ServiceRegistry &services = launcher.services();
    testsupport::ProfileMainDatabase opened = testsupport::openProfileMainDatabase(false);
    EXPECT_TRUE(opened.database) << opened.database.error();
    services.setMainDatabase(std::make_unique<core::MainDatabase>(std::move(opened.database)));
    services.setOauthTokenStore(std::make_unique<OAuthService>(services.mainDatabase()->connection()));
  }

  // The reply's error text, or "<ok>".
  std::string link(const std::string &url, IpcPeerKind peer = IpcPeerKind::Other) {
    SilentTransport wire;
    ipc::RpcTransport rpc(&wire);
    IpcService service(rpc, IpcContext{.application = &launcher.context()}, peer);
    return ipctest::outcome(service.deeplink({.url = url}));
  }
  std::vector<std::string> critical() const { return log.texts(QtCriticalMsg); }

  OAuthService &oauth() { return *launcher.services().oauthTokenStore(); }

  testsupport::LogCapture log;
  testsupport::HeadlessLauncher launcher;
};

TEST(DeeplinkOAuthTest, AStateNothingWaitsForIsOnlyLogged) {
  OAuthLinkWorld w;
  QFuture<QString> waiting = w.oauth().registerRequest(u"s1"_s);
  EXPECT_EQ(w.link("orvanta://oauth?code=abc&state=nope"), "<ok>");
  EXPECT_EQ(w.critical(), std::vector<std::string>{"No oauth request for state nope"});
  EXPECT_FALSE(waiting.isFinished()) << "another state's sign-in waits on";
  EXPECT_TRUE(w.oauth().hasRequest(u"s1"_s));

  EXPECT_EQ(w.link("orvanta://oauth"), "<ok>") << "neither code nor state";
  EXPECT_EQ(w.critical().back(), "No oauth request for state ");
}

TEST(DeeplinkOAuthTest, AMatchingStateCompletesItsSignInOnce) {
  OAuthLinkWorld w;
  QFuture<QString> code = w.oauth().registerRequest(u"s1"_s);
  EXPECT_EQ(w.link("orvanta://oauth?code=abc&state=s1"), "<ok>");
  ASSERT_TRUE(code.isFinished());
  EXPECT_FALSE(code.isCanceled());
  EXPECT_EQ(code.result(), u"abc"_s);
  EXPECT_FALSE(w.oauth().hasRequest(u"s1"_s)) << "the entry is removed";
  EXPECT_TRUE(w.critical().empty());

  EXPECT_EQ(w.link("orvanta://oauth?code=again&state=s1"), "<ok>");
  EXPECT_EQ(w.critical(), std::vector<std::string>{"No oauth request for state s1"}) << "answered once";
  EXPECT_EQ(code.results(), QList<QString>{u"abc"_s});
}

TEST(DeeplinkOAuthTest, ValuesArriveDecoded) {
  OAuthLinkWorld w;
  QFuture<QString> code = w.oauth().registerRequest(u"a b&c=d/é"_s);
  EXPECT_EQ(w.link("orvanta://oauth?state=a%20b%26c%3Dd%2F%C3%A9&code=4%2F0Ab%2Bx%3D%3D"), "<ok>");
  ASSERT_TRUE(code.isFinished()) << testing::PrintToString(w.critical());
  EXPECT_EQ(code.result(), u"4/0Ab+x=="_s);
}

// The redirect arrives through the URL-scheme handler: it completes the sign-in without asking,
// as it can only answer one that an extension started and whose state it names.
TEST(DeeplinkOAuthTest, TheUrlHandlersLinkCompletesTheSignIn) {
  OAuthLinkWorld w;
  QFuture<QString> code = w.oauth().registerRequest(u"s1"_s);
  EXPECT_EQ(w.link("orvanta://oauth?code=abc&state=s1", IpcPeerKind::UrlHandler), "<ok>");
  ASSERT_TRUE(code.isFinished());
  EXPECT_EQ(code.result(), u"abc"_s);
  EXPECT_EQ(w.link("orvanta://oauth?code=abc&state=nope", IpcPeerKind::UrlHandler), "<ok>");
  EXPECT_EQ(w.critical(), std::vector<std::string>{"No oauth request for state nope"});
}

// Without a main database there is no OAuth service, and so nothing can wait.
TEST(DeeplinkOAuthTest, WithoutTheServiceEveryStateIsUnknown) {
  testsupport::LogCapture log;
  testsupport::HeadlessLauncher launcher;
  SilentTransport wire;
  ipc::RpcTransport rpc(&wire);
  IpcService service(rpc, IpcContext{.application = &launcher.context()});
  EXPECT_EQ(ipctest::outcome(service.deeplink({.url = "orvanta://oauth?code=abc&state=nope"})), "<ok>");
  EXPECT_EQ(log.texts(QtCriticalMsg), std::vector<std::string>{"No oauth request for state nope"});
}

} // namespace
