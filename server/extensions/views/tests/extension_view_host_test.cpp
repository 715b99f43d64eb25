// The extension view host on a real navigation controller, fed models parsed from render payload
// texts: the content switch, search text with its counts and debounce, the controlled text, the
// search-bar dropdown and link, pagination, panels kept by stable id and the reactivated panel.
// What would go to the extension is recorded. Timers are fired by the test.
#include "server/extensions/views/extension_view_host.h"

#include "server/clipboard/clipboard_service.h"
#include "server/core/application_context.h"
#include "server/core/directories.h"
#include "server/core/local_storage_service.h"
#include "server/core/service_registry.h"
#include "server/core/text_preview.h"
#include "server/core/toast_service.h"
#include "server/extensions/views/extension_error_view_host.h"
#include "server/extensions/views/tests/views_test_support.h"
#include "server/views/action_panel_view.h"
#include "server/views/copy_to_clipboard_action.h"
#include "server/views/list_view_host.h"
#include "server/views/navigation_controller.h"
#include "tests/support/clipboard/loopback_clipboard_server.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_profile.h"
#include "tests/support/wait_until.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using namespace viewstest;
using namespace Qt::StringLiterals;

// Named, not anonymous: these files are compiled as one unit, and the other tests have helpers of
// the same names.
namespace hosttest {

using Strings = std::vector<std::string>;

// The one view of a payload whose root is `root`; an empty root gives a view without one.
render::RenderModel model(const std::string &root) {
  // The real parser makes the model, so these tests cover the payload format as well. The string
  // is a local because the view passed to the parser only points into it and needs it alive during
  // the call.
  const std::string payload =
      root.empty() ? std::string(R"({"views":[{"dirty":true}]})") : R"({"views":[{"dirty":true,"root":)" + root + "}]}";
  render::ParsedRenderData data = render::parseRenderPayload(QByteArrayView(payload.data(), qsizetype(payload.size())));
  if (data.views.size() != 1) {
    ADD_FAILURE() << "no view in " << payload;
    return render::InvalidModel{};
  }
  return std::move(data.views[0].model);
}

// The id serves as title and as part of the handler's name: running the action of item("b") sends
// open-b.
std::string item(const std::string &id) {
  return R"({"$t":"list-item","id":")" + id + R"(","title":")" + id + R"(","children":[{"$t":"action-panel","children":[)"
         R"({"$t":"action","title":"Open )" +
         id + R"(","onAction":"open-)" + id + R"("}]}]})";
}

// Title and value are the same text, so the value a test picks is also what the row shows.
std::string dropdownItem(const std::string &value) {
  return R"({"$t":"dropdown-item","title":")" + value + R"(","value":")" + value + R"("})";
}

// A list root with these properties (a leading comma each) and children.
std::string list(const std::string &properties = {}, const std::string &children = {}) {
  // The properties go in right after the type, which is why each brings its own leading comma.
  // list() alone gives {"$t":"list","children":[]}.
  return R"({"$t":"list")" + properties + R"(,"children":[)" + children + "]}";
}

// Each character of `titles` becomes an action: "AB" gives the actions A and B, which send h-A and
// h-B. As in list(), the properties begin with a comma.
std::string actionPanel(const std::string &properties, const std::string &titles) {
  std::string actions;
  for (const char title : titles) {
    if (!actions.empty())
      actions += ',';
    actions += R"({"$t":"action","title":")" + std::string(1, title) + R"(","onAction":"h-)" + title + R"("})";
  }
  return R"({"$t":"action-panel")" + properties + R"(,"children":[)" + actions + "]}";
}

struct HostBench {
  HostBench() {
    // The application has to know the controller before the first view is pushed, because views
    // reach the navigation through it. pushed() is called by hand once the host is on the stack.
    application.navigation = nav.get();
    nav->pushView(new ListViewHost); // the root view the command's views go over
    host = new ExtensionViewHost(handlers.sender());
    nav->pushView(host);
    host->pushed();
  }
  ~HostBench() {
    // The controller goes first and takes its views with it. What they leave to later events and
    // to deleteLater() is then run here, while the handlers and the application are still alive.
    nav.reset();
    testsupport::settle(std::chrono::milliseconds(20));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  void render(const std::string &root) { host->render(model(root)); }
  // Typing goes through the controller, as text from the search bar does, so the view state and
  // the host both see it.
  void type(const QString &text) { nav->forwardSearchText(text); }
  const NavigationController::ViewState &state() const { return *nav->currentViewState(); }
  // Runs the debounce now, as its 300 ms would.
  void fireDebounce() {
    // The timer is stopped before its interval changes, then run with 0 and awaited, so the real
    // timeout fires without the wait. The old interval is put back afterwards, so that later
    // typing is delayed as before. A failed assertion leaves only this function; the test goes on.
    QTimer &timer = host->searchDebounceTimer();
    ASSERT_TRUE(timer.isActive());
    const int interval = timer.interval();
    timer.stop();
    timer.setInterval(0);
    timer.start();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !timer.isActive(); }));
    timer.setInterval(interval);
  }
  ActionPanelState *panel() const {
    // Null both when the host offers no panel and when its panel is of another kind, so tests
    // assert it before they read through it.
    auto *view = qobject_cast<ActionListView *>(host->actionPanelView());
    return view ? view->state() : nullptr;
  }

  // Members are destroyed in reverse order: the controller goes before the application, and both
  // before the handlers that record what is sent.
  SentHandlers handlers;
  ApplicationContext application;
  std::unique_ptr<NavigationController> nav = std::make_unique<NavigationController>(&application);
  ExtensionViewHost *host = nullptr;
};

TEST(ExtensionViewHost, StartsLoadingWithoutTypingAndNamesItsComponent) {
  HostBench b;
  EXPECT_EQ(b.host->viewType(), "loading");
  EXPECT_TRUE(b.state().loading);
  EXPECT_FALSE(b.state().searchInteractive);
  EXPECT_EQ(b.host->qmlComponentUrl(), QUrl(u"qrc:/qt/qml/Orvanta/extensions/ExtensionView.qml"_s));
  EXPECT_EQ(b.host->qmlProperties().value(u"host"_s).value<QObject *>(), b.host);
  EXPECT_TRUE(b.host->searchAccessoryUrl().isEmpty());
  EXPECT_EQ(b.host->listModel(), nullptr);
  // Until something is rendered or typed, an empty list means "not there yet", and the view must
  // not claim that there are no results.
  EXPECT_TRUE(b.host->suppressEmptyView());
}

