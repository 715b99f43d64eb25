// The UI service of one run on a real navigation controller and toast service, its messages to
// the extension recorded from its channel: renders parsed in order onto the views they mark,
// pushed and popped views with their events, toasts of its own, the HUD, alerts, the selected
// text and notifications with their icon files.
#include "server/extensions/api/ext_ui_service.h"
#include "tests/support/extensions/test_extension_command.h"

#include "server/core/application_context.h"
#include "server/core/directories.h"
#include "server/core/service_registry.h"
#include "server/core/text_preview.h"
#include "server/core/toast_service.h"
#include "server/desktop/abstract_selection_service.h"
#include "server/extensions/api/ext_event_core_service.h"
#include "server/extensions/render/render_bounds.h"
#include "server/extensions/views/extension_view_host.h"
#include "server/views/actions.h"
#include "server/views/alert_widget.h"
#include "server/views/list_view_host.h"
#include "server/views/navigation_controller.h"
#include "tests/support/log_capture.h"
#include "tests/support/recording_transport.h"
#include "tests/support/temp_profile.h"
#include "tests/support/wait_until.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QPromise>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

namespace fs = std::filesystem;
using testsupport::TestExtensionCommand;

class FakeSelection : public AbstractSelectionService {
public:
  std::expected<QString, QString> answer = QString("selected words");
  QFuture<std::expected<QString, QString>> getSelectedText() override {
    return QtFuture::makeReadyValueFuture(answer);
  }
};

class RecordingNotifications : public AbstractDesktopNotificationClient {
public:
  explicit RecordingNotifications(std::vector<DesktopNotification> *sent) : m_sent(sent) {}
  bool notify(const DesktopNotification &notification) override {
    m_sent->push_back(notification);
    return true;
  }

private:
  std::vector<DesktopNotification> *m_sent;
};

class UIServiceTest : public testing::Test {
protected:
  UIServiceTest() {
    setDesktopNotificationClientMaker([this] { return std::make_unique<RecordingNotifications>(&notifications); });
    context.navigation = nav.get();
    nav->pushView(new ListViewHost);
    nav->showWindow();
    eventCore = new ExtEventCoreService(&channel);
    ui = std::make_unique<ExtUIService>(&channel, nav.get(), command, eventCore, &toasts, &selection);
  }
  ~UIServiceTest() override {
    ui.reset();
    delete eventCore;
    nav.reset();
    testsupport::settle(std::chrono::milliseconds(20));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    setDesktopNotificationClientMaker({});
  }

  template <class T> static tsapi::Result<T> waited(const tsapi::Future<T> &future) {
    EXPECT_TRUE(testsupport::waitUntil([&] { return future.isFinished(); }));
    if (!future.isFinished() || future.resultCount() == 0)
      return std::unexpected(std::string("no answer"));
    return future.result();
  }
  // The events sent, by method.
  std::vector<std::string> events() const {
    std::vector<std::string> methods;
    for (const std::string &message : wire.sent) {
      const auto start = message.find(R"("method":")");
      if (start == std::string::npos)
        continue;
      const auto from = start + 10;
      methods.push_back(message.substr(from, message.find('"', from) - from));
    }
    return methods;
  }
  std::string shownTitle(ExtensionViewHost *host) {
    ExtensionListModel *list = host ? host->listContent() : nullptr;
    if (!list || list->rowCount() == 0)
      return "-";
    return list->index(list->rowCount() - 1).data(SectionListModel::TitleRole).toString().toStdString();
  }

  testsupport::TempProfile profile;
  std::vector<DesktopNotification> notifications;
  testsupport::RecordingTransport wire;
  tsapi::RpcTransport channel{&wire};
  ToastService toasts;
  FakeSelection selection;
  ApplicationContext context;
  std::unique_ptr<NavigationController> nav = std::make_unique<NavigationController>(&context);
  std::shared_ptr<TestExtensionCommand> command = std::make_shared<TestExtensionCommand>(
      fs::path(profile.root().toStdString()) / "ext", "page", "", CommandMode::View);
  ExtEventCoreService *eventCore = nullptr;
  std::unique_ptr<ExtUIService> ui;
};

std::string listOf(const std::string &title) {
  return R"({"dirty":true,"root":{"$t":"list","children":[{"$t":"list-item","title":")" + title + R"("}]}})";
}

