// Saved links on the headless launcher, over a real shortcut service, a clipboard service whose
// server loops back, an application service of scripted applications (a browser, a mail program
// for "mailto" links) and a favicon service that asks a local HTTP server: how links are
// completed, what the root items offer and their actions do, what the form refuses, looks up and
// stores, and what the manage view lists, shows and previews.
#include "server/core/hook_guard.h"
#include "server/snippets/views/manage_shortcuts_view_host.h"
#include "server/snippets/views/shortcut_actions.h"
#include "server/snippets/views/shortcut_extension.h"
#include "server/snippets/views/shortcut_form_view_host.h"
#include "server/snippets/views/shortcut_root_provider.h"

#include "server/apps/app_service.h"
#include "server/apps/views/app_root_provider.h"
#include "server/clipboard/clipboard_service.h"
#include "server/config/config_manager.h"
#include "server/core/directories.h"
#include "server/core/text_preview.h"
#include "server/core/toast_service.h"
#include "server/desktop/abstract_selection_service.h"
#include "server/images/favicon_service.h"
#include "server/root/command_root_item.h"
#include "server/root/root_item_manager.h"
#include "server/views/action_panel_state.h"
#include "server/views/action_panel_view.h"
#include "server/views/alert_widget.h"
#include "server/views/navigation_controller.h"
#include "server/views/section_list_model.h"
#include "server/views/view_components.h"
#include "tests/support/clipboard/loopback_clipboard_server.h"
#include "tests/support/launcher/headless_launcher.h"
#include "tests/support/local_http_server.h"
#include "tests/support/log_capture.h"
#include "tests/support/root/fake_app_database.h"
#include "tests/support/test_files.h"
#include "tests/support/wait_until.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <QPromise>
#include <QSignalSpy>
#include <QFutureWatcher>
#include <QTimer>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>

namespace fs = std::filesystem;
using namespace Qt::StringLiterals;
using testing::ElementsAre;
using testsupport::HeadlessLauncher;
using testsupport::LogCapture;

namespace {

// Answers after the caller has started waiting, as the platform's reader does.
class DeferredSelection : public AbstractSelectionService {
public:
  // Set by the test between calls: a value arrives as the selected text, an unexpected one as the
  // failure whose message goes to the warning log. It is copied when the request is made, so
  // changing it later leaves a pending answer as it was.
  std::expected<QString, QString> answer;
  // Tells a link that read the selection once per place from a preview that did not read it.
  int asked = 0;

