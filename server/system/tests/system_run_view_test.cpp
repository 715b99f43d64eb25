// The run-program view, pushed by a test command that declares its preference, over a PATH folder
// of the test's own: what it lists for what is typed, and what each row's actions start (consoles
// through the simulated desktop, direct starts for real).
#include "server/system/system_run_view_host.h"

#include "server/commands/preference_store.h"
#include "server/views/action_panel_state.h"
#include "server/views/actions.h"
#include "server/views/section_list_model.h"
#include "server/views/view_command.h"

#include "tests/support/scripts/script_fixture.h"

#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

#include <glaze/glaze.hpp>

#include <algorithm>

namespace {

using namespace scripttest;
using testsupport::waitUntil;

class RunProgramCommand : public TypedViewCommand<SystemRunViewHost, SystemRunPreferences, NoPreferences> {
public:
  QString id() const override { return QStringLiteral("run-program"); }
  QString name() const override { return QStringLiteral("Run Program"); }
  ImageURL iconUrl() const override { return ImageURL(BuiltinIcon::Terminal); }
};

// Stored values of one command.
class OneCommandStore : public AbstractPreferenceStore {
public:
  explicit OneCommandStore(std::string json) : m_json(std::move(json)) {}
  PreferenceValues preferenceValues(const EntrypointId &) const override {
    glz::generic values;
    EXPECT_FALSE(glz::read_json(values, m_json));
    return values.get_object();
  }
  bool setPreferenceValues(const EntrypointId &, const PreferenceValues &) override { return false; }

private:
  std::string m_json;
};

// The view opened by the command, over PATH = one folder below the home folder holding the
// programs "notepad.exe" (a shell script that succeeds), "tool" and the folder "sub".
class RunBench : public ScriptFixture {
public:
  explicit RunBench(const std::string &preferences = "{}")
      : bin(fs::path(profile.home().toStdString()) / "bin"), m_path("PATH", QString::fromStdString(bin.string())) {
    testsupport::writeFile(bin / "notepad.exe", "#!/bin/sh\nexit 0\n");
    fs::permissions(bin / "notepad.exe", fs::perms::owner_all);
    testsupport::writeFile(bin / "tool", "x");
    fs::create_directories(bin / "sub");
    installPreferenceStore(std::make_shared<OneCommandStore>(preferences));
    command->stampRepository(QStringLiteral("test"), QStringLiteral("Test"));
    navigation->launchCommand(command, {});
    view = dynamic_cast<SystemRunViewHost *>(navigation->currentView());
    EXPECT_NE(view, nullptr);
  }
  ~RunBench() { installPreferenceStore(nullptr); }

  bool scanned() { return waitUntil([this] { return !view->isLoading(); }); }
  void type(const QString &text) { navigation->forwardSearchText(text); }

  // "<section title>" for a header, "  <title> | <subtitle>" for an item.
  std::vector<std::string> rows() const {
    std::vector<std::string> texts;
    SectionListModel *model = view->listModel();
    for (int row = 0; row < model->rowCount(); ++row) {
      const QModelIndex index = model->index(row);
      if (model->data(index, SectionListModel::IsSectionRole).toBool()) {
        texts.push_back(model->data(index, SectionListModel::SectionNameRole).toString().toStdString());
        continue;
      }
      std::string text = "  " + model->data(index, SectionListModel::TitleRole).toString().toStdString();
      if (const QString subtitle = model->data(index, SectionListModel::SubtitleRole).toString(); !subtitle.isEmpty())
        text += " | " + subtitle.toStdString();
      texts.push_back(text);
    }
    return texts;
  }

  // The panel of a section's item, prepared as the panel view prepares it.
  std::unique_ptr<ActionPanelState> panel(int section, int item) const {
    std::unique_ptr<ActionPanelState> state = view->listModel()->sources().at(std::size_t(section))->actionPanel(item);
    if (state)
      state->prepare();
    return state;
  }
  static std::vector<std::string> titles(const ActionPanelState &panel) {
    std::vector<std::string> result;
    for (const auto &section : panel.sections())
      for (const auto &action : section->actions())
        result.push_back(action->title().toStdString());
    return result;
  }
  // The action bound to Return (preset 0) or Shift+Return (1).
  static AbstractAction *bound(const ActionPanelState &panel, std::size_t preset) {
    const Keyboard::Shortcut key = panel.shortcutPreset().at(preset);
    return panel.findByShortcut(std::span(&key, 1));
  }