TEST_F(UIServiceTest, RendersAreParsedInOrderOntoTheViewsTheyMark) {
  testsupport::LogCapture log;
  ASSERT_TRUE(waited(ui->pushView()));
  ASSERT_TRUE(waited(ui->pushView()));
  const std::vector<ExtensionViewHost *> hosts = ui->viewHosts();
  ASSERT_EQ(hosts.size(), 2u);
  EXPECT_EQ(nav->currentView(), hosts[1]);
  EXPECT_EQ(nav->currentViewState()->navigationTitle, "Sample page");

  // Three at once: each answered before any parse; the last dirty payload of each view wins.
  const tsapi::Future<void> replies[] = {
      ui->render(R"({"views":[)" + listOf("A") + "," + listOf("B") + "]}"),
      ui->render(R"({"views":[{"dirty":false},)" + listOf("C") + "]}"),
      ui->render(R"({"views":[)" + listOf("D") + "]}"),
  };
  for (const auto &reply : replies)
    EXPECT_TRUE(reply.isFinished());
  testsupport::waitUntil([&] { return shownTitle(hosts[0]) == "D" && shownTitle(hosts[1]) == "C"; });
  EXPECT_EQ(shownTitle(hosts[0]), "D");
  EXPECT_EQ(shownTitle(hosts[1]), "C");
  EXPECT_TRUE(log.lines.empty());
}

// Renders that come faster than they parse wait in a bounded queue, by count and by bytes; past
// it a render is refused with an error the extension sees, and what was taken is still shown.
TEST_F(UIServiceTest, RendersPastTheQueueBoundAreRefused) {
  ASSERT_TRUE(waited(ui->pushView()));
  ExtensionViewHost *host = ui->viewHosts().front();
  struct Row {
    const char *name;
    std::size_t padding; // the length of the subtitles of the items before the titled one
    std::size_t accepted; // the one parsed at once and those that wait
  };
  const std::size_t large = 10u * 1024u * 1024u;
  const Row rows[] = {
      {"by count", 0, 1 + ExtUIService::kMaxQueuedRenders},
      {"by bytes", large, 1 + ExtUIService::kMaxQueuedRenderBytes / (large + 200)},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    std::size_t accepted = 0;
    std::string lastError;
    for (std::size_t i = 0; i < ExtUIService::kMaxQueuedRenders + 8; ++i) {
      // Not waited for: the queue must not move while it fills.
      const std::string title = std::string(row.name) + " " + std::to_string(i);
      // The padding as items before the titled one, each subtitle within the bound of one text.
      std::string padding;
      for (std::size_t left = row.padding; left > 0;) {
        const std::size_t chunk = std::min(left, render::kMaxTextBytes);
        padding += R"({"$t":"list-item","title":"padding","subtitle":")" + std::string(chunk, 'x') + R"("},)";
        left -= chunk;
      }
      const auto future = ui->render(R"({"views":[{"dirty":true,"root":{"$t":"list","children":[)" + padding +
                                     R"({"$t":"list-item","title":")" + title + R"("}]}}]})");
      ASSERT_TRUE(future.isFinished());
      const tsapi::Result<void> reply = future.result();
      if (reply)
        ++accepted;
      else
        lastError = reply.error();
    }
    EXPECT_EQ(accepted, row.accepted);
    EXPECT_EQ(lastError, "Too many renders pending: at most 16 may wait behind the one being read");
    const std::string last = std::string(row.name) + " " + std::to_string(row.accepted - 1);
    EXPECT_TRUE(testsupport::waitUntil([&] { return shownTitle(host) == last; }, std::chrono::seconds(30)));
    EXPECT_EQ(shownTitle(host), last);
  }
}

