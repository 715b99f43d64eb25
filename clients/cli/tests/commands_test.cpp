// Every server-talking command against a scripted server: the exact request it sends, what it
// prints and its exit status.
#include "clients/cli/tests/cli_runner.h"
#include "tests/support/fake_ipc_server.h"
#include "tests/support/ipc_failure_kinds.h"
#include "tests/support/wait_until.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <string>

namespace {

using clitest::runOrvanta;
using testsupport::FakeIpcServer;

// One exchange with the scripted server and what the program must leave behind. Rows fill it by
// position, so a field inserted in the middle shifts the values of the tables below. `params` is
// compared as text: key order and spacing count, not only the meaning of the JSON.
struct Case {
  const char *name;
  QStringList arguments;
  std::string method;     // of the one request expected
  std::string params;     // its exact params text
  std::string reply;      // result JSON, or the error text when `fails`
  bool fails;             // the server answers with an error
  // Both streams are compared whole, so a missing final newline or an extra warning fails the row.
  std::string out;
  std::string err;
  int status;
};

// Builds a script that gives the same reply to whatever request comes, without looking at its
// method: a wrong method is caught afterwards, when check() compares the raw request. The case is
// captured by copy, so the script does not depend on how long the caller's row lives.
FakeIpcServer::Script answerWith(const Case &c) {
  return [c](const FakeIpcServer::Message &message) {
    FakeIpcServer::Answer answer;
    // Only a message with an id can be replied to, because the reply must repeat that id. A
    // notification has none and gets an empty answer.
    if (message.id)
      answer.messages.push_back(c.fails ? FakeIpcServer::error(*message.id, c.reply)
                                        : FakeIpcServer::result(*message.id, c.reply));
    return answer;
  };
}

// The whole text of a request as the client must write it, with the keys in this order and no
// blanks. The id is 1 because each run is a new process that sends a single request. For ping it
// gives {"jsonrpc":"2.0","method":"Ipc/ping","id":1,"params":{}}.
std::string request(const std::string &method, const std::string &params) {
  return R"({"jsonrpc":"2.0","method":")" + method + R"(","id":1,"params":)" + params + "}";
}

std::string deeplink(const std::string &url) { return R"({"req":{"url":")" + url + R"("}})"; }

class CommandsTest : public ::testing::Test {
protected:
  // Runs one case from start to end with a server of its own. The ASSERT lines leave only this
  // function, not the test that called it, so a loop over a table goes on with its next row after
  // a failure; the name on the other checks tells which row it was.
  void check(const Case &c, const QByteArray &input = {}, const QString &workingDirectory = {}) {
    FakeIpcServer server(answerWith(c));
    // The server has to listen before the program starts, otherwise the run would test a failed
    // connection instead of the exchange.
    ASSERT_TRUE(server.listening());
    const auto run = runOrvanta(profile, c.arguments, input, workingDirectory);
    EXPECT_EQ(run.out, c.out) << c.name;
    EXPECT_EQ(run.err, c.err) << c.name;
    EXPECT_EQ(run.exitCode, c.status) << c.name;
    const auto received = server.received();
    // Exactly one request: a retry or a second call fails here. It also guards the access to the
    // first element below.
    ASSERT_EQ(received.size(), 1u) << c.name;
    // Comparing the raw text pins the envelope, the key order and the escaping, which a comparison
    // of parsed JSON would let through.
    EXPECT_EQ(received[0].raw, request(c.method, c.params)) << c.name;
  }