  // The returned future is still unfinished: a zero timer adds the result, which needs the event
  // loop of this object's thread. A caller that blocked without processing events would wait
  // forever.
  QFuture<std::expected<QString, QString>> getSelectedText() override {
    ++asked;
    // Shared because the timer's lambda outlives this call and QPromise cannot be copied. A
    // promise destroyed before finish() would cancel its future, so the lambda has to hold it
    // until the result is in.
    auto promise = std::make_shared<QPromise<std::expected<QString, QString>>>();
    promise->start();
    QTimer::singleShot(0, this, [promise, value = answer] {
      promise->addResult(value);
      promise->finish();
    });
    return promise->future();
  }
};

// Builds the link straight from a record, with no service or store behind it, so that completion
// is tested alone. Links made here share one id and start with no visits, so they cannot be told
// apart by id.
ShortcutPtr linkOf(const QString &url, const QString &app = u"default"_s) {
  ShortcutRecord record{.id = "sct-000000000001", .name = "L", .icon = "", .url = url.toStdString(),
                        .app = app.toStdString(), .openCount = 0, .createdAt = 1, .updatedAt = 1,
                        .lastUsedAt = std::nullopt};
  return Shortcut::fromRecord(record);
}

// --- completing links ---

class CompleteLinkTest : public testing::Test {
protected:
  // The clipboard belongs to the process and not to the fixture: text left by one test would fill
  // {clipboard} in the next.
  void TearDown() override { QGuiApplication::clipboard()->clear(); }
  ServiceRegistry registry; // the registry the completion reaches for the selection
};

// Values go to argument places in order, whatever the names say. "{q}{q}" is therefore two
// arguments and takes "x" and "y", and with the one value "1" the second place of "{a}-{b}" stays
// empty, giving "1-". {selection} is no argument, so in "{selection}/{q}" the value "v" goes to
// {q}; with no selection service passed the first place inserts nothing.
TEST_F(CompleteLinkTest, ValuesFillArgumentPlacesByPositionUnencoded) {
  struct Case {
    const char *url;
    QStringList values;
    const char *link;
    int arguments;
  };
  const Case cases[] = {
      {"https://x.test/?q={query}", {u"a b&c"_s}, "https://x.test/?q=a b&c", 1},
      {"{a}-{b}", {u"1"_s, u"2"_s}, "1-2", 2},
      {"{a}-{b}", {u"1"_s}, "1-", 2},
      {"{q}{q}", {u"x"_s, u"y"_s}, "xy", 2},
      {"https://plain.test/", {u"ignored"_s}, "https://plain.test/", 0},
      // A default only makes the argument optional: an empty value inserts nothing.
      {R"(s/{argument name="term" default="news"})", {u""_s}, "s/", 1},
      {"{selection}/{q}", {u"v"_s}, "/v", 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.url);
    const ShortcutPtr shortcut = linkOf(QString::fromUtf8(c.url));
    EXPECT_EQ(shortcut->arguments().size(), c.arguments);
    EXPECT_EQ(completeShortcutUrl(*shortcut, c.values, nullptr).toStdString(), c.link);
  }
  // The default is parsed into the argument beside its name, even though completing the link with
  // an empty value does not insert it.
  EXPECT_EQ(linkOf(uR"(s/{argument name="term" default="news"})"_s)->arguments().at(0),
            (PlaceholderArgument{u"term"_s, u"news"_s}));
}

TEST_F(CompleteLinkTest, KnownNamesFillThemselves) {
  const ShortcutPtr uuids = linkOf(u"{uuid}|{uuid}"_s);
  // A UUID contains no "|", so the split gives exactly the two expansions. They must differ: each
  // place gets an id of its own, not one id per link.
  const QStringList two = completeShortcutUrl(*uuids, {}, nullptr).split('|');
  ASSERT_EQ(two.size(), 2);
  const std::regex uuid("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}");
  EXPECT_TRUE(std::regex_match(two[0].toStdString(), uuid)) << two[0].toStdString();
  EXPECT_NE(two[0], two[1]);

  const ShortcutPtr clipboard = linkOf(u"c={clipboard}"_s);
  QGuiApplication::clipboard()->clear();
  EXPECT_EQ(completeShortcutUrl(*clipboard, {}, nullptr), u"c="_s);
  // The same link object is completed a second time and shows the new text, so the clipboard is
  // read at completion and not when the link is parsed. The blank comes through as a blank, since
  // nothing is percent-encoded.
  QGuiApplication::clipboard()->setText(u"a b"_s);
  EXPECT_EQ(completeShortcutUrl(*clipboard, {}, nullptr), u"c=a b"_s);

  // The day is compared exactly but the time just by its shape, because the minute may turn
  // between the two readings of the clock. The value passed along must not show up: {date} is
  // filled by itself and takes no argument.
  const QString today = QDateTime::currentDateTime().toString(u"yyyy-MM-dd"_s);
  EXPECT_THAT(completeShortcutUrl(*linkOf(u"{date}"_s), {u"not taken"_s}, nullptr).toStdString(),
              testing::MatchesRegex(today.toStdString() + " [0-9]{2}:[0-9]{2}"));
  EXPECT_EQ(completeShortcutUrl(*linkOf(uR"({date format="yyyy"})"_s), {}, nullptr),
            QString::number(QDate::currentDate().year()));
}

TEST_F(CompleteLinkTest, TheSelectionIsReadEachTimeAndNothingWithoutOne) {
  const ShortcutPtr shortcut = linkOf(u"{selection}+{selected}"_s);
  EXPECT_EQ(completeShortcutUrl(*shortcut, {}, registry.selectionService()), u"+"_s) << "no selection service: nothing";

  registry.setSelectionService(std::unique_ptr<AbstractSelectionService>(std::make_unique<DeferredSelection>()));
  // The cast relies on the service set one line above. The registry owns it, so this reference
  // lasts until another one is set or the registry goes.
  auto &selection = static_cast<DeferredSelection &>(*registry.selectionService());
  selection.answer = u"picked"_s;
  // {selection} and {selected} each make a request of their own, which takes the count from 0 to
  // 2. That the call returns with the text also shows that completion keeps events running while
  // it waits, as the answer comes from a timer.
  EXPECT_EQ(completeShortcutUrl(*shortcut, {}, &selection), u"picked+picked"_s);
  EXPECT_EQ(selection.asked, 2);
  EXPECT_EQ(completeShortcutUrl(*shortcut, {}, nullptr), u"+"_s) << "a preview reads no selection";
  EXPECT_EQ(selection.asked, 2);

  selection.answer = std::unexpected(u"Unable to get selected text"_s);
  // Has to exist before the link is completed, or the warning would be missed. The failure does
  // not stop completion: the place stays empty, "a{selection}b" becomes "ab", and the reason goes
  // to the log.
  LogCapture log;
  EXPECT_EQ(completeShortcutUrl(*linkOf(u"a{selection}b"_s), {}, &selection), u"ab"_s);
  EXPECT_THAT(log.texts(QtWarningMsg), ElementsAre("Failed to get text selection Unable to get selected text"));
}

// --- the launcher bench ---

ImageURL mailIcon() { return ImageURL(BuiltinIcon::Envelope); }

// Gives each test a launcher of its own with three applications, a link store on disk, a clipboard
// that loops back and favicons from a local server. The constructor's order matters: a service is
// set before whatever takes it. Tests act through actions and forms, then look at the toast, the
// HUD texts, the scripted applications' calls and the store.
class ShortcutBench {
public:
  ShortcutBench() {
    // The clipboard database, the link file and the favicon folder all lie below this directory,
    // so it is made before the services that use it.
    fs::create_directories(core::dataDir());
    ServiceRegistry &services = fixture.services();
    // The service receives the database as a unique_ptr, while the bench keeps the raw pointer
    // `apps` to script it and read its calls. That pointer is good for as long as the service
    // keeps the database, so the bench must not delete it.
    services.setAppService(std::make_unique<AppService>([this]() -> std::unique_ptr<AbstractAppDatabase> {
      auto database = std::make_unique<testsupport::FakeAppDatabase>();
      apps = database.get();
      browser = std::make_shared<testsupport::TestApplication>(
          u"browser"_s, u"Browser"_s, QStringList{}, testsupport::TestApplicationTraits{.icon = ImageURL(BuiltinIcon::Globe01)});
      mail = std::make_shared<testsupport::TestApplication>(u"mail"_s, u"Mail"_s, QStringList{},
                                                            testsupport::TestApplicationTraits{.icon = mailIcon()});
      code = std::make_shared<testsupport::TestApplication>(
          u"code"_s, u"Code Editor"_s, QStringList{}, testsupport::TestApplicationTraits{.icon = ImageURL(BuiltinIcon::Hammer)});
      database->applications = {browser, mail, code};
      database->browser = browser;
      // Keyed by this exact address and not by the scheme, which is why the tests that need Mail
      // as the default opener all use the same link.
      database->defaultOpeners[u"mailto:ann@x.test"_s] = mail;
      return database;
    }));
    services.setClipboard(std::make_unique<ClipboardService>(
        ClipboardService::Options{.databasePath = core::dataDir() / "clipboard.db", .databaseKey = {},
                                  .editDirectory = {}, .findApp = {}, .frontmostApp = {}},
        testsupport::loopbackClipboardFactory(clipboardServer)));
    services.setShortcutService(std::make_unique<ShortcutService>(core::dataDir() / "shortcuts" / "shortcuts.json"));
    // service() dereferences what setShortcutService() stored, so the link provider can be added
    // only after that call. The reload then lets the manager ask its providers for their items,
    // which at this point means an empty list of links.
    services.setRootItemManager(std::make_unique<RootItemManager>(fixture.config(), nullptr));
    services.rootItemManager()->addProvider(std::make_unique<ShortcutRootProvider>(service()));
    services.rootItemManager()->reloadProviders();

    FaviconServiceOptions options;
    // Sends favicon lookups to the local server instead of the network. This address belongs to
    // the provider chosen below, so the two lines go together; with no backoff a failed lookup
    // does not hold a test up.
    options.twentyBaseUrl = http.baseUrl().toString();
    options.retryBackoff = std::chrono::milliseconds(0);
    favicons = std::make_unique<FaviconService>(core::dataDir() / "favicon", options);
    favicons->setProvider(u"twenty"_s);
    faviconInstance = FaviconService::scopedInstance(favicons.get());

    // A plain list lies at the bottom of the stack, so that a form popping itself after a save
    // uncovers another view instead of emptying the stack.
    nav().pushView(new ListViewHost);
    nav().showWindow();
    QObject::connect(&nav(), &NavigationController::showHudRequested,
                     [this](const QString &title, const std::optional<ImageURL> &) { huds.push_back(title.toStdString()); });
    // The cast holds for callback alerts, the kind that removing a link raises. A test that brings
    // up another dialog needs a handler of its own.
    QObject::connect(&nav(), &NavigationController::confirmAlertRequested,
                     [this](DialogContentWidget *widget) { alert = static_cast<CallbackAlertWidget *>(widget); });
  }
  NavigationController &nav() { return fixture.nav(); }
  ShortcutService &service() { return *fixture.services().shortcutService(); }
  ApplicationContext *context() { return &fixture.context(); }
  // Saves through the service, so providers and open views hear of it as they would of a user's
  // link. Returning the last entry relies on new links being appended to the list.
  ShortcutPtr add(const QString &name, const QString &url, const QString &app = u"default"_s,
                  const QString &icon = ImageURL(BuiltinIcon::Link).toString()) {
    EXPECT_TRUE(service().createShortcut(name, icon, url, app));
    return service().shortcuts().back();
  }
  // The view is handed to the navigation controller, so the returned pointer is for use while the
  // view is on the stack. A test that looks at it after a pop should hold a QPointer, as the one
  // that creates a link does.
  template <typename View> View *push(View *view) {
    nav().pushView(view);
    return view;
  }
  // "<title> [(<message>)] success|danger", or empty.
  std::string toast() {
    const Toast *shown = fixture.services().toastService()->current();
    if (!shown)
      return {};
    const std::string message = shown->message().isEmpty() ? "" : " (" + shown->message().toStdString() + ")";
    // Any style other than success reads as "danger" here, so this text cannot tell two such
    // styles apart.
    return shown->title().toStdString() + message + (shown->style() == ToastStyle::success ? " success" : " danger");
  }
  // Looks the item up anew on each call and gives null once the provider no longer lists the link.
  // Panels and actions taken from an earlier item stay usable, which the removal test relies on.
  std::shared_ptr<RootItem> item(const ShortcutPtr &shortcut) {
    return fixture.services().rootItemManager()->findItemById({"shortcuts", shortcut->id().toStdString()});
  }
  // The action of a panel with this title.
  static AbstractAction *find(const ActionPanelState &panel, const QString &title) {
    // The first match in panel order wins. A missing title gives null, which run() turns into a
    // test failure; a caller that dereferences the result directly must know that the action is
    // there.
    for (const auto &section : panel.sections())
      for (const auto &action : section->actions())
        if (action->title() == title)
          return action.get();
    return nullptr;
  }
  // "<title>" per action, "|" between sections.
  static std::vector<std::string> describe(const ActionPanelState &panel) {
    std::vector<std::string> lines;
    for (const auto &section : panel.sections()) {
      // The separator goes in ahead of a section once something is listed, so sections of two and
      // one actions read as "A", "B", "|", "C", with none at the start or the end.
      if (!lines.empty())
        lines.push_back("|");
      for (const auto &action : section->actions())
        lines.push_back(action->title().toStdString());
    }
    return lines;
  }
  // The root search's completer for the link, filled with these values.
  void complete(const ShortcutPtr &shortcut, const ArgumentValues &values) {
    // The completer has to exist before it can take values, and creating it replaces the one of
    // the link before. Values are matched to its fields by argument name, here as pairs such as
    // "q" and "v".
    nav().createCompletion(item(shortcut)->arguments(), ImageURL(BuiltinIcon::Link));
    nav().setCompletionValues(values);
  }
  // Each shortcut is followed by ";", as in the overload for a keybind below, so an action with
  // one shortcut compares equal to its keybind and one with a second shortcut does not.
  static std::string keys(const AbstractAction &action) {
    std::string text;
    for (const Keyboard::Shortcut &shortcut : action.shortcuts)
      text += shortcut.toString().toStdString() + ";";
    return text;
  }
  static std::string keys(Keybind bind) { return Keyboard::Shortcut::fromKeybind(bind).toString().toStdString() + ";"; }
  void run(AbstractAction *action) {
    // An ASSERT leaves this helper but not the test that called it: a missing action is recorded
    // as a failure and the test goes on to its next check.
    ASSERT_NE(action, nullptr);
    nav().executeAction(action);
    // Lets work that the action queued run before the caller looks at toasts, calls or the current
    // view.
    QCoreApplication::processEvents();
  }