// Behind a parse under way, a payload that a newer one makes moot (every view it marks dirty is
// sent dirty again) is let go at once, so a flooding extension holds one payload per view; what
// the last payloads show is as if each had been parsed.
TEST_F(UIServiceTest, RendersThatANewerOneReplacesAreLetGo) {
  ASSERT_TRUE(waited(ui->pushView()));
  ASSERT_TRUE(waited(ui->pushView()));
  const std::vector<ExtensionViewHost *> hosts = ui->viewHosts();
  ASSERT_EQ(hosts.size(), 2u);
  const auto both = [](const std::string &a, const std::string &b) {
    return R"({"views":[)" + listOf(a) + "," + listOf(b) + "]}";
  };
  const auto onlyFirst = [](const std::string &a) { return R"({"views":[)" + listOf(a) + R"(,{"dirty":false}]})"; };
  const auto onlySecond = [](const std::string &b) { return R"({"views":[{"dirty":false},)" + listOf(b) + "]}"; };
  struct Step {
    std::string payload;
    std::size_t held; // payloads kept behind the parse under way afterwards
  };
  // Not waited for: the first payload's parse is under way until the event loop runs.
  const Step steps[] = {
      {both("A0", "B0"), 0},
      {both("A1", "B1"), 1},
      {both("A2", "B2"), 1},  // replaces A1/B1
      {onlySecond("B3"), 2},  // does not re-send the first view: A2/B2 stays
      {onlyFirst("A4"), 3},  // nor does this keep the second view's B3
      {both("A5", "B5"), 1}, // replaces everything before it
      {R"({"views":[)" + listOf("A6") + "]}", 2}, // one view only: B5 stays for the second
      {R"({ "views":[)" + listOf("A7") + "]}", 3}, // not the compact form: nothing is concluded from it
      {both("A8", "B8"), 2},
  };
  for (const Step &step : steps) {
    SCOPED_TRACE(step.payload);
    const tsapi::Future<void> reply = ui->render(step.payload);
    ASSERT_TRUE(reply.isFinished());
    EXPECT_TRUE(reply.result());
    EXPECT_EQ(ui->heldRenders(), step.held);
  }
  EXPECT_TRUE(testsupport::waitUntil([&] { return shownTitle(hosts[0]) == "A8" && shownTitle(hosts[1]) == "B8"; }));

  // A flood of renders holds one payload, and still meets the bound of renders pending.
  std::size_t accepted = 0;
  for (int i = 0; i < 100; ++i) {
    const tsapi::Future<void> reply = ui->render(both("flood " + std::to_string(i), "b"));
    accepted += reply.result().has_value() ? 1 : 0;
    EXPECT_LE(ui->heldRenders(), 1u);
  }
  EXPECT_EQ(accepted, 1 + ExtUIService::kMaxQueuedRenders);
  const std::string last = "flood " + std::to_string(ExtUIService::kMaxQueuedRenders);
  EXPECT_TRUE(testsupport::waitUntil([&] { return shownTitle(hosts[0]) == last; }));
}

// A newer payload whose views the check as it arrives cannot be sure of makes nothing moot: one
// that the reader takes as leaving the view as it is must not let go of the update queued before.
TEST_F(UIServiceTest, RendersOfUncertainShapeReplaceNothing) {
  ASSERT_TRUE(waited(ui->pushView()));
  ExtensionViewHost *host = ui->viewHosts().front();
  struct Step {
    std::string payload;
    std::size_t held;
  };
  // Not waited for: the first payload's parse is under way until the event loop runs. Each of the
  // last two leaves the view clean to the reader, which walks a quote inside a skipped word, and a
  // skipped value's brackets of the other kind, otherwise than a JSON parser would.
  const Step steps[] = {
      {R"({"views":[)" + listOf("first") + "]}", 0},
      {R"({"views":[)" + listOf("second") + "]}", 1},
      {R"({"views":[{"x":a","dirty":false,"y":b"}]})", 2},
      {R"({"views":[{"x":{[},"dirty":false,"y":[}]}]})", 3},
  };
  for (const Step &step : steps) {
    SCOPED_TRACE(step.payload);
    const tsapi::Future<void> reply = ui->render(step.payload);
    ASSERT_TRUE(reply.isFinished());
    EXPECT_TRUE(reply.result());
    EXPECT_EQ(ui->heldRenders(), step.held);
  }
  EXPECT_TRUE(testsupport::waitUntil([&] { return ui->heldRenders() == 0 && shownTitle(host) == "second"; }));
  testsupport::settle(std::chrono::milliseconds(20));
  EXPECT_EQ(shownTitle(host), "second");
}