TEST(ExtensionViewHost, AFirstDetailRenderShowsItsPageAndPanel) {
  HostBench b;
  QSignalSpy types(b.host, &ExtensionViewHost::viewTypeChanged);
  b.render(R"({"$t":"detail","markdown":"**Hi**","navigationTitle":"Page","children":[)" + actionPanel("", "AB") +
           R"(,{"$t":"metadata","children":[{"$t":"metadata-label","title":"A","text":"B"}]}]})");
  EXPECT_EQ(b.host->viewType(), "detail");
  // The switch from "loading" to "detail" is told once, though the render also sets the page, the
  // title and the panel.
  EXPECT_EQ(types.count(), 1);
  EXPECT_EQ(b.host->detailMarkdown(), "**Hi**");
  EXPECT_EQ(b.host->detailMetadata().size(), 1);
  EXPECT_FALSE(b.state().searchInteractive);
  EXPECT_FALSE(b.state().loading);
  EXPECT_EQ(b.state().navigationTitle, "Page");
  ASSERT_TRUE(b.panel());
  const auto &actions = b.panel()->sections().front()->actions();
  ASSERT_EQ(actions.size(), 2u);
  // value(0) gives a default shortcut when the list is empty, so an action without shortcuts fails
  // the comparison and does not read out of bounds.
  EXPECT_EQ(actions[0]->shortcuts.value(0), Keyboard::Shortcut(Qt::Key_Return, Qt::NoModifier));
  EXPECT_EQ(actions[1]->shortcuts.value(0), Keyboard::Shortcut(Qt::Key_Return, Qt::ShiftModifier));
}

// A command that renders nothing must not spin for good.
TEST(ExtensionViewHost, AFirstRenderWithoutRootWarnsAndStopsLoading) {
  HostBench b;
  testsupport::LogCapture log;
  b.render({});
  EXPECT_EQ(b.host->viewType(), "loading");
  EXPECT_FALSE(b.state().loading);
  EXPECT_FALSE(b.host->isExtLoading());
  // The whole list of warnings is compared, so a second warning for the same render would fail
  // here too.
  EXPECT_EQ(log.texts(QtWarningMsg), Strings{"Extension sent unrecognized model type"});

  // Later, it changes nothing of what is shown.
  b.render(list());
  // A QPointer turns null when its object is destroyed, so it can be held across the render
  // without dangling.
  const QPointer<ExtensionListModel> shown = b.host->listContent();
  b.render({});
  EXPECT_EQ(b.host->listContent(), shown.data());
}

// A render is the view's arrival for the keys typed meanwhile only when it gives them a home: a
// render of nothing, or a form loading with no field, does not; the form's fields, a form that is
// done loading with none, a list or a detail do. Each change is told.
TEST(ExtensionViewHost, TheKeysAreReadyOnceARenderGivesThemAHome) {
  const std::string loadingForm = R"({"$t":"form","isLoading":true,"children":[]})";
  const std::string fieldForm = R"({"$t":"form","children":[{"$t":"text-field","id":"name"}]})";
  const struct {
    const char *name;
    std::vector<std::string> renders;
    std::vector<bool> ready; // after each render
    BaseView::KeyHome home;  // after the last
  } cases[] = {
      {"nothing, then a form", {"", fieldForm}, {false, true}, BaseView::KeyHome::Field},
      {"nothing, then a list", {"", list({}, item("a"))}, {false, true}, BaseView::KeyHome::Search},
      {"a loading form, then its field", {loadingForm, loadingForm, fieldForm}, {false, false, true},
       BaseView::KeyHome::Field},
      {"a loading form, then done with no field",
       {loadingForm, R"({"$t":"form","children":[]})"}, {false, true}, BaseView::KeyHome::View},
      {"a list, then a form", {list({}, item("a")), fieldForm}, {true, true}, BaseView::KeyHome::Field},
      {"a detail", {R"({"$t":"detail","markdown":"Hi"})"}, {true}, BaseView::KeyHome::View},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    HostBench b;
    testsupport::LogCapture log;
    QSignalSpy told(b.host, &BaseView::keyHomeChanged);
    EXPECT_FALSE(b.host->keysReady());
    bool wasReady = false;
    for (std::size_t i = 0; i < c.renders.size(); ++i) {
      const qsizetype before = told.count();
      b.render(c.renders[i]);
      EXPECT_EQ(b.host->keysReady(), c.ready[i]) << "after render " << i;
      // A signal is asked for only where readiness flips. The count is taken before each render,
      // so a signal from an earlier one cannot stand in for it.
      if (c.ready[i] != wasReady)
        EXPECT_GT(told.count(), before) << "after render " << i;
      wasReady = c.ready[i];
    }
    EXPECT_EQ(b.host->keyHome(), c.home);
  }
}

TEST(ExtensionViewHost, TextTypedBeforeTheFirstRenderReachesTheSearchHandler) {
  HostBench b;
  b.type(u"a"_s);
  b.type(u"ab"_s);
  // Typing is counted even before there is a handler to tell; the count is what the extension's
  // later answers are matched against.
  ASSERT_EQ(b.host->searchEventCount(), 2u);
  EXPECT_TRUE(b.handlers.sent.empty());
  EXPECT_FALSE(b.host->suppressEmptyView());

  b.render(list(R"(,"onSearchTextChange":"search")", item("x")));
  // Only the last text is sent, not each step on the way to it. The count reads 2 before the
  // render, 3 in the message and 4 afterwards, so the first render moves it on twice.
  EXPECT_EQ(b.handlers.sent, Strings{R"(search ["ab",3])"});
  EXPECT_EQ(b.host->searchEventCount(), 4u);
  EXPECT_TRUE(b.state().searchInteractive);
}