  // Google Test makes a new fixture for each test, so tests do not share a profile, but the rows
  // of one table do: what one run leaves there, the next one finds.
  testsupport::TempProfile profile;
};

// These commands differ only in the URL they send and in the words before a refusal. The query of
// toggle and open is percent-encoded by UTF-8 byte, so é becomes %C3%A9, and an empty query still
// sends `fallbackText=`. A typed deeplink and a theme id go out untouched, blanks and é included.
// A link given alone fails with other words than one given to `link`.
TEST_F(CommandsTest, WindowAndDeeplinkCommands) {
  const std::string d = "Ipc/deeplink";
  const Case cases[] = {
      {"toggle", {"toggle"}, d, deeplink("orvanta://toggle"), "{}", false, "", "", 0},
      {"toggle query", {"toggle", "-q", "hello world"}, d, deeplink("orvanta://toggle?fallbackText=hello%20world"),
       "{}", false, "", "", 0},
      {"toggle empty query", {"toggle", "--query", ""}, d, deeplink("orvanta://toggle?fallbackText="), "{}", false, "",
       "", 0},
      {"query with separators", {"toggle", "-q", "a&b=c?/#"}, d,
       deeplink("orvanta://toggle?fallbackText=a%26b%3Dc%3F%2F%23"), "{}", false, "", "", 0},
      {"open utf-8", {"open", "-q", "café"}, d, deeplink("orvanta://open?fallbackText=caf%C3%A9"), "{}", false, "", "",
       0},
      {"open refused", {"open"}, d, deeplink("orvanta://open"), "Already opened", true, "",
       "Failed to open: Already opened\n", 1},
      {"close refused", {"close"}, d, deeplink("orvanta://close"), "Already closed", true, "",
       "Failed to close: Already closed\n", 1},
      {"toggle refused", {"toggle"}, d, deeplink("orvanta://toggle"), "x", true, "", "Failed to toggle: x\n", 1},
      {"deeplink as typed", {"deeplink", "raycast://x/y?a=1?b=%20"}, d, deeplink("raycast://x/y?a=1?b=%20"), "{}",
       false, "", "", 0},
      {"link refused", {"link", "orvanta://nope"}, d, deeplink("orvanta://nope"), "Not a valid URL", true, "",
       "Failed to execute deeplink: Not a valid URL\n", 1},
      {"dictation toggle", {"dictation", "toggle"}, d, deeplink("orvanta://dictation/toggle"), "{}", false, "", "", 0},
      {"dictation start", {"dictation", "start"}, d, deeplink("orvanta://dictation/start"), "{}", false, "", "", 0},
      {"dictation stop", {"dictation", "stop"}, d, deeplink("orvanta://dictation/stop"), "Not recording", true, "",
       "Failed to stop dictation: Not recording\n", 1},
      {"dictation cancel", {"dictation", "cancel"}, d, deeplink("orvanta://dictation/cancel"), "No active dictation",
       true, "", "Failed to cancel dictation: No active dictation\n", 1},
      {"lone link", {"orvanta://toggle"}, d, deeplink("orvanta://toggle"), "{}", false, "", "", 0},
      {"lone link refused", {"com.raycast:/x"}, d, deeplink("com.raycast:/x"), "Not a valid URL", true, "",
       "Deeplink execution failed: Not a valid URL\n", 1},
      {"theme set", {"th", "set", "my theme é"}, d, deeplink("orvanta://theme/set/my theme é"), "{}", false, "", "", 0},
      {"theme set refused", {"theme", "set", "nope"}, d, deeplink("orvanta://theme/set/nope"),
       "theme with id nope does not exist", true, "",
       "Failed to set theme: theme with id nope does not exist\n", 1},
  };
  // The server lives inside check(), so each row has a fresh one and its count of requests starts
  // from zero.
  for (const Case &c : cases)
    check(c);
}

// Commands that turn a result into output. Options that were not given are left out of the
// request, except the file query limit, which is sent as 100; an explicit 0 is sent as 0. `state
// open` answers through its exit status, 0 for open and 1 for closed, and prints nothing either
// way.
TEST_F(CommandsTest, QueryAndLaunchCommands) {
  // The formats differ on purpose of the rows: `cmd ls --json` is indented and ends with a
  // newline, `fs query --json` is indented without one, `ai models --json` is compact. The model
  // table pads each column to its longest entry plus two blanks: beside `openai:gpt-4o` (13
  // characters), `a:one` (5) gets 10. With no models the table exits with 1, while JSON prints []
  // and exits with 0.
  const Case cases[] = {
      {"ping", {"ping"}, "Ipc/ping", "{}", R"({"version":"v1","pid":7})", false, "Pinged successfully.\n", "", 0},
      {"ping refused", {"ping"}, "Ipc/ping", "{}", "busy", true, "", "Failed to ping: busy\n", 1},
      {"app launch focus", {"app", "launch", "firefox", "--new", "a", "b"}, "Ipc/launchApp",
       R"({"req":{"appId":"firefox","args":["a","b"],"newInstance":true}})", R"({"focusedWindowTitle":"Mozilla"})",
       false, "Focused existing window \"Mozilla\"\nPass --new if you want to launch a new instance.\n", "", 0},
      {"app launch new", {"app", "launch"}, "Ipc/launchApp", R"({"req":{"appId":"","args":[],"newInstance":false}})",
       R"({"focusedWindowTitle":""})", false, "", "", 0},
      {"app launch refused", {"app", "launch", "x"}, "Ipc/launchApp",
       R"({"req":{"appId":"x","args":[],"newInstance":false}})", "No such app", true, "",
       "Failed to launch app: No such app\n", 1},
      {"cmd ls", {"cmd", "ls"}, "Ipc/listCommands", "{}",
       R"({"commands":[{"id":"a:b","name":"B"},{"id":"c:d","name":"D"}]})", false, "a:b\nc:d\n", "", 0},
      {"cmd ls json", {"command", "list", "--json"}, "Ipc/listCommands", "{}",
       R"({"commands":[{"id":"a:b","name":"B"}]})", false,
       "[\n   {\n      \"id\": \"a:b\",\n      \"name\": \"B\"\n   }\n]\n", "", 0},
      {"cmd ls json empty", {"cmd", "ls", "-j"}, "Ipc/listCommands", "{}", R"({"commands":[]})", false, "[]\n", "", 0},
      {"cmd ls empty", {"cmd", "ls"}, "Ipc/listCommands", "{}", R"({"commands":[]})", false, "", "", 0},
      {"cmd ls refused", {"cmd", "ls"}, "Ipc/listCommands", "{}", "x", true, "", "Failed to list commands: x\n", 1},
      {"cmd launch", {"cmd", "launch", "ext:cmd", "one", "two", "--cwd", "/w", "-q", "hi"}, "Ipc/launchCommand",
       R"({"req":{"entrypoint":"ext:cmd","args":["one","two"],"cwd":"/w","query":"hi"}})", "{}", false, "", "", 0},
      {"cmd launch refused", {"cmd", "launch", "x", "--cwd", "/w"}, "Ipc/launchCommand",
       R"({"req":{"entrypoint":"x","args":[],"cwd":"/w"}})", "Unknown entrypoint", true, "",
       "Failed to launch command: Unknown entrypoint\n", 1},
      {"state open yes", {"state", "open"}, "Ipc/describe", "{}", R"({"open":true,"entrypoint":""})", false, "", "", 0},
      {"state open no", {"state", "open"}, "Ipc/describe", "{}", R"({"open":false,"entrypoint":""})", false, "", "", 1},
      {"state open refused", {"state", "open"}, "Ipc/describe", "{}", "x", true, "",
       "Failed to query open state: x\n", 1},
      {"fs query", {"fs", "query", "abc", "-n", "0", "-c", "image"}, "Ipc/fsQuery",
       R"({"q":"abc","params":{"limit":0,"category":"image"}})", R"([{"path":"/a b","score":3,"category":"image"}])",
       false, "/a b\n", "", 0},
      {"fs query json", {"fs", "q", "éa", "-j"}, "Ipc/fsQuery", R"({"q":"éa","params":{"limit":100}})",
       R"([{"path":"/x,y","score":9,"category":"image","mimeType":"image/png"}])", false,
       "[\n   {\n      \"path\": \"/x,y\",\n      \"score\": 9,\n      \"category\": \"image\",\n"
       "      \"mimeType\": \"image/png\"\n   }\n]",
       "", 0},
      {"fs query json empty", {"fs", "q", "abc", "--json"}, "Ipc/fsQuery", R"({"q":"abc","params":{"limit":100}})",
       "[]", false, "[]", "", 0},
      {"fs query refused", {"fs", "q", "abc"}, "Ipc/fsQuery", R"({"q":"abc","params":{"limit":100}})", "no index",
       true, "", "no index\n", 1},
      {"ai models", {"ai", "models"}, "Ipc/aiListModels", "{}",
       R"({"models":[{"id":"a:one","name":"One","capabilities":["completion","vision"]},)"
       R"({"id":"openai:gpt-4o","name":"GPT-4o mini","capabilities":[]}]})",
       false, "a:one          One          completion,vision\nopenai:gpt-4o  GPT-4o mini  \n", "", 0},
      {"ai models json", {"ai", "models", "--json"}, "Ipc/aiListModels", "{}",
       R"({"models":[{"id":"a:one","name":"One","capabilities":["vision"]}]})", false,
       "[{\"id\":\"a:one\",\"name\":\"One\",\"capabilities\":[\"vision\"]}]\n", "", 0},
      {"ai models json empty", {"ai", "models", "--json"}, "Ipc/aiListModels", "{}", R"({"models":[]})", false,
       "[]\n", "", 0},
      {"ai models refused", {"ai", "models"}, "Ipc/aiListModels", "{}", "off", true, "",
       "Failed to list models: off\n", 1},
      {"ai models empty", {"ai", "models"}, "Ipc/aiListModels", "{}", R"({"models":[]})", false, "",
       "Failed to list models: no AI provider offers a model that can answer; check the AI providers in the "
       "settings\n",
       1},
      // A provider that failed says why on stderr; stdout stays the models.
      {"ai models beside a failed provider", {"ai", "models"}, "Ipc/aiListModels", "{}",
       R"({"models":[{"id":"a:one","name":"One","capabilities":["completion"]}],)"
       R"("unavailable":[{"provider":"agent","name":"Test agent","reason":"Could not find agent."}]})",
       false, "a:one  One  completion\n",
       "Failed to list the models of Test agent (\"agent\"): Could not find agent.\n", 0},
      {"ai models json beside a failed provider", {"ai", "models", "--json"}, "Ipc/aiListModels", "{}",
       R"({"models":[],"unavailable":[{"provider":"b","name":"B","reason":"No command is set."}]})", false, "[]\n",
       "Failed to list the models of B (\"b\"): No command is set.\n", 0},
      // An agent still starting is named as such, never as failed.
      {"ai models beside a starting agent", {"ai", "models"}, "Ipc/aiListModels", "{}",
       R"({"models":[{"id":"a:one","name":"One","capabilities":["completion"]}],)"
       R"("unavailable":[{"provider":"agent","name":"Test agent","reason":"Starting Test agent…","starting":true}]})",
       false, "a:one  One  completion\n",
       "Test agent (\"agent\") is still starting: its models are listed once it has started\n", 0},
      {"ai models none, one starting and one failed", {"ai", "models"}, "Ipc/aiListModels", "{}",
       R"({"models":[],"unavailable":[{"provider":"a","name":"A","reason":"x"},)"
       R"({"provider":"b","name":"B","reason":"Starting B…","starting":true}]})",
       false, "",
       "Failed to list the models of A (\"a\"): x\nB (\"b\") is still starting: its models are listed once it has "
       "started\nFailed to list models: no AI provider offers a model that can answer yet; ask again once it has "
       "started\n",
       1},
      {"ai models none, two failed", {"ai", "models"}, "Ipc/aiListModels", "{}",
       R"({"models":[],"unavailable":[{"provider":"a","name":"A","reason":"x"},)"
       R"({"provider":"b","name":"B","reason":"y"}]})",
       false, "",
       "Failed to list the models of A (\"a\"): x\nFailed to list the models of B (\"b\"): y\n"
       "Failed to list models: no AI provider offers a model that can answer; check the AI providers in the settings\n",
       1},
  };
  for (const Case &c : cases)
    check(c);
}

// Whatever kind of failure the server tells, a command fails with exit status 1 and the server's
// words after its own; the kind never changes the words.
TEST_F(CommandsTest, EachKindOfFailureExitsOneWithTheServersWords) {
  // Two commands with different words before the server's, to show that the prefix comes from the
  // command and the rest from the server.
  const struct {
    QStringList arguments;
    std::string method;
    std::string prefix;
  } commands[] = {
      {{"ping"}, "Ipc/ping", "Failed to ping: "},
      {{"link", "orvanta://x"}, "Ipc/deeplink", "Failed to execute deeplink: "},
  };
  // Runs each failure row against both commands, so a row added to the shared table is covered
  // here without a change.
  for (const testsupport::IpcFailureRow &row : testsupport::kIpcFailureRows) {
    for (const auto &command : commands) {
      // The checks below carry no message of their own; this names the failure kind and the method
      // in whatever fails inside the loop body.
      SCOPED_TRACE(std::string(ipc_gen::ipcErrorWords(row.kind)) + ", " + command.method);
      // Capturing by reference is enough here: the server is destroyed at the end of the
      // iteration, before `row` goes away.
      FakeIpcServer server([&](const FakeIpcServer::Message &message) {
        FakeIpcServer::Answer answer;
        if (message.id)
          answer.messages.push_back(testsupport::errorReplyOf(*message.id, row));
        return answer;
      });
      ASSERT_TRUE(server.listening());
      const auto run = runOrvanta(profile, command.arguments);
      EXPECT_EQ(run.exitCode, 1);
      EXPECT_EQ(run.out, "");
      // The whole of stderr is compared, so a hint or an error code added for one kind of failure
      // would show up here.
      EXPECT_EQ(run.err, command.prefix + std::string(row.message) + "\n");
      // This ASSERT stands in the test body itself, so unlike those in check() it ends the test
      // and skips the remaining rows.
      ASSERT_EQ(server.received().size(), 1u);
      EXPECT_EQ(server.received()[0].method, command.method);
    }
  }
}

// Two characters are one short of the minimum of three. The program connects first and then
// refuses by itself, with the closing line of a usage error but exit status 1 rather than one of
// the parser's codes.
TEST_F(CommandsTest, ShortFileQueryIsRefusedAfterConnecting) {
  // The server could answer the query, so the refusal can only come from the client.
  FakeIpcServer server(testsupport::replyTo("Ipc/fsQuery", "[]"));
  const auto run = runOrvanta(profile, {"fs", "query", "ab"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "Query should be at least 3 characters long\nRun with --help for more information.\n");
  // The client may have come and gone before the server's thread took the connection.
  EXPECT_TRUE(testsupport::waitUntil([&] { return server.connections() == 1; }));
  // The connection was opened but no request was sent over it. This is looked at after the wait,
  // once the server has counted the connection.
  EXPECT_TRUE(server.received().empty());
}

// Without --cwd the command sends the folder it was started in. The ü shows that a non-ASCII path
// reaches the request as plain UTF-8.
TEST_F(CommandsTest, LaunchCommandSendsTheWorkingFolder) {
  const QString folder = QDir(profile.root()).filePath(QStringLiteral("Zürich"));
  // The folder must exist before the next step, since canonicalPath() returns an empty string for
  // a path that does not exist.
  ASSERT_TRUE(QDir().mkpath(folder));
  // A process reads its current directory with symbolic links resolved. Where the temporary folder
  // lies behind a link, the path as built above would not match the one sent.
  const std::string path = QDir(folder).canonicalPath().toStdString();
  check({"cwd", {"cmd", "launch", "x"}, "Ipc/launchCommand", R"({"req":{"entrypoint":"x","args":[],"cwd":")" + path +
                                                                  R"("}})",
         "{}", false, "", "", 0},
        {}, folder);
}

