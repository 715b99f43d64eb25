// The snippet keyboard watcher, with keys typed into its hook on the simulated desktop, its
// injection into an editor of another program, and the snippet service expanding through it.
// The hook posts its signals before a typed key returns, so one turn of the event loop delivers
// them.
#include "server/platform/windows/windows_snippet_server.h"

#include "server/clipboard/clipboard_service.h"
#include "server/core/directories.h"
#include "server/platform/windows/synthetic_input.h"
#include "server/platform/windows/tests/simulated_editor.h"
#include "server/snippets/snippet_service.h"
#include "tests/support/clipboard/loopback_clipboard_server.h"
#include "tests/support/desktop/test_desktop.h"
#include "tests/support/temp_profile.h"

#include "win32/simulated_desktop.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using testeditor::SimulatedEditor;

class WindowsSnippetServerTest : public testing::Test {
protected:
  void SetUp() override {
    win32sim::SimulatedDesktop::instance().reset();
    win32sim::resetInput();
    editor = std::make_unique<SimulatedEditor>();
    editor->bringToFront();
    server = std::make_unique<WindowsSnippetServer>();
    triggers = std::make_unique<QSignalSpy>(server.get(), &AbstractSnippetServer::keywordTriggered);
    undos = std::make_unique<QSignalSpy>(server.get(), &AbstractSnippetServer::undoTriggered);
  }
  void TearDown() override {
    undos.reset();
    triggers.reset();
    server.reset();
    editor.reset();
    win32sim::resetInput();
  }

  void type(const std::string &letters) {
    SimulatedEditor::typeText(letters);
    QCoreApplication::processEvents();
  }
  void press(DWORD key) {
    SimulatedEditor::type(key);
    QCoreApplication::processEvents();
  }
  void chord(DWORD modifier, DWORD key) {
    win32sim::typeKey(modifier, true);
    press(key);
    win32sim::typeKey(modifier, false);
  }
  std::vector<std::string> triggered() const {
    std::vector<std::string> names;
    for (const QList<QVariant> &signal : *triggers)
      names.push_back(signal.at(0).value<std::string>());
    return names;
  }

  std::unique_ptr<SimulatedEditor> editor;
  std::unique_ptr<WindowsSnippetServer> server;
  std::unique_ptr<QSignalSpy> triggers;
  std::unique_ptr<QSignalSpy> undos;
};

TEST_F(WindowsSnippetServerTest, HookIsInstalledAndReadyComesOnce) {
  QSignalSpy ready(server.get(), &AbstractSnippetServer::ready);
  EXPECT_TRUE(server->isRunning());
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  EXPECT_EQ(ready.count(), 1);
}

TEST_F(WindowsSnippetServerTest, PlainKeywordFiresOnItsLastCharacter) {
  server->addKeyword({"brb", false});
  type("br");
  EXPECT_TRUE(triggered().empty());
  type("b");
  EXPECT_EQ(triggered(), std::vector<std::string>{"brb"});
  EXPECT_EQ(server->typedBuffer(), "") << "a match forgets what was typed";
}

TEST_F(WindowsSnippetServerTest, WordKeywordFiresOnlyAfterADelimiterThatReachedTheProgram) {
  server->addKeyword({"omw", true});
  type("omw");
  EXPECT_TRUE(triggered().empty());
  type(" ");
  EXPECT_EQ(triggered(), std::vector<std::string>{"omw"});
  EXPECT_EQ(editor->text, QStringLiteral("omw "));

  type("omw.");
  EXPECT_EQ(triggered().size(), 2u) << "punctuation ends a word too";
  type("omwx ");
  EXPECT_EQ(triggered().size(), 2u);
}

TEST_F(WindowsSnippetServerTest, LongerOfTwoKeywordsWins) {
  server->addKeyword({"ab", false});
  server->addKeyword({"xab", false});
  type("xab");
  EXPECT_EQ(triggered(), std::vector<std::string>{"xab"});
  type("ab");
  EXPECT_EQ(triggered(), (std::vector<std::string>{"xab", "ab"}));
}

