// Runs of extension commands through the real extension-manager child: headless runs end once
// with their outcome (output, error, time limit, missing preference), a launcher run's view is on
// the stack before the extension starts, its crash shows the crash page, other sessions are left
// alone, a child that goes ends every live run, an extension reads the desktop's applications
// and windows through its API, and one written against the API package reaches the services. A
// command whose file is no regular file inside its extension's folder, or a huge one, is refused
// with its reason before the child sees it, and the commands after it run.
#include "server/extensions/api/ext_ui_service.h"
#include "server/extensions/api/extension.h"
#include "server/extensions/api/extension_command_runtime.h"
#include "tests/support/extensions/test_extension_command.h"

#include "server/apps/app_service.h"
#include "server/core/application_context.h"
#include "server/core/local_storage_service.h"
#include "server/core/pid_file.h"
#include "server/core/service_registry.h"
#include "server/core/toast_service.h"
#include "server/desktop/window_manager.h"
#include "server/extensions/extension_registry.h"
#include "server/extensions/manager/extension_manager.h"
#include "server/extensions/manager/manager_service.h"
#include "server/extensions/views/extension_error_view_host.h"
#include "server/extensions/views/extension_list_model.h"
#include "server/extensions/views/extension_view_host.h"
#include "server/themes/theme_service.h"
#include "server/views/list_view_host.h"
#include "server/views/navigation_controller.h"
#include "tests/support/core/profile_database.h"
#include "tests/support/desktop/test_desktop.h"
#include "tests/support/fifo_watchdog.h"
#include "tests/support/log_capture.h"
#include "tests/support/root/fake_app_database.h"
#include "tests/support/scoped_state.h"
#include "tests/support/temp_profile.h"
#include "tests/support/wait_until.h"

#include <QCoreApplication>
#include <QLocale>
#include <QStandardPaths>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <optional>
#include <tuple>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

namespace fs = std::filesystem;
using testsupport::TestExtensionCommand;
using Outcome = ExtensionCommandRuntime::Outcome;
constexpr auto kWait = std::chrono::seconds(30);

class RuntimeChild : public testing::Test {
protected:
  RuntimeChild() {
    // A worker that starts slowly on a busy machine must not be unloaded for it: no test here is
    // about the handshake's own limit.
    qputenv("ORVANTA_HANDSHAKE_TIMEOUT_MS", "30000");
    registry.setExtensionManager(std::make_unique<ExtensionManager>());
    registry.setToastService(std::make_unique<ToastService>());
    registry.setAppContext(&context);
    context.services = &registry;
    context.navigation = nav.get();
    nav->pushView(new ListViewHost);
    EXPECT_TRUE(manager().start());
  }
  ~RuntimeChild() override {
    nav.reset();
    testsupport::settle(std::chrono::milliseconds(20));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    manager().stop();
    qunsetenv("ORVANTA_HANDSHAKE_TIMEOUT_MS");
  }

  ExtensionManager &manager() { return *registry.extensionManager(); }

  std::shared_ptr<TestExtensionCommand> command(const std::string &id, const std::string &body,
                                                CommandMode mode = CommandMode::NoView) {
    std::string script = "'use strict';\n";
    if (mode == CommandMode::View)
      script += "const React = require('react');\nconst h = React.createElement;\n";
    return std::make_shared<TestExtensionCommand>(folder, id, script + "exports.default = " + body + ";\n", mode);
  }

  // A headless run to its end; none when it does not end in time.
  std::optional<Outcome> run(const std::shared_ptr<TestExtensionCommand> &cmd,
                             std::optional<std::string> toolArguments = std::nullopt,
                             int timeoutMs = ExtensionCommandRuntime::kHeadlessTimeoutMs) {
    std::optional<Outcome> outcome;
    int completions = 0;
    const auto started = runBackgroundExtensionCommand(
        registry, cmd,
        [&](const Outcome &result) {
          outcome = result;
          ++completions;
        },
        std::move(toolArguments), timeoutMs);
    EXPECT_TRUE(started) << (started ? "" : started.error());
    testsupport::waitUntil([&] { return outcome.has_value(); }, kWait);
    testsupport::settle(std::chrono::milliseconds(50));
    EXPECT_LE(completions, 1);
    return outcome;
  }