  // Members are destroyed from the last to the first, so the instance guard goes before the
  // favicon service it refers to, then the launcher, and the server that lookups talk to goes
  // last. Keep that order when adding members.
  testsupport::LocalHttpServer http;
  HeadlessLauncher fixture;
  testsupport::FakeAppDatabase *apps = nullptr;
  ApplicationPtr browser, mail, code;
  testsupport::LoopbackClipboardServer *clipboardServer = nullptr;
  std::unique_ptr<FaviconService> favicons;
  core::HookGuard faviconInstance;
  // Every HUD title in the order shown, whereas toast() sees just the current toast.
  std::vector<std::string> huds;
  // The last one asked; the launcher window's alert model owns it.
  QPointer<CallbackAlertWidget> alert;
};

// --- root items and their actions ---

TEST(ShortcutItems, ItemsShowTheLinkAndOfferItsActions) {
  ShortcutBench bench;
  // One link for each number of arguments that matters: one, none and two. The one without
  // arguments also carries a favicon, which the tint check needs.
  const ShortcutPtr search = bench.add(u"Search"_s, u"https://x.test/?q={q}"_s);
  const ShortcutPtr site = bench.add(u"Site"_s, u"https://x.test/"_s, u"default"_s, ImageURL::favicon(u"x.test"_s).toString());
  const ShortcutPtr pair = bench.add(u"Pair"_s, u"https://x.test/{a}/{b}"_s);

  const auto item = bench.item(search);
  ASSERT_TRUE(item);
  EXPECT_EQ(item->uniqueId().toString(), "shortcuts:" + search->id().toStdString());
  EXPECT_EQ(item->typeDisplayName(), u"Shortcut"_s);
  EXPECT_EQ(item->keywords(), (QStringList{u"https://x.test/?q={q}"_s, u"link"_s, u"quicklink"_s}));
  EXPECT_EQ(item->iconUrl(), ImageURL(BuiltinIcon::Link).setBackgroundTint(ThemeColorRole::AccentPurple));
  EXPECT_EQ(bench.item(site)->iconUrl(), ImageURL::favicon(u"x.test"_s)) << "no tint on a favicon";
  ASSERT_EQ(item->arguments().size(), 1u);
  EXPECT_EQ(item->arguments()[0].name, u"q"_s);
  EXPECT_TRUE(item->arguments()[0].required);
  ASSERT_EQ(item->accessories().size(), 1u);
  EXPECT_EQ(item->accessories()[0].text, u"Shortcut"_s);
  // Only exactly one argument lets the search text be it.
  EXPECT_TRUE(item->isSuitableForFallback());
  EXPECT_FALSE(bench.item(site)->isSuitableForFallback());
  EXPECT_FALSE(bench.item(pair)->isSuitableForFallback());

  const auto full = item->actionPanel(bench.context());
  EXPECT_EQ(full->title, u"Search"_s);
  const std::vector<std::string> titles = bench.describe(*full);
  // Pins the first seven entries and, below, the last one. What lies between them is left open, so
  // actions added to that section do not break this test.
  EXPECT_THAT(std::vector(titles.begin(), titles.begin() + 7),
              ElementsAre("Open shortcut", "Open with...", "Copy shortcut", "|", "Edit shortcut", "Duplicate link", "|"));
  EXPECT_EQ(titles.back(), "Remove link");
  AbstractAction *remove = ShortcutBench::find(*full, u"Remove link"_s);
  EXPECT_EQ(remove->style, AbstractAction::Style::Danger);
  // In the root panel the removal sits under the dangerous variant of the keybind; the manage view
  // offers the same title under the plain one.
  EXPECT_EQ(ShortcutBench::keys(*remove), ShortcutBench::keys(Keybind::DangerousRemoveAction));
  EXPECT_EQ(ShortcutBench::find(*full, u"Open shortcut"_s)->icon(), ImageURL(BuiltinIcon::Link)) << "no tint";

  const auto fallback = item->fallbackActionPanel();
  EXPECT_THAT(bench.describe(*fallback), ElementsAre("Open shortcut", "Manage Fallback Actions"));
}

// A link saved without an icon, or with one that reads as no image (a file written by hand, an
// older version), shows the default link icon wherever it is shown, as one saved with it does.
TEST(ShortcutItems, ALinkWithoutAUsableIconShowsTheDefaultOne) {
  ShortcutBench bench;
  // Three ways to have no usable icon: empty, blanks alone, and a text that does not read as an
  // image. Each has to end in the same default icon without the stored text being changed.
  for (const QString &icon : {QString(), u"   "_s, u"not an image"_s}) {
    const ShortcutPtr link = bench.add(u"Bare"_s, u"https://x.test/?q={q}"_s, u"default"_s, icon);
    const auto item = bench.item(link);
    ASSERT_TRUE(item);
    const QString linkIcon = ImageURL(BuiltinIcon::Link).toString();
    EXPECT_EQ(item->iconUrl().toString(),
              ImageURL(BuiltinIcon::Link).setBackgroundTint(ThemeColorRole::AccentPurple).toString())
        << icon.toStdString();
    const auto panel = item->actionPanel(bench.context());
    // An action without an icon falls back to an empty ImageURL here, so it fails the comparison
    // with a readable text instead of reading an empty optional.
    EXPECT_EQ(ShortcutBench::find(*panel, u"Open shortcut"_s)->icon().value_or(ImageURL()).toString(), linkIcon)
        << icon.toStdString();
    EXPECT_EQ(ShortcutBench::find(*item->fallbackActionPanel(), u"Open shortcut"_s)->icon().value_or(ImageURL()).toString(),
              linkIcon)
        << icon.toStdString();
    EXPECT_EQ(ManageShortcutsSection().icon(link).toString(), linkIcon) << icon.toStdString();
    EXPECT_EQ(link->icon(), icon) << "what was stored stays";
    // Clears the list, so the next round starts with its own link alone.
    ASSERT_TRUE(bench.service().removeShortcut(link->id()));
  }
}

TEST(ShortcutItems, OpeningLaunchesCountsAndClosesOrSaysWhyNot) {
  ShortcutBench bench;
  const ShortcutPtr search = bench.add(u"Search"_s, u"https://x.test/?q={q}"_s);
  // Names an application the scripted database does not have, so opening fails before anything is
  // launched.
  const ShortcutPtr gone = bench.add(u"Gone"_s, u"https://x.test/"_s, u"uninstalled"_s);

  // No application of that id: the count stays and the window with it.
  bench.run(ShortcutBench::find(*bench.item(gone)->actionPanel(bench.context()), u"Open shortcut"_s));
  EXPECT_EQ(bench.toast(), "Failed to open link (No app with id uninstalled) danger");
  EXPECT_EQ(gone->openCount(), 0);
  EXPECT_TRUE(bench.nav().isWindowVisible());

  // A launch that fails was no visit.
  bench.apps->launches = false;
  bench.complete(search, {{u"q"_s, u"a b"_s}});
  // This panel is kept and run again after each change below. The applications are scripted anew
  // between the runs, so each run has to look for its opener afresh and not use one found when the
  // panel was built.
  const auto panel = bench.item(search)->actionPanel(bench.context());
  bench.run(ShortcutBench::find(*panel, u"Open shortcut"_s));
  EXPECT_EQ(bench.toast(), "Failed to open link danger");
  EXPECT_EQ(search->openCount(), 0);
  EXPECT_TRUE(bench.nav().isWindowVisible());
  EXPECT_THAT(bench.apps->calls, ElementsAre("launch browser [https://x.test/?q=a b]"));

  // The default opener of a web link falls back to the browser.
  bench.apps->launches = true;
  bench.apps->calls.clear();
  // Gives the successful open some search text to clear; without it the check on the empty search
  // text would pass by itself.
  bench.nav().setSearchText(u"typed"_s);
  bench.run(ShortcutBench::find(*panel, u"Open shortcut"_s));
  EXPECT_THAT(bench.apps->calls, ElementsAre("launch browser [https://x.test/?q=a b]"));
  EXPECT_EQ(search->openCount(), 1);
  // Asks the store's record as well as the link object, since a count raised just in memory would
  // satisfy the line before.
  EXPECT_EQ(bench.service().store().findById(search->id().toStdString())->openCount, 1);
  EXPECT_FALSE(bench.nav().isWindowVisible());
  EXPECT_EQ(bench.nav().searchText(), QString()) << "the root item's open clears the search text";

  // No default opener and no browser, as on a desktop that names none: the first application
  // "Open with" lists opens it.
  bench.apps->browser = nullptr;
  bench.apps->calls.clear();
  // The key is the completed link, not its template. The code editor stands first and is therefore
  // the one launched, although Mail could open the link too.
  bench.apps->openers[u"https://x.test/?q=a b"_s] = {bench.code, bench.mail};
  bench.nav().showWindow();
  bench.run(ShortcutBench::find(*panel, u"Open shortcut"_s));
  EXPECT_THAT(bench.apps->calls, ElementsAre("launch code [https://x.test/?q=a b]"));
  EXPECT_EQ(search->openCount(), 2);
  EXPECT_FALSE(bench.nav().isWindowVisible());

  // Nothing at all opens it: the completed link is named.
  bench.apps->openers.clear();
  // The window was hidden by the open that succeeded, so it is shown again; otherwise the later
  // check that a failure leaves it visible would mean nothing.
  bench.nav().showWindow();
  bench.run(ShortcutBench::find(*panel, u"Open shortcut"_s));
  EXPECT_EQ(bench.toast(), "Failed to open link (No default app to open https://x.test/?q=a b) danger");
  EXPECT_EQ(search->openCount(), 2);
  EXPECT_TRUE(bench.nav().isWindowVisible());
}

TEST(ShortcutItems, TheFallbackTakesTheSearchTextAndOpenWithListsTheOpeners) {
  ShortcutBench bench;
  // The link names its own application, so the launch goes to the code editor even though the
  // browser is the default for web links.
  const ShortcutPtr search = bench.add(u"Search"_s, u"https://x.test/?q={q}"_s, u"code"_s);
  // No completer is filled in this step: the fallback puts the search text into the link's single
  // argument. With two arguments it could not tell which one is meant, in line with
  // isSuitableForFallback() accepting exactly one.
  bench.nav().setSearchText(u"from search"_s);
  bench.run(ShortcutBench::find(*bench.item(search)->fallbackActionPanel(), u"Open shortcut"_s));
  EXPECT_THAT(bench.apps->calls, ElementsAre("launch code [https://x.test/?q=from search]"));
  EXPECT_EQ(search->openCount(), 1);

  bench.apps->openers[u"https://x.test/?q=v"_s] = {bench.browser, bench.code};
  // The openers are registered for the completed link, so {q} must hold "v" before the submenu is
  // built; an unfilled link would not match the key above.
  bench.complete(search, {{u"q"_s, u"v"_s}});
  // Made directly instead of being taken from the panel, because the test needs the submenu that
  // buildState() returns.
  OpenCompletedShortcutWithAction with(search);
  const auto submenu = with.buildState(bench.context());
  EXPECT_THAT(ShortcutBench::describe(*submenu), ElementsAre("Browser", "Code Editor"));
  bench.apps->calls.clear();
  bench.nav().showWindow();
  bench.run(ShortcutBench::find(*submenu, u"Browser"_s));
  EXPECT_THAT(bench.apps->calls, ElementsAre("launch browser [https://x.test/?q=v]"));
  EXPECT_EQ(search->openCount(), 1) << "another application counts no visit";
}

TEST(ShortcutItems, CopyAndRemove) {
  ShortcutBench bench;
  const ShortcutPtr search = bench.add(u"Search"_s, u"https://x.test/?q={q}"_s);
  bench.complete(search, {{u"q"_s, u"v"_s}});
  const auto panel = bench.item(search)->actionPanel(bench.context());
  bench.run(ShortcutBench::find(*panel, u"Copy shortcut"_s));
  ASSERT_FALSE(bench.clipboardServer->written.empty());
  EXPECT_EQ(bench.clipboardServer->written.back().text, u"https://x.test/?q=v"_s);
  EXPECT_TRUE(bench.clipboardServer->written.back().options.concealed);
  EXPECT_THAT(bench.huds, ElementsAre("Copied to clipboard"));

  // Removing asks first, naming the link; cancelled, the link stays.
  bench.nav().showWindow();
  // One action object is run three times: cancelled, confirmed, and once more after the link is
  // gone. Each run asks again, and `alert` then refers to the newest question.
  AbstractAction *remove = ShortcutBench::find(*panel, u"Remove link"_s);
  bench.run(remove);
  ASSERT_TRUE(bench.alert);
  EXPECT_EQ(bench.alert->message(), u"The link \"Search\" will be removed."_s);
  EXPECT_EQ(bench.alert->confirmText(), u"Remove"_s);
  EXPECT_TRUE(bench.item(search)) << "removed before the answer";
  bench.alert->cancel();
  EXPECT_TRUE(bench.item(search));
  bench.run(remove);
  ASSERT_TRUE(bench.alert);
  bench.alert->confirm();
  EXPECT_EQ(bench.toast(), "Removed link success");
  EXPECT_TRUE(bench.nav().isWindowVisible());
  EXPECT_FALSE(bench.item(search)) << "the provider's items were reloaded";
  // An action built before the removal addresses a link the store no longer has.
  bench.run(remove);
  ASSERT_TRUE(bench.alert);
  // The missing link is noticed when the removal is carried out, so the user still gets the
  // question first and the failure as a toast afterwards.
  bench.alert->confirm();
  EXPECT_EQ(bench.toast(), "Failed to remove link danger");
}

// As start-up registers them, applications before saved links: a link named like an application
// ranks above it in the root search, by the weight of its kind.
TEST(ShortcutItems, ALinkRanksAboveAnApplicationOfTheSameMatch) {
  ShortcutBench bench;
  bench.add(u"Mail"_s, u"mailto:ann@x.test"_s);
  // A manager apart from the bench's own, which already has the link provider. Here applications
  // can be registered first, so the link cannot owe its place to the order of registration.
  RootItemManager manager(bench.fixture.config(), nullptr);
  manager.addProvider(std::make_unique<AppRootProvider>(*bench.fixture.services().appService()));
  manager.addProvider(std::make_unique<ShortcutRootProvider>(bench.service()));
  manager.reloadProviders();

  const std::vector<ScoredRootItem> results = manager.search(u"mail"_s, {});
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[0].metadata->providerId, "shortcuts");
  EXPECT_EQ(results[1].metadata->providerId, "applications");
  EXPECT_EQ(results[1].entry->item->displayName(), u"Mail"_s);
  // Both names match "mail" in full. The application keeps the plain 100 and the link gets 140,
  // that is 1.4 times as much, so a change to the weight of links shows up here.
  EXPECT_DOUBLE_EQ(results[1].score, 100) << "the same full match, unweighted";
  EXPECT_DOUBLE_EQ(results[0].score, 140);
}

