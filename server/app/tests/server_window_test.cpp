// orvanta-server with its launcher window on a real X display: the Xvfb that
// tests/support/with-xvfb starts, drawing with OpenGL on Mesa llvmpipe. The window's QML must load
// at start-up, while the server still starts, and the IPC must report the window open.
#include "tests/support/server_process.h"
#include "tests/support/wait_until.h"

#include "clients/ipc/ipc_client.h"

#include <gtest/gtest.h>

#include <iostream>

using testsupport::ServerProcess;
using testsupport::TempProfile;

namespace {

TEST(ServerWindow, OpensOnAnXDisplayWithItsQmlLoaded) {
  ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "run under tests/support/with-xvfb";
  TempProfile profile;
  ServerProcess server(profile, {R"({"open":true,"noExtensionRuntime":true})"}, ServerProcess::Display::Inherited);
  ASSERT_TRUE(testsupport::waitUntil([] { return bool(cli::IpcClient::connect()); }, std::chrono::seconds(30)))
      << server.log().toStdString();
  auto client = cli::IpcClient::connect();
  ASSERT_TRUE(client) << client.error();
  const auto described = client->describe();
  ASSERT_TRUE(described) << described.error();
  EXPECT_TRUE(described->open);
  // The shown window is drawn: its scene graph reports the renderer.
  EXPECT_TRUE(server.waitForLog("RENDERER: llvmpipe")) << server.log().toStdString();

  const QByteArray log = server.log();
  EXPECT_FALSE(log.contains("did not load synchronously")) << log.toStdString();
  // The scene graph's report goes to the log; with-xvfb reads the renderer from standard error.
  std::cerr << log.toStdString() << std::flush;
}

} // namespace