  testsupport::TempProfile profile;
  testsupport::ScopedVariable node{"ORVANTA_NODE_BIN", QStandardPaths::findExecutable(QStringLiteral("node"))};
  fs::path folder = fs::path(profile.root().toStdString()) / "extensions" / "sample";
  ServiceRegistry registry;
  ApplicationContext context;
  std::unique_ptr<NavigationController> nav = std::make_unique<NavigationController>(&context);
};

TEST_F(RuntimeChild, HeadlessRunsEndWithTheirOutcome) {
  struct Case {
    const char *name;
    std::string body;
    std::optional<std::string> tool;
    Outcome outcome;
  };
  const Case cases[] = {
      {"no-view command", "async () => {}", std::nullopt, std::string()},
      {"tool output", "(args) => 'got ' + args.city", std::string(R"({"city":"Oslo"})"), std::string("got Oslo")},
      {"tool error", "() => { throw new Error('no city'); }", std::string("{}"), std::unexpected(std::string("no city"))},
  };
  int index = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<Outcome> outcome = run(command("run-" + std::to_string(++index), c.body), c.tool);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(*outcome, c.outcome);
  }
}

TEST_F(RuntimeChild, AFailingCommandEndsOnceAndItsCrashIsLogged) {
  testsupport::LogCapture log;
  const std::optional<Outcome> outcome = run(command("failing", "() => { throw new Error('broken'); }"));
  ASSERT_TRUE(outcome);
  ASSERT_FALSE(*outcome);
  EXPECT_TRUE(outcome->error().starts_with("Error: broken")) << outcome->error();
  ASSERT_TRUE(testsupport::waitUntil([&] {
    return std::ranges::any_of(log.texts(QtCriticalMsg), [](const std::string &line) { return line.starts_with("Got crash"); });
  }, kWait));
}

TEST_F(RuntimeChild, ARunThatNeverEndsTimesOutAndIsUnloaded) {
  std::optional<Outcome> outcome;
  const auto started = runBackgroundExtensionCommand(
      registry, command("forever", "() => new Promise(() => {})"), [&](const Outcome &result) { outcome = result; },
      std::nullopt, 40000);
  ASSERT_TRUE(started);
  QPointer<ExtensionCommandRuntime> runtime = *started;
  EXPECT_EQ(runtime->timeoutTimer().interval(), 40000);
  EXPECT_EQ(ExtensionCommandRuntime::kHeadlessTimeoutMs, 60000);
  ASSERT_TRUE(testsupport::waitUntil([&] { return runtime && !runtime->sessionId().empty(); }, kWait));
  const std::string session = runtime->sessionId();
  // The run is under way: its time is up now, however long the worker took to start.
  ASSERT_TRUE(runtime->timeoutTimer().isActive());
  const_cast<QTimer &>(runtime->timeoutTimer()).setInterval(0);
  ASSERT_TRUE(testsupport::waitUntil([&] { return outcome.has_value(); }, kWait));
  EXPECT_EQ(*outcome, Outcome(std::unexpected(std::string("The command timed out."))));
  ASSERT_TRUE(testsupport::waitUntil([&] { return runtime.isNull(); }, kWait));
  // The run's unload took the session: the child no longer knows it (a running one would say it
  // has already started).
  const auto ready = manager().client().service()->ready({session});
  ASSERT_TRUE(testsupport::waitUntil([&] { return ready.isFinished(); }, kWait));
  ASSERT_TRUE(ready.result());
  EXPECT_EQ(ready.result()->error, "No extension with session id " + session);
}

TEST_F(RuntimeChild, AMissingRequiredPreferenceStopsAHeadlessRunBeforeItStarts) {
  auto cmd = command("needs-token", "async () => 'ran'");
  Preference token;
  token.name = QStringLiteral("token");
  token.title = QStringLiteral("API Token");
  token.required = true;
  cmd->extensionDeclarations = {token};
  std::optional<Outcome> outcome;
  const auto started = runBackgroundExtensionCommand(registry, cmd, [&](const Outcome &result) { outcome = result; });
  ASSERT_TRUE(started);
  // Ended at once: nothing was sent.
  ASSERT_TRUE(outcome);
  EXPECT_EQ(*outcome, Outcome(std::unexpected(std::string("Set the \"API Token\" preference in extension settings first."))));
}