// Saved links are "links" and "quicklinks" to many: either word finds the commands that create
// and manage them and every saved link, whatever its name and address.
TEST(ShortcutItems, TheOtherNamesOfSavedLinksFindThemAndTheirCommands) {
  ShortcutBench bench;
  const ShortcutPtr wiki = bench.add(u"Team Wiki"_s, u"https://wiki.x.test/"_s);
  const ShortcutPtr search = bench.add(u"Search"_s, u"https://x.test/?q={q}"_s);
  RootItemManager manager(bench.fixture.config(), nullptr);
  // Just the commands and the saved links are registered, which allows the whole set of results to
  // be compared: an extra hit fails as much as a missing one.
  manager.addProvider(std::make_unique<ExtensionRootProvider>(std::make_shared<ShortcutExtension>()));
  manager.addProvider(std::make_unique<ShortcutRootProvider>(bench.service()));
  manager.reloadProviders();

  // Neither word occurs in the name or address of the two links, so the hits must come from their
  // keywords. The third spelling shows that case does not matter.
  for (const QString query : {u"link"_s, u"quicklink"_s, u"QuickLink"_s}) {
    SCOPED_TRACE(query.toStdString());
    // A set, because the order of the results is not under test.
    std::set<std::string> found;
    for (const ScoredRootItem &scored : manager.search(query, {}))
      found.insert(scored.entry->item->uniqueId().toString());
    EXPECT_EQ(found, (std::set<std::string>{"manage-shortcuts:create", "manage-shortcuts:manage",
                                            "shortcuts:" + wiki->id().toStdString(),
                                            "shortcuts:" + search->id().toStdString()}));
  }
}