// Pins the full dmenu request with everything set, then with nothing set, and what becomes of the
// reply.
TEST_F(CommandsTest, DMenu) {
  // `-f INDEX` is accepted in capitals and sent as `Index`. `noIcon` stays false because the
  // arguments below hold no flag for it. The \n in the raw string is the JSON escape for the line
  // ends of stdin.
  const std::string all =
      R"({"req":{"rawContent":"a\nb\n","navigationTitle":"Nav","placeholder":"P","format":"Index",)"
      R"("sectionTitle":"{count} items","noSection":true,"noQuickLook":true,"noIcon":false,"noMetadata":true,)"
      R"("query":"q","width":400,"height":300,"noFooter":true,"password":true,"caseInsensitive":true,)"
      R"("moreFollows":false}})";
  // The output is printed with a newline after it, here `1` for the index of the picked line.
  check({"every option",
         {"dmenu", "-n", "Nav", "-s", "{count} items", "-f", "INDEX", "-p", "P", "-q", "q", "-W", "400", "-H", "300",
          "--no-section", "--no-quick-look", "--no-metadata", "--no-footer", "--password", "--case-insensitive"},
         "Ipc/dmenu", all, R"({"output":"1"})", false, "1\n", "", 0},
        "a\nb\n");
  // Without options the titles, the placeholder, the query and the sizes are left out altogether,
  // while the switches are sent as false and the format as Data.
  const std::string bare = R"({"req":{"rawContent":"","format":"Data","noSection":false,"noQuickLook":false,)"
                           R"("noIcon":false,"noMetadata":false,"noFooter":false,"password":false,"caseInsensitive":false,)"
                           R"("moreFollows":false}})";
  // An empty output means that nothing was picked. It prints nothing, not even a newline, and
  // exits with 1 so that a script can tell.
  check({"no pick", {"dmenu"}, "Ipc/dmenu", bare, R"({"output":""})", false, "", "", 1});
  // `--format data` must give the same request as no format at all, hence the shared text.
  check({"refused", {"dmenu", "--format", "data"}, "Ipc/dmenu", bare, "bad", true, "", "Failed to invoke dmenu: bad\n",
         1});
}

