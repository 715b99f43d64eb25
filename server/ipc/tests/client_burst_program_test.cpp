// Bursts of the built client programs against the built orvanta-server, all released at the same
// moment as a script or a launcher fires them: more calls than the server has places for clients,
// and many calls of one kind. Every call ends answered (or, had no place come free for a while,
// told that the server is busy and saying so); none is closed unanswered, none waits for ever.
// Bursts of one kind leave the launcher as one call would: one view, one theme, one picker.
#include "server/ipc/tests/ipc_test_client.h"

#include "common/paths.h"
#include "tests/support/local_http_server.h"
#include "tests/support/program_burst.h"
#include "tests/support/program_runner.h"
#include "tests/support/sanitizers.h"
#include "tests/support/server_process.h"
#include "tests/support/temp_profile.h"
#include "tests/support/wait_until.h"

#include <QFile>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>

namespace {

using namespace std::chrono_literals;
using testsupport::BurstCall;
using testsupport::BurstRun;

// Runs `work` on a thread of its own while this thread serves the fake model.
template <class Work> auto serving(Work work) {
  std::atomic<bool> done{false};
  decltype(work()) result;
  std::thread thread([&] {
    result = work();
    done = true;
  });
  while (!done)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  thread.join();
  return result;
}

// The server's places for clients: a quarter of the descriptors it may hold. Fewer than its usual
// 128 keep the bursts that pass them small enough for a small machine: a client of the sanitized
// build holds some 45 MB while it waits.
constexpr rlim_t kServerDescriptors = 160;
constexpr int kPlaces = int(kServerDescriptors / 4);

// How many calls of one kind a burst makes; the sanitized build's larger ones are halved.
int scaled(int count) { return testsupport::underAddressSanitizer() ? count / 2 : count; }

// One server for every burst, with a model that answers at once.
class ClientBurstTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    profile = new testsupport::TempProfile;
    api = new testsupport::LocalHttpServer;
    api->setResponse("/v1/models",
                     {200, R"({"object":"list","data":[{"id":"m1","owned_by":"me"}]})", "application/json"});
    testsupport::CannedResponse answer{200, {}, "text/event-stream"};
    answer.pieces = {{"data: {\"choices\":[{\"delta\":{\"role\":\"assistant\",\"content\":\"Hello\"}}]}\n\n"},
                     {"data: {\"choices\":[{\"delta\":{\"content\":\" there\"},\"finish_reason\":\"stop\"}]}\n\n"},
                     {"data: [DONE]\n\n"}};
    api->setResponse("/v1/chat/completions", answer);
    const QString config = profile->root() + "/settings.json";
    QFile file(config);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"providers":{"ai":{"preferences":{"providers":{"mock":{"type":"openai-compatible","fields":{"url":")" +
               api->url("/v1").toString().toUtf8() + R"("}}}}}}})");
    file.close();
    // Its hard limit too, which the server cannot raise; the bursts' clients are many more.
    QProcessEnvironment serverEnvironment = testsupport::keyringEnvironment(*profile);
    serverEnvironment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    server = new testsupport::ServerProcess(*profile, {QStringLiteral(R"({"config":"%1"})").arg(config)},
                                            testsupport::withDescriptorLimit(serverEnvironment, kServerDescriptors));
    ASSERT_TRUE(server->waitForLog(testsupport::kServerStarted)) << server->log().toStdString();
    // The model list is in before the first question.
    ASSERT_TRUE(testsupport::waitUntil([] {
      return serving([] { return run({"orvanta", {"ai", "models"}, {}}); }).standardOutput.contains("mock:m1");
    }, 60s));
  }
  static void TearDownTestSuite() {
    delete server;
    delete api;
    delete profile;
  }

  static QProcessEnvironment environment() { return testsupport::keyringEnvironment(*profile); }

  static BurstRun run(const BurstCall &call) {
    const testsupport::ProgramRun ran = testsupport::runProgram(call.program, call.arguments, environment());
    return {ran.exitCode, ran.crashed, ran.timedOut, ran.standardOutput, ran.standardError, {}};
  }

  // The burst, released at once; a picker still open once nothing else runs stands for a person
  // who closes the window.
  static std::vector<BurstRun> burst(const std::vector<BurstCall> &calls) {
    auto lastClose = std::chrono::steady_clock::now();
    const auto closeLonePickers = [&](const std::vector<bool> &running) {
      bool others = false, pickers = false;
      for (std::size_t i = 0; i < running.size(); ++i)
        if (running[i])
          (calls[i].arguments.value(0) == u"dmenu" ? pickers : others) = true;
      if (pickers && !others && std::chrono::steady_clock::now() - lastClose > 1s) {
        run({"orvanta", {"close"}, {}});
        lastClose = std::chrono::steady_clock::now();
      }
    };
    return serving([&] { return testsupport::runBurst(calls, environment(), 240s, closeLonePickers); });
  }

  // The launcher as "Ipc/describe" tells it.
  static std::string described() {
    ipctest::RawClient client(QString::fromStdString(core::localEndpointAddress(core::serverPipeName())));
    return ipctest::text(client.call("Ipc/describe", "{}", 1));
  }

  static inline testsupport::TempProfile *profile = nullptr;
  static inline testsupport::LocalHttpServer *api = nullptr;
  static inline testsupport::ServerProcess *server = nullptr;
};

