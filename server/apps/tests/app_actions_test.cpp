// The application actions run against a fake application database, the test desktop's runtime
// and a real navigation controller, toast service and file chooser: what each reports on success
// and on failure, the "Open with..." sub-panel, the uninstall flow with its wait for the
// application to quit, and "Save as…" with its write on the thread pool.
#include "server/apps/app_actions.h"

#include "server/apps/app_service.h"
#include "server/config/keybind_manager.h"
#include "server/core/application_context.h"
#include "server/core/file_chooser_service.h"
#include "server/core/service_registry.h"
#include "server/core/toast_service.h"
#include "server/desktop/app_runtime.h"
#include "server/desktop/window_manager.h"
#include "server/views/action_panel_state.h"
#include "server/views/alert_widget.h"
#include "server/views/navigation_controller.h"

#include "tests/support/desktop/test_desktop.h"
#include "tests/support/log_capture.h"
#include "tests/support/root/fake_app_database.h"
#include "tests/support/scoped_state.h"
#include "tests/support/test_files.h"
#include "tests/support/wait_until.h"

#include <QTemporaryDir>
#include <QTimer>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace testsupport;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
namespace fs = std::filesystem;

std::string iconText(const std::optional<ImageURL> &icon) {
  if (!icon)
    return "-";
  std::string text = icon->name().toStdString();
  if (icon->fill())
    text += " fill=" + colorLikeText(*icon->fill()).toStdString();
  return text;
}

// Services, a navigation controller with its window shown, and a journal of what the user would
// see: "closed" (the window hid), "cleared" (the search text), "hud <title> <icon>", "alert".
class ActionBench {
public:
  ActionBench() {
    registry.setAppService(std::make_unique<AppService>([this]() -> std::unique_ptr<AbstractAppDatabase> {
      auto made = std::make_unique<FakeAppDatabase>();
      database = made.get();
      return made;
    }));
    registry.setToastService(std::make_unique<ToastService>());
    registry.setFileChooser(std::make_unique<FileChooserService>());
    registry.setWindowManager(std::make_unique<WindowManager>());
    registry.setAppRuntime(std::make_unique<AppRuntime>(*registry.windowManager(), [this] {
      auto made = std::make_unique<testsupport::TestAppRuntime>();
      runtime = made.get();
      return made;
    }));
    context.services = &registry;
    navigation = std::make_unique<NavigationController>(&context);
    context.navigation = navigation.get();
    navigation->showWindow();

    QObject::connect(navigation.get(), &NavigationController::windowVisiblityChanged, [this](bool visible) {
      if (!visible)
        journal.push_back("closed");
    });
    QObject::connect(navigation.get(), &NavigationController::searchTextTampered, [this](const QString &text) {
      if (text.isEmpty())
        journal.push_back("cleared");
    });
    QObject::connect(navigation.get(), &NavigationController::showHudRequested,
                     [this](const QString &title, const std::optional<ImageURL> &icon) {
                       journal.push_back("hud " + title.toStdString() + " " + iconText(icon));
                     });
    QObject::connect(navigation.get(), &NavigationController::confirmAlertRequested,
                     [this](DialogContentWidget *widget) {
                       journal.push_back("alert");
                       alert.reset(static_cast<CallbackAlertWidget *>(widget));
                     });
  }

  void run(AbstractAction &action) { action.execute(&context); }

  // "<title> <style>" of the toast shown, or empty.
  std::string toast() const {
    const Toast *shown = registry.toastService()->current();
    if (!shown)
      return {};
    return shown->title().toStdString() + (shown->style() == ToastStyle::danger ? " danger" : " other");
  }

  ServiceRegistry registry;
  ApplicationContext context;
  std::unique_ptr<NavigationController> navigation;
  FakeAppDatabase *database = nullptr;
  testsupport::TestAppRuntime *runtime = nullptr;
  std::vector<std::string> journal;
  std::unique_ptr<CallbackAlertWidget> alert;
};

const ApplicationPtr kEditor = app("win32:editor", "Editor");
const ApplicationPtr kConsole = app("win32:console", "Console");