TEST_F(RuntimeChild, WithoutARunningManagerNothingIsMade) {
  manager().stop();
  const auto started = runBackgroundExtensionCommand(registry, command("idle", "async () => {}"), [](const Outcome &) {});
  ASSERT_FALSE(started);
  EXPECT_EQ(started.error(), "The extension runtime is not running.");
}

TEST_F(RuntimeChild, FinishingTwiceCompletesOnce) {
  int completions = 0;
  auto *runtime = new ExtensionCommandRuntime(command("twice", "async () => {}"));
  runtime->setContext(&context);
  runtime->setHeadless(true);
  runtime->setCompletion([&](const Outcome &) { ++completions; });
  QPointer<ExtensionCommandRuntime> guarded(runtime);
  runtime->finish(std::string("one"));
  runtime->finish(std::string("two"));
  runtime->fail("three");
  EXPECT_EQ(completions, 1);
  ASSERT_TRUE(testsupport::waitUntil([&] {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return guarded.isNull();
  }));
}

// A launcher run: the view first, then the extension's renders; its crash shows the crash page.
TEST_F(RuntimeChild, ALauncherRunShowsItsViewAndItsCrash) {
  auto cmd = command("page",
                     "() => { setTimeout(() => { throw new Error('kaput'); }, 300);"
                     " return h('list', {}, h('list-item', { title: 'Hello' })); }",
                     CommandMode::View);
  nav->launchCommand(cmd, {});
  ASSERT_TRUE(nav->topFrame());
  QPointer<ExtensionCommandRuntime> guarded(qobject_cast<ExtensionCommandRuntime *>(nav->topFrame()->context()));
  ASSERT_TRUE(guarded);
  auto *host = qobject_cast<ExtensionViewHost *>(nav->currentView());
  ASSERT_TRUE(host) << "the view is pushed before the extension loads";
  EXPECT_EQ(nav->currentViewState()->navigationTitle, "Sample page");
  ASSERT_TRUE(testsupport::waitUntil([&] { return host->viewType() == "list"; }, kWait));

  testsupport::LogCapture log;
  ASSERT_TRUE(testsupport::waitUntil([&] { return qobject_cast<ExtensionErrorViewHost *>(nav->currentView()); }, kWait));
  auto *crash = qobject_cast<ExtensionErrorViewHost *>(nav->currentView());
  EXPECT_TRUE(crash->stackTrace().contains("kaput"));
  EXPECT_EQ(nav->currentViewState()->navigationTitle, "Sample page - Crash handler");
  EXPECT_EQ(nav->viewCount(), 2u);
  // The crash closed the command's views, and its frame the run.
  ASSERT_TRUE(testsupport::waitUntil([&] {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return guarded.isNull();
  }, kWait));
}

// A tree near the frame's limit is shown: it travels as JSON from the extension to the view, so
// its frame is about its own size. Twelve items each with a keyword of 512 Ki quotes make 12 MiB
// of tree once written, which would not fit a frame written into a string once more.
TEST_F(RuntimeChild, ATreeNearTheFrameLimitReachesTheView) {
  auto cmd = command("big",
                     "() => h('list', {}, Array.from({ length: 12 }, (_, i) => h('list-item', {"
                     " key: String(i), title: 'item ' + i, keywords: ['\"'.repeat(512 * 1024)] })))",
                     CommandMode::View);
  testsupport::LogCapture log;
  nav->launchCommand(cmd, {});
  auto *host = qobject_cast<ExtensionViewHost *>(nav->currentView());
  ASSERT_TRUE(host);
  ASSERT_TRUE(testsupport::waitUntil([&] { return host->listContent() && host->listContent()->rowCount() == 12; },
                                     kWait));
  EXPECT_EQ(host->listContent()->index(11).data(SectionListModel::TitleRole).toString(), "item 11");
  for (const testsupport::LogLine &line : log.lines)
    EXPECT_EQ(line.text.find("not sent"), std::string::npos) << line.text;
}