// Lines written for dmenu: its prompt and line count become ours, its other flags are taken and
// left aside with their values, and our own -f keeps its word.
TEST_F(CommandsTest, DMenuTakesTheFlagsOfDMenu) {
  // Builds the expected params around the fields that vary. `placeholder` and `lines` are
  // ready-made pieces that bring their own comma, the first after it and the second before it, so
  // an empty string leaves the field out without a stray comma.
  const auto sent = [](const std::string &format, const std::string &placeholder, const std::string &lines,
                       bool caseInsensitive = false) {
    return R"({"req":{"rawContent":"",)" + placeholder + R"("format":")" + format +
           R"(","noSection":false,"noQuickLook":false,"noIcon":false,"noMetadata":false,"noFooter":false,)"
           R"("password":false)" + lines + R"(,"caseInsensitive":)" + (caseInsensitive ? "true" : "false") +
           R"(,"moreFollows":false}})";
  };
  // Names such as -fn and -nb begin like our own -f and -n, so these rows check that they are
  // taken as whole flags together with their values. -f takes the next word only when that is a
  // format: before -l, before -m or at the end it stands alone. `-l 0` is sent as 0, not left out,
  // and a prompt may begin with a dash.
  const struct {
    const char *name;
    QStringList arguments;
    std::string params;
  } lines[] = {
      {"passmenu", {"dmenu", "-i", "-l", "10", "-p", "Password:"},
       sent("Data", R"("placeholder":"Password:",)", R"(,"lines":10)", true)},
      {"the look",
       {"dmenu", "-fn", "monospace-10", "-nb", "#222222", "-nf", "#bbbbbb", "-sb", "#005577", "-sf", "#eeeeee"},
       sent("Data", "", "")},
      {"place and grab", {"dmenu", "-b", "-f", "-m", "1", "-w", "0x3a00007"}, sent("Data", "", "")},
      {"bare -f before -l", {"dmenu", "-f", "-l", "3"}, sent("Data", "", R"(,"lines":3)")},
      {"bare -f last", {"dmenu", "-l", "3", "-f"}, sent("Data", "", R"(,"lines":3)")},
      {"our -f", {"dmenu", "-f", "index", "-l", "0"}, sent("Index", "", R"(,"lines":0)")},
      {"a prompt that starts with a dash", {"dmenu", "-p", "-> ", "-i"}, sent("Data", R"("placeholder":"-> ",)", "", true)},
      {"our long names", {"dmenu", "--placeholder", "P", "--lines", "4"},
       sent("Data", R"("placeholder":"P",)", R"(,"lines":4)")},
  };
  // The reply is the same for each line, since only the request depends on the flags. The name
  // goes into the failure message.
  for (const auto &line : lines)
    check({line.name, line.arguments, "Ipc/dmenu", line.params, R"({"output":"x"})", false, "x\n", "", 0});
}