TEST(AppActions, TitlesIconsAndFlags) {
  struct Case {
    std::shared_ptr<AbstractAction> action;
    QString title;
    std::string icon;
    bool danger = false;
    bool closesWindow = false;
  };
  const std::vector<Case> cases = {
      {std::make_shared<OpenWithAction>("/doc.txt"), "Open with...", "arrow-up"},
      {std::make_shared<OpenInTerminalAction>(kConsole, QStringList{"make"}), "Open in Console", ""},
      {std::make_shared<OpenInTerminalAction>(kConsole, QStringList{"make"}, RunInTerminalOptions{}, "Run make"),
       "Run make", ""},
      {std::make_shared<OpenRawProgramAction>(QStringList{"/bin/true"}), "Execute program", "terminal"},
      {std::make_shared<OpenInBrowserAction>(QUrl("https://example.com"), "Open Example"), "Open Example", "link"},
      {std::make_shared<QuitAppAction>(kEditor), "Quit Application", "x-mark-circle", false, true},
      {std::make_shared<ForceQuitAppAction>(kEditor), "Force Quit Application", "x-mark-circle", false, true},
      {std::make_shared<UninstallAppAction>(kEditor), "Uninstall Application", "trash", true},
      {std::make_shared<SaveAsAction>(nullptr), QStringLiteral("Save as\u2026"), "save-document"},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(test.title.toStdString());
    EXPECT_EQ(test.action->title(), test.title);
    if (!test.icon.empty()) {
      EXPECT_EQ(test.action->icon()->name().toStdString(), test.icon);
    }
    EXPECT_EQ(test.action->style == AbstractAction::Style::Danger, test.danger);
    EXPECT_EQ(test.action->closeWindowOnExecute, test.closesWindow);
  }
  EXPECT_THAT(OpenWithAction("/doc.txt").shortcuts,
              ElementsAre(Keyboard::Shortcut::fromKeybind(Keybind::OpenAction)));
}

TEST(AppActions, ReportSuccessAndFailure) {
  struct Case {
    const char *name;
    std::function<void(ActionBench &)> arrange;
    std::function<std::shared_ptr<AbstractAction>()> make;
    std::vector<std::string> calls; // of the database
    std::vector<std::string> journal;
    std::string toast;
  };
  const auto launchFails = [](ActionBench &bench) { bench.database->launches = false; };
  const auto editorRuns = [](ActionBench &bench) { bench.runtime->changeRunning({kEditor}); };
  const std::vector<Case> cases = {
      {"open app", {},
       [] { return std::make_shared<OpenAppAction>(kEditor, "Open", QStringList{"/doc.txt"}); },
       {"launch win32:editor [/doc.txt]"}, {"closed"}, ""},
      {"open app, clearing the search", {},
       [] { return std::make_shared<OpenAppAction>(kEditor, "Open", QStringList{}, true); },
       {"launch win32:editor"}, {"closed", "cleared"}, ""},
      {"open app refused", launchFails, [] { return std::make_shared<OpenAppAction>(kEditor, "Open"); },
       {"launch win32:editor"}, {}, "Failed to start app danger"},
      {"terminal, clearing the search by default", {},
       [] { return std::make_shared<OpenInTerminalAction>(kConsole, QStringList{"make", "all"}); },
       {"terminal win32:console [make,all]"}, {"closed", "cleared"}, ""},
      {"terminal refused", [](ActionBench &bench) { bench.database->runsInTerminal = false; },
       [] { return std::make_shared<OpenInTerminalAction>(kConsole, QStringList{"make"}); },
       {"terminal win32:console [make]"}, {}, "Failed to start app danger"},
      {"program", {}, [] { return std::make_shared<OpenRawProgramAction>(QStringList{"/bin/true"}); }, {},
       {"closed"}, ""},
      {"program missing", {},
       [] { return std::make_shared<OpenRawProgramAction>(QStringList{"/no/such/program"}, true); }, {}, {},
       "Failed to start app danger"},
      {"browser",
       [](ActionBench &bench) { bench.database->defaultOpeners["https://example.com"] = kEditor; },
       [] { return std::make_shared<OpenInBrowserAction>(QUrl("https://example.com"), "Open"); },
       {"launch win32:editor [https://example.com]"}, {"closed", "hud Opened in browser -"}, ""},
      {"browser without opener", {},
       [] { return std::make_shared<OpenInBrowserAction>(QUrl("https://example.com"), "Open"); }, {}, {},
       "Failed to open in browser danger"},
      {"location", {}, [] { return std::make_shared<OpenAppLocationAction>(kEditor, ImageURL(BuiltinIcon::Folder)); },
       {"reveal win32:editor"}, {"closed"}, ""},
      {"location refused", [](ActionBench &bench) { bench.database->reveals = false; },
       [] { return std::make_shared<OpenAppLocationAction>(kEditor, ImageURL(BuiltinIcon::Folder)); },
       {"reveal win32:editor"}, {}, "Failed to open app location danger"},
      {"quit", editorRuns, [] { return std::make_shared<QuitAppAction>(kEditor); }, {},
       {"closed", "hud Quit Editor -"}, ""},
      {"quit refused", {}, [] { return std::make_shared<QuitAppAction>(kEditor); }, {}, {},
       "Failed to quit Editor danger"},
      {"force quit", editorRuns, [] { return std::make_shared<ForceQuitAppAction>(kEditor); }, {},
       {"closed", "hud Force quit Editor -"}, ""},
      {"force quit refused", {}, [] { return std::make_shared<ForceQuitAppAction>(kEditor); }, {}, {},
       "Failed to force quit Editor danger"},
  };
  testsupport::LogCapture log; // a failed program start warns; that is the service's business
  for (const Case &test : cases) {
    SCOPED_TRACE(test.name);
    ActionBench bench;
    if (test.arrange)
      test.arrange(bench);
    const std::shared_ptr<AbstractAction> action = test.make();
    bench.run(*action);
    EXPECT_EQ(bench.database->calls, test.calls);
    EXPECT_EQ(bench.journal, test.journal);
    EXPECT_EQ(bench.toast(), test.toast);
  }
}