  const fs::path bin;
  testsupport::ScopedVariable m_path;
  std::shared_ptr<RunProgramCommand> command = std::make_shared<RunProgramCommand>();
  SystemRunViewHost *view = nullptr;
};

TEST(SystemRunViewHost, PlaceholderLoadingAndEveryProgramForBlankText) {
  RunBench bench;
  EXPECT_EQ(bench.navigation->currentViewState()->searchPlaceholderText, "Search for a program to execute...");
  ASSERT_TRUE(bench.scanned());
  std::vector<std::string> rows = bench.rows();
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows.front(), "Programs (3)") << "no command-line row";
  rows.erase(rows.begin());
  std::ranges::sort(rows);
  EXPECT_EQ(rows, (std::vector<std::string>{"  notepad.exe | ~/bin/notepad.exe", "  sub | ~/bin/sub", "  tool | ~/bin/tool"}));

  bench.type("   ");
  EXPECT_EQ(bench.rows().front(), "Programs (3)");
}

TEST(SystemRunViewHost, ACommandLineRowOnlyForAProgramThatExists) {
  RunBench bench;
  ASSERT_TRUE(bench.scanned());
  const std::pair<const char *, std::vector<std::string>> cases[] = {
      {"notepad.exe readme.txt", {"Execute query", "  notepad.exe readme.txt"}},
      // No extension is added.
      {"notepad readme.txt", {}},
      // Runs of blanks and tabs count as one; quotes are ordinary characters.
      {"  notepad.exe \t  readme.txt  ", {"Execute query", "  notepad.exe readme.txt"}},
      {"notepad.exe \"my file\"", {"Execute query", "  notepad.exe \"my file\""}},
  };
  for (const auto &[text, rows] : cases) {
    SCOPED_TRACE(text);
    bench.type(QString::fromUtf8(text));
    EXPECT_EQ(bench.rows(), rows);
  }
  // A folder of that name is no program: no command-line row, and it leads the programs. The
  // others may match too, through the letters of the test's own temporary folder in their paths.
  bench.type(QStringLiteral("sub"));
  const std::vector<std::string> sub = bench.rows();
  ASSERT_GE(sub.size(), 2u);
  EXPECT_TRUE(sub[0].starts_with("Programs (")) << sub[0];
  EXPECT_EQ(sub[1], "  sub | ~/bin/sub");
  bench.type("notepad.exe readme.txt \"a b\"");
  EXPECT_EQ(bench.view->commandLineSection().words(), (QStringList{"notepad.exe", "readme.txt", "\"a", "b\""}));
}

TEST(SystemRunViewHost, ReturnRunsTheLineInTheConsoleAndShiftReturnHoldsIt) {
  RunBench bench;
  ASSERT_TRUE(bench.scanned());
  bench.type("notepad.exe readme.txt");
  std::unique_ptr<ActionPanelState> panel = bench.panel(0, 0);
  ASSERT_TRUE(panel);
  EXPECT_EQ(RunBench::titles(*panel), (std::vector<std::string>{"Open in Command Prompt",
                                                                 "Open in Command Prompt (hold)", "Execute program"}));
  bench.journal.clear();
  bench.navigation->executeAction(RunBench::bound(*panel, 0));
  // The close asked for by the action lands as the action returns, in the same turn as the clear.
  EXPECT_EQ(bench.journal, (std::vector<std::string>{"cleared", "closed"}));

  bench.navigation->showWindow();
  bench.type("notepad.exe readme.txt");
  bench.navigation->executeAction(RunBench::bound(*bench.panel(0, 0), 1));
  const std::vector<win32sim::ShellExecution> executions = ScriptFixture::desktop().shellExecutions();
  ASSERT_EQ(executions.size(), 2u);
  EXPECT_EQ(executions[0].file, "cmd.exe");
  EXPECT_EQ(executions[0].parameters, "/c notepad.exe readme.txt");
  EXPECT_EQ(executions[1].parameters, "/k notepad.exe readme.txt");
}