// What one kind of call prints when it was answered.
struct Kind {
  const char *name;
  BurstCall call;
  std::function<bool(const BurstRun &)> answered;
};

bool succeeded(const BurstRun &run) { return run.exitCode == 0 && run.standardError.isEmpty(); }

const Kind kPing{"ping", {"orvanta", {"ping"}, {}},
                 [](const BurstRun &run) { return succeeded(run) && run.standardOutput == "Pinged successfully.\n"; }};
const Kind kToggle{"toggle", {"orvanta", {"toggle"}, {}}, succeeded};
const Kind kTheme{"theme set", {"orvanta", {"theme", "set", "orvanta-light"}, {}}, succeeded};
const Kind kLaunch{"launch", {"orvanta", {"cmd", "launch", "clipboard:history"}, {}}, succeeded};
// A picker another one replaced, or whose window closed, ends with nothing picked: exit 1, silent.
const Kind kPicker{"dmenu", {"orvanta", {"dmenu"}, "apple\nbanana\n"},
                   [](const BurstRun &run) { return (run.exitCode == 0 || run.exitCode == 1) && run.standardError.isEmpty(); }};
const Kind kLink{"url handler", {"orvanta-url-handler", {"orvanta://launch/clipboard/history"}, {}}, succeeded};
const Kind kAsk{"ask", {"orvanta", {"ai", "ask", "-m", "mock:m1", "hi"}, {}},
                [](const BurstRun &run) { return succeeded(run) && run.standardOutput.contains("Hello there"); }};

// Answered as its kind says, or turned away with the reason said.
bool answeredOrToldBusy(const Kind &kind, const BurstRun &run) {
  if (run.timedOut || run.crashed)
    return false;
  if (run.exitCode != 0 && run.standardError.contains("The server is busy"))
    return true;
  return kind.answered(run);
}

TEST_F(ClientBurstTest, EveryCallOfABurstIsAnsweredAndOneKindLeavesWhatOneCallWould) {
  struct Case {
    const char *name;
    std::vector<std::pair<const Kind *, int>> mix; // kinds, each so many times, interleaved
    std::function<void()> after;
  };
  const std::vector<Case> cases = {
      {"pings, more than the places", {{&kPing, scaled(5 * kPlaces / 2)}}, {}},
      {"50 launches of the view on top",
       {{&kLaunch, 50}},
       [] {
         EXPECT_NE(described().find(R"("entrypoint":"clipboard:history")"), std::string::npos) << described();
         // One view above the root: one step back is the root.
         EXPECT_TRUE(succeeded(run({"orvanta", {"deeplink", "orvanta://pop_current"}, {}})));
         EXPECT_EQ(described().find("clipboard:history"), std::string::npos) << described();
       }},
      {"50 theme sets",
       {{&kTheme, 50}},
       [] {
         QFile settings(profile->root() + "/settings.json");
         ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
         EXPECT_TRUE(settings.readAll().contains("orvanta-light"));
       }},
      {"50 pickers", {{&kPicker, 50}}, {}},
      {"50 links from the URL handler", {{&kLink, 50}}, {}},
      {"mixed calls, two to four times the places",
       {{&kAsk, scaled(30)}, {&kTheme, scaled(30)}, {&kToggle, scaled(30)}, {&kPicker, scaled(30)}, {&kLink, scaled(30)}},
       {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<const Kind *> kinds;
    for (bool more = true; more;) {
      more = false;
      for (const auto &[kind, count] : c.mix)
        if (int(std::ranges::count(kinds, kind)) < count) {
          kinds.push_back(kind);
          more = true;
        }
    }
    std::vector<BurstCall> calls;
    for (const Kind *kind : kinds)
      calls.push_back(kind->call);
    const std::vector<BurstRun> runs = burst(calls);
    int failures = 0;
    for (std::size_t i = 0; i < runs.size(); ++i)
      if (!answeredOrToldBusy(*kinds[i], runs[i]) && ++failures <= 3)
        ADD_FAILURE() << kinds[i]->name << " #" << i << ": exit " << runs[i].exitCode
                      << (runs[i].timedOut ? " (timed out)" : "") << ", said \"" << runs[i].standardError.toStdString()
                      << "\", printed \"" << runs[i].standardOutput.toStdString() << "\"";
    EXPECT_EQ(failures, 0) << "of " << runs.size();
    if (c.after)
      c.after();
    ASSERT_TRUE(server->running());
    // The next burst starts from the window closed.
    run({"orvanta", {"close"}, {}});
  }
  // The bursts did pass the places, and no connection was closed to make room.
  EXPECT_TRUE(server->log().contains(QStringLiteral("all %1 places are in use; new clients wait").arg(kPlaces).toUtf8()))
      << server->log().toStdString();
  EXPECT_FALSE(server->log().contains("closing the oldest connections")) << server->log().toStdString();
}

} // namespace