TEST(AppActions, TerminalActionHandsItsTerminalToTheRunOptions) {
  ActionBench bench;
  RunInTerminalOptions options;
  options.hold = true;
  options.terminal = kEditor.get(); // overwritten by the action's own terminal
  OpenInTerminalAction action(kConsole, {"htop"}, options, std::nullopt, false);
  bench.run(action);
  EXPECT_THAT(bench.database->calls, ElementsAre("terminal win32:console [htop]"));
  EXPECT_THAT(bench.journal, ElementsAre("closed"));
}

TEST(AppActions, OpenWithListsOneActionPerOpener) {
  ActionBench bench;
  const ApplicationPtr viewer = app("win32:viewer", "Viewer");
  bench.database->openers["/doc.txt"] = {kEditor, viewer};
  OpenWithAction openWith("/doc.txt");

  const std::unique_ptr<ActionPanelState> state = openWith.buildState(&bench.context);
  ASSERT_EQ(state->sections().size(), 1u);
  EXPECT_TRUE(state->sections()[0]->title().isEmpty());
  EXPECT_TRUE(state->title.isEmpty());
  EXPECT_THAT(state->shortcutPreset(), IsEmpty());
  const auto &actions = state->sections()[0]->actions();
  ASSERT_EQ(actions.size(), 2u);
  EXPECT_EQ(actions[0]->title(), "Editor");
  EXPECT_EQ(actions[1]->title(), "Viewer");
  const auto *open = dynamic_cast<const OpenAppAction *>(actions[1].get());
  ASSERT_NE(open, nullptr);
  EXPECT_EQ(open->application(), viewer);
  EXPECT_EQ(open->arguments(), QStringList{"/doc.txt"});
  EXPECT_FALSE(open->clearsSearchText());

  bench.run(*actions[1]);
  EXPECT_THAT(bench.database->calls, ElementsAre("launch win32:viewer [/doc.txt]"));

  const std::unique_ptr<ActionPanelState> none = OpenWithAction("/nothing.opens").buildState(&bench.context);
  ASSERT_EQ(none->sections().size(), 1u);
  EXPECT_EQ(none->actionCount(), 0);
}

// --- uninstall ---

QTimer *waitTimer(ActionBench &bench) { return bench.registry.appRuntime()->findChild<QTimer *>(); }

TEST(AppActions, UninstallAsksFirst) {
  struct Case {
    const char *name;
    bool running;
    bool confirm;
    std::string message;
    std::vector<std::string> calls;
    std::vector<std::string> journal;
  };
  for (const Case &test : {
           Case{"cancelled", false, false, "The application will be moved to the trash.", {}, {"alert"}},
           Case{"not running", false, true, "The application will be moved to the trash.",
                {"uninstall win32:editor"}, {"alert", "closed", "hud Uninstalled Editor -"}},
           Case{"running, quits at once", true, true, "Editor is running. It will be quit and moved to the trash.",
                {"uninstall win32:editor"}, {"alert", "closed", "hud Uninstalled Editor -"}},
       }) {
    SCOPED_TRACE(test.name);
    ActionBench bench;
    if (test.running)
      bench.runtime->changeRunning({kEditor});
    UninstallAppAction action(kEditor);
    bench.run(action);
    ASSERT_TRUE(bench.alert);
    EXPECT_EQ(bench.alert->title(), "Uninstall Editor?");
    EXPECT_EQ(bench.alert->message().toStdString(), test.message);
    if (test.confirm)
      bench.alert->confirm();
    else
      bench.alert->cancel();
    EXPECT_EQ(bench.database->calls, test.calls);
    EXPECT_EQ(bench.journal, test.journal);
    EXPECT_EQ(bench.toast(), "");
    EXPECT_EQ(waitTimer(bench), nullptr);
  }
}