// ai ask: the request, then the reply and the completion's notifications in one go.
class AiAskTest : public CommandsTest {
protected:
  // Scripts a whole completion: the reply with the id c1, then one aiData per chunk. The last
  // chunk is marked done unless a failure is given; then no chunk is, and aiFailed ends the
  // completion. {"a","b"} gives a with done false and b with done true. Without a failure at least
  // one chunk is needed, as nothing else would mark the end. Chunks are pasted into JSON, so a
  // newline is written "\\n".
  static FakeIpcServer::Script completion(std::vector<std::string> chunks, std::optional<std::string> failure = {}) {
    return [=](const FakeIpcServer::Message &message) {
      FakeIpcServer::Answer answer;
      if (!message.id)
        return answer;
      // The reply goes first because it tells the client the completion id that the notifications
      // refer to.
      answer.messages.push_back(FakeIpcServer::result(*message.id, R"({"completionId":"c1","model":"m"})"));
      for (std::size_t i = 0; i < chunks.size(); ++i) {
        // `i + 1` is compared rather than `size() - 1`, which would wrap round for an empty list.
        const bool done = !failure && i + 1 == chunks.size();
        answer.messages.push_back(FakeIpcServer::notification(
            "Ipc/aiData", R"({"completionId":"c1","data":")" + chunks[i] + R"(","done":)" +
                              (done ? "true" : "false") + "}"));
      }
      if (failure)
        answer.messages.push_back(
            FakeIpcServer::notification("Ipc/aiFailed", R"({"completionId":"c1","error":")" + *failure + R"("})"));
      return answer;
    };
  }
};