// A payload refused as it is read changes nothing, so it makes nothing moot either: what it would
// have replaced is shown after all, the newest of it, and what came after it as usual.
TEST_F(UIServiceTest, ARefusedRenderKeepsTheRendersItWouldHaveReplaced) {
  testsupport::LogCapture log; // the reader's warnings
  ASSERT_TRUE(waited(ui->pushView()));
  ExtensionViewHost *host = ui->viewHosts().front();
  const std::string unknownTag = R"({"views":[{"root":{"$t":"nope"}}]})";
  const std::string badValue = R"({"views":[{"root":{"$t":"list","children":[{"$t":"list-item","title":5}]}}]})";
  std::string untaggedFields;
  for (int i = 0; i < 300; ++i)
    untaggedFields += std::string(i ? "," : "") + R"({"id":"f)" + std::to_string(i) + R"("})";
  const std::string pastABound = R"({"views":[{"root":{"$t":"form","children":[)" + untaggedFields + "]}}]}";
  struct Row {
    const char *name;
    std::vector<std::string> renders; // the first one's parse is under way while the others come
    std::string shown;
  };
  const Row rows[] = {
      {"an unknown tag", {listOf("A"), listOf("B"), unknownTag}, "B"},
      {"a value of the wrong kind", {listOf("A"), listOf("B"), badValue}, "B"},
      {"past a bound only the reader sees", {listOf("A"), listOf("B"), pastABound}, "B"},
      {"the newest of what it replaced", {listOf("A"), listOf("B"), listOf("C"), unknownTag}, "C"},
      {"one refusal after another", {listOf("A"), listOf("B"), unknownTag, badValue}, "B"},
      {"what it replaced, then what came after", {listOf("A"), listOf("B"), unknownTag, listOf("D")}, "D"},
      {"nothing before it but the one being read", {listOf("A"), unknownTag}, "A"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_TRUE(waited(ui->render(R"({"views":[)" + listOf("start") + "]}")));
    ASSERT_TRUE(testsupport::waitUntil([&] { return shownTitle(host) == "start"; }));
    // Not waited for: the first one's parse is under way until the event loop runs.
    for (const std::string &payload : row.renders) {
      const std::string text = payload.starts_with(R"({"views")") ? payload : R"({"views":[)" + payload + "]}";
      EXPECT_TRUE(ui->render(text).result());
    }
    EXPECT_TRUE(testsupport::waitUntil([&] { return ui->heldRenders() == 0 && shownTitle(host) == row.shown; }));
    testsupport::settle(std::chrono::milliseconds(20));
    EXPECT_EQ(shownTitle(host), row.shown);
  }
  // Nothing of them is held once shown: the queue takes its whole bound again.
  EXPECT_TRUE(ui->render(R"({"views":[)" + listOf("start") + "]}").result());
  std::size_t accepted = 0;
  for (std::size_t i = 0; i < ExtUIService::kMaxQueuedRenders + 4; ++i)
    accepted += ui->render(R"({"views":[)" + listOf("flood") + "]}").result().has_value() ? 1 : 0;
  EXPECT_EQ(accepted, ExtUIService::kMaxQueuedRenders);
}

// A text past the bound of one text, in a render or a method's parameter, is refused with an error
// the extension sees and changes nothing; a long text within it shows cut to one line.
TEST_F(UIServiceTest, TextsPastTheirBoundAreRefusedAndLongOnesShownCut) {
  ASSERT_TRUE(waited(ui->pushView()));
  ExtensionViewHost *host = ui->viewHosts().front();
  ASSERT_TRUE(waited(ui->render(R"({"views":[)" + listOf("first") + "]}")));
  ASSERT_TRUE(testsupport::waitUntil([&] { return shownTitle(host) == "first"; }));
  std::vector<std::string> huds;
  QObject::connect(nav.get(), &NavigationController::showHudRequested,
                   [&](const QString &title, const std::optional<ImageURL> &) { huds.push_back(title.toStdString()); });

  const std::string tooLong(render::kMaxTextBytes + 1, 'w');
  const std::string expected = "Text too long: at most 1048576 bytes may stand in one text";
  tsapi::ConfirmAlertPayload alert;
  alert.description = tooLong;
  tsapi::DesktopNotification notification;
  notification.body = tooLong;
  struct Row {
    const char *name;
    std::function<std::optional<std::string>()> call; // the error answered, if any
  };
  const auto errorOf = [](const auto &future) -> std::optional<std::string> {
    EXPECT_TRUE(future.isFinished());
    const auto reply = future.result();
    return reply ? std::nullopt : std::optional(reply.error());
  };
  const Row rows[] = {
      {"render", [&] { return errorOf(ui->render(R"({"views":[)" + listOf(tooLong) + "]}")); }},
      {"HUD", [&] { return errorOf(ui->showHud(tooLong, false, tsapi::PopToRootType::Default)); }},
      {"toast", [&] { return errorOf(ui->showToast("t", "Title", tooLong, tsapi::ToastStyle::Info)); }},
      {"toast update", [&] { return errorOf(ui->updateToast("t", tooLong)); }},
      {"search text", [&] { return errorOf(ui->setSearchText(tooLong)); }},
      {"alert", [&] { return errorOf(ui->confirmAlert(alert)); }},
      {"notification", [&] { return errorOf(ui->sendDesktopNotification(notification)); }},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.call(), expected);
  }
  EXPECT_TRUE(huds.empty());
  // The person sees why the view did not change; nothing else was shown.
  ASSERT_TRUE(toasts.current());
  EXPECT_EQ(toasts.current()->title(), "Failed to show the extension's view");
  EXPECT_EQ(toasts.current()->message().toStdString(), expected);
  EXPECT_TRUE(notifications.empty());
  EXPECT_TRUE(nav->isWindowVisible());

  // The longest allowed title and HUD reach the view as one line's worth of text.
  const std::string longest(render::kMaxTextBytes, 'v');
  const std::string cut = std::string(std::size_t(core::kMaxShownLineChars - 1), 'v') + "\u2026";
  ASSERT_TRUE(waited(ui->render(R"({"views":[)" + listOf(longest) + "]}")));
  EXPECT_TRUE(testsupport::waitUntil([&] { return shownTitle(host) != "first"; }));
  EXPECT_EQ(shownTitle(host), cut);
  ASSERT_TRUE(waited(ui->showHud(longest, false, tsapi::PopToRootType::Default)));
  EXPECT_EQ(huds, std::vector<std::string>{cut});
}