// An extension under development shows it beside the title while its launcher run lives.
TEST_F(RuntimeChild, ADevelopmentSessionMarksTheTitleUntilTheRunIsUnloaded) {
  std::vector<std::string> suffixes;
  QObject::connect(nav.get(), &NavigationController::navigationSuffixIconChanged,
                   [&](const std::optional<ImageURL> &icon) { suffixes.push_back(icon ? icon->name().toStdString() : "-"); });
  manager().startDevelopmentSession(QStringLiteral("sample"));
  nav->launchCommand(command("dev", "() => h('list', {})", CommandMode::View), {});
  EXPECT_EQ(suffixes, std::vector<std::string>{"hammer"});
  auto *host = qobject_cast<ExtensionViewHost *>(nav->currentView());
  ASSERT_TRUE(host);
  ASSERT_TRUE(testsupport::waitUntil([&] { return host->viewType() == "list"; }, kWait));
  nav->popToRoot(true);
  ASSERT_TRUE(testsupport::waitUntil([&] { return suffixes.size() == 2; }, kWait));
  EXPECT_EQ(suffixes.back(), "-");
  manager().stopDevelopmentSession(QStringLiteral("sample"));
}

TEST_F(RuntimeChild, ACrashOfAnotherSessionChangesNothing) {
  std::optional<Outcome> outcome;
  const auto started = runBackgroundExtensionCommand(
      registry, command("waits", "() => new Promise(() => {})"), [&](const Outcome &result) { outcome = result; });
  ASSERT_TRUE(started);
  QPointer<ExtensionCommandRuntime> runtime = *started;
  ASSERT_TRUE(testsupport::waitUntil([&] { return runtime && !runtime->sessionId().empty(); }, kWait));
  emit manager().extensionCrashed("someone-else", "not yours");
  emit manager().client().service()->extensionMessage("someone-else", R"({"jsonrpc":"2.0","id":1,"method":"UI/popToRoot","params":{}})");
  EXPECT_FALSE(outcome);
  runtime->finish(std::unexpected(std::string("The tool was cancelled.")));
  ASSERT_TRUE(outcome);
  EXPECT_EQ(*outcome, Outcome(std::unexpected(std::string("The tool was cancelled."))));
}

TEST_F(RuntimeChild, AChildThatGoesEndsEveryLiveRun) {
  std::vector<Outcome> outcomes;
  std::vector<QPointer<ExtensionCommandRuntime>> runs;
  for (const char *id : {"one", "two"}) {
    const auto started = runBackgroundExtensionCommand(registry, command(id, "() => new Promise(() => {})"),
                                                       [&](const Outcome &result) { outcomes.push_back(result); });
    ASSERT_TRUE(started);
    runs.push_back(*started);
  }
  ASSERT_TRUE(testsupport::waitUntil([&] {
    return std::ranges::all_of(runs, [](const auto &run) { return run && !run->sessionId().empty(); });
  }, kWait));
  const auto pid = core::PidFile("extension-manager").readPid();
  ASSERT_TRUE(pid);
  ASSERT_EQ(::kill(pid_t(*pid), SIGKILL), 0);
  ASSERT_TRUE(testsupport::waitUntil([&] { return outcomes.size() == 2; }, kWait));
  for (const Outcome &outcome : outcomes) {
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error(), "The extension manager stopped.");
  }
}