// Stdin becomes the context byte for byte, and an attachment named relative to the working folder
// is sent as an absolute path.
TEST_F(AiAskTest, RequestCarriesContextAttachmentsAndOptions) {
  const QString file = QDir(profile.root()).filePath(QStringLiteral("note.txt"));
  // Opening for writing creates the empty file, and the temporary QFile closes it at the end of
  // the statement. It has to exist before the run, as a missing attachment is refused.
  QFile(file).open(QIODevice::WriteOnly);
  FakeIpcServer server(completion({"Hi", ""}));
  // The six bytes are ctx, CR, LF and 0x1A. They check that stdin is read as binary: line ends are
  // not converted and the control character does not end the input.
  const auto run = runOrvanta(profile, {"ai", "ask", "why?", "-m", "p:m", "-s", "terse", "-a", "note.txt"},
                              QByteArray("ctx\r\n\x1a", 6), profile.root());
  EXPECT_EQ(run.exitCode, 0) << run.err;
  // The last chunk is empty and only carries the done mark, so the answer is `Hi` and the newline
  // is added by the program.
  EXPECT_EQ(run.out, "Hi\n");
  const auto received = server.received();
  ASSERT_EQ(received.size(), 1u);
  // In the raw string the backslashes are literal: the control characters are expected as JSON
  // escapes, the last with upper-case hex digits.
  EXPECT_EQ(received[0].params, R"({"req":{"prompt":"why?","context":"ctx\r\n\u001A","model":"p:m","system":"terse",)"
                                R"("attachments":[")" +
                                    QFileInfo(file).absoluteFilePath().toStdString() + R"("]}})");
}