// A payload past a bound that only its reader can tell (rows without a plain "$t"), such as a form
// of thousands of untagged fields, is answered as any render, then refused as it is read: the
// view keeps what it showed, the person sees why, and the renders after it are shown as usual.
TEST_F(UIServiceTest, RendersTheReaderFindsPastABoundChangeNothingAndSayWhy) {
  testsupport::LogCapture log; // the reader's warning
  ASSERT_TRUE(waited(ui->pushView()));
  ExtensionViewHost *host = ui->viewHosts().front();
  ASSERT_TRUE(waited(ui->render(R"({"views":[)" + listOf("first") + "]}")));
  ASSERT_TRUE(testsupport::waitUntil([&] { return shownTitle(host) == "first"; }));
  ASSERT_FALSE(toasts.current());

  std::string fields;
  for (int i = 0; i < 10'000; ++i)
    fields += std::string(i ? "," : "") + R"({"id":"f)" + std::to_string(i) + R"(","title":"Field"})";
  EXPECT_TRUE(waited(ui->render(R"({"views":[{"dirty":true,"root":{"$t":"form","children":[)" + fields + "]}}]}")));
  EXPECT_TRUE(testsupport::waitUntil([&] { return toasts.current() != nullptr; }));
  ASSERT_TRUE(toasts.current());
  EXPECT_EQ(toasts.current()->title(), "Failed to show the extension's view");
  EXPECT_EQ(toasts.current()->message().toStdString(),
            "Too many form rows: at most 256 fields, descriptions and separators may stand in one render");
  EXPECT_EQ(host->formContent(), nullptr);
  EXPECT_EQ(shownTitle(host), "first");

  ASSERT_TRUE(waited(ui->render(R"({"views":[)" + listOf("after") + "]}")));
  EXPECT_TRUE(testsupport::waitUntil([&] { return shownTitle(host) == "after"; }));
}

// A payload the reader cannot read, such as an accessory whose text is a number, fails as a whole;
// the view keeps what it showed and the person sees why, not only the log.
TEST_F(UIServiceTest, RendersThatDoNotReadChangeNothingAndSayWhy) {
  testsupport::LogCapture log; // the reader's warnings
  ASSERT_TRUE(waited(ui->pushView()));
  ExtensionViewHost *host = ui->viewHosts().front();
  struct Row {
    const char *name;
    std::string root;
    std::string error;
  };
  const Row rows[] = {
      {"an accessory's text as a number",
       R"({"$t":"list","children":[{"$t":"list-item","title":"a","accessories":[{"text":5}]}]})",
       "no_matching_variant_type"},
      {"an unknown tag", R"({"$t":"list","children":[{"$t":"nope"}]})", "no_matching_variant_type"},
      {"a title as an array", R"({"$t":"list","children":[{"$t":"list-item","title":[]}]})",
       "no_matching_variant_type"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    toasts.clear();
    ASSERT_TRUE(waited(ui->render(R"({"views":[)" + listOf("first") + "]}")));
    ASSERT_TRUE(testsupport::waitUntil([&] { return shownTitle(host) == "first" && ui->heldRenders() == 0; }));
    ASSERT_FALSE(toasts.current());
    EXPECT_TRUE(waited(ui->render(R"({"views":[{"dirty":true,"root":)" + row.root + "}]}")));
    ASSERT_TRUE(testsupport::waitUntil([&] { return toasts.current() != nullptr; }));
    EXPECT_EQ(toasts.current()->title(), "Failed to show the extension's view");
    const std::string message = toasts.current()->message().toStdString();
    EXPECT_TRUE(message.starts_with("The view it sent could not be read (" + row.error + " at byte ")) << message;
    EXPECT_EQ(shownTitle(host), "first");
  }
}

TEST_F(UIServiceTest, PushedViewsAreAnnouncedAfterTheReplyAndOnlyASecondViewsPopIs) {
  ASSERT_TRUE(waited(ui->pushView()));
  EXPECT_TRUE(events().empty());
  testsupport::settle(std::chrono::milliseconds(10));
  EXPECT_EQ(events(), std::vector<std::string>{"UI/viewPushed"});
  ASSERT_TRUE(waited(ui->pushView()));
  testsupport::settle(std::chrono::milliseconds(10));
  wire.sent.clear();

  // A view of someone else's is no view of the extension's.
  nav->pushView(new ListViewHost);
  nav->popCurrentView();
  EXPECT_TRUE(events().empty());
  ASSERT_TRUE(waited(ui->popView()));
  EXPECT_EQ(events(), std::vector<std::string>{"UI/viewPoped"});
  nav->popCurrentView();
  EXPECT_EQ(events(), std::vector<std::string>{"UI/viewPoped"});
  EXPECT_TRUE(ui->viewHosts().empty());
}

// What the extension does after one of its actions ran answers that action: until then what the
// person types may be for a view the action pushes, and the launcher keeps it.
TEST_F(UIServiceTest, EachMessageOfTheExtensionAfterItsActionRanIsItsAnswer) {
  const std::vector<std::pair<const char *, std::function<tsapi::Future<void>()>>> answers{
      {"a pushed view", [&] { return ui->pushView(); }},
      {"a render", [&] { return ui->render(R"({"views":[)" + listOf("after") + "]}"); }},
      {"a toast", [&] { return ui->showToast("t", "Saved", "", tsapi::ToastStyle::Info); }},
      {"a view popped", [&] { return ui->popView(); }},
  };
  for (const auto &[name, answer] : answers) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(waited(ui->pushView()));
    ASSERT_TRUE(waited(ui->pushView()));
    StaticAction action(QStringLiteral("Open"), std::nullopt, [] {});
    action.answeredElsewhere = true;
    nav->executeAction(&action);
    EXPECT_TRUE(nav->answerOnItsWay());
    EXPECT_TRUE(nav->isOpening());
    ExtensionViewHost *first = ui->viewHosts().front();
    ASSERT_TRUE(waited(answer()));
    // A render answers once it is read and shown, not once the limit ends the wait.
    if (std::string(name) == "a render")
      ASSERT_TRUE(testsupport::waitUntil([&] { return shownTitle(first) == "after"; }));
    EXPECT_FALSE(nav->answerOnItsWay());
    nav->popToRoot(true);
    testsupport::settle(std::chrono::milliseconds(10));
  }
}

// An action on a key the launcher keeps for itself is told to the extension's log once a run,
// however often it is rendered; another action on that key is told too.
TEST_F(UIServiceTest, AKeyTheLauncherKeepsIsToldToTheExtensionsLogOnce) {
  ASSERT_TRUE(waited(ui->pushView()));
  ExtensionViewHost *host = ui->viewHosts().front();
  testsupport::settle(std::chrono::milliseconds(10));
  wire.sent.clear();
  const auto listWith = [](const std::string &title, const std::string &actions) {
    return R"({"views":[{"dirty":true,"root":{"$t":"list","children":[{"$t":"list-item","title":")" + title +
           R"(","children":[{"$t":"action-panel","children":[)" + actions + "]}]}]}}]}";
  };
  const std::string hide =
      R"({"$t":"action","title":"Hide","onAction":"h1","shortcut":{"modifiers":["cmd"],"key":"h"}})";
  const std::string next =
      R"({"$t":"action","title":"Next","onAction":"h2","shortcut":{"modifiers":[],"key":"arrowRight"}})";
  const std::string clear =
      R"({"$t":"action","title":"Clear","onAction":"h3","shortcut":{"modifiers":["cmd"],"key":"h"}})";
  for (const char *title : {"A", "B"}) {
    ASSERT_TRUE(waited(ui->render(listWith(title, hide + "," + next))));
    ASSERT_TRUE(testsupport::waitUntil([&] { return shownTitle(host) == title; }));
  }
  ASSERT_TRUE(waited(ui->render(listWith("C", hide + "," + clear))));
  ASSERT_TRUE(testsupport::waitUntil([&] { return shownTitle(host) == "C"; }));

  std::vector<std::string> warnings;
  for (const std::string &message : wire.sent)
    if (message.find(R"("method":"UI/warning")") != std::string::npos)
      warnings.push_back(message);
  ASSERT_EQ(warnings.size(), 2u) << testing::PrintToString(wire.sent);
  EXPECT_NE(warnings[0].find(R"(Orvanta keeps the shortcut Ctrl+H of the action \"Hide\" for itself (it is one of )"
                             R"(the launcher's navigation keys))"),
            std::string::npos)
      << warnings[0];
  EXPECT_NE(warnings[1].find(R"(\"Clear\")"), std::string::npos) << warnings[1];
}

