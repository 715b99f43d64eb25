// The snippet service between a fake snippet server, the test desktop's window manager and
// running applications, and a real clipboard service over a loopback server: which calls a typed
// keyword gives for each kind of snippet, application and preference; the undo that one Backspace
// asks for; the keywords the server is kept supplied with; and the question before shell code
// from outside runs.
#include "server/snippets/snippet_service.h"

#include "server/clipboard/clipboard_service.h"
#include "server/core/directories.h"
#include "tests/support/clipboard/loopback_clipboard_server.h"
#include "tests/support/desktop/test_desktop.h"
#include "tests/support/log_capture.h"
#include "tests/support/snippets/fake_snippet_server.h"
#include "tests/support/temp_profile.h"
#include "tests/support/wait_until.h"

#include <QCoreApplication>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;
using namespace snippet;
using testing::ElementsAre;
using testsupport::TestApplication;
using testsupport::TestApplicationTraits;

namespace {

using Calls = std::vector<std::string>;

struct SnippetSpec {
  std::string text;
  std::optional<std::string> keyword{};
  bool word = true;
  std::vector<std::string> apps{};
  bool file = false;
};

SnippetPayload payloadOf(const SnippetSpec &spec, const std::string &name = "snippet") {
  SnippetPayload payload;
  payload.name = name;
  if (spec.file)
    payload.data = FileData{spec.text};
  else
    payload.data = TextData{spec.text};
  if (spec.keyword)
    payload.expansion = Expansion{*spec.keyword, std::nullopt, spec.word};
  payload.apps = spec.apps;
  return payload;
}

ApplicationPtr application(const QString &id, TestApplicationTraits traits = {}) {
  return std::make_shared<TestApplication>(id, id, QStringList{}, std::move(traits));
}

// A private profile, the test desktop, a clipboard service whose server loops back, the fake
// snippet server and the service over "snippets.json".
class ServiceBench {
public:
  ServiceBench() {
    fs::create_directories(core::dataDir());
    clipboard = std::make_unique<ClipboardService>(
        ClipboardService::Options{.databasePath = core::dataDir() / "clipboard.db", .databaseKey = {},
                                  .editDirectory = {}, .findApp = {}, .frontmostApp = {}},
        testsupport::loopbackClipboardFactory(clipboardServer));
    clipboard->setMonitoring(true);
    service = std::make_unique<SnippetService>(core::dataDir() / "snippets" / "snippets.json", &server,
                                               desktop.windowManager.get(), desktop.appRuntime.get(), nullptr,
                                               clipboard.get(), nullptr);
  }

  SerializedSnippet add(const SnippetSpec &spec, Origin origin = Origin::User) {
    auto added = service->addSnippet(payloadOf(spec), origin);
    EXPECT_TRUE(added) << added.error().toStdString();
    return added ? *added : SerializedSnippet{};
  }
  void front(ApplicationPtr app) { desktop.runtime->changeFrontmost(std::move(app)); }
  void moveFocus() {
    static_cast<testsupport::TestWindowManager *>(desktop.windowManager->provider())
        ->changeFocus(testsupport::makeWindow({.id = QStringLiteral("w%1").arg(++windows)}));
  }
  // The calls made since the last look.
  Calls takeCalls() { return std::exchange(server.calls, {}); }
  // Waits until the stores the clipboard runs are done.
  void settleClipboard() {
    ASSERT_TRUE(testsupport::waitUntil([&] { return !clipboard->isStoring(); }));
    QCoreApplication::processEvents();
  }

