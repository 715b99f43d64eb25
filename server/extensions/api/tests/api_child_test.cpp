// A tiny extension in the real extension-manager child, its calls forwarded from the manager's
// "Manager/extensionMessage" of its session into a server with a test UI service: the replies
// resolve or reject the extension's calls, which the tool returns as its output.
#include "server/extensions/api/tests/fake_ui.h"

#include "server/core/directories.h"
#include "server/extensions/api/extension_manager_bus.h"
#include "server/extensions/api/server.h"
#include "server/extensions/manager/extension_manager.h"
#include "tests/support/scoped_state.h"
#include "tests/support/temp_profile.h"
#include "tests/support/test_files.h"
#include "tests/support/wait_until.h"

#include <QStandardPaths>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using apitest::FakeUI;

template <class T> manager::Result<T> waited(const manager::Future<T> &future) {
  EXPECT_TRUE(testsupport::waitUntil([&] { return future.isFinished(); }, std::chrono::seconds(30)));
  if (!future.isFinished())
    return std::unexpected(std::string("no answer"));
  return future.result();
}

TEST(ExtensionApiInTheChild, RepliesSettleTheExtensionsCalls) {
  testsupport::TempProfile profile;
  testsupport::ScopedVariable node{"ORVANTA_NODE_BIN", QStandardPaths::findExecutable(QStringLiteral("node"))};
  ExtensionManager manager;
  ASSERT_TRUE(manager.start());

  struct Row {
    std::string body;
    manager::LaunchResult expected;
  };
  const Row rows[] = {
      {"async () => await globalThis.orvanta.client.UI.getSelectedText()", {"from the server", std::nullopt}},
      {"async () => { try { await globalThis.orvanta.client.UI.hideToast('t'); return 'hidden'; }"
       " catch (error) { return 'failed: ' + error; } }",
       {"failed: Failed to hide the toast", std::nullopt}},
      {"async () => { try { await globalThis.orvanta.client.request('UI/nope', {}); return 'answered'; }"
       " catch (error) { return 'failed: ' + error; } }",
       {"failed: Method not found: UI/nope", std::nullopt}},
  };
  int count = 0;
  for (const Row &row : rows) {
    SCOPED_TRACE(row.body);
    ExtensionManagerBus bus(manager);
    tsapi::RpcTransport channel(&bus);
    auto *ui = new FakeUI(&channel);
    ui->selectedText = apitest::ready(std::string("from the server"));
    ui->voidAnswers.push_back(apitest::readyError<void>("Failed to hide the toast"));
    tsapi::Server server(&channel, tsapi::Services{.ui = ui});

    std::string session;
    const auto connection = QObject::connect(&manager, &ExtensionManager::extensionMessageReceived,
                                             [&](const std::string &sessionId, std::string_view payload) {
                                               if (!session.empty() && sessionId == session)
                                                 server.handleMessage(payload);
                                             });
    const fs::path entrypoint = fs::path(profile.root().toStdString()) / "extension" /
                                ("command-" + std::to_string(++count) + ".js");
    testsupport::writeFile(entrypoint, "'use strict';\nexports.default = " + row.body + ";\n");
    manager::Manager_load_Params load;
    load.opts.mode = manager::CommandMode::Tool;
    load.opts.orvanta_path = core::dataDir().string();
    load.opts.entrypoint = entrypoint.string();
    load.opts.command_name = "tool-" + std::to_string(count);
    load.opts.extension_id = "sample";
    load.opts.extension_name = "sample-extension";
    load.opts.owner_or_author_name = "someone";
    const auto loaded = waited(manager.client().service()->load(load));
    ASSERT_TRUE(loaded) << loaded.error();
    session = loaded->session_id;
    bus.setSessionId(session);

    const auto ready = waited(manager.client().service()->ready({session}));
    ASSERT_TRUE(ready) << ready.error();
    EXPECT_EQ(ready->output, row.expected.output);
    EXPECT_EQ(ready->error, row.expected.error);
    QObject::disconnect(connection);
    (void)waited(manager.client().service()->unload({session}));
  }
  EXPECT_TRUE(manager.stop());
}

} // namespace