TEST(SystemRunViewHost, TheDefaultActionOrdersTheRunActions) {
  const std::pair<const char *, std::vector<std::string>> cases[] = {
      {R"({"default-action":"run-in-terminal-hold"})",
       {"Open in Command Prompt (hold)", "Open in Command Prompt", "Execute program", "Copy exec path"}},
      {R"({"default-action":"run"})",
       {"Execute program", "Open in Command Prompt", "Open in Command Prompt (hold)", "Copy exec path"}},
      {R"({})", {"Open in Command Prompt", "Open in Command Prompt (hold)", "Execute program", "Copy exec path"}},
  };
  for (const auto &[preferences, titles] : cases) {
    SCOPED_TRACE(preferences);
    RunBench bench(preferences);
    ASSERT_TRUE(bench.scanned());
    bench.type("tool");
    // The others may match too, through the letters of the test's own temporary folder in their
    // paths; "tool" leads them.
    const std::vector<std::string> rows = bench.rows();
    ASSERT_GE(rows.size(), 4u);
    EXPECT_EQ(std::vector(rows.begin(), rows.begin() + 2), (std::vector<std::string>{"Execute query", "  tool"}));
    EXPECT_TRUE(rows[2].starts_with("Programs (")) << rows[2];
    ASSERT_EQ(rows[3], "  tool | ~/bin/tool");
    const std::unique_ptr<ActionPanelState> panel = bench.panel(1, 0);
    EXPECT_EQ(RunBench::titles(*panel), titles);
    EXPECT_EQ(panel->sections().size(), 1u);
    EXPECT_TRUE(panel->title.isEmpty());
  }
}

TEST(SystemRunViewHost, RunStartsTheProgramDirectlyAndKeepsTheText) {
  RunBench bench(R"({"default-action":"run"})");
  ASSERT_TRUE(bench.scanned());
  bench.type("notepad.exe readme.txt");
  bench.journal.clear();
  bench.navigation->executeAction(RunBench::bound(*bench.panel(0, 0), 0));
  EXPECT_EQ(bench.journal, std::vector<std::string>{"closed"});
  EXPECT_EQ(bench.navigation->searchText(), "notepad.exe readme.txt");
  EXPECT_TRUE(ScriptFixture::desktop().shellExecutions().empty());
  EXPECT_EQ(bench.toast(), "");

  // A program that cannot start leaves the window open with a toast.
  bench.navigation->showWindow();
  fs::permissions(bench.bin / "notepad.exe", fs::perms::owner_read);
  bench.journal.clear();
  bench.navigation->executeAction(RunBench::bound(*bench.panel(0, 0), 0));
  EXPECT_EQ(bench.toast(), "Failed to start app danger");
  EXPECT_TRUE(bench.journal.empty());
}

TEST(SystemRunViewHost, CopyExecPathCopiesTheFullPath) {
  RunBench bench;
  ASSERT_TRUE(bench.scanned());
  bench.type("tool");
  const std::unique_ptr<ActionPanelState> panel = bench.panel(1, 0);
  const auto &actions = panel->sections().back()->actions();
  bench.navigation->executeAction(actions.back().get());
  ASSERT_EQ(bench.clipboardServer->written.size(), 1u);
  EXPECT_EQ(bench.clipboardServer->written[0].text, QString::fromStdString((bench.bin / "tool").string()));
}

TEST(SystemRunViewHost, AnUnknownDefaultActionKeepsTheDefault) {
  testsupport::LogCapture log;
  RunBench bench(R"({"default-action":"run_in_terminal"})");
  ASSERT_TRUE(bench.scanned());
  bench.type("tool");
  EXPECT_EQ(RunBench::titles(*bench.panel(1, 0)).front(), "Open in Command Prompt");
  const std::vector<std::string> warnings = log.texts(QtWarningMsg);
  EXPECT_TRUE(std::ranges::any_of(warnings, [](const std::string &line) {
    return line.starts_with("Ignoring preference") && line.find("default-action") != std::string::npos;
  }));
}

} // namespace