// An answer that is not streamed ends with exactly one newline: one is added to `ab`, none to an
// answer that already ends with one, and an empty answer prints just the newline.
TEST_F(AiAskTest, NewlineRules) {
  struct Row {
    QStringList flags;
    std::vector<std::string> chunks;
    std::string out;
  };
  // With both flags given, --stream wins, as the missing newline in the second row shows.
  const Row rows[] = {
      // Not a terminal: streaming writes the chunks as they are, nothing added.
      {{"--stream"}, {"a", "b"}, "ab"},
      {{"--stream", "--no-stream"}, {"a", "b"}, "ab"},
      {{}, {"a", "b"}, "ab\n"},
      {{"--no-stream"}, {"done\\n"}, "done\n"},
      {{"--no-stream"}, {""}, "\n"},
  };
  for (const Row &row : rows) {
    FakeIpcServer server(completion(row.chunks));
    // The row's flags follow the prompt, so this also checks that options are accepted after the
    // positional.
    const auto run = runOrvanta(profile, QStringList{"ai", "ask", "q"} + row.flags);
    EXPECT_EQ(run.exitCode, 0) << row.flags.join(' ').toStdString();
    EXPECT_EQ(run.out, row.out) << row.flags.join(' ').toStdString();
    // An empty pipe sends no context.
    EXPECT_EQ(server.received().at(0).params, R"({"req":{"prompt":"q","attachments":[]}})");
  }
}