// --- the form ---

class FormBench : public ShortcutBench {
public:
  ShortcutFormViewHost *open(ShortcutFormViewHost *form) { return push(form); }
  // The bench points favicon lookups at this server, so its request count is the number of lookups
  // that went out, whether or not an icon was found.
  qsizetype faviconRequests() const { return http.requests().size(); }
};

TEST(ShortcutForm, ValidatesAndCreates) {
  FormBench bench;
  ShortcutFormViewHost *form = bench.open(new ShortcutFormViewHost);
  EXPECT_EQ(form->selectedApp().value(u"id"_s), u"default"_s);
  EXPECT_EQ(form->selectedIcon().value(u"id"_s), u"default"_s);
  EXPECT_EQ(form->linkCompletions().size(), 4);

  // A name without a link: nothing is saved.
  form->setName(u"Docs"_s);
  // Set up after the name is filled in, so it counts just what submit() emits: one signal for the
  // whole validation, not one per field.
  QSignalSpy errors(form, &ShortcutFormViewHost::errorsChanged);
  form->submit();
  EXPECT_EQ(errors.count(), 1);
  EXPECT_EQ(form->linkError(), u"Required"_s);
  EXPECT_EQ(form->appError(), QString());
  EXPECT_EQ(bench.toast(), "Validation failed danger");
  EXPECT_TRUE(bench.service().shortcuts().empty());
  EXPECT_EQ(bench.nav().currentView(), form);

  // A link without a name is saved, with the icon that "Default" stands for.
  form->setName(QString());
  form->setLink(u"mailto:ann@x.test"_s);
  // The blur is what makes Mail the default opener and its icon the default icon. submit() then
  // stores that icon in place of the entry's id "default".
  form->handleLinkBlurred();
  // A successful submit pops the form, and it may be deleted with that, so the comparison at the
  // end must not rest on the raw pointer. If the form is gone the guard reads null, and the check
  // then asks that some other view is current.
  QPointer<ShortcutFormViewHost> guard(form);
  form->submit();
  EXPECT_EQ(bench.toast(), "Shortcut created success");
  ASSERT_EQ(bench.service().shortcuts().size(), 1u);
  const ShortcutPtr saved = bench.service().shortcuts()[0];
  EXPECT_EQ(saved->name(), QString());
  EXPECT_EQ(saved->url(), u"mailto:ann@x.test"_s);
  EXPECT_EQ(saved->app(), u"default"_s);
  EXPECT_EQ(saved->icon(), mailIcon().toString()) << "never the text \"default\"";
  QCoreApplication::processEvents();
  EXPECT_NE(bench.nav().currentView(), guard.data());
}