// Typing that leaves a filtered list without rows takes the selected item's detail away at once;
// typing that brings a row back shows that row's detail.
TEST(ExtensionViewHost, TypingThatEmptiesAListClearsItsDetail) {
  HostBench b;
  // The item helper above has no detail, so this one gives each item markdown that names it.
  const auto withDetail = [](const std::string &id) {
    return R"({"$t":"list-item","id":")" + id + R"(","title":")" + id +
           R"(","children":[{"$t":"list-item-detail","markdown":"# )" + id + R"("}]})";
  };
  b.render(list(R"(,"filtering":true,"isShowingDetail":true)", withDetail("apple") + "," + withDetail("banana")));
  ExtensionListModel *content = b.host->listContent();
  ASSERT_NE(content, nullptr);
  // The test plays the part of the view here, which selects a row once the list has any.
  content->setSelectedIndex(0);
  ASSERT_EQ(content->detailMarkdown(), "# apple");

  b.type(u"zzz"_s);
  EXPECT_EQ(content->rowCount(), 0);
  // No timer is fired before this check. The delay that spares the pane when the selection moves
  // between items does not apply when no row is left.
  EXPECT_EQ(content->detailMarkdown(), "");
  EXPECT_TRUE(content->detailMetadata().isEmpty());

  b.type(u"ban"_s);
  ASSERT_EQ(content->rowCount(), 1);
  content->setSelectedIndex(0);
  EXPECT_EQ(content->detailMarkdown(), "# banana");
}

