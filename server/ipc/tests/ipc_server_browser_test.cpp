// The built orvanta-server in a fresh profile has its browser registry from the start: a browser
// link registers and updates its tabs like on any server.
#include "server/ipc/tests/ipc_test_client.h"

#include "common/paths.h"
#include "tests/support/server_process.h"

#include <gtest/gtest.h>

namespace {

using ipctest::text;

TEST(IpcServerBrowser, ABrowserLinkRegistersAtOnce) {
  testsupport::TempProfile profile;
  testsupport::ServerProcess server(profile, {});
  ASSERT_TRUE(server.waitForLog("Orvanta server successfully started.")) << server.log().toStdString();

  ipctest::RawClient link(QString::fromStdString(core::localEndpointAddress(core::serverPipeName())));
  ASSERT_TRUE(link.isConnected());
  EXPECT_EQ(text(link.call("Ipc/browserInit", R"({"req":{"id":"firefox","name":"Firefox","protocolVersion":2}})", 1)),
            R"({"id":1,"jsonrpc":"2.0","result":null})");
  EXPECT_EQ(text(link.call("Ipc/browserTabsChanged", R"({"tabs":[{"id":1,"title":"A"}]})", 2)),
            R"({"id":2,"jsonrpc":"2.0","result":null})");
}

} // namespace