TEST_F(UIServiceTest, ToastsKeepTheirStyleAndOnlyItsOwnAreChanged) {
  const std::pair<tsapi::ToastStyle, ToastStyle> styles[] = {
      {tsapi::ToastStyle::Success, ToastStyle::success}, {tsapi::ToastStyle::Info, ToastStyle::info},
      {tsapi::ToastStyle::Warning, ToastStyle::warning}, {tsapi::ToastStyle::Error, ToastStyle::danger},
      {tsapi::ToastStyle::Dynamic, ToastStyle::dynamic},
  };
  for (const auto &[sent, shown] : styles) {
    ASSERT_TRUE(waited(ui->showToast("t", "Working", "on it", sent)));
    ASSERT_TRUE(toasts.current());
    EXPECT_EQ(toasts.current()->style(), shown);
    EXPECT_EQ(toasts.current()->message(), "on it");
  }

  ASSERT_TRUE(waited(ui->updateToast("t", "Done")));
  EXPECT_EQ(toasts.current()->title(), "Done");
  // Another command's toast is not this run's to change or hide.
  toasts.failure(QStringLiteral("Failed to copy to clipboard"));
  ASSERT_TRUE(waited(ui->updateToast("t", "Mine")));
  ASSERT_TRUE(waited(ui->hideToast("t")));
  ASSERT_TRUE(waited(ui->hideToast("never")));
  ASSERT_TRUE(toasts.current());
  EXPECT_EQ(toasts.current()->title(), "Failed to copy to clipboard");

  ASSERT_TRUE(waited(ui->showToast("u", "Mine", "", tsapi::ToastStyle::Info)));
  ASSERT_TRUE(waited(ui->hideToast("u")));
  EXPECT_EQ(toasts.current(), nullptr);
}