// A link whose write fails (a regular file where its folder should be) is not kept and not listed:
// the form stays with what was typed and the toast says why; once the folder is back the same
// submit saves it.
TEST(ShortcutForm, AWriteThatFailsKeepsTheFormAndSaysWhy) {
  FormBench bench;
  ShortcutFormViewHost *form = bench.open(new ShortcutFormViewHost);
  form->setName(u"Docs"_s);
  form->setLink(u"https://docs.test/{argument}"_s);
  form->handleLinkBlurred();
  const fs::path folder = bench.service().store().path().parent_path();
  // concat() lengthens the name itself, so "shortcuts" becomes "shortcuts.away" beside it; joining
  // with "/" would have named a child of the folder being moved. It changes its object, hence the
  // copy.
  const fs::path away = fs::path(folder).concat(".away");
  fs::rename(folder, away);
  // A regular file in the folder's place makes the write fail for every user. Taking away write
  // permission would not stop a test that runs as root.
  testsupport::writeFile(folder, "not a folder");

  form->submit();
  EXPECT_EQ(bench.toast(), "Failed to create shortcut (Not a directory: shortcuts not saved to shortcuts.json) danger");
  EXPECT_TRUE(bench.service().shortcuts().empty());
  // The service's list and the store's records are checked apart: after a failed write neither may
  // keep the link, or the second submit would leave two of them.
  EXPECT_TRUE(bench.service().store().records().empty());
  EXPECT_EQ(bench.nav().currentView(), form);
  EXPECT_EQ(form->name(), u"Docs"_s);
  EXPECT_EQ(form->link(), u"https://docs.test/{argument}"_s);

  // The file has to go first, since a directory cannot be renamed onto a regular file.
  fs::remove(folder);
  fs::rename(away, folder);
  form->submit();
  EXPECT_EQ(bench.toast(), "Shortcut created success");
  // A second database opened on the same path reads what is on disk, which proves that the write
  // landed; the service's own list would show the link from memory.
  EXPECT_EQ(ShortcutDatabase(bench.service().store().path()).records().size(), 1u);
}

// A machine that names no web browser: "Open with" still starts on the default entry, which stands
// for whatever the system opens the link with, so the first submit saves.
TEST(ShortcutForm, WithoutAWebBrowserOpenWithStartsOnTheDefaultAndTheFirstSubmitSaves) {
  FormBench bench;
  // Done before the form is opened, so its very first state is built without a browser to name.
  bench.apps->browser = nullptr;
  // The blur below asks for this host's favicon and gets a 404, so the save must not depend on an
  // icon having been found.
  bench.http.setResponse(u"/nowhere.test/128"_s, {.status = 404});
  ShortcutFormViewHost *form = bench.open(new ShortcutFormViewHost);
  EXPECT_EQ(form->selectedApp().value(u"id"_s), u"default"_s);
  EXPECT_EQ(form->selectedApp().value(u"displayName"_s), u"Default application"_s);
  EXPECT_EQ(form->appSelectorModel()->model()->itemDataById(u"default"_s), form->selectedApp()) << "listed first";

  form->setName(u"Nowhere"_s);
  form->setLink(u"https://nowhere.test/{argument}"_s);
  form->handleLinkBlurred();
  form->submit();
  EXPECT_EQ(form->appError(), QString());
  EXPECT_EQ(bench.toast(), "Shortcut created success");
  ASSERT_EQ(bench.service().shortcuts().size(), 1u);
  EXPECT_EQ(bench.service().shortcuts()[0]->app(), u"default"_s);
}

// "Required" goes as soon as its field has a value; an application chosen for a web link keeps the
// site's favicon as the default icon, while for another link the application's icon follows.
TEST(ShortcutForm, RequiredGoesWithAValueAndAChosenApplicationKeepsTheFavicon) {
  FormBench bench;
  bench.http.setResponse(u"/x.test/128"_s, {200, {}, "image/png"});
  ShortcutFormViewHost *form = bench.open(new ShortcutFormViewHost);
  form->submit();
  ASSERT_EQ(form->linkError(), u"Required"_s);
  // Created after the failed submit, so the single signal it counts is the one that takes
  // "Required" away.
  QSignalSpy errors(form, &ShortcutFormViewHost::errorsChanged);
  form->setLink(u"https://x.test/docs"_s);
  EXPECT_EQ(form->linkError(), QString());
  EXPECT_EQ(errors.count(), 1);

  form->handleLinkBlurred();
  // The expected icon includes its fallback image, because that is the text the form shows and
  // stores; the favicon alone would not compare equal.
  const QString favicon = ImageURL::favicon(u"x.test"_s).setFallback(ImageURL(BuiltinIcon::Image)).toString();
  // The favicon has to be in before the application is chosen. Otherwise the checks below could
  // not tell an icon that outlasts the choice from one that arrived after it.
  ASSERT_TRUE(testsupport::waitUntil([&] { return form->selectedIcon().value(u"iconSource"_s) == favicon; }));
  form->selectApp(form->appSelectorModel()->model()->itemDataById(u"code"_s));
  EXPECT_EQ(form->selectedApp().value(u"id"_s), u"code"_s);
  EXPECT_EQ(form->selectedIcon().value(u"iconSource"_s), favicon);
  EXPECT_EQ(form->selectedIcon().value(u"displayName"_s), u"x.test"_s);
  form->submit();
  ASSERT_EQ(bench.service().shortcuts().size(), 1u);
  EXPECT_EQ(bench.service().shortcuts()[0]->icon(), favicon);
  EXPECT_EQ(bench.service().shortcuts()[0]->app(), u"code"_s);

  // The counterpart without a favicon: the blur makes Mail's icon the default, and choosing the
  // code editor then has to replace it with the editor's own.
  auto *mail = bench.open(new ShortcutFormViewHost);
  mail->setLink(u"mailto:ann@x.test"_s);
  mail->handleLinkBlurred();
  mail->selectApp(mail->appSelectorModel()->model()->itemDataById(u"code"_s));
  EXPECT_EQ(mail->selectedIcon().value(u"iconSource"_s), ImageURL(BuiltinIcon::Hammer).toString());
}

TEST(ShortcutForm, ABlurLooksUpOnceAndALateFaviconIsDropped) {
  FormBench bench;
  bench.http.setResponse(u"/x.test/128"_s, {200, {}, "image/png"});
  bench.http.setResponse(u"/slow.test/128"_s, {.status = 404});
  ShortcutFormViewHost *form = bench.open(new ShortcutFormViewHost);

  // A non-web link: the opener and its icon become the defaults, no favicon is asked for.
  form->setLink(u"mailto:ann@x.test"_s);
  form->handleLinkBlurred();
  EXPECT_EQ(form->appSelectorModel()->defaultItem().value(u"displayName"_s), u"Mail (Default)"_s);
  EXPECT_EQ(form->selectedApp().value(u"displayName"_s), u"Mail (Default)"_s);
  EXPECT_EQ(form->selectedIcon().value(u"iconSource"_s), mailIcon().toString());
  EXPECT_EQ(bench.faviconRequests(), 0);

  // A web link asks for the host's favicon once, however often the field loses focus.
  form->setLink(u"https://x.test/docs"_s);
  form->handleLinkBlurred();
  // Placed after the first blur: with the text unchanged the second one must neither report a
  // change nor send a request, so the count further down stays at 1.
  QSignalSpy changed(form, &ShortcutFormViewHost::formChanged);
  form->handleLinkBlurred();
  EXPECT_EQ(changed.count(), 0);
  const QString favicon = ImageURL::favicon(u"x.test"_s).setFallback(ImageURL(BuiltinIcon::Image)).toString();
  ASSERT_TRUE(testsupport::waitUntil([&] { return form->defaultIconSource() == favicon; }));
  EXPECT_EQ(bench.faviconRequests(), 1);
  EXPECT_EQ(form->selectedIcon().value(u"iconSource"_s), favicon);
  EXPECT_EQ(form->selectedIcon().value(u"displayName"_s), u"x.test"_s);

  // The answer for a text the user has changed since no longer applies.
  form->setLink(u"https://slow.test/"_s);
  form->handleLinkBlurred();
  // The link changes right after the lookup was started, with no wait in between, so the answer
  // for the old host finds a form that shows another link.
  form->setLink(u"mailto:ann@x.test"_s);
  form->handleLinkBlurred();
  ASSERT_TRUE(testsupport::waitUntil([&] {
    // Waits for the second request, x.test's being the first, and for the form's watchers to
    // finish. Without that the check below could pass simply because the late answer had not
    // arrived yet. The search goes by QFutureWatcherBase because the watcher template has no
    // meta-object of its own.
    const auto watchers = form->findChildren<QFutureWatcherBase *>();
    return bench.faviconRequests() == 2 &&
           std::ranges::all_of(watchers, [](const QFutureWatcherBase *watcher) { return watcher->isFinished(); });
  }));
  EXPECT_EQ(form->defaultIconSource(), mailIcon().toString());

  form->submit();
  EXPECT_EQ(bench.service().shortcuts().at(0)->icon(), mailIcon().toString());
}

