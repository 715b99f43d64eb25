// The "dictation" deep links over a real dictation service (a fake speech provider, a PulseAudio
// daemon of the program's own as the microphone) and a headless launcher whose root holds the
// transcribe command's entry point, "dictation:dictate", which starts a dictation as the command
// does. Links from the URL handler that would switch the microphone on wait for the user.
#include "server/ipc/deeplink_router.h"

#include "server/core/application_context.h"
#include "server/dictation/dictation_session.h"
#include "server/launcher/launcher_window.h"
#include "server/root/root_entrypoints.h"
#include "server/root/root_item_manager.h"
#include "server/views/alert_model.h"
#include "server/views/navigation_controller.h"
#include "tests/support/dictation/dictation_world.h"
#include "tests/support/launcher/headless_launcher.h"
#include "tests/support/root/test_root_items.h"
#include "tests/support/wait_until.h"

#include <QUrl>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A dictation world and a launcher joined through one context. Each link goes through a new
// router, so whatever carries over from one link to the next lives in the world and the launcher.
// The item's action captures this, so the object has to stay where it was built.
struct DictationLinks {
  DictationLinks() {
    world.configure();
    auto manager = std::make_unique<RootItemManager>(launcher.config(), nullptr);
    // Taken before the move below: the services then own the manager, and the provider and the
    // directory still need to reach it.
    RootItemManager *rootItems = manager.get();
    launcher.services().setRootItemManager(std::move(manager));
    auto provider = std::make_unique<testsupport::TestRootProvider>(u"dictation"_s);
    // This count tells a start that ran the command from one that was accepted and did nothing,
    // since both answer "<ok>".
    provider->addItem("dictate", u"Dictate"_s, [this](ApplicationContext *) {
      ++dictateRuns;
      world.start();
    });
    rootItems->addProvider(std::move(provider));
    rootItems->reloadProviders();
    launcher.nav().setEntrypointDirectory(std::make_shared<RootEntrypointDirectory>(*rootItems));
    // A copy, so that only the router's context gets the world's registry with the dictation
    // service. The launcher's own context keeps the launcher's services, which hold the root
    // items.
    context = launcher.context();
    context.services = &world.registry;
  }

  // The reply's error text, or "<ok>".
  std::string link(const char *url, DeeplinkRouter::Source source = DeeplinkRouter::Source::Local) {
    // Only the words of a failure are kept here; its code is dropped.
    const ipc_gen::Outcome<void> result = DeeplinkRouter(context, source).route(QUrl(QString::fromUtf8(url)));
    return result ? std::string("<ok>") : result.error();
  }

  DictationSession *active() { return world.service().activeSession(); }

  // First: it points the process at the microphone before the launcher touches anything.
  dictationtest::DictationWorld world;
  testsupport::HeadlessLauncher launcher;
  ApplicationContext context;
  int dictateRuns = 0;
};

// One session is led through idle, recording, transcribing and finished, and the verbs are tried
// along the way. The order matters, as each reply depends on the state the links before it left.
TEST(DeeplinkDictationTest, EachVerbActsOnTheDictationOrSaysWhyNot) {
  ASSERT_TRUE(dictationtest::microphone().started());
  DictationLinks links;
  EXPECT_EQ(links.link("orvanta://dictation/stop"), "Not recording");
  EXPECT_EQ(links.link("orvanta://dictation/cancel"), "No active dictation");
  for (const char *url : {"orvanta://dictation/pause", "orvanta://dictation", "orvanta://dictation/", "orvanta:dictation"})
    EXPECT_EQ(links.link(url), "Usage: orvanta://dictation/<start|stop|cancel|toggle>") << url;

  EXPECT_EQ(links.link("orvanta://dictation/toggle"), "<ok>");
  ASSERT_TRUE(links.active()) << "toggle with nothing running starts one";
  DictationSession *session = links.active();
  EXPECT_TRUE(session->recording());
  EXPECT_EQ(links.link("orvanta://dictation/start"), "<ok>");
  EXPECT_EQ(links.dictateRuns, 1) << "start while busy does nothing";

  // Speech comes before the stop wherever transcribing() is checked afterwards. The last stop of
  // this test has none and checks the reply alone.
  ASSERT_TRUE(links.world.speak(*session));
  EXPECT_EQ(links.link("orvanta://dictation/toggle"), "<ok>");
  EXPECT_TRUE(session->transcribing()) << "toggle while recording stops it for transcription";
  // The session is still active but no longer records, so stop is refused while the cancel below
  // is accepted.
  EXPECT_EQ(links.link("orvanta://dictation/stop"), "Not recording");
  EXPECT_EQ(links.link("orvanta://dictation/start"), "<ok>");
  EXPECT_EQ(links.dictateRuns, 1) << "nor while transcribing";
  EXPECT_EQ(links.link("orvanta://dictation/cancel"), "<ok>");
  // The last use of this pointer: after collect() the test asks the service for its session again.
  EXPECT_TRUE(session->isFinished());
  dictationtest::DictationWorld::collect();
  EXPECT_EQ(links.link("orvanta://dictation/cancel"), "No active dictation");

  // The first start sent while idle; the two above met a busy service.
  EXPECT_EQ(links.link("orvanta://dictation/start"), "<ok>");
  ASSERT_TRUE(links.active());
  EXPECT_EQ(links.link("orvanta://dictation/stop"), "<ok>");
  links.world.service().cancelActive();
}