TEST(ExtensionViewHost, AThrottlingListHearsTheLastTextOnceTheWaitIsOver) {
  struct Case {
    const char *name;
    const char *properties;
    Strings sent;
  };
  // Three texts are typed. The throttling list hears "abc" alone, with the count 3 of the latest
  // change; the other hears each text with its own count of 1, 2 and 3.
  const Case cases[] = {
      {"throttle", R"(,"throttle":true,"onSearchTextChange":"s")", {R"(s ["abc",3])"}},
      {"no throttle", R"(,"onSearchTextChange":"s")", {R"(s ["a",1])", R"(s ["ab",2])", R"(s ["abc",3])"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    HostBench b;
    b.render(list(c.properties, item("x")));
    EXPECT_EQ(b.host->searchDebounceTimer().interval(), std::string(c.name) == "throttle" ? 300 : 0);
    for (const QString &text : {u"a"_s, u"ab"_s, u"abc"_s})
      b.type(text);
    if (std::string(c.name) == "throttle") {
      // Nothing may go out before the debounce has run; a message here would mean that the first
      // key was sent at once.
      EXPECT_TRUE(b.handlers.sent.empty());
      b.fireDebounce();
    }
    EXPECT_EQ(b.handlers.sent, c.sent);
  }
}

TEST(ExtensionViewHost, AControlledTextIsShownOnlyWhenItAnswersTheLatestChange) {
  HostBench b;
  QSignalSpy tampered(b.nav.get(), &NavigationController::searchTextTampered);
  // No key has been typed, so the count 0 answers the current state and the text is put into the
  // search bar.
  const std::string controlled = list(R"(,"onSearchTextChange":"s","searchText":{"value":"x","eventCount":0})");
  b.render(controlled);
  EXPECT_EQ(b.nav->searchText(), "x");
  EXPECT_EQ(tampered.count(), 1);
  // Text set by the extension is not sent back to its own handler and does not count as a change;
  // otherwise the two sides could answer each other without end.
  EXPECT_TRUE(b.handlers.sent.empty());
  EXPECT_EQ(b.host->searchEventCount(), 0u);
  // The search bar already holds "x", so the same render again must not touch it: setting it once
  // more could disturb a person who is typing.
  b.render(controlled);
  EXPECT_EQ(tampered.count(), 1);
  EXPECT_TRUE(b.handlers.sent.empty());

  // The user typed twice since; an answer to an older state is dropped.
  b.type(u"q"_s);
  b.type(u"qr"_s);
  b.handlers.sent.clear();
  // Two changes have been made since, so an answer to number 1 is out of date. Showing it would
  // overwrite the "qr" just typed, while the answer to number 2 below is taken.
  b.render(list(R"(,"onSearchTextChange":"s","searchText":{"value":"zzz","eventCount":1})"));
  EXPECT_EQ(b.nav->searchText(), "qr");
  b.render(list(R"(,"onSearchTextChange":"s","searchText":{"value":"zzz","eventCount":2})"));
  EXPECT_EQ(b.nav->searchText(), "zzz");
  EXPECT_TRUE(b.handlers.sent.empty());
}

TEST(ExtensionViewHost, ANewKindOfContentDestroysTheOldModelAtOnce) {
  HostBench b;
  b.render(list({}, item("a") + "," + item("b")));
  // The pointer is checked right after the next render with no events run in between, so a model
  // that was only marked with deleteLater() would still be there and fail the test.
  QPointer<ExtensionListModel> first = b.host->listContent();
  ASSERT_TRUE(first);
  // Row 1 is selected so that a selection carried over into the later list would show; a fresh
  // model must not start on it.
  first->setSelectedIndex(1);

  b.render(R"({"$t":"grid","children":[{"$t":"grid-item","id":"g","content":{"color":{"raw":"red"}}}]})");
  EXPECT_TRUE(first.isNull());
  EXPECT_EQ(b.host->viewType(), "grid");
  QPointer<ExtensionGridModel> grid = b.host->gridContent();
  ASSERT_TRUE(grid);

  b.render(list({}, item("a") + "," + item("b")));
  EXPECT_TRUE(grid.isNull());
  ASSERT_TRUE(b.host->listContent());
  EXPECT_NE(b.host->listContent()->selectedIndex(), 1);

  b.render(R"({"$t":"form","children":[]})");
  EXPECT_EQ(b.host->viewType(), "form");
  EXPECT_FALSE(b.state().searchInteractive);
}

TEST(ExtensionViewHost, ControlDigitRunsAQuickAccessRowOfTheList) {
  HostBench b;
  b.render(list({}, item("a") + "," + item("b")));
  // Ctrl+2 stands for the second row, so it has to run the action of b without b being selected
  // first.
  QKeyEvent second(QEvent::KeyPress, Qt::Key_2, Qt::ControlModifier, u"2"_s);
  EXPECT_TRUE(b.host->inputFilter(&second));
  // The action need not have run when inputFilter() returns, so the message is waited for and not
  // read at once.
  ASSERT_TRUE(testsupport::waitUntil([&] { return !b.handlers.sent.empty(); }));
  EXPECT_EQ(b.handlers.sent, Strings{"open-b []"});

  b.render(R"({"$t":"form","children":[]})");
  // The same key event is given to a form, which has no rows to run. False leaves the key to
  // whoever handles it next.
  EXPECT_FALSE(b.host->inputFilter(&second));
}

TEST(ExtensionViewHost, TheDropdownPicksOnceAndKeepsTheUsersPick) {
  HostBench b;
  QSignalSpy accessory(b.host, &ViewHostBase::searchAccessoryUrlChanged);
  // One loose item, a section with a title and another loose item, so the first pick and the
  // lookup of a value have to work both inside a section and outside.
  const auto withDropdown = [](const std::string &properties) {
    return list({}, R"({"$t":"dropdown","onChange":"pick","placeholder":"Kind")" + properties + R"(,"children":[)" +
                        dropdownItem("a") + R"(,{"$t":"dropdown-section","title":"S","children":[)" +
                        dropdownItem("b") + "]}," + dropdownItem("c") + "]}");
  };

  b.render(withDropdown({}));
  // The render names no value, so the first item is picked and the extension is told, since it
  // could not know otherwise.
  EXPECT_EQ(b.handlers.sent, Strings{R"(pick ["a"])"});
  EXPECT_EQ(b.host->dropdownValue(), "a");
  EXPECT_EQ(b.host->dropdownCurrentItem().toMap().value(u"id"_s), u"a"_s);
  EXPECT_EQ(b.host->dropdownPlaceholder(), "Kind");
  EXPECT_EQ(b.host->searchAccessoryUrl(), QUrl(u"qrc:/qt/qml/Orvanta/extensions/ExtensionDropdownAccessory.qml"_s));
  EXPECT_EQ(accessory.count(), 1);
  // a, the header of S, b, c: untitled sections show no header.
  EXPECT_EQ(b.host->dropdownModel()->rowCount(), 4);
  EXPECT_EQ(b.host->dropdownModel()->sectionCount(), 1);

  b.render(withDropdown({}));
  // The same dropdown again leads to no new pick: a message for each render could make the
  // extension render again and go round in circles.
  EXPECT_EQ(b.handlers.sent.size(), 1u);

  b.host->setDropdownValue(u"b"_s);
  EXPECT_EQ(b.handlers.sent.back(), R"(pick ["b"])");
  b.render(withDropdown({}));
  // The payload still names no value, so the user's pick stays and the first item is not chosen
  // anew.
  EXPECT_EQ(b.host->dropdownValue(), "b");

  // A value the dropdown does not have changes nothing and says nothing.
  const std::size_t sends = b.handlers.sent.size();
  b.host->setDropdownValue(u"nope"_s);
  EXPECT_EQ(b.host->dropdownValue(), "b");
  EXPECT_EQ(b.host->dropdownCurrentItem().toMap().value(u"id"_s), u"b"_s);
  EXPECT_EQ(b.handlers.sent.size(), sends);

  // A value from the extension replaces the user's pick. It is not sent back, as the extension has
  // just chosen it itself.
  b.render(withDropdown(R"(,"value":"c")"));
  EXPECT_EQ(b.host->dropdownValue(), "c");
  EXPECT_EQ(b.handlers.sent.size(), sends);

  // Gone, then back: the accessory goes, and the pick comes back with it.
  b.render(list());
  EXPECT_TRUE(b.host->searchAccessoryUrl().isEmpty());
  EXPECT_EQ(accessory.count(), 2);
  EXPECT_FALSE(b.host->dropdownCurrentItem().isValid());
  b.render(withDropdown({}));
  // What comes back is "c", the last value set, and not the "b" the user had picked before it.
  EXPECT_EQ(b.host->dropdownValue(), "c");
  EXPECT_EQ(accessory.count(), 3);
}

TEST(ExtensionViewHost, TheFormsLinkShowsUntilItIsEmptiedAndYieldsToADropdown) {
  HostBench b;
  QSignalSpy accessory(b.host, &ViewHostBase::searchAccessoryUrlChanged);
  QSignalSpy link(b.host, &ExtensionViewHost::linkAccessoryChanged);
  const std::string withLink =
      R"({"$t":"form","children":[{"$t":"link-accessory","text":"Docs","target":"https://docs.test/"}]})";
  b.render(withLink);
  EXPECT_EQ(b.host->linkAccessoryText(), "Docs");
  EXPECT_EQ(b.host->linkAccessoryHref(), "https://docs.test/");
  EXPECT_EQ(b.host->searchAccessoryUrl(), QUrl(u"qrc:/qt/qml/Orvanta/extensions/FormLinkAccessory.qml"_s));
  EXPECT_EQ(link.count(), 1);
  EXPECT_EQ(accessory.count(), 1);

  b.render(withLink);
  // The link has the same text and target as before, so neither signal is repeated and the view
  // need not load the accessory again.
  EXPECT_EQ(link.count(), 1);
  EXPECT_EQ(accessory.count(), 1);

  b.render(R"({"$t":"form","children":[]})");
  EXPECT_EQ(link.count(), 2);
  EXPECT_EQ(accessory.count(), 2);
  EXPECT_TRUE(b.host->searchAccessoryUrl().isEmpty());

  // A dropdown wins over a link.
  b.render(list({}, R"({"$t":"dropdown","children":[)" + dropdownItem("a") + "]}"));
  b.render(withLink);
  EXPECT_EQ(b.host->searchAccessoryUrl(), QUrl(u"qrc:/qt/qml/Orvanta/extensions/ExtensionDropdownAccessory.qml"_s));
}

// Every text of a render that the window shows reaches the view cut to what its place shows: a
// line's worth for titles, labels, placeholders, items and metadata, the start of a wrapped text
// (a description with a note of its length). A megabyte in any of them never reaches a text item.
TEST(ExtensionViewHost, EveryShownTextOfARenderIsBounded) {
  // 1 << 20 is 1,048,576 characters, and each shown text has to come down from that to its own
  // limit.
  const std::string huge(1 << 20, 'h');
  const std::string quoted = '"' + huge + '"';
  const auto line = [](const QString &text) { return text.size() <= core::kMaxShownLineChars; };
  // The limit has half a percent of slack: for a bound of 2000 the text may have 2010 characters.
  // The lower limit of 1000 catches a text that was cut far shorter than a wrapped place can show.
  const auto wrapped = [](qsizetype bound) {
    return [bound](const QString &text) { return text.size() > 1000 && text.size() <= bound + bound / 200; };
  };
  using Shown = std::function<QString(HostBench &)>;
  struct Case {
    const char *name;
    std::string root;
    Shown shown;
    std::function<bool(const QString &)> bounded;
  };
  // Each form below has a single field, so row 0 is the one that carries the huge text.
  const auto formRow = [](HostBench &b) -> const ExtensionFormModel::FormRow & { return b.host->formContent()->rows().at(0); };
  const auto firstItem = [formRow](HostBench &b) {
    return formRow(b).dropdownSections.at(0).toMap().value("items").toList().at(0).toMap();
  };
  // This and the next string are unfinished JSON: each case adds its own property and closes the
  // brackets that were opened here.
  const std::string field = R"({"$t":"form","children":[{"$t":"text-field","id":"f",)";
  const std::string dropdown = R"({"$t":"form","children":[{"$t":"dropdown-field","id":"d","children":[)";
  const auto metadata = [](HostBench &b, const char *key) { return b.host->detailMetadata().at(0).toMap().value(key).toString(); };
  const Case cases[] = {
      {"field title", field + R"("title":)" + quoted + "}]}", [&](HostBench &b) { return formRow(b).label; }, line},
      {"field placeholder", field + R"("placeholder":)" + quoted + "}]}",
       [&](HostBench &b) { return formRow(b).placeholder; }, line},
      {"field error", field + R"("error":)" + quoted + "}]}", [&](HostBench &b) { return formRow(b).error; },
       wrapped(ExtensionFormModel::kMaxWrappedLength)},
      {"field info", field + R"("info":)" + quoted + "}]}", [&](HostBench &b) { return formRow(b).info; },
       wrapped(ExtensionFormModel::kMaxWrappedLength)},
      {"checkbox label", R"({"$t":"form","children":[{"$t":"checkbox-field","id":"c","label":)" + quoted + "}]}",
       [&](HostBench &b) { return formRow(b).fieldData.value("label").toString(); }, line},
      {"description title", R"({"$t":"form","children":[{"$t":"form-description","text":"t","title":)" + quoted + "}]}",
       [&](HostBench &b) { return formRow(b).label; }, line},
      {"description text", R"({"$t":"form","children":[{"$t":"form-description","text":)" + quoted + "}]}",
       [&](HostBench &b) { return formRow(b).fieldData.value("text").toString(); },
       wrapped(core::kDetailPreviewLength)},
      {"dropdown item", dropdown + R"({"$t":"dropdown-item","value":"v","title":)" + quoted + "}]}]}",
       [&](HostBench &b) { return firstItem(b).value("displayName").toString(); }, line},
      {"dropdown section", dropdown + R"({"$t":"dropdown-section","title":)" + quoted + "}]}]}",
       [&](HostBench &b) { return formRow(b).dropdownSections.at(0).toMap().value("title").toString(); }, line},
      {"dropdown placeholder", dropdown + R"(],"placeholder":)" + quoted + "}]}",
       [&](HostBench &b) { return formRow(b).fieldData.value("placeholder").toString(); }, line},
      {"link accessory", R"({"$t":"form","children":[{"$t":"link-accessory","target":"https://a.test/","text":)" + quoted + "}]}",
       [](HostBench &b) { return b.host->linkAccessoryText(); }, line},
      {"search placeholder", list(R"(,"searchBarPlaceholder":)" + quoted), [](HostBench &b) { return b.state().searchPlaceholderText; },
       line},
      {"search dropdown placeholder", list({}, R"({"$t":"dropdown","placeholder":)" + quoted + ",\"children\":[" + dropdownItem("a") + "]}"),
       [](HostBench &b) { return b.host->dropdownPlaceholder(); }, line},
      {"empty view description", list({}, R"({"$t":"empty-view","title":"t","description":)" + quoted + "}"),
       [](HostBench &b) { return b.host->listContent()->emptyDescription(); }, wrapped(core::kMaxShownLineChars)},
      {"grid empty view title", R"({"$t":"grid","children":[{"$t":"empty-view","title":)" + quoted + "}]}",
       [](HostBench &b) { return b.host->gridContent()->emptyTitle(); }, line},
      {"metadata label", R"({"$t":"detail","markdown":"m","children":[{"$t":"metadata","children":[{"$t":"metadata-label","title":)" +
                             quoted + R"(,"text":"v"}]}]})",
       [&](HostBench &b) { return metadata(b, "label"); }, line},
      {"metadata value", R"({"$t":"detail","markdown":"m","children":[{"$t":"metadata","children":[{"$t":"metadata-label","title":"t","text":)" +
                             quoted + "}]}]}",
       [&](HostBench &b) { return metadata(b, "value"); }, line},
      {"metadata link", R"({"$t":"detail","markdown":"m","children":[{"$t":"metadata","children":[{"$t":"metadata-link","title":"t","target":"https://a.test/","text":)" +
                            quoted + "}]}]}",
       [&](HostBench &b) { return metadata(b, "value"); }, line},
      {"metadata tag", R"({"$t":"detail","markdown":"m","children":[{"$t":"metadata","children":[{"$t":"tag-list","title":"t","children":[{"text":)" +
                           quoted + "}]}]}]}",
       [](HostBench &b) {
         return b.host->detailMetadata().at(0).toMap().value("tags").toList().at(0).toMap().value("text").toString();
       },
       line},
      {"action title",
       R"({"$t":"detail","markdown":"m","children":[{"$t":"action-panel","title":"p","children":[{"$t":"action","onAction":"a","title":)" +
           quoted + "}]}]}",
       [](HostBench &b) { return b.panel()->sections().at(0)->actions().at(0)->title(); }, line},
      {"action section", R"({"$t":"detail","markdown":"m","children":[{"$t":"action-panel","children":[{"$t":"action-panel-section","title":)" +
                             quoted + R"(,"children":[{"$t":"action","onAction":"a","title":"A"}]}]}]})",
       [](HostBench &b) { return b.panel()->sections().at(0)->title(); }, line},
      {"action panel title", R"({"$t":"detail","markdown":"m","children":[{"$t":"action-panel","title":)" + quoted +
                                 R"(,"children":[{"$t":"action","onAction":"a","title":"A"}]}]})",
       [](HostBench &b) { return b.panel()->title; }, line},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    HostBench b;
    b.render(c.root);
    const QString shown = c.shown(b);
    // An empty text would also be within the limit, so this shows that the text did arrive. On
    // failure only 40 characters are printed, not the whole megabyte.
    EXPECT_TRUE(shown.startsWith(u"hhhh"_s)) << shown.first(std::min<qsizetype>(shown.size(), 40)).toStdString();
    EXPECT_TRUE(c.bounded(shown)) << shown.size();
  }

  // An accessory's tooltip, its text to what its 240 pixels show, and the note under a cut
  // description.
  render::AccessoryModel accessory;
  accessory.tooltip = huge;
  accessory.content = render::AccessoryText{.text = huge};
  const ListItemAccessory shownAccessory = toListItemAccessory(accessory);
  EXPECT_EQ(shownAccessory.tooltip, core::shownLine(huge));
  // 127 letters and the ellipsis U+2026 make 128 characters, far less than the limit of a line
  // that the tooltip gets.
  EXPECT_EQ(shownAccessory.text, QString(127, u'h') + QChar(0x2026));
  HostBench b;
  b.render(R"({"$t":"form","children":[{"$t":"form-description","text":)" + quoted + "}]}");
  // The note is given the full length and the number of characters shown. That is one below the
  // limit, just as 127 letters come with an ellipsis above.
  EXPECT_EQ(b.host->formContent()->rows().at(0).fieldData.value("note").toString(),
            core::cutNote(1 << 20, core::kDetailPreviewLength - 1));
}

TEST(ExtensionViewHost, MorePagesAreAskedForOnlyWhileThereAreMore) {
  struct Case {
    const char *name;
    const char *properties;
    Strings sent;
  };
  // onLoadMore() is called twice and sends twice: the host does not hold back repeated calls, it
  // only checks that there is more to load.
  const Case cases[] = {
      {"more", R"(,"paginationOnLoadMore":"more","paginationHasMore":true)", {"more []", "more []"}},
      {"no more", R"(,"paginationOnLoadMore":"more","paginationHasMore":false)", {}},
      {"no pagination", "", {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    HostBench b;
    b.render(list(c.properties, item("a")));
    EXPECT_EQ(b.host->hasMorePages(), !c.sent.empty());
    b.host->onLoadMore();
    b.host->onLoadMore();
    EXPECT_EQ(b.handlers.sent, c.sent);
  }
}

TEST(ExtensionViewHost, APanelOfTheSameStableIdIsUpdatedInPlace) {
  // Only the panel's properties and its titles vary, so any difference between the cases comes
  // from the stable id.
  const auto detail = [](const std::string &panelProperties, const std::string &titles) {
    return R"({"$t":"detail","markdown":"m","children":[)" + actionPanel(panelProperties, titles) + "]}";
  };
  struct Case {
    const char *name;
    std::string first;
    std::string second;
    bool inPlace;
  };
  const Case cases[] = {
      {"same id", detail(R"(,"stableId":"p")", "A"), detail(R"(,"stableId":"p")", "BC"), true},
      {"other id", detail(R"(,"stableId":"p")", "A"), detail(R"(,"stableId":"q")", "BC"), false},
      {"no id", detail("", "A"), detail("", "BC"), false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    HostBench b;
    b.render(c.first);
    // If the old panel is destroyed this pointer turns null, so a new panel that happens to get
    // the same address is not taken for the old one.
    const QPointer<ActionPanelView> shown = b.host->actionPanelView();
    ASSERT_TRUE(shown);
    b.render(c.second);
    // The actions shown are B and C in all three cases; what differs is whether the panel object
    // survived. Keeping it lets an open panel change its content without being replaced. Two
    // panels without an id do not count as the same.
    EXPECT_EQ(b.host->actionPanelView() == shown.data(), c.inPlace);
    EXPECT_EQ(describe(*b.panel()), Strings{": B* C"});
    // A render without actions keeps the panel shown.
    b.render(R"({"$t":"detail","markdown":"m"})");
    EXPECT_EQ(describe(*b.panel()), Strings{": B* C"});
  }
}

TEST(ExtensionViewHost, AReactivatedDetailKeepsShiftReturnOnItsSecondAction) {
  HostBench b;
  b.render(R"({"$t":"detail","markdown":"m","children":[)" + actionPanel("", "AB") + "]}");
  // Another view covers the host and is taken away again. reactivated() is then called by hand,
  // and both shortcuts must be as they were after the render.
  b.nav->pushView(new ListViewHost);
  b.nav->popCurrentView();
  b.host->reactivated();
  const auto &actions = b.panel()->sections().front()->actions();
  ASSERT_EQ(actions.size(), 2u);
  EXPECT_EQ(actions[0]->shortcuts.value(0), Keyboard::Shortcut(Qt::Key_Return, Qt::NoModifier));
  EXPECT_EQ(actions[1]->shortcuts.value(0), Keyboard::Shortcut(Qt::Key_Return, Qt::ShiftModifier));
}

TEST(ExtensionViewHost, AReactivatedFormSubmitsTheValuesOfItsFields) {
  HostBench b;
  b.render(R"({"$t":"form","children":[{"$t":"text-field","id":"name","value":"Ada"},)"
           R"({"$t":"action-panel","children":[{"$t":"action","title":"Save","onAction":"save","onSubmit":"submit"}]}]})");
  b.host->reactivated();
  ASSERT_TRUE(b.panel());
  // The panel is prepared before its primary action is asked for, in the order that submit() below
  // keeps as well.
  b.panel()->prepare();
  AbstractAction *save = b.panel()->primaryAction();
  ASSERT_TRUE(save);
  // In a form the first action gets Ctrl+Return and not plain Return as in a detail or a list,
  // which leaves Return to the fields.
  EXPECT_EQ(save->shortcuts.value(0), Keyboard::Shortcut(Qt::Key_Return, Qt::ControlModifier));
  save->execute(&b.application);
  ASSERT_FALSE(b.handlers.sent.empty());
  // Only the last message is compared, because executing the action also sends its plain handler
  // "save". The values are keyed by field id.
  EXPECT_EQ(b.handlers.sent.back(), R"(submit [{"name":"Ada"}])");
}

// The form's one submit action ("Save", Ctrl+Return) as a render gives it, after `fields`.
std::string formWithSave(const std::string &fields) {
  // The comma before the action panel is fixed, so `fields` must hold at least one field and must
  // not end in a comma.
  return R"({"$t":"form","children":[)" + fields +
         R"(,{"$t":"action-panel","children":[{"$t":"action","title":"Save","onAction":"save","onSubmit":"submit"}]}]})";
}

// Runs the form's submit as the panel would.
void submit(HostBench &b) {
  // A failed assertion returns from this helper only, and the calling test goes on to its own
  // checks.
  ASSERT_TRUE(b.panel());
  b.panel()->prepare();
  AbstractAction *save = b.panel()->primaryAction();
  ASSERT_TRUE(save);
  save->execute(&b.application);
}

// A submit refused for a field's error says so where the person looks: the footer's toast names
// the field and its error, and the extension hears nothing of it.
TEST(ExtensionViewHost, ARefusedSubmitNamesTheFieldInAToast) {
  // Declared before the bench and so destroyed after it: the views reach the services through the
  // application until they are gone.
  ServiceRegistry registry;
  registry.setToastService(std::make_unique<ToastService>());
  HostBench b;
  b.application.services = &registry;
  // Three rows: the first has no error, the second has an error but no title, the third has both.
  // Inside the raw string \n is two characters, which the JSON parser turns into a line break.
  b.render(formWithSave(R"({"$t":"text-field","id":"name","title":"Name"},)"
                        R"({"$t":"date-picker-field","id":"due","error":"Pick a day\nin the future"},)"
                        R"({"$t":"checkbox-field","id":"ok","title":"OK","error":"Required"})"));
  b.handlers.sent.clear();
  submit(b);
  // The action's plain handler still runs; what is held back is "submit" with the values.
  EXPECT_EQ(b.handlers.sent, Strings{"save []"});
  const Toast *toast = registry.toastService()->current();
  ASSERT_TRUE(toast);
  EXPECT_EQ(toast->title(), u"Failed to submit the form"_s);
  // The first field with an error is named, by its id "due" as it has no title. Only the first
  // line of its error is used, and the error of the third field is left out.
  EXPECT_EQ(toast->message(), u"due: Pick a day"_s);
  EXPECT_EQ(toast->style(), ToastStyle::danger);
  // Row 1 is the date field the toast speaks of, so the focus goes where the message points.
  EXPECT_EQ(b.host->formContent()->autoFocusRow(), 1);
}

// The values marked storeValue outlive the command: a form's kept at the submit, a search-bar
// dropdown's at the pick, each back in the host of the command's next launch, and not in a host
// of another command.
TEST(ExtensionViewHost, ValuesMarkedStoreValueComeBackAtTheNextLaunch) {
  const std::unique_ptr<LocalStorageService> storage = LocalStorageService::inMemory();
  ASSERT_TRUE(storage);
  // The scope belongs to the extension and the command's name tells its values apart within it, so
  // two commands can share one scope without reading each other's values.
  const auto stored = [&storage](const QString &command) {
    return StoredValues(storage->scope(StoredValues::namespaceFor(u"acme"_s)), command);
  };
  const std::string fields = R"({"$t":"text-field","id":"to","storeValue":true},)"
                             R"({"$t":"text-field","id":"body","storeValue":false})";
  const auto withDropdown = [](const std::string &properties) {
    return list({}, R"({"$t":"dropdown","onChange":"pick","storeValue":true)" + properties + R"(,"children":[)" +
                        dropdownItem("a") + "," + dropdownItem("b") + "," + dropdownItem("c") + "]}");
  };
  {
    // The block ends the first launch: its hosts are destroyed before the next ones are made, so a
    // value can come back only through the storage.
    HostBench form;
    form.host->setStoredValues(stored(u"send"_s));
    form.render(formWithSave(fields));
    form.host->formContent()->setFieldValue(0, u"ada@example.com"_s);
    form.host->formContent()->setFieldValue(1, u"Hello"_s);
    submit(form);
    // Both fields are submitted, whether marked or not; storeValue only decides what is kept for
    // the next launch.
    EXPECT_EQ(form.handlers.sent.back(), R"(submit [{"body":"Hello","to":"ada@example.com"}])");

    HostBench filter;
    filter.host->setStoredValues(stored(u"browse"_s));
    filter.render(withDropdown(R"(,"defaultValue":"a")"));
    filter.host->setDropdownValue(u"c"_s);
  }
  HostBench form;
  form.host->setStoredValues(stored(u"send"_s));
  form.render(formWithSave(fields));
  const auto value = [&form](int row) {
    return form.host->formContent()->data(form.host->formContent()->index(row), ExtensionFormModel::ValueRole);
  };
  EXPECT_EQ(value(0), u"ada@example.com"_s);
  // "Hello" was typed and submitted too, but its field is not marked, so it starts without a
  // value.
  EXPECT_TRUE(value(1).isNull());

  // The dropdown starts on the kept pick and tells the extension, over its default.
  HostBench filter;
  filter.host->setStoredValues(stored(u"browse"_s));
  filter.render(withDropdown(R"(,"defaultValue":"a")"));
  EXPECT_EQ(filter.host->dropdownValue(), "c");
  // Without this message the extension would go on showing results for its own default "a" while
  // the dropdown shows "c".
  EXPECT_EQ(filter.handlers.sent, Strings{R"(pick ["c"])"});
  // A kept pick that the items no longer offer gives way to the default.
  HostBench gone;
  // The stored pick is "c" and this dropdown offers only "a". Selecting a value without an item
  // would leave the dropdown with nothing to show.
  gone.host->setStoredValues(stored(u"browse"_s));
  gone.render(list({}, R"({"$t":"dropdown","storeValue":true,"defaultValue":"a","children":[)" + dropdownItem("a") + "]}"));
  EXPECT_EQ(gone.host->dropdownValue(), "a");

  HostBench other;
  // Same extension and same dropdown, but another command, so the "c" kept for "browse" must not
  // appear here.
  other.host->setStoredValues(stored(u"other"_s));
  other.render(withDropdown(R"(,"defaultValue":"a")"));
  EXPECT_EQ(other.host->dropdownValue(), "a");
  // Unmarked, the dropdown keeps nothing.
  HostBench unmarked;
  unmarked.host->setStoredValues(stored(u"plain"_s));
  unmarked.render(list({}, R"({"$t":"dropdown","storeValue":false,"children":[)" + dropdownItem("a") + "," +
                               dropdownItem("b") + "]}"));
  unmarked.host->setDropdownValue(u"b"_s);
  // The storage holds exactly two keys, each beginning with its command. The field "body" and the
  // pick in the command "plain" have left nothing behind.
  EXPECT_EQ(storage->listNamespaceItems(StoredValues::namespaceFor(u"acme"_s)).keys(),
            (QStringList{u"browse/dropdown/"_s, u"send/field/to"_s}));
}

// The crash page: the trace without its surrounding blank lines, fenced so that nothing in it can
// end the code block, and the one action that copies the trace.
TEST(ExtensionErrorViewHost, FencesTheTraceAndCopiesIt) {
  struct Case {
    const char *name;
    QString crash;
    QString trace;
    QString fence;
  };
  // The first trace loses the blank lines and the indent before "Error" but keeps the indent of
  // its second line. The second contains a run of five backticks, so its fence needs six: in
  // Markdown a code block is closed only by a fence at least as long as the one that opened it.
  const Case cases[] = {
      {"blank lines", u"\n\n  Error: boom\n    at f (a.js:1)\n\n"_s, u"Error: boom\n    at f (a.js:1)"_s, u"```"_s},
      {"backticks", u"Error: ```\n[x](https://evil.test/)\n`````"_s, u"Error: ```\n[x](https://evil.test/)\n`````"_s,
       u"``````"_s},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ExtensionErrorViewHost host(c.crash);
    EXPECT_EQ(host.stackTrace(), c.trace);
    EXPECT_TRUE(host.markdown().startsWith(u"# Extension crashed 💥!\n\n"_s));
    EXPECT_TRUE(host.markdown().endsWith(u"\n\n"_s + c.fence + u'\n' + c.trace + u'\n' + c.fence)) << host.markdown().toStdString();
    // Overlapping matches count too, so this also fixes the length: a fence of seven backticks
    // would hold six of them twice at each end and give 4.
    EXPECT_EQ(host.markdown().count(c.fence), 2);
    EXPECT_EQ(host.qmlComponentUrl(), QUrl(u"qrc:/qt/qml/Orvanta/extensions/MarkdownDetailView.qml"_s));
    EXPECT_EQ(host.qmlProperties(), (QVariantMap{{u"markdown"_s, host.markdown()}, {u"wrapCode"_s, true}}));
  }
}

TEST(ExtensionErrorViewHost, CtrlReturnCopiesTheTrace) {
  // The profile is set up before the data directory is asked for, so the clipboard database is
  // created in the temporary place and not in the user's own.
  testsupport::TempProfile profile;
  std::filesystem::create_directories(core::dataDir());
  ServiceRegistry registry;
  // The factory sets this pointer when the service creates its server; the test uses it only to
  // read what was written.
  testsupport::LoopbackClipboardServer *server = nullptr;
  registry.setClipboard(std::make_unique<ClipboardService>(
      ClipboardService::Options{.databasePath = core::dataDir() / "clipboard.db", .databaseKey = {},
                                .editDirectory = {}, .findApp = {}, .frontmostApp = {}},
      testsupport::loopbackClipboardFactory(server)));
  ApplicationContext application;
  application.services = &registry;
  auto nav = std::make_unique<NavigationController>(&application);
  application.navigation = nav.get();
  nav->pushView(new ListViewHost);
  auto *host = new ExtensionErrorViewHost(u"\nTypeError: x is undefined\n"_s);
  nav->pushView(host);
  EXPECT_FALSE(nav->currentViewState()->searchInteractive);

  auto *panel = qobject_cast<ActionListView *>(host->actionPanelView());
  ASSERT_TRUE(panel);
  ASSERT_EQ(panel->state()->actionCount(), 1);
  AbstractAction *copy = panel->primaryAction();
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->title(), u"Copy to clipboard"_s);
  const Keyboard::Shortcut ctrlReturn(Qt::Key_Return, Qt::ControlModifier);
  EXPECT_EQ(copy->shortcuts.value(0), ctrlReturn);
  // The lookup by key has to find the very action that is the primary one, since that is how a key
  // press reaches it.
  EXPECT_EQ(panel->state()->findByShortcut(std::span(&ctrlReturn, 1)), copy);
  nav->executeAction(copy);
  // Writing to the clipboard is not finished when executeAction() returns, so the test waits for
  // the server to receive something before it reads the first entry.
  ASSERT_TRUE(testsupport::waitUntil([&] { return !server->written.empty(); }));
  EXPECT_EQ(server->written[0].text, u"TypeError: x is undefined"_s);
  // The views are destroyed and the pending events run while the registry, its clipboard service
  // and the application still exist.
  nav.reset();
  testsupport::settle(std::chrono::milliseconds(20));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace hosttest