  testsupport::TempProfile profile;
  testsupport::TestDesktopServices desktop;
  testsupport::LoopbackClipboardServer *clipboardServer = nullptr;
  std::unique_ptr<ClipboardService> clipboard;
  testsupport::FakeSnippetServer server;
  std::unique_ptr<SnippetService> service;
  int windows = 0;
};

TEST(SnippetService, ATypedKeywordErasesItAndInsertsTheExpansion) {
  const ApplicationPtr code = application(QStringLiteral("code"));
  const ApplicationPtr terminal = application(QStringLiteral("term"), {.terminalApp = true});
  const ApplicationPtr console = application(QStringLiteral("console"), {.terminalEmulator = true});
  struct Case {
    const char *name;
    SnippetSpec snippet;
    std::string typed;
    ApplicationPtr app;
    bool expansion = true; // the "Expansion" preference
    Calls calls;
    std::optional<std::string> remembered; // the text that one Backspace would take back
  };
  const Case cases[] = {
      // The blank or punctuation that ended the word is erased too and one blank follows the text.
      {"word keyword", {"x", ";hi"}, ";hi", nullptr, true, {"expand x  erase=4 delay=0 terminal=0 left=0 paste=0"}, "x "},
      {"plain keyword", {"Hello", "hi;", false}, "hi;", nullptr, true,
       {"expand Hello erase=3 delay=0 terminal=0 left=0 paste=0"}, "Hello"},
      // The caret goes back to the placeholder, counted in characters; no undo then.
      {"cursor", {"Dear {cursor}, bye", "dear", false}, "dear", nullptr, true,
       {"expand Dear , bye erase=4 delay=0 terminal=0 left=5 paste=0"}, std::nullopt},
      {"cursor after emoji", {"😀{cursor}😀!", "smile", false}, "smile", nullptr, true,
       {"expand 😀😀! erase=5 delay=0 terminal=0 left=2 paste=0"}, std::nullopt},
      {"emoji text", {"👋 hi", ";wave"}, ";wave", nullptr, true,
       {"expand 👋 hi  erase=6 delay=0 terminal=0 left=0 paste=0"}, "👋 hi "},
      {"a keyword of other characters", {"ok", "ée", false}, "ée", nullptr, true,
       {"expand ok erase=2 delay=0 terminal=0 left=0 paste=0"}, "ok"},
      {"restricted, in its application", {"c", ";c", false, {"code", "term"}}, ";c", code, true,
       {"expand c erase=2 delay=0 terminal=0 left=0 paste=0"}, "c"},
      {"restricted, in a terminal", {"t", ";c", false, {"code", "term"}}, ";c", terminal, true,
       {"expand t erase=2 delay=0 terminal=1 left=0 paste=0"}, "t"},
      {"restricted, elsewhere", {"c", ";c", false, {"code"}}, ";c", console, true, {}, std::nullopt},
      {"restricted, no application known", {"c", ";c", false, {"code"}}, ";c", nullptr, true, {}, std::nullopt},
      {"a terminal emulator", {"e", ";e", false}, ";e", console, true,
       {"expand e erase=2 delay=0 terminal=1 left=0 paste=0"}, "e"},
      {"expansion off", {"x", ";hi"}, ";hi", nullptr, false, {}, std::nullopt},
      {"a file snippet", {"/tmp/a", ";f", false, {}, true}, ";f", nullptr, true, {}, std::nullopt},
      {"an unknown keyword", {"x", ";hi"}, ";ho", nullptr, true, {}, std::nullopt},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ServiceBench bench;
    bench.add(c.snippet);
    bench.front(c.app);
    bench.service->setExpansionEnabled(c.expansion);
    bench.takeCalls();

    bench.server.typeKeyword(c.typed);
    EXPECT_EQ(bench.takeCalls(), c.calls);
    const auto &last = bench.service->lastExpansion();
    EXPECT_EQ(last ? std::optional<std::string>(last->text.toStdString()) : std::nullopt, c.remembered);
    EXPECT_TRUE(bench.server.calls.empty());
  }
}

TEST(SnippetService, LogsEachExpansionWithTheApplicationAndTheTerminalFlag) {
  ServiceBench bench;
  bench.add({"x", ";hi"});
  testsupport::LogCapture log;
  bench.server.typeKeyword(";hi");
  bench.front(application(QStringLiteral("term"), {.terminalApp = true}));
  bench.server.typeKeyword(";hi");
  EXPECT_THAT(log.texts(QtInfoMsg), ElementsAre(R"(Snippet expansion: keyword=";hi" app=<unknown> terminal=false)",
                                                R"(Snippet expansion: keyword=";hi" app=term terminal=true)"));
}

// The registry deletes the application runtime before the snippet service; a keyword typed in
// between (the snippet server still runs) finds no application instead of a deleted runtime.
TEST(SnippetService, AKeywordAfterTheApplicationRuntimeWentFindsNoApplication) {
  ServiceBench bench;
  bench.add({"x", ";hi", false});
  bench.add({"c", ";c", false, {"code"}});
  bench.front(application(QStringLiteral("code")));
  bench.takeCalls();
  bench.desktop.runtime = nullptr;
  bench.desktop.appRuntime.reset();
  testsupport::LogCapture log;
  bench.server.typeKeyword(";hi");
  bench.server.typeKeyword(";c");
  EXPECT_EQ(bench.takeCalls(), Calls{"expand x erase=3 delay=0 terminal=0 left=0 paste=0"})
      << "a snippet of one application waits for a known one";
  EXPECT_THAT(log.texts(QtInfoMsg), ElementsAre(R"(Snippet expansion: keyword=";hi" app=<unknown> terminal=false)"));
}

TEST(SnippetService, ALongTextIsPastedConcealedAndTheClipboardComesBackAfterwards) {
  ServiceBench bench;
  // The user's own content, which the restore writes back.
  ASSERT_TRUE(bench.clipboard->copyText(QStringLiteral("users own")));
  bench.settleClipboard();
  const std::string hundred(100, 'a');
  bench.add({hundred, "short", false});
  bench.add({hundred + "b", "long", false});
  const std::size_t writes = bench.clipboardServer->written.size();
  bench.takeCalls();

  bench.server.typeKeyword("short");
  EXPECT_THAT(bench.takeCalls(), ElementsAre("expand " + hundred + " erase=5 delay=0 terminal=0 left=0 paste=0"));
  EXPECT_EQ(bench.clipboardServer->written.size(), writes);

  bench.server.typeKeyword("long");
  EXPECT_THAT(bench.takeCalls(), ElementsAre("expand " + hundred + "b erase=4 delay=0 terminal=0 left=0 paste=1"));
  ASSERT_EQ(bench.clipboardServer->written.size(), writes + 1);
  EXPECT_EQ(bench.clipboardServer->written.back().text.toStdString(), hundred + "b");
  EXPECT_TRUE(bench.clipboardServer->written.back().options.concealed);
  // The restore is asked for on the next turn of the event loop, 800 ms ahead.
  EXPECT_FALSE(bench.clipboard->restoreTimer().isActive());
  QCoreApplication::processEvents();
  ASSERT_TRUE(bench.clipboard->restoreTimer().isActive());
  EXPECT_EQ(bench.clipboard->restoreTimer().interval(), 800);

  const_cast<QTimer &>(bench.clipboard->restoreTimer()).start(0);
  ASSERT_TRUE(testsupport::waitUntil([&] { return bench.clipboardServer->written.size() == writes + 2; }));
  EXPECT_EQ(bench.clipboardServer->written.back().text, QStringLiteral("users own"));
  bench.settleClipboard();
  EXPECT_EQ(bench.clipboard->listAll(10, 0, {}).result().totalCount, 1) << "neither paste nor restore is recorded";
}

// Pasting what the clipboard held before, in place of the keyword, would be worse than nothing.
TEST(SnippetService, AClipboardThatRefusesTheTextLeavesTheKeywordAsTyped) {
  ServiceBench bench;
  bench.add({std::string(120, 'z'), "long", false});
  bench.clipboardServer->refuse = true;
  bench.takeCalls();
  testsupport::LogCapture log;

  bench.server.typeKeyword("long");
  EXPECT_TRUE(bench.takeCalls().empty());
  EXPECT_FALSE(bench.service->lastExpansion());
  QCoreApplication::processEvents();
  EXPECT_FALSE(bench.clipboard->restoreTimer().isActive());
  EXPECT_THAT(log.texts(QtWarningMsg),
              ElementsAre(R"(Snippets: the clipboard refused the expansion of "long"; the keyword stays as typed)"));
}

TEST(SnippetService, OneBackspaceRightAfterAnExpansionPutsTheKeywordBack) {
  struct Case {
    const char *name;
    std::function<void(ServiceBench &)> between; // after the expansion, before the Backspace
    Calls calls;
  };
  const Case cases[] = {
      // The Backspace itself erased one of the five characters of "👋 hi ".
      {"right after", [](ServiceBench &) {}, {"undo erase=4 ;wave"}},
      {"undo off", [](ServiceBench &bench) { bench.service->setUndoEnabled(false); }, {}},
      {"after a focus change", [](ServiceBench &bench) { bench.moveFocus(); }, {"clear"}},
      {"after a trigger that was ignored",
       [](ServiceBench &bench) {
         bench.service->setExpansionEnabled(false);
         bench.server.typeKeyword(";wave");
       },
       {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ServiceBench bench;
    bench.add({"👋 hi", ";wave"});
    bench.server.typeKeyword(";wave");
    bench.takeCalls();
    c.between(bench);
    bench.server.pressBackspace(";wave");
    EXPECT_EQ(bench.takeCalls(), c.calls);
  }

  ServiceBench twice;
  twice.add({"ab", ";ab", false});
  twice.takeCalls();
  twice.server.typeKeyword(";ab");
  twice.server.pressBackspace(";xy");
  twice.server.pressBackspace(";ab");
  twice.server.pressBackspace(";ab");
  EXPECT_THAT(twice.takeCalls(), ElementsAre("expand ab erase=3 delay=0 terminal=0 left=0 paste=0", "undo erase=1 ;ab"));
}

TEST(SnippetService, AFocusChangeResetsTheServerOnlyWhileItRuns) {
  ServiceBench bench;
  bench.moveFocus();
  EXPECT_THAT(bench.takeCalls(), ElementsAre("clear"));
  bench.server.running = false;
  bench.moveFocus();
  EXPECT_TRUE(bench.takeCalls().empty());
}

TEST(SnippetService, TheServerHearsOfEveryKeywordAndEveryChangeOfOne) {
  ServiceBench bench;
  const SerializedSnippet word = bench.add({"1", ";w"});
  bench.add({"2"});
  const SerializedSnippet plain = bench.add({"3", "p;", false});
  EXPECT_THAT(bench.takeCalls(), ElementsAre("add ;w word", "add p; plain"));

  // Also while expansion is off.
  bench.service->setExpansionEnabled(false);
  bench.server.becomeReady();
  EXPECT_THAT(bench.takeCalls(), ElementsAre("add ;w word", "add p; plain"));

  ASSERT_TRUE(bench.service->updateSnippet(word.id, payloadOf({"1", ";new"})));
  EXPECT_THAT(bench.takeCalls(), ElementsAre("remove ;w", "add ;new word"));
  ASSERT_TRUE(bench.service->updateSnippet(word.id, payloadOf({"1", ";new", false})));
  EXPECT_THAT(bench.takeCalls(), ElementsAre("add ;new plain"));
  ASSERT_TRUE(bench.service->updateSnippet(word.id, payloadOf({"1"})));
  EXPECT_THAT(bench.takeCalls(), ElementsAre("remove ;new"));
  EXPECT_FALSE(bench.service->updateSnippet(word.id, payloadOf({"1", "p;"})));
  EXPECT_TRUE(bench.takeCalls().empty());

  ASSERT_TRUE(bench.service->removeSnippet(plain.id));
  EXPECT_THAT(bench.takeCalls(), ElementsAre("remove p;"));
  bench.service->setExpansionEnabled(true);
  bench.server.typeKeyword("p;");
  EXPECT_TRUE(bench.takeCalls().empty());
}

TEST(SnippetService, ChangesAreAnnouncedInOrderAndRefusalsNotAtAll) {
  ServiceBench bench;
  std::vector<std::string> announced;
  QObject::connect(bench.service.get(), &SnippetService::snippetAdded, [&] { announced.push_back("added"); });
  QObject::connect(bench.service.get(), &SnippetService::snippetUpdated, [&] { announced.push_back("updated"); });
  QObject::connect(bench.service.get(), &SnippetService::snippetRemoved, [&] { announced.push_back("removed"); });
  QObject::connect(bench.service.get(), &SnippetService::snippetsChanged, [&] { announced.push_back("changed"); });
  const SerializedSnippet one = bench.add({"1", ";k"});
  EXPECT_FALSE(bench.service->addSnippet(payloadOf({"2", ";k"}), Origin::User));
  ASSERT_TRUE(bench.service->updateSnippet(one.id, payloadOf({"3", ";k"})));
  ASSERT_TRUE(bench.service->removeSnippet(one.id));
  EXPECT_FALSE(bench.service->removeSnippet(one.id));
  EXPECT_THAT(announced, ElementsAre("added", "changed", "updated", "changed", "removed", "changed"));
}

// A snippet from an import or a link runs no shell code of its own accord.
TEST(SnippetService, ShellCodeFromOutsideRunsOnlyAfterTheUserSaidYes) {
  struct Question {
    QString name;
    QStringList commands;
    std::function<void(bool)> answer;
  };
  ServiceBench bench;
  std::vector<Question> questions;
  bench.service->setShellApproval([&](const QString &name, const QStringList &commands,
                                      std::function<void(bool)> answer) {
    questions.push_back({name, commands, std::move(answer)});
  });
  const std::string text = R"(Now: {shell code="echo ran" exec="bash"} {shell code="echo two"})";
  auto added = bench.service->addSnippet(payloadOf({text, "now", false}, "Imported"), Origin::Outside);
  ASSERT_TRUE(added);
  bench.takeCalls();

  bench.server.typeKeyword("now");
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_EQ(questions[0].name, QStringLiteral("Imported"));
  EXPECT_THAT(questions[0].commands, ElementsAre(QStringLiteral("bash: echo ran"), QStringLiteral("echo two")));
  EXPECT_TRUE(bench.takeCalls().empty()) << "nothing happens before the answer";
  bench.server.typeKeyword("now");
  EXPECT_EQ(questions.size(), 1u) << "asked once";
  EXPECT_TRUE(bench.takeCalls().empty());

  // No: expanded as the preview shows it, and asked again next time.
  questions[0].answer(false);
  EXPECT_THAT(bench.takeCalls(), ElementsAre("expand Now: $(echo ran) $(echo two) erase=3 delay=0 terminal=0 left=0 "
                                             "paste=0"));
  EXPECT_TRUE(bench.service->database().findById(added->id)->shellNeedsApproval);
  bench.server.typeKeyword("now");
  ASSERT_EQ(questions.size(), 2u);

  // Yes: run, and never asked again. Without an application service the second command has no
  // shell to go to and gives nothing.
  questions[1].answer(true);
  EXPECT_THAT(bench.takeCalls(), ElementsAre("expand Now: ran  erase=3 delay=0 terminal=0 left=0 paste=0"));
  EXPECT_FALSE(bench.service->database().findById(added->id)->shellNeedsApproval);
  bench.service->database().finishWrites();
  EXPECT_FALSE(SnippetDatabase(bench.service->database().path()).findById(added->id)->shellNeedsApproval);
  bench.server.typeKeyword("now");
  EXPECT_EQ(questions.size(), 2u);
  EXPECT_THAT(bench.takeCalls(), ElementsAre("expand Now: ran  erase=3 delay=0 terminal=0 left=0 paste=0"));

  // Written here, the same text runs at once.
  bench.add({text, "own", false});
  bench.takeCalls();
  bench.server.typeKeyword("own");
  EXPECT_EQ(questions.size(), 2u);
  EXPECT_THAT(bench.takeCalls(), ElementsAre("expand Now: ran  erase=3 delay=0 terminal=0 left=0 paste=0"));
}

TEST(SnippetService, AnAnswerForCommandsThatChangedMeanwhileRunsNothing) {
  ServiceBench bench;
  std::function<void(bool)> answer;
  bench.service->setShellApproval(
      [&](const QString &, const QStringList &, std::function<void(bool)> given) { answer = std::move(given); });
  auto added = bench.service->addSnippet(payloadOf({R"({shell code="echo a" exec="bash"})", "k", false}),
                                         Origin::Outside);
  bench.server.typeKeyword("k");
  ASSERT_TRUE(answer);
  ASSERT_TRUE(bench.service->updateSnippet(added->id, payloadOf({R"({shell code="echo b" exec="bash"})", "k", false})));
  bench.takeCalls();
  answer(true);
  EXPECT_TRUE(bench.takeCalls().empty());
  EXPECT_TRUE(bench.service->database().findById(added->id)->shellNeedsApproval);
}

} // namespace

namespace {

SnippetPayload voicePayload(const std::string &name, SnippetData data, std::string phrase,
                            std::vector<std::string> apps = {}) {
  return {.name = name, .data = std::move(data), .expansion = std::nullopt, .apps = std::move(apps),
          .voicePhrase = std::move(phrase)};
}

// A dictated text that matches a voice phrase becomes the snippet's expansion, where the snippet
// may be used.
TEST(SnippetService, AVoicePhraseGivesTheExpansionOfATextSnippetForItsApplications) {
  ServiceBench bench;
  ASSERT_TRUE(bench.service->addSnippet(voicePayload("Sign-off", TextData{"Kind regards,\nAda"}, "Sign off, please!"),
                                        Origin::User));
  ASSERT_TRUE(bench.service->addSnippet(voicePayload("Logo", FileData{"/tmp/logo.png"}, "the logo"), Origin::User));
  ASSERT_TRUE(bench.service->addSnippet(voicePayload("Ticket", TextData{"JIRA-1"}, "ticket number", {"tracker"}),
                                        Origin::User));
  const struct {
    const char *text;
    std::optional<QString> app;
    std::optional<std::string> name;
    const char *expanded;
  } rows[] = {
      {"sign off please", std::nullopt, "Sign-off", "Kind regards,\nAda"},
      {"  SIGN-OFF, PLEASE.  ", QStringLiteral("editor"), "Sign-off", "Kind regards,\nAda"},
      {"sign off", std::nullopt, std::nullopt, ""},
      {"...", std::nullopt, std::nullopt, ""},
      {"the logo", std::nullopt, std::nullopt, ""},
      {"Ticket number.", QStringLiteral("tracker"), "Ticket", "JIRA-1"},
      {"Ticket number.", QStringLiteral("editor"), std::nullopt, ""},
      {"Ticket number.", std::nullopt, std::nullopt, ""},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.text);
    const auto match = bench.service->expandVoicePhrase(QString::fromUtf8(row.text), row.app);
    ASSERT_EQ(match.has_value(), row.name.has_value());
    if (match) {
      EXPECT_EQ(match->name, *row.name);
      EXPECT_EQ(match->text, QString::fromUtf8(row.expanded));
    }
  }
}

// Nobody is asked about shell code during a dictation: code from outside that the user has not
// agreed to shows as its preview, code written here runs.
TEST(SnippetService, AVoicePhraseRunsOnlyShellCodeTheUserAgreedTo) {
  ServiceBench bench;
  int questions = 0;
  bench.service->setShellApproval([&](const QString &, const QStringList &, std::function<void(bool)>) { ++questions; });
  const std::string text = R"(Now: {shell code="echo ran" exec="bash"})";
  ASSERT_TRUE(bench.service->addSnippet(voicePayload("Imported", TextData{text}, "imported time"), Origin::Outside));
  ASSERT_TRUE(bench.service->addSnippet(voicePayload("Own", TextData{text}, "own time"), Origin::User));
  const auto imported = bench.service->expandVoicePhrase(QStringLiteral("imported time"), std::nullopt);
  ASSERT_TRUE(imported);
  EXPECT_EQ(imported->text, QStringLiteral("Now: $(echo ran)"));
  const auto own = bench.service->expandVoicePhrase(QStringLiteral("own time"), std::nullopt);
  ASSERT_TRUE(own);
  EXPECT_EQ(own->text, QStringLiteral("Now: ran"));
  EXPECT_EQ(questions, 0);
}

} // namespace