TEST(AppActions, UninstallWaitsForTheApplicationToQuit) {
  ActionBench bench;
  bench.runtime->quitEnds = false;
  bench.runtime->changeRunning({kEditor});
  UninstallAppAction action(kEditor);
  bench.run(action);
  bench.alert->confirm();
  EXPECT_THAT(bench.runtime->calls, testing::Contains("quit win32:editor"));
  QTimer *timer = waitTimer(bench);
  ASSERT_NE(timer, nullptr);
  EXPECT_TRUE(timer->isActive());
  EXPECT_EQ(timer->intervalAsDuration(), std::chrono::seconds(15));

  // Some other application changed; this one still runs.
  bench.runtime->changeRunning({kEditor, kConsole});
  EXPECT_THAT(bench.database->calls, IsEmpty());

  // Two seconds later it has gone.
  bench.runtime->changeRunning({kConsole});
  EXPECT_THAT(bench.database->calls, ElementsAre("uninstall win32:editor"));
  EXPECT_THAT(bench.journal, ElementsAre("alert", "closed", "hud Uninstalled Editor -"));
  EXPECT_FALSE(timer->isActive());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(waitTimer(bench), nullptr);
  bench.runtime->changeRunning({});
  testsupport::settle();
  EXPECT_EQ(bench.toast(), "");
  EXPECT_THAT(bench.database->calls, ElementsAre("uninstall win32:editor"));
}

TEST(AppActions, UninstallGivesUpOnAnApplicationThatDoesNotQuit) {
  ActionBench bench;
  bench.runtime->quitEnds = false;
  bench.runtime->changeRunning({kEditor});
  UninstallAppAction action(kEditor);
  bench.run(action);
  bench.alert->confirm();
  QTimer *timer = waitTimer(bench);
  ASSERT_NE(timer, nullptr);

  timer->start(0); // the fifteen seconds are over
  ASSERT_TRUE(testsupport::waitUntil([&] { return !bench.toast().empty(); }));
  EXPECT_EQ(bench.toast(), "Editor did not quit, uninstall cancelled danger");
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(waitTimer(bench), nullptr);

  // Its going away later removes nothing.
  bench.runtime->changeRunning({});
  EXPECT_THAT(bench.database->calls, IsEmpty());
  EXPECT_THAT(bench.journal, ElementsAre("alert"));
}

TEST(AppActions, UninstallRefusedByTheDatabase) {
  ActionBench bench;
  bench.database->uninstallable = false; // as on Windows
  UninstallAppAction action(kEditor);
  bench.run(action);
  bench.alert->confirm();
  EXPECT_EQ(bench.toast(), "Failed to uninstall Editor danger");
  EXPECT_THAT(bench.journal, ElementsAre("alert"));
}

// --- save as ---

// Answers the save dialog with `chosen`, or cancels it when there is none; notes the suggestion.
void answerChooser(ActionBench &bench, std::optional<fs::path> chosen, QString *suggested = nullptr) {
  FileChooserService *chooser = bench.registry.fileChooser();
  QObject::connect(chooser, &FileChooserService::fallbackSaveRequested, chooser,
                   [chooser, chosen, suggested](const QUrl &file) {
                     if (suggested)
                       *suggested = file.fileName();
                     if (chosen)
                       chooser->acceptFallbackSave(QUrl::fromLocalFile(QString::fromStdString(chosen->string())));
                     else
                       chooser->rejectFallbackSave();
                   });
}

SaveAsAction::PayloadProducer producing(SaveAsPayload payload) {
  return [payload] { return payload; };
}

const std::string kSaved = "hud Saved report.pdf save-document fill=primary-text";
const std::string kNotSaved = "hud Failed to save report.pdf warning fill=red";