// A failed answer prints what came of it in both modes, the reason on standard error, and exits
// with 1: a script that redirects the output keeps what the model wrote.
TEST_F(AiAskTest, FailuresKeepWhatCame) {
  struct Row {
    QStringList flags;
    std::vector<std::string> chunks;
    std::string out;
  };
  // Unlike a whole answer, a streamed one that fails does get a closing newline, so `part` does
  // not run into what follows. When no text came, stdout stays empty, without a lone newline, in
  // either mode.
  const Row rows[] = {
      {{"--stream"}, {"part"}, "part\n"},
      {{"--no-stream"}, {"part"}, "part\n"},
      // Not a terminal: not streamed, as `orvanta ai ask … > out` runs.
      {{}, {"one ", "two\\n"}, "one two\n"},
      {{}, {}, ""},
      {{"--stream"}, {}, ""},
  };
  for (const Row &row : rows) {
    // Flags alone do not identify a row, as two rows have none and two have --stream; the number
    // of chunks tells them apart.
    SCOPED_TRACE(row.flags.join(' ').toStdString() + " " + std::to_string(row.chunks.size()));
    // With a failure no chunk is marked done, so the client learns of the end only from aiFailed.
    FakeIpcServer server(completion(row.chunks, "The answer was cut off"));
    const auto run = runOrvanta(profile, QStringList{"ai", "ask", "q"} + row.flags);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, row.out);
    EXPECT_EQ(run.err, "The answer was cut off\n");
  }
}

// The error of the request itself, before there is a completion. The server's words are printed
// bare, without a prefix such as `Failed to ping: `.
TEST_F(AiAskTest, ARefusedRequestSaysWhy) {
  // The script knows another method only, so the ask is met with an error reply.
  FakeIpcServer server(testsupport::replyTo("Ipc/other", "{}"));
  const auto run = runOrvanta(profile, {"ai", "ask", "q"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "Unknown method\n");
}

// Input size and attachments are checked before the program connects, unlike the length of a file
// query. One server serves the whole test, so its count adds up over the runs.
TEST_F(AiAskTest, LocalRefusalsSendNothing) {
  FakeIpcServer server(completion({"ok"}));
  // Exactly 1024 * 1024 = 1048576 bytes, the largest input still accepted. One byte more is
  // refused below; the message shows whole KB, and 1048577 / 1024 rounds down to 1024, so both
  // figures read the same.
  const QByteArray limit(1024 * 1024, 'x');
  const auto tooLarge = runOrvanta(profile, {"ai", "ask", "q"}, limit + "y");
  EXPECT_EQ(tooLarge.exitCode, 1);
  EXPECT_EQ(tooLarge.err, "Input is too large (1024 KB), the limit is 1024 KB\n");
  const auto missing = runOrvanta(profile, {"ai", "ask", "q", "-a", "nope.txt"});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_EQ(missing.err, "nope.txt: no such file\n");
  // A folder exists but is not a file, and is refused in the same words as a missing path.
  const auto folder = runOrvanta(profile, {"ai", "ask", "q", "-a", profile.root()});
  EXPECT_EQ(folder.err, profile.root().toStdString() + ": no such file\n");
  // Has to be read before the next run, which does connect.
  EXPECT_EQ(server.connections(), 0);

  const auto atLimit = runOrvanta(profile, {"ai", "ask", "q"}, limit);
  EXPECT_EQ(atLimit.exitCode, 0) << atLimit.err;
  // The total is 1 after a complete exchange, so the three refused runs did not connect, not even
  // late enough to escape the check above.
  EXPECT_EQ(server.connections(), 1);
}

} // namespace