TEST_F(UIServiceTest, TheHudHidesAtOnceAndCloseMainWindowALittleLater) {
  std::vector<std::string> huds;
  QObject::connect(nav.get(), &NavigationController::showHudRequested,
                   [&](const QString &title, const std::optional<ImageURL> &) { huds.push_back(title.toStdString()); });
  ASSERT_TRUE(waited(ui->showHud("Saved", false, tsapi::PopToRootType::Default)));
  EXPECT_FALSE(nav->isWindowVisible());
  EXPECT_EQ(huds, std::vector<std::string>{"Saved"});

  nav->showWindow();
  EXPECT_EQ(ExtUIService::kCloseWindowDelayMs, 50);
  ASSERT_TRUE(waited(ui->closeMainWindow(false, tsapi::PopToRootType::Default)));
  EXPECT_TRUE(nav->isWindowVisible());
  EXPECT_TRUE(testsupport::waitUntil([&] { return !nav->isWindowVisible(); }));
}

TEST_F(UIServiceTest, AnAlertAnswersWithTheUsersChoice) {
  for (const bool confirm : {true, false}) {
    SCOPED_TRACE(confirm);
    CallbackAlertWidget *shown = nullptr;
    const auto connection = QObject::connect(nav.get(), &NavigationController::confirmAlertRequested,
                                             [&](DialogContentWidget *widget) {
                                               shown = static_cast<CallbackAlertWidget *>(widget);
                                             });
    tsapi::ConfirmAlertPayload payload;
    payload.title = "Delete?";
    payload.description = "It goes for good.";
    payload.primaryAction.title = "Delete";
    payload.dismissAction.title = "Keep";
    payload.icon = tsapi::Image{.source = tsapi::ImageSource{.raw = std::string("trash")}};
    const tsapi::Future<bool> answer = ui->confirmAlert(payload);
    QObject::disconnect(connection);
    ASSERT_TRUE(shown);
    std::unique_ptr<CallbackAlertWidget> alert(shown);
    EXPECT_EQ(alert->title(), "Delete?");
    EXPECT_EQ(alert->message(), "It goes for good.");
    EXPECT_EQ(alert->confirmText(), "Delete");
    EXPECT_EQ(alert->cancelText(), "Keep");
    ASSERT_TRUE(alert->icon());
    EXPECT_EQ(alert->icon()->name(), "trash");
    EXPECT_FALSE(answer.isFinished());
    confirm ? alert->confirm() : alert->cancel();
    const tsapi::Result<bool> result = waited(answer);
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, confirm);
  }
}