TEST(AppActions, SaveAsCancelledWritesNothing) {
  ActionBench bench;
  QString suggested;
  answerChooser(bench, std::nullopt, &suggested);
  bool produced = false;
  SaveAsAction action([&]() -> std::expected<SaveAsPayload, QString> {
    produced = true;
    return SaveAsPayload{"report.pdf", QByteArray("%PDF")};
  });
  bench.run(action);
  testsupport::settle();
  EXPECT_TRUE(produced);
  EXPECT_EQ(suggested, "report.pdf");
  EXPECT_THAT(bench.journal, IsEmpty());
  EXPECT_EQ(bench.toast(), "");
}

TEST(AppActions, SaveAsWritesBytesOrCopiesAFileOverAnEarlierOne) {
  QTemporaryDir folder;
  const fs::path base = folder.path().toStdString();
  const fs::path source = base / "source.bin";
  testsupport::writeFile(source, "copied content");
  struct Case {
    const char *name;
    std::variant<QByteArray, fs::path> content;
    std::string expected;
  };
  for (const Case &test : {Case{"bytes", QByteArray("new bytes"), "new bytes"},
                           Case{"a source file", source, "copied content"}}) {
    SCOPED_TRACE(test.name);
    const fs::path target = base / test.name / "report.pdf";
    testsupport::writeFile(target, "the earlier file, longer than what replaces it");
    ActionBench bench;
    answerChooser(bench, target);
    SaveAsAction action(producing({"report.pdf", test.content}));
    bench.run(action);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !bench.journal.empty(); }));
    EXPECT_THAT(bench.journal, ElementsAre("closed", kSaved));
    EXPECT_EQ(testsupport::readFile(target), test.expected);
    EXPECT_THAT(std::vector(fs::directory_iterator(target.parent_path()), fs::directory_iterator()),
                testing::SizeIs(1))
        << "no temporary file is left beside the target";
  }
}

TEST(AppActions, SaveAsFailingWriteKeepsTheEarlierFile) {
  QTemporaryDir folder;
  const fs::path base = folder.path().toStdString();
  const QByteArray large(64 * 1024, 'n');
  const fs::path source = base / "large-source.bin";
  testsupport::writeFile(source, large.toStdString());
  struct Case {
    const char *name;
    std::variant<QByteArray, fs::path> content;
  };
  for (const Case &test : {Case{"bytes", large}, Case{"a source file", source}, Case{"a missing source", base / "gone"}}) {
    SCOPED_TRACE(test.name);
    const fs::path target = base / test.name / "report.pdf";
    testsupport::writeFile(target, "the earlier file");
    ActionBench bench;
    answerChooser(bench, target);
    testsupport::LogCapture log;
    {
      const testsupport::FileSizeLimit limit(4096);
      SaveAsAction action(producing({"report.pdf", test.content}));
      bench.run(action);
      ASSERT_TRUE(testsupport::waitUntil([&] { return !bench.journal.empty(); }));
    }
    EXPECT_THAT(bench.journal, ElementsAre("closed", kNotSaved));
    EXPECT_EQ(testsupport::readFile(target), "the earlier file");
    const auto warnings = log.texts(QtWarningMsg);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_THAT(warnings[0], HasSubstr("Save as: failed to write " + target.string() + " :"));
  }
}

TEST(AppActions, SaveAsWithoutContentShowsWhy) {
  ActionBench bench;
  bool asked = false;
  QObject::connect(bench.registry.fileChooser(), &FileChooserService::fallbackSaveRequested, [&] { asked = true; });
  testsupport::LogCapture log;
  SaveAsAction action([]() -> std::expected<SaveAsPayload, QString> {
    return std::unexpected(QStringLiteral("The image is gone"));
  });
  bench.run(action);
  EXPECT_EQ(bench.toast(), "The image is gone danger");
  EXPECT_FALSE(asked);
  EXPECT_THAT(log.texts(QtWarningMsg), ElementsAre("Save as: failed to load content: The image is gone"));
}

TEST(AppActions, SaveAsReportIsDroppedWithTheNavigationController) {
  QTemporaryDir folder;
  const fs::path target = fs::path(folder.path().toStdString()) / "report.pdf";
  ActionBench bench;
  answerChooser(bench, target);
  SaveAsAction action(producing({"report.pdf", QByteArray("bytes")}));
  bench.run(action);
  bench.navigation.reset();
  bench.context.navigation = nullptr;
  ASSERT_TRUE(testsupport::waitUntil([&] { return fs::exists(target); }));
  testsupport::settle();
  EXPECT_EQ(testsupport::readFile(target), "bytes");
}

} // namespace