TEST(ShortcutForm, StartsFromInitialValuesOrTheEditedLink) {
  FormBench bench;
  auto *created = new ShortcutFormViewHost;
  created->setInitialValues(u"https://x.test/{q}"_s, u"Docs"_s, u"code"_s, ImageURL(BuiltinIcon::Star).toString());
  bench.open(created);
  EXPECT_EQ(created->name(), u"Docs"_s);
  EXPECT_EQ(created->link(), u"https://x.test/{q}"_s);
  EXPECT_EQ(created->selectedApp().value(u"id"_s), u"code"_s);
  // An icon entry's id is the icon's own text, which is how a given icon finds its entry. A text
  // that matches no entry, such as "not an icon" or a favicon, leaves the selection on "default".
  EXPECT_EQ(created->selectedIcon().value(u"id"_s), ImageURL(BuiltinIcon::Star).toString());
  bench.nav().popCurrentView();

  // Unknown application and icon leave the defaults.
  auto *unknown = new ShortcutFormViewHost;
  unknown->setInitialValues(QString(), u"Only a name"_s, u"uninstalled"_s, u"not an icon"_s);
  bench.open(unknown);
  EXPECT_EQ(unknown->name(), u"Only a name"_s);
  EXPECT_EQ(unknown->selectedApp().value(u"id"_s), u"default"_s);
  EXPECT_EQ(unknown->selectedIcon().value(u"id"_s), u"default"_s);
  bench.nav().popCurrentView();

  const ShortcutPtr docs = bench.add(u"Docs"_s, u"https://x.test/"_s, u"code"_s, ImageURL::favicon(u"x.test"_s).toString());
  auto *edit = bench.open(new ShortcutFormViewHost(docs, ShortcutFormViewHost::Edit));
  EXPECT_EQ(edit->name(), u"Docs"_s);
  EXPECT_EQ(bench.nav().currentViewState()->navigationTitle, u"Edit \"Docs\""_s);
  EXPECT_EQ(edit->selectedApp().value(u"id"_s), u"code"_s);
  EXPECT_EQ(edit->selectedIcon().value(u"id"_s), u"default"_s) << "a favicon is no entry";
  edit->setName(u"Docs 2"_s);
  edit->submit();
  EXPECT_EQ(bench.toast(), "Shortcut updated success");
  // The pointer taken before the edit shows the new name: an update changes the link object in
  // place, so whoever holds it sees the change.
  EXPECT_EQ(docs->name(), u"Docs 2"_s);
  EXPECT_EQ(bench.service().shortcuts().size(), 1u);

  // Made from the same link after its renaming, so the title names "Docs 2" while the field starts
  // with the prefixed copy name. Submitting adds a link with its own id and leaves the source
  // alone.
  auto *duplicate = bench.open(new ShortcutFormViewHost(docs, ShortcutFormViewHost::Duplicate));
  EXPECT_EQ(duplicate->name(), u"Copy of Docs 2"_s);
  EXPECT_EQ(bench.nav().currentViewState()->navigationTitle, u"Duplicate \"Docs 2\""_s);
  duplicate->submit();
  EXPECT_EQ(bench.toast(), "Shortcut created success");
  ASSERT_EQ(bench.service().shortcuts().size(), 2u);
  EXPECT_NE(bench.service().shortcuts()[1]->id(), docs->id());
  EXPECT_EQ(bench.service().shortcuts()[1]->app(), u"code"_s);
}