// A start answers once the microphone has opened: a refusal a moment later is the start's failure.
TEST(DeeplinkDictationTest, AStartAnswersOnceTheMicrophoneListens) {
  ASSERT_TRUE(dictationtest::microphone().started());
  DictationLinks links;
  // The router is a temporary, gone at the end of this statement, while the answer may come later.
  // What completes the answer therefore cannot depend on that router object.
  QFuture<ipc_gen::Outcome<void>> answer = DeeplinkRouter(links.context).routeAndAnswer(QUrl(u"orvanta://dictation/start"_s));
  ASSERT_TRUE(links.active());
  DictationSession *session = links.active();
  // Asserted before result() is read, because result() blocks on a future that has not finished.
  ASSERT_TRUE(testsupport::waitUntil([&] { return answer.isFinished(); }, std::chrono::seconds(30)));
  EXPECT_TRUE(answer.result().has_value());
  EXPECT_TRUE(session->inputOpen()) << "answered once it listens";
  // Busy: nothing starts, and nothing is waited for.
  answer = DeeplinkRouter(links.context).routeAndAnswer(QUrl(u"orvanta://dictation/start"_s));
  EXPECT_TRUE(answer.isFinished());
  EXPECT_EQ(links.dictateRuns, 1);
  links.world.service().cancelActive();
}

// "<ok>" to a handler's link means that it was accepted, not that a dictation runs: here the reply
// comes while the alert is still open.
TEST(DeeplinkDictationTest, FromTheUrlHandlerTheMicrophoneWaitsForTheUsersYes) {
  ASSERT_TRUE(dictationtest::microphone().started());
  DictationLinks links;
  AlertModel &alerts = *links.launcher.launcher().alertModel();
  // Toggle is asked about too, because with nothing running it would start a dictation. Both rows
  // share one world, so the first cancel has to leave it idle for the second.
  for (const char *url : {"orvanta://dictation/start", "orvanta://dictation/toggle"}) {
    SCOPED_TRACE(url);
    EXPECT_EQ(links.link(url, DeeplinkRouter::Source::UrlHandler), "<ok>");
    EXPECT_EQ(links.active(), nullptr) << "nothing records before the answer";
    ASSERT_TRUE(alerts.isVisible());
    EXPECT_EQ(alerts.title(), u"Start dictation?"_s);
    EXPECT_EQ(alerts.confirmText(), u"Start"_s);
    EXPECT_EQ(alerts.cancelText(), u"Cancel"_s);
    alerts.cancel();
    // Leaves time for a start that was put off to show itself before the checks.
    testsupport::settle(std::chrono::milliseconds(10));
    EXPECT_EQ(links.active(), nullptr);
    EXPECT_EQ(links.dictateRuns, 0);
  }

  EXPECT_EQ(links.link("orvanta://dictation/start", DeeplinkRouter::Source::UrlHandler), "<ok>");
  ASSERT_TRUE(alerts.isVisible());
  alerts.confirm();
  // Checked with no wait: the session exists by the time confirm() returns.
  ASSERT_TRUE(links.active());
  EXPECT_TRUE(links.active()->recording());

  // Stopping and cancelling switch nothing on: they stay direct.
  ASSERT_TRUE(links.world.speak(*links.active()));
  EXPECT_EQ(links.link("orvanta://dictation/stop", DeeplinkRouter::Source::UrlHandler), "<ok>");
  EXPECT_TRUE(links.active()->transcribing());
  EXPECT_FALSE(alerts.isVisible());
  EXPECT_EQ(links.link("orvanta://dictation/cancel", DeeplinkRouter::Source::UrlHandler), "<ok>");
  EXPECT_FALSE(links.world.service().isBusy());
}

// The dictation service is set up as in the other tests, but no root item manager or entrypoint
// directory is installed, so the missing command is what makes the start fail.
TEST(DeeplinkDictationTest, WithoutTheTranscribeCommandTheStartFails) {
  ASSERT_TRUE(dictationtest::microphone().started());
  dictationtest::DictationWorld world;
  world.configure();
  testsupport::HeadlessLauncher launcher;
  ApplicationContext context = launcher.context();
  context.services = &world.registry;
  const ipc_gen::Outcome<void> result = DeeplinkRouter(context).route(QUrl(u"orvanta://dictation/start"_s));
  ASSERT_FALSE(result);
  // Compares the code along with the words, which link() could not do.
  EXPECT_EQ(result.error(), (ipc_gen::IpcFailure{ipc_gen::IpcErrorCode::Failed, "Could not start dictation"}));
}

} // namespace