TEST_F(RuntimeChild, AnExtensionListsTheApplicationsAndWindowsOfTheDesktop) {
  auto database = std::make_unique<testsupport::FakeAppDatabase>();
  database->applications = {testsupport::app(u"zed"_s, u"Zed"_s), testsupport::app(u"notes"_s, u"Notes"_s)};
  database->byKey[u"notes.exe"_s] = database->applications[1];
  registry.setAppService(std::make_unique<AppService>([&database] { return std::move(database); }));
  auto backend = std::make_unique<testsupport::TestWindowManager>();
  testsupport::TestWindowManager *windows = backend.get();
  WindowManager::Candidates candidates;
  candidates.push_back(std::move(backend));
  registry.setWindowManager(std::make_unique<WindowManager>(std::move(candidates)));
  windows->changeWindows({testsupport::makeWindow({.id = u"1"_s, .title = u"Todo"_s, .wmClass = u"notes.exe"_s}),
                          testsupport::makeWindow({.id = u"2"_s, .title = u"Shell"_s, .wmClass = u"sh"_s})});

  const std::optional<Outcome> outcome = run(
      command("desktop", "async () => {\n"
                         "  const { Application, WindowManagement } = globalThis.orvanta.client;\n"
                         "  const apps = (await Application.list()).map((app) => app.name);\n"
                         "  const shown = (await WindowManagement.getWindows())\n"
                         "    .map((w) => w.title + '@' + (w.app ? w.app.id : '-'));\n"
                         "  return apps.join(',') + ' | ' + shown.join(',');\n"
                         "}"),
      std::string("{}"));
  ASSERT_TRUE(outcome);
  EXPECT_EQ(*outcome, Outcome(std::string("Notes,Zed | Todo@notes,Shell@-")));
}

// The API package end to end: its toast reaches the toast service and its application list comes
// from the application service, for an extension that imports both packages.
TEST_F(RuntimeChild, AnExtensionOfTheApiPackageShowsAToastAndListsApplications) {
  auto database = std::make_unique<testsupport::FakeAppDatabase>();
  database->applications = {testsupport::app(u"zed"_s, u"Zed"_s), testsupport::app(u"notes"_s, u"Notes"_s)};
  registry.setAppService(std::make_unique<AppService>([&database] { return std::move(database); }));
  std::vector<std::tuple<QString, QString, ToastStyle>> toasts;
  QObject::connect(registry.toastService(), &ToastService::toastActivated, [&](const Toast *toast) {
    toasts.emplace_back(toast->title(), toast->message(), toast->style());
  });

  const std::optional<Outcome> outcome = run(
      command("package", "async () => {\n"
                         "  const { showToast, Toast, getApplications } = require('@orvanta/api');\n"
                         "  const raycast = require('@raycast/api');\n"
                         "  await showToast({ style: Toast.Style.Failure, title: 'Failed to sync', message: 'offline' });\n"
                         "  const names = (await getApplications()).map((app) => app.name);\n"
                         "  const ids = (await raycast.getApplications()).map((app) => app.bundleId);\n"
                         "  return names.join(',') + ' | ' + ids.join(',');\n"
                         "}"),
      std::string("{}"));
  ASSERT_TRUE(outcome);
  EXPECT_EQ(*outcome, Outcome(std::string("Notes,Zed | notes,zed")));
  ASSERT_EQ(toasts.size(), 1u);
  EXPECT_EQ(toasts[0], std::make_tuple(u"Failed to sync"_s, u"offline"_s, ToastStyle::danger));
}

// The accessories of a row as "text|tooltip", in order.
std::vector<std::string> accessoriesOf(const QModelIndex &row) {
  std::vector<std::string> shown;
  for (const QVariant &accessory : row.data(SectionListModel::ItemAccessoryRole).toList()) {
    const QVariantMap map = accessory.toMap();
    shown.push_back((map.value(u"text"_s).toString() + u'|' + map.value(u"tooltip"_s).toString()).toStdString());
  }
  return shown;
}