// A stored name or link too long for its field reaches QML as its start with a note; the field's
// writes are ignored, the default opener still follows the link's start, and saving keeps the
// held text exactly as stored while the other fields change.
TEST(ShortcutForm, ATextTooLongForItsFieldIsShownFromItsStartAndSavedAsItWas) {
  const QString hugeLink = u"https://x.test/?q="_s + QString(30'000'000, u'u');
  // Five characters past the bound: "Docs " and then as many more as the field may hold.
  const QString hugeName = u"Docs "_s + QString(core::kMaxEditedLength, u'n');
  struct Case {
    const char *name;
    QString storedName;
    QString storedLink;
    // Must be in alphabetical order, as QVariantMap::keys() returns its keys sorted: "link" before
    // "name".
    QStringList held;
  };
  const Case cases[] = {
      {"a link of 30 MB", u"Query"_s, hugeLink, {u"link"_s}},
      {"a name too long", hugeName, u"https://x.test/"_s, {u"name"_s}},
      {"both", hugeName, hugeLink, {u"link"_s, u"name"_s}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    FormBench bench;
    const ShortcutPtr stored = bench.add(c.storedName, c.storedLink, u"default"_s, ImageURL(BuiltinIcon::Link).toString());
    auto *form = bench.open(new ShortcutFormViewHost(stored, ShortcutFormViewHost::Edit));
    EXPECT_EQ(form->heldTexts().keys(), c.held);
    for (const QString &key : c.held) {
      const QVariantMap held = form->heldTexts().value(key).toMap();
      EXPECT_LE(held.value(u"shown"_s).toString().size(), core::kMaxShownLineChars + 1);
      EXPECT_FALSE(held.value(u"note"_s).toString().isEmpty());
    }
    // The 20 covers the words around the name; Edit with its blank and two quotes takes seven.
    EXPECT_LE(bench.nav().currentViewState()->navigationTitle.size(), core::kMaxShownLineChars + 20);
    EXPECT_EQ(form->selectedApp().value(u"displayName"_s), u"Browser (Default)"_s) << "the opener of a web link";
    // Both texts are written, as the fields would do it, whichever is held in this case. A held
    // one has to ignore the write and an ordinary one to take it, which is what the two
    // conditional checks after the submit tell apart.
    form->setName(u"Renamed"_s);
    form->setLink(u"https://typed.test/"_s);
    form->selectApp(form->appSelectorModel()->currentItem());
    form->submit();
    EXPECT_EQ(bench.toast(), "Shortcut updated success");
    EXPECT_EQ(stored->name(), c.held.contains(u"name"_s) ? c.storedName : u"Renamed"_s);
    EXPECT_EQ(stored->url(), c.held.contains(u"link"_s) ? c.storedLink : u"https://typed.test/"_s);
  }

  // A page handed in with an address of megabytes (a data link) is saved with it whole.
  FormBench bench;
  const QString dataLink = u"data:text/plain,"_s + QString(30'000'000, u'd');
  auto *created = new ShortcutFormViewHost;
  // Here the long link comes from the caller and not from a stored record, so it must be held by
  // the form itself until the first save.
  created->setInitialValues(dataLink, u"Page"_s, QString(), QString());
  bench.open(created);
  EXPECT_EQ(created->heldTexts().keys(), QStringList{u"link"_s});
  // Plays the field writing its shortened text back. If the form took it, the address of 30
  // million characters would be replaced by a few.
  created->setLink(u"data:text/plain,d\u2026"_s);
  created->submit();
  EXPECT_EQ(bench.toast(), "Shortcut created success");
  ASSERT_FALSE(bench.service().shortcuts().empty());
  // Compared inside EXPECT_TRUE, so a mismatch does not print two strings of 30 million characters
  // each.
  EXPECT_TRUE(bench.service().shortcuts().back()->url() == dataLink);
}

// --- the manage view ---

class ManageBench : public ShortcutBench {
public:
  ManageShortcutsViewHost *open() {
    view = push(new ManageShortcutsViewHost);
    return view;
  }
  SectionListModel &model() { return *view->listModel(); }
  // Row 0 is the section's header, so the first link is row 1 and n links make n + 1 rows.
  void select(int row) { model().setSelectedIndex(row); }
  // Gives the detail's rows as "label: value" in their order, so a comparison also catches a row
  // that is missing or out of place.
  std::vector<std::string> metadata() {
    std::vector<std::string> lines;
    for (const QVariant &entry : view->detailMetadata()) {
      const QVariantMap row = entry.toMap();
      lines.push_back(row.value(u"label"_s).toString().toStdString() + ": " +
                      row.value(u"value"_s).toString().toStdString());
    }
    return lines;
  }

  ManageShortcutsViewHost *view = nullptr;
};

TEST(ManageShortcuts, AnEmptyListShowsNoDetailAndNoPanel) {
  ManageBench bench;
  bench.open();
  // With no links the header is left out as well: 0 rows, not 1.
  EXPECT_EQ(bench.model().rowCount(), 0);
  EXPECT_FALSE(bench.view->hasDetail());
  EXPECT_EQ(bench.view->actionPanelView(), nullptr);
}

TEST(ManageShortcuts, DetailPreviewAndCompleterFollowTheSelection) {
  ManageBench bench;
  const ShortcutPtr search = bench.add(u"Same"_s, u"https://x.test/{q}{selection}"_s);
  bench.add(u"Same"_s, u"mailto:ann@x.test"_s, u"uninstalled"_s);
  // Registered before the view opens, which gives this link a count of 1 and a last use, in
  // contrast to the other link's 0 and "Never".
  bench.service().registerVisit(search->id());
  bench.open();

  bench.select(1);
  ASSERT_EQ(bench.view->currentShortcut(), search);
  // The preview is completed without typed values and reads no selection, so "{q}{selection}" adds
  // nothing to the address.
  EXPECT_EQ(bench.view->detailContent(), u"https://x.test/"_s);
  EXPECT_THAT(bench.metadata(), testing::ElementsAre(
                                    "Name: Same", "Application: Browser (Default)", "Opened: 1",
                                    "Last Opened: " + search->lastUsedAt()->toString(Qt::TextDate).toStdString(),
                                    "Created at: " + search->createdAt().toString(Qt::TextDate).toStdString()));
  bench.nav().setCompletionValues({{u"q"_s, u"typed"_s}});
  EXPECT_EQ(bench.view->detailContent(), u"https://x.test/typed"_s);

  // The other link of the same name shows its own detail, and has no completer.
  bench.select(2);
  EXPECT_NE(bench.view->currentShortcut(), search);
  EXPECT_EQ(bench.view->detailContent(), u"mailto:ann@x.test"_s);
  // The application with the id "uninstalled" cannot be found, so its row is left out altogether
  // and is not shown empty.
  EXPECT_THAT(bench.metadata(), testing::ElementsAre("Name: Same", "Opened: 0", "Last Opened: Never",
                                                     testing::StartsWith("Created at: ")));
  // Moving to a link without arguments also drops the value typed for the one before, so "typed"
  // cannot end up in another link.
  EXPECT_TRUE(bench.nav().completionValues().empty());

  // A filter that matches nothing clears the detail.
  bench.nav().setSearchText(u"zzzz"_s);
  // The filter may take effect after setSearchText() has returned, hence the wait. Up to one row
  // is accepted, so a header that remains does not matter.
  ASSERT_TRUE(testsupport::waitUntil([&] { return bench.model().rowCount() <= 1; }));
  EXPECT_FALSE(bench.view->hasDetail());
  EXPECT_EQ(bench.view->currentShortcut(), nullptr);
}

// A saved link of 30 MB under a long name: the row and the name hold their start, the preview the
// start of the link and a last line that says how much is not shown; the store keeps it whole.
TEST(ManageShortcuts, AHugeLinkIsShownBoundedAndKeptWhole) {
  ManageBench bench;
  const QString url = u"https://x.test/?q="_s + QString(30'000'000, u'u');
  // A name of 5000 characters, so the title and the "Name" row have something to cut; both stop at
  // kRowPreviewLength.
  bench.add(QString(5000, u'N'), url);
  bench.open();
  ASSERT_EQ(bench.model().rowCount(), 2);
  EXPECT_EQ(bench.model().index(1).data(SectionListModel::TitleRole).toString(),
            QString(core::kRowPreviewLength, u'N'));
  bench.select(1);
  const QString preview = bench.view->detailContent();
  EXPECT_EQ(preview, url.left(core::kDetailPreviewLength));
  // %L writes the numbers in the locale's grouping, so the expected note is formatted the same way
  // instead of spelled out. The second number is the link's full length: 18 characters of address
  // and 30,000,000 more.
  const QString note =
      u"\u2026 The preview shows the first %L1 of %L2 characters."_s.arg(core::kDetailPreviewLength).arg(url.size());
  EXPECT_EQ(bench.view->detailNote(), note);
  EXPECT_THAT(bench.metadata(), testing::Contains("Name: " + std::string(core::kRowPreviewLength, 'N')));
  EXPECT_EQ(bench.service().shortcuts().at(0)->url(), url);
}

TEST(ManageShortcuts, RowsOfferTheLinkActionsAndFollowChanges) {
  ManageBench bench;
  bench.add(u"Docs"_s, u"https://x.test/"_s);
  bench.open();
  bench.select(1);
  auto *list = qobject_cast<ActionListView *>(bench.view->actionPanelView());
  ASSERT_TRUE(list && list->state());
  EXPECT_THAT(ShortcutBench::describe(*list->state()),
              ElementsAre("Open shortcut", "Open with...", "Copy shortcut", "|", "Edit shortcut", "Duplicate link", "|",
                          "Remove link"));
  // The plain keybind, where the root item's panel has the dangerous one; a change to either place
  // should keep them apart.
  EXPECT_EQ(ShortcutBench::keys(*ShortcutBench::find(*list->state(), u"Remove link"_s)),
            ShortcutBench::keys(Keybind::RemoveAction));

  bench.add(u"Mail"_s, u"mailto:ann@x.test"_s);
  // A header and two links. The view was not opened again, so it has to follow the service's
  // changes by itself.
  EXPECT_EQ(bench.model().rowCount(), 3);
  ASSERT_TRUE(bench.service().removeShortcut(bench.service().shortcuts()[0]->id()));
  // Index 0 again, because the first removal moved the second link to the front. With the last
  // link the header goes too, and the count falls from 3 to 0.
  ASSERT_TRUE(bench.service().removeShortcut(bench.service().shortcuts()[0]->id()));
  EXPECT_EQ(bench.model().rowCount(), 0);
  EXPECT_FALSE(bench.view->hasDetail());
}

} // namespace