TEST_F(UIServiceTest, TheSelectedTextOrTheReasonWhyNot) {
  EXPECT_EQ(waited(ui->getSelectedText()), tsapi::Result<std::string>("selected words"));
  selection.answer = std::unexpected(QStringLiteral("Unable to get selected text"));
  EXPECT_EQ(waited(ui->getSelectedText()), tsapi::Result<std::string>(std::unexpected(std::string("Unable to get selected text"))));
  ExtUIService without(&channel, nav.get(), command, eventCore, &toasts, nullptr);
  EXPECT_EQ(waited(without.getSelectedText()),
            tsapi::Result<std::string>(std::unexpected(std::string("Getting the selected text is not available"))));
}

TEST_F(UIServiceTest, NotificationsShareOneIconFilePerImage) {
  tsapi::DesktopNotification plain{.title = "Done", .body = "All synced", .urgency = tsapi::NotificationUrgency::Low};
  ASSERT_TRUE(waited(ui->sendDesktopNotification(plain)));
  ASSERT_EQ(notifications.size(), 1u);
  EXPECT_EQ(notifications[0].title, "Done");
  EXPECT_EQ(notifications[0].urgency, 0);
  EXPECT_FALSE(notifications[0].iconPath);

  tsapi::DesktopNotification withIcon{.title = "Mail", .body = "New message",
                                      .icon = tsapi::Image{.source = tsapi::ImageSource{.raw = std::string("star")}},
                                      .urgency = tsapi::NotificationUrgency::High};
  ASSERT_TRUE(waited(ui->sendDesktopNotification(withIcon)));
  ASSERT_TRUE(waited(ui->sendDesktopNotification(withIcon)));
  ASSERT_EQ(notifications.size(), 3u);
  ASSERT_TRUE(notifications[1].iconPath);
  EXPECT_EQ(notifications[1].iconPath, notifications[2].iconPath);
  EXPECT_EQ(notifications[1].urgency, 2);
  const QString folder = QString::fromStdString((core::cacheDir() / "notification-icons").string());
  EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 1);
  QFile icon(*notifications[1].iconPath);
  ASSERT_TRUE(icon.open(QIODevice::ReadOnly));
  const QByteArray png = icon.readAll();
  EXPECT_EQ(QFileInfo(icon).fileName(),
            QString::fromLatin1(QCryptographicHash::hash(png, QCryptographicHash::Sha256).toHex()) + ".png");

  setDesktopNotificationClientMaker({});
  ExtUIService without(&channel, nav.get(), command, eventCore, &toasts, &selection);
  EXPECT_EQ(waited(without.sendDesktopNotification(plain)),
            tsapi::Result<void>(std::unexpected(std::string("Desktop notifications are not available"))));
}

} // namespace