// An extension as community extensions are installed (fixtures/recent-notes: its manifest and
// its command bundled into CommonJS on the Raycast API and the JSX runtime), read by the registry
// and run by the real manager: its dates show how long before the list's clock each note was
// edited, with the full time as the tooltip or the extension's own; a date that names no time
// leaves its accessory out and says so in the log; the older accessoryTitle and accessoryIcon
// show as one accessory.
TEST_F(RuntimeChild, ACommunityListShowsItsDatesAsTimesAgoAndItsOlderAccessory) {
  // The rows' colours come from the installed theme, as the start-up installs the server's.
  ThemeService::instance();
  const fs::path installed = fs::path(profile.root().toStdString()) / "extensions-user";
  fs::create_directories(installed);
  fs::copy(ORVANTA_RECENT_NOTES_FIXTURE, installed / "recent-notes", fs::copy_options::recursive);
  ExtensionRegistry extensions(nullptr, {installed});
  const std::vector<ExtensionManifest> manifests = extensions.scanAll();
  ASSERT_EQ(manifests.size(), 1u);
  const Extension extension(manifests[0]);
  ASSERT_EQ(extension.extensionCommands().size(), 1u);

  testsupport::LogCapture log;
  nav->launchCommand(extension.extensionCommands()[0], {});
  auto *host = qobject_cast<ExtensionViewHost *>(nav->currentView());
  ASSERT_TRUE(host);
  ASSERT_TRUE(testsupport::waitUntil([&] { return host->listContent() && host->listContent()->rowCount() == 5; },
                                     kWait));
  ExtensionListModel *list = host->listContent();
  const QDateTime noon(QDate(2026, 3, 1), QTime(12, 0), QTimeZone::UTC);
  list->setClock([noon] { return noon; });
  EXPECT_TRUE(list->relativeTimeTimer()->isActive());

  const QDateTime nine = QDateTime(QDate(2026, 3, 1), QTime(9, 0), QTimeZone::UTC).toLocalTime();
  const QString nineShown = QLocale::system().toString(nine.time(), QLocale::ShortFormat);
  const std::vector<std::string> groceries = accessoriesOf(list->index(0));
  ASSERT_EQ(groceries.size(), 1u);
  EXPECT_TRUE(groceries[0].starts_with("3h|")) << groceries[0];
  EXPECT_NE(groceries[0].find(nineShown.toStdString()), std::string::npos) << groceries[0];
  EXPECT_NE(groceries[0].find("2026"), std::string::npos) << groceries[0];
  EXPECT_EQ(accessoriesOf(list->index(1)), (std::vector<std::string>{"work|", "5m|Edited by Ada"}));
  const QVariantMap standup = list->index(1).data(SectionListModel::ItemAccessoryRole).toList().value(1).toMap();
  EXPECT_TRUE(standup.contains(u"color"_s)) << "the date's colour";

  const QVariantList trip = list->index(2).data(SectionListModel::ItemAccessoryRole).toList();
  ASSERT_EQ(trip.size(), 1);
  EXPECT_EQ(trip[0].toMap().value(u"text"_s).toString(), u"draft"_s);
  EXPECT_TRUE(trip[0].toMap().value(u"icon"_s).toString().contains(u"pencil"_s)) << trip[0].toMap().value(u"icon"_s).toString().toStdString();

  EXPECT_EQ(accessoriesOf(list->index(3)), (std::vector<std::string>{"kept|"}));
  bool told = false;
  for (const testsupport::LogLine &line : log.lines)
    told = told || line.text.find("date is no ISO 8601 time; it is left out: Invalid Date") != std::string::npos;
  EXPECT_TRUE(told) << "a log line for the note whose date names no time";

  const std::vector<std::string> taxes = accessoriesOf(list->index(4));
  ASSERT_EQ(taxes.size(), 1u);
  EXPECT_TRUE(taxes[0].starts_with("1y|")) << taxes[0];
}