TEST_F(WindowsSnippetServerTest, CaretMovesAndEscapeForgetWhatWasTyped) {
  server->addKeyword({"brb", false});
  struct Case {
    DWORD key;
    bool forgets;
  };
  const Case cases[] = {
      {DWORD(VK_LEFT), true},  {DWORD(VK_RIGHT), true}, {DWORD(VK_UP), true},     {DWORD(VK_DOWN), true},
      {DWORD(VK_HOME), true},  {DWORD(VK_END), true},   {DWORD(VK_PRIOR), true},  {DWORD(VK_NEXT), true},
      {DWORD(VK_ESCAPE), true}, {DWORD(VK_RETURN), false}, {DWORD(VK_TAB), false},
  };
  for (const Case &testCase : cases) {
    triggers->clear();
    server->clear();
    type("br");
    press(testCase.key);
    type("b");
    EXPECT_EQ(triggered().empty(), testCase.forgets) << "key " << testCase.key;
  }
}

TEST_F(WindowsSnippetServerTest, BackspaceAndControlChords) {
  server->addKeyword({"brb", false});
  type("brx");
  press(VK_BACK);
  type("b");
  EXPECT_EQ(triggered().size(), 1u) << "Backspace takes back one character";

  type("br");
  chord(VK_LCONTROL, VK_BACK);
  EXPECT_EQ(server->typedBuffer(), "");
  type("b");
  EXPECT_EQ(triggered().size(), 1u) << "Control+Backspace empties the text";

  server->clear();
  type("br");
  chord(VK_LCONTROL, 'C');
  EXPECT_EQ(server->typedBuffer(), "br");
  type("b");
  EXPECT_EQ(triggered().size(), 2u) << "Control+C neither adds nor forgets";
}

TEST_F(WindowsSnippetServerTest, MatchesTheCharactersTypedCaseSensitively) {
  server->addKeyword({"OK", false});
  type("ok");
  EXPECT_TRUE(triggered().empty());
  win32sim::setKeyToggled(VK_CAPITAL, true);
  type("ok");
  EXPECT_EQ(triggered(), std::vector<std::string>{"OK"}) << "Caps Lock";
  win32sim::setKeyToggled(VK_CAPITAL, false);
  win32sim::typeKey(VK_LSHIFT, true);
  type("ok");
  win32sim::typeKey(VK_LSHIFT, false);
  EXPECT_EQ(triggered().size(), 2u) << "Shift";
  // AltGr (Control with Alt) types; Alt alone is a chord.
  win32sim::typeKey(VK_LCONTROL, true);
  win32sim::typeKey(VK_RMENU, true);
  type("x");
  win32sim::typeKey(VK_RMENU, false);
  win32sim::typeKey(VK_LCONTROL, false);
  EXPECT_EQ(server->typedBuffer(), "x");
  chord(VK_LMENU, 'Y');
  EXPECT_EQ(server->typedBuffer(), "x");
}

TEST_F(WindowsSnippetServerTest, KeepsTheLastThirtyTwoBytes) {
  const std::string typed = "abcdefghijklmnopqrstuvwxyzabcdefghijklmn";
  ASSERT_EQ(typed.size(), 40u);
  type(typed);
  EXPECT_EQ(server->typedBuffer(), typed.substr(8));
}

TEST_F(WindowsSnippetServerTest, OneBackspaceRightAfterAnExpansionAsksForTheUndo) {
  server->addKeyword({"brb", false});
  type("brb");
  press(VK_BACK);
  ASSERT_EQ(undos->count(), 1);
  EXPECT_EQ(undos->at(0).at(0).value<std::string>(), "brb");

  // Auto-repeat: a second press before the release.
  type("brb");
  win32sim::typeKey(VK_BACK, true);
  win32sim::typeKey(VK_BACK, true);
  win32sim::typeKey(VK_BACK, false);
  QCoreApplication::processEvents();
  EXPECT_EQ(undos->count(), 1);

  type("brb");
  type("x");
  press(VK_BACK);
  EXPECT_EQ(undos->count(), 1) << "another key first";
}

