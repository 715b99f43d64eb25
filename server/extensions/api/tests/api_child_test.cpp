// A tiny extension in the real extension-manager child, its calls forwarded from the manager's
// "Manager/extensionMessage" of its session into a server with a test UI service: the replies
// resolve or reject the extension's calls, which the tool returns as its output.
#include "server/extensions/api/tests/fake_ui.h"

#include "server/core/application_context.h"
#include "server/core/directories.h"
#include "server/core/toast_service.h"
#include "server/extensions/api/ext_ui_service.h"
#include "server/extensions/api/extension_manager_bus.h"
#include "server/extensions/api/server.h"
#include "server/extensions/manager/extension_manager.h"
#include "server/extensions/views/extension_view_host.h"
#include "server/views/navigation_controller.h"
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

// A tool command of the sample extension at `entrypoint`.
manager::Manager_load_Params toolLoad(const fs::path &entrypoint, std::string commandName) {
  manager::Manager_load_Params load;
  load.opts.mode = manager::CommandMode::Tool;
  load.opts.orvanta_path = core::dataDir().string();
  load.opts.entrypoint = entrypoint.string();
  load.opts.command_name = std::move(commandName);
  load.opts.extension_id = "sample";
  load.opts.extension_name = "sample-extension";
  load.opts.owner_or_author_name = "someone";
  return load;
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
    const fs::path entrypoint = fs::path(profile.root().toStdString()) / "extension" /
                                ("command-" + std::to_string(++count) + ".js");
    testsupport::writeFile(entrypoint, "'use strict';\nexports.default = " + row.body + ";\n");
    const auto loaded = waited(manager.client().service()->load(toolLoad(entrypoint, "tool-" + std::to_string(count))));
    ASSERT_TRUE(loaded) << loaded.error();
    session = loaded->session_id;
    bus.setSessionId(session);
    manager.routeSession(session, &manager, [&](std::string_view payload) { server.handleMessage(payload); });

    const auto ready = waited(manager.client().service()->ready({session}));
    ASSERT_TRUE(ready) << ready.error();
    EXPECT_EQ(ready->output, row.expected.output);
    EXPECT_EQ(ready->error, row.expected.error);
    manager.leaveSession(session);
    (void)waited(manager.client().service()->unload({session}));
  }
  EXPECT_TRUE(manager.stop());
}

// An extension that hands the launcher texts past the bound of one text and more form fields than
// one render may hold, in the real child against the real UI service: every call is answered with
// an error it catches, nothing reaches the view, and the calls after them are answered as usual.
TEST(ExtensionApiInTheChild, OversizedTextsAndViewsAreAnsweredWithAnError) {
  testsupport::TempProfile profile;
  testsupport::ScopedVariable node{"ORVANTA_NODE_BIN", QStandardPaths::findExecutable(QStringLiteral("node"))};
  ExtensionManager manager;
  ASSERT_TRUE(manager.start());
  ExtensionManagerBus bus(manager);
  tsapi::RpcTransport channel(&bus);
  ApplicationContext context;
  NavigationController navigation(&context);
  navigation.showWindow();
  context.navigation = &navigation;
  ToastService toasts;
  auto *ui = new ExtUIService(&channel, &navigation, nullptr, nullptr, &toasts, nullptr);
  tsapi::Server server(&channel, tsapi::Services{.ui = ui});

  std::string session;
  const fs::path entrypoint = fs::path(profile.root().toStdString()) / "extension" / "flood.js";
  testsupport::writeFile(entrypoint, R"JS('use strict';
exports.default = async () => {
  const ui = globalThis.orvanta.client.UI;
  const word = 'w'.repeat(1024 * 1024 + 1);
  const fields = [];
  for (let i = 0; i < 10000; ++i) fields.push({ $t: 'text-field', id: 'f' + i });
  const view = (root) => JSON.stringify({ views: [{ dirty: true, root }] });
  const calls = [
    () => ui.pushView(),
    () => ui.render(view({ $t: 'detail', markdown: word })),
    () => ui.render(view({ $t: 'list', children: [{ $t: 'list-item', title: word }] })),
    () => ui.render(view({ $t: 'form', children: fields })),
    () => ui.showHud(word, false, 'Default'),
    () => ui.render(view({ $t: 'list', children: [{ $t: 'list-item', title: 'after' }] })),
  ];
  const outcomes = [];
  for (const call of calls) {
    try { await call(); outcomes.push('ok'); } catch (error) { outcomes.push(String(error)); }
  }
  return outcomes.join('\n');
};
)JS");
  const auto loaded = waited(manager.client().service()->load(toolLoad(entrypoint, "flood")));
  ASSERT_TRUE(loaded) << loaded.error();
  session = loaded->session_id;
  bus.setSessionId(session);
  manager.routeSession(session, &manager, [&](std::string_view payload) { server.handleMessage(payload); });

  const auto ready = waited(manager.client().service()->ready({session}));
  ASSERT_TRUE(ready) << ready.error();
  const std::string tooLong = "Text too long: at most 1048576 bytes may stand in one text";
  const std::string tooManyRows =
      "Too many form rows: at most 256 fields, descriptions and separators may stand in one render";
  EXPECT_EQ(ready->output, "ok\n" + tooLong + "\n" + tooLong + "\n" + tooManyRows + "\n" + tooLong + "\nok");
  EXPECT_EQ(ready->error, std::nullopt);

  // Only the last render reached the view.
  const std::vector<ExtensionViewHost *> hosts = ui->viewHosts();
  ASSERT_EQ(hosts.size(), 1u);
  const auto shown = [&] {
    ExtensionListModel *list = hosts[0] ? hosts[0]->listContent() : nullptr;
    return list && list->rowCount() > 0 ? list->index(0).data(SectionListModel::TitleRole).toString() : QString();
  };
  EXPECT_TRUE(testsupport::waitUntil([&] { return shown() == QStringLiteral("after"); }, std::chrono::seconds(30)));
  manager.leaveSession(session);
  (void)waited(manager.client().service()->unload({session}));
  EXPECT_TRUE(manager.stop());
}

} // namespace