// Local storage end to end: what one run of an extension keeps, its next run reads back, with the
// types it stored, in the extension's own namespace.
TEST_F(RuntimeChild, AnExtensionReadsInItsNextRunWhatItStored) {
  testsupport::ProfileMainDatabase opened = testsupport::openProfileMainDatabase(false);
  ASSERT_TRUE(opened.database) << opened.database.error();
  registry.setLocalStorage(std::make_unique<LocalStorageService>(opened.database.connection()));

  const std::optional<Outcome> stored =
      run(command("keep", "async () => {\n"
                          "  const { LocalStorage } = require('@orvanta/api');\n"
                          "  await LocalStorage.setItem('since', 1700000000000);\n"
                          "  await LocalStorage.setItem('seen', true);\n"
                          "  return 'stored';\n"
                          "}"),
          std::string("{}"));
  const std::optional<Outcome> read =
      run(command("read", "async () => {\n"
                          "  const { LocalStorage } = require('@orvanta/api');\n"
                          "  const since = await LocalStorage.getItem('since');\n"
                          "  const seen = await LocalStorage.getItem('seen');\n"
                          "  const missing = await LocalStorage.getItem('missing');\n"
                          "  return [typeof since, since, typeof seen, seen, String(missing)].join(' ');\n"
                          "}"),
          std::string("{}"));
  const QJsonObject items = registry.localStorage()->listNamespaceItems(u"sample:data"_s);
  // The service goes before the database it uses.
  registry.setLocalStorage(std::unique_ptr<LocalStorageService>());

  ASSERT_TRUE(stored && read);
  EXPECT_EQ(*stored, Outcome(std::string("stored")));
  EXPECT_EQ(*read, Outcome(std::string("number 1700000000000 boolean true undefined")));
  EXPECT_EQ(items, (QJsonObject{{"since", 1700000000000.0}, {"seen", true}}));
}

// The file the worker would import is looked at first. A FIFO there held one of the child's four
// file threads for good (after four launches no other command ran), a link to /dev/zero had the
// child read until it held gigabytes, a link out of the folder imported what the extension does
// not hold. Each is refused with its reason, from the launcher (a toast, nothing pushed) and in the
// background (the outcome), and the child runs the next commands.
TEST_F(RuntimeChild, ACommandWhoseFileIsNoRegularFileOfItsFolderIsRefusedAndTheNextRuns) {
  std::vector<QString> toasts;
  QObject::connect(registry.toastService(), &ToastService::toastActivated, [&](const Toast *toast) {
    toasts.push_back(toast->title());
  });
  const fs::path outside = fs::path(profile.root().toStdString()) / "elsewhere.js";
  testsupport::writeFile(outside, "'use strict';\nexports.default = async () => 'not ours';\n");
  std::vector<std::unique_ptr<testsupport::FifoWatchdog>> fifos;
  struct Case {
    const char *name;
    std::function<void(const fs::path &)> make;
    const char *reason;
  };
  const Case cases[] = {
      {"fifo", [&](const fs::path &file) { fifos.push_back(std::make_unique<testsupport::FifoWatchdog>(file)); },
       "is not a regular file"},
      {"zero", [](const fs::path &file) { fs::create_symlink("/dev/zero", file); }, "is not a regular file"},
      {"outside", [&](const fs::path &file) { fs::create_symlink(outside, file); },
       "leads out of the extension's folder"},
      {"huge", [](const fs::path &file) { fs::resize_file(file, ExtensionCommandRuntime::kMaxEntrypointBytes + 1); },
       "is larger than 64 MiB"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // One file for both: a view command from the launcher, and the same run in the background.
    auto page = command(c.name, "() => h('list', {})", CommandMode::View);
    auto background = command(c.name, "async () => 'ran'");
    if (std::string_view(c.name) != "huge")
      fs::remove(page->entrypoint());
    c.make(page->entrypoint());
    const std::string reason = "the command's file dist/" + std::string(c.name) + ".js " + c.reason;

    toasts.clear();
    const BaseView *root = nav->currentView();
    nav->launchCommand(page, {});
    EXPECT_EQ(nav->currentView(), root) << "no view of the command is pushed";
    EXPECT_EQ(toasts, std::vector<QString>{"Failed to load extension: " + QString::fromStdString(reason)});
    const std::optional<Outcome> outcome = run(background);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(*outcome, Outcome(std::unexpected(reason)));
  }
  for (const auto &fifo : fifos)
    EXPECT_FALSE(fifo->fired()) << "the FIFO was waited on";

  EXPECT_EQ(run(command("after", "async () => 'still runs'"), std::string("{}")), Outcome(std::string("still runs")));
  nav->launchCommand(
      command("page-after", "() => h('list', {}, h('list-item', { title: 'Shown' }))", CommandMode::View), {});
  auto *host = qobject_cast<ExtensionViewHost *>(nav->currentView());
  ASSERT_TRUE(host);
  EXPECT_TRUE(testsupport::waitUntil([&] { return host->viewType() == "list"; }, kWait));
}

} // namespace