TEST_F(WindowsSnippetServerTest, IgnoresTheProgramsOwnInput) {
  server->addKeyword({"brb", false});
  std::vector<INPUT> inputs;
  for (WORD key : {WORD('B'), WORD('R'), WORD('B')}) {
    for (DWORD flags : {DWORD(0), DWORD(KEYEVENTF_KEYUP)}) {
      INPUT input{};
      input.type = INPUT_KEYBOARD;
      input.ki.wVk = key;
      input.ki.dwFlags = flags;
      input.ki.dwExtraInfo = win::kSyntheticInputMarker;
      inputs.push_back(input);
    }
  }
  SendInput(UINT(inputs.size()), inputs.data(), int(sizeof(INPUT)));
  QCoreApplication::processEvents();
  EXPECT_TRUE(triggered().empty());
  EXPECT_EQ(server->typedBuffer(), "");
  EXPECT_EQ(editor->text, QStringLiteral("brb"));
}

TEST_F(WindowsSnippetServerTest, PastesOnlyLongExpansions) {
  EXPECT_FALSE(server->usesPaste(100));
  EXPECT_TRUE(server->usesPaste(101));
}

TEST_F(WindowsSnippetServerTest, TypesTheExpansionOverTheKeywordWithMarkedInput) {
  editor->text = QStringLiteral("say brb");
  editor->caret = 7;
  server->expand("a\r\nb\rc\nd", 3, 0, false, 0, false);
  EXPECT_EQ(editor->text, QStringLiteral("say a\nb\nc\nd"));
  int returns = 0;
  for (const INPUT &input : win32sim::sentInputs()) {
    EXPECT_EQ(input.ki.dwExtraInfo, win::kSyntheticInputMarker);
    if (input.ki.wVk == VK_RETURN && !(input.ki.dwFlags & KEYEVENTF_KEYUP))
      ++returns;
  }
  EXPECT_EQ(returns, 3) << "CR LF, a lone CR and a lone LF are one Return each";

  win32sim::resetInput();
  editor = std::make_unique<SimulatedEditor>(0x7F00);
  editor->bringToFront();
  server->expand("(x)", 0, 0, false, 2, false);
  EXPECT_EQ(editor->caret, 1) << "two Left presses put the caret inside";
  EXPECT_EQ(editor->text, QStringLiteral("(x)"));
}

TEST_F(WindowsSnippetServerTest, PastedExpansionAndUndo) {
  editor->text = QStringLiteral("brb");
  editor->caret = 3;
  QGuiApplication::clipboard()->setText(QStringLiteral("be right back"));
  server->expand("be right back", 3, 0, false, 0, true);
  EXPECT_EQ(editor->pastes, std::vector<QString>{QStringLiteral("be right back")});
  EXPECT_EQ(editor->text, QStringLiteral("be right back"));

  server->undo(13, "brb");
  EXPECT_EQ(editor->text, QStringLiteral("brb"));
}

// The snippet service over the Windows server, as start-up pairs them.
TEST(WindowsSnippetExpansion, KeywordTypedInAnEditorExpandsAndBackspaceBringsItBack) {
  win32sim::SimulatedDesktop::instance().reset();
  win32sim::resetInput();
  testsupport::TempProfile profile;
  std::filesystem::create_directories(core::dataDir());
  SimulatedEditor editor;
  editor.bringToFront();
  testsupport::TestDesktopServices desktop;
  testsupport::LoopbackClipboardServer *clipboardServer = nullptr;
  ClipboardService clipboard(ClipboardService::Options{.databasePath = core::dataDir() / "clipboard.db",
                                                       .databaseKey = {},
                                                       .editDirectory = {},
                                                       .findApp = {},
                                                       .frontmostApp = {}},
                             testsupport::loopbackClipboardFactory(clipboardServer));
  WindowsSnippetServer server;
  SnippetService service(core::dataDir() / "snippets" / "snippets.json", &server, desktop.windowManager.get(),
                         desktop.appRuntime.get(), nullptr, &clipboard, nullptr);
  snippet::SnippetPayload payload;
  payload.name = "greeting";
  payload.data = snippet::TextData{"hello there"};
  payload.expansion = snippet::Expansion{"hlo", std::nullopt, false};
  ASSERT_TRUE(service.addSnippet(payload, snippet::Origin::User));

  SimulatedEditor::typeText("say hlo");
  QCoreApplication::processEvents();
  EXPECT_EQ(editor.text, QStringLiteral("say hello there"));

  SimulatedEditor::type(VK_BACK);
  QCoreApplication::processEvents();
  EXPECT_EQ(editor.text, QStringLiteral("say hlo"));
  win32sim::resetInput();
}

} // namespace
