// Deep links as "Ipc/deeplink" hands them to the router, with the real launcher behind it: the
// navigation controller of a headless launcher, a root item manager with test items and the theme
// service. Each row starts from the root command alone with the window hidden or shown, sends one
// link, and reads the reply and what the launcher did. Links from the URL-scheme handler get
// rows of their own: they wait for the user before anything runs. The extension development
// links act on an extension manager and registry that never start a child or scan a folder.
#include "server/ipc/deeplink_router.h"
#include "server/ipc/ipc_peer.h"
#include "server/ipc/ipc_server_service.h"
#include "common/request_limits.h"
#include "server/ipc/tests/ipc_test_client.h"

#include "server/commands/builtin_command.h"
#include "server/commands/builtin_command_repository.h"
#include "server/commands/command_context.h"
#include "server/config/config_manager.h"
#include "server/core/application_context.h"
#include "server/core/json_convert.h"
#include "server/extensions/extension_registry.h"
#include "server/extensions/manager/extension_manager.h"
#include "server/extensions/store/store_detail_host.h"
#include "server/launcher/launcher_window.h"
#include "server/root/command_root_item.h"
#include "server/root/provider_search_view_host.h"
#include "server/root/root_entrypoints.h"
#include "server/root/root_item_deeplink.h"
#include "server/root/root_item_manager.h"
#include "server/themes/theme_service.h"
#include "server/views/alert_model.h"
#include "server/views/alert_widget.h"
#include "server/views/base_view.h"
#include "server/views/navigation_controller.h"
#include "server/views/view_components.h"
#include "tests/support/launcher/headless_launcher.h"
#include "tests/support/log_capture.h"
#include "tests/support/root/test_root_items.h"
#include "tests/support/test_files.h"
#include "tests/support/views/recording_settings_window.h"
#include "tests/support/wait_until.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;
using testsupport::HeadlessLauncher;
using testsupport::LogCapture;
using testsupport::TestRootProvider;

namespace {

using Journal = std::vector<std::string>;

struct NullTransport : ipc::AbstractTransport {
  bool send(std::string_view) override { return true; }
};

class PlainView : public ViewHostBase {
public:
  QUrl qmlComponentUrl() const override { return QUrl(u"qrc:/Plain.qml"_s); }
  QVariantMap qmlProperties() const override { return {}; }
};

// Writes each load with its argument values into the journal; a view command pushes a view.
class JournalContext : public CommandContext {
public:
  JournalContext(std::shared_ptr<AbstractCmd> command, Journal &journal, bool pushesView)
      : CommandContext(std::move(command)), m_journal(journal), m_pushesView(pushesView) {}
  void load(const LaunchProps &props) override {
    std::string text = "load " + command()->uniqueId().entrypoint;
    for (const auto &[key, value] : props.arguments)
      text += " " + key.toStdString() + "=" + value.toStdString();
    if (props.launchContext)
      text += " context=" +
              QJsonDocument::fromVariant(core::toQVariant(*props.launchContext)).toJson(QJsonDocument::Compact).toStdString();
    m_journal.push_back(text);
    if (m_pushesView)
      context()->navigation->pushView(new PlainView);
  }

private:
  Journal &m_journal;
  bool m_pushesView;
};

class JournalCommand : public BuiltinCommand {
public:
  JournalCommand(QString id, CommandMode mode, Journal &journal, std::vector<CommandArgument> arguments = {})
      : m_id(std::move(id)), m_mode(mode), m_journal(journal), m_arguments(std::move(arguments)) {
    stampRepository("test", "Test");
  }
  QString id() const override { return m_id; }
  QString name() const override { return m_id; }
  ImageURL iconUrl() const override { return {}; }
  CommandMode mode() const override { return m_mode; }
  std::vector<CommandArgument> arguments() const override { return m_arguments; }
  std::unique_ptr<CommandContext> createContext(const std::shared_ptr<AbstractCmd> &self) const override {
    return std::make_unique<JournalContext>(self, m_journal, m_mode == CommandMode::View);
  }

private:
  QString m_id;
  CommandMode m_mode;
  Journal &m_journal;
  std::vector<CommandArgument> m_arguments;
};

CommandArgument argument(const char *name, const char *placeholder,
                         CommandArgument::Type type = CommandArgument::Type::Text) {
  return {.name = QString::fromLatin1(name), .type = type, .placeholder = QString::fromLatin1(placeholder),
          .required = false, .data = std::nullopt};
}

// An installed extension as the store installs it: "weather" by "ann", with the view command
// "forecast".
class WeatherExtension : public BuiltinCommandRepository {
public:
  explicit WeatherExtension(Journal &journal) {
    addCommand(std::make_shared<JournalCommand>(u"forecast"_s, CommandMode::View, journal,
                                                std::vector{argument("days", "Days")}));
  }
  QString id() const override { return u"@ann/weather"_s; }
  QString name() const override { return u"weather"_s; }
  QString author() const override { return u"ann"_s; }
  QString displayName() const override { return u"Weather"_s; }
  QString description() const override { return {}; }
  ImageURL iconUrl() const override { return ImageURL(BuiltinIcon::Sun); }
};

// The launcher with items under three providers: "test" (the view command notes, taking query,
// shown as "Search", n and q; the command without view lock, taking target, shown as "Where", and
// the password pin; the item inert without primary action), "a/b" (the plain item c) and the
// extension "@ann/weather" (the view command forecast, taking days).
struct LinkWorld {
  LinkWorld() {
    launcher.services().setThemeService(std::make_unique<ThemeService>(std::make_shared<ThemeDatabase>()));
    auto manager = std::make_unique<RootItemManager>(launcher.config(), nullptr);
    rootItems = manager.get();
    launcher.services().setRootItemManager(std::move(manager));
    auto test = std::make_unique<TestRootProvider>(u"test"_s);
    test->addCommand(std::make_shared<JournalCommand>(
        u"notes"_s, CommandMode::View, journal, std::vector{argument("query", "Search"), argument("n", ""),
                                                            argument("q", "Q")}));
    test->addCommand(std::make_shared<JournalCommand>(
        u"lock"_s, CommandMode::NoView, journal,
        std::vector{argument("target", "Where"), argument("pin", "PIN", CommandArgument::Type::Password)}));
    test->addItem("inert", u"Inert"_s);
    test->addItem("x/y z", u"Slashed"_s, [this](ApplicationContext *) { journal.push_back("open x/y z"); });
    auto nested = std::make_unique<TestRootProvider>(u"a/b"_s);
    nested->addItem("c", u"C"_s, [this](ApplicationContext *) { journal.push_back("open c"); });
    rootItems->addProvider(std::move(test));
    rootItems->addProvider(std::move(nested));
    rootItems->addProvider(std::make_unique<ExtensionRootProvider>(std::make_shared<WeatherExtension>(journal)));
    rootItems->reloadProviders();
    nav().setEntrypointDirectory(std::make_shared<RootEntrypointDirectory>(*rootItems));
    // The root command stays at the bottom, as at start-up.
    nav().launchCommandWithCurrentArguments(std::make_shared<JournalCommand>(u"root"_s, CommandMode::View, journal));
    journal.clear();
  }

  NavigationController &nav() { return launcher.nav(); }

  // The reply's error text, or "<ok>".
  std::string link(const std::string &url, IpcPeerKind peer = IpcPeerKind::Other) {
    NullTransport wire;
    ipc::RpcTransport rpc(&wire);
    IpcService service(rpc, IpcContext{.application = &launcher.context()}, peer);
    return ipctest::outcome(service.deeplink({.url = url}));
  }
  // The same, with the kind of a failure before its words.
  std::string linkKind(const std::string &url, IpcPeerKind peer = IpcPeerKind::Other) {
    NullTransport wire;
    ipc::RpcTransport rpc(&wire);
    IpcService service(rpc, IpcContext{.application = &launcher.context()}, peer);
    return ipctest::kindAndOutcome(service.deeplink({.url = url}));
  }

  ThemeService &themes() { return *launcher.services().themeService(); }
  // The current view's search text.
  QString searchText() const { return launcher.nav().searchText(launcher.nav().currentView()); }
  bool warned(std::string_view prefix) const {
    return std::ranges::any_of(log.texts(QtWarningMsg), [&](const std::string &line) { return line.starts_with(prefix); });
  }

  LogCapture log;
  HeadlessLauncher launcher;
  RootItemManager *rootItems = nullptr;
  Journal journal;
};

struct Row {
  const char *name;
  bool shown; // the window before the link
  std::string url;
  std::string reply;
  std::function<void(LinkWorld &)> check = {};
  std::function<void(LinkWorld &)> before = {};
};

void expectClose(LinkWorld &w, PopToRootType type, bool clearRootSearch) {
  EXPECT_FALSE(w.nav().isWindowVisible());
  ASSERT_TRUE(w.nav().pendingClose().has_value());
  EXPECT_EQ(w.nav().pendingClose()->popToRootType, type);
  EXPECT_EQ(w.nav().pendingClose()->clearRootSearch, clearRootSearch);
}

// A view over the root with "typed" in the root's search text.
void notesOverTypedRoot(LinkWorld &w) {
  w.nav().setSearchText(u"typed"_s);
  w.nav().pushView(new PlainView);
}

const auto hidden = [](LinkWorld &w) { EXPECT_FALSE(w.nav().isWindowVisible()); };
const auto shown = [](LinkWorld &w) { EXPECT_TRUE(w.nav().isWindowVisible()); };
const auto nothingRan = [](LinkWorld &w) { EXPECT_EQ(w.journal, Journal{}); };

std::string encoded(const char *json) { return QUrl::toPercentEncoding(QString::fromUtf8(json)).toStdString(); }

TEST(DeeplinkTest, RoutesEachLinkAsItsTableSays) {
  const Row rows[] = {
      // What makes no URL never reaches the router.
      {"empty", false, "", "Not a valid URL", hidden},
      // Schemes and the forms without two slashes.
      {"no slashes", false, "orvanta:toggle", "<ok>", shown},
      {"one slash", false, "orvanta:/open", "<ok>", shown},
      {"only slashes", false, "orvanta:///", "Empty path in deeplink", hidden},
      {"scheme alone", false, "orvanta:", "invalid deeplink orvanta:", hidden},
      {"raycast", false, "raycast://toggle", "<ok>", shown},
      {"com.raycast", true, "com.raycast://toggle", "<ok>", hidden},
      {"other scheme", false, "gopher://x", "Unsupported url scheme gopher", hidden},
      {"unknown host", false, "orvanta://bogus", "invalid deeplink orvanta://bogus", hidden},
      {"settings, another path", false, "orvanta://settings/bogus", "invalid deeplink orvanta://settings/bogus", hidden},
      {"ping", false, "orvanta://ping", "<ok>", hidden},
      // Window routes.
      {"toggle with text", false, "orvanta://toggle?fallbackText=hello%20world", "<ok>",
       [](LinkWorld &w) { EXPECT_EQ(w.searchText(), u"hello world"_s); }},
      {"toggle with empty text", false, "orvanta://toggle?fallbackText", "<ok>",
       [](LinkWorld &w) { EXPECT_EQ(w.searchText(), u""_s); },
       [](LinkWorld &w) { w.nav().setSearchText(u"typed"_s); }},
      {"toggle hides", true, "orvanta://toggle", "<ok>", hidden},
      // A search text past the limit is refused before any route acts; at the limit it goes in.
      {"toggle with too long a text", false, "orvanta://toggle?fallbackText=" + std::string(16385, 'x'),
       "fallbackText of 16385 bytes exceeds the limit of 16384 bytes", hidden},
      {"open with too long a text", false, "orvanta://open?fallbackText=" + std::string(16385, 'x'),
       "fallbackText of 16385 bytes exceeds the limit of 16384 bytes", hidden},
      {"launch with too long a text", true, "orvanta://launch/test/notes?fallbackText=" + std::string(16385, 'x'),
       "fallbackText of 16385 bytes exceeds the limit of 16384 bytes", nothingRan},
      {"toggle with the longest text", false, "orvanta://toggle?fallbackText=" + std::string(16384, 'x'), "<ok>",
       [](LinkWorld &w) { EXPECT_EQ(w.searchText().size(), 16384); }},
      {"already closed", false, "orvanta://close", "Already closed", hidden},
      {"already opened", true, "orvanta://open?fallbackText=x", "Already opened",
       [](LinkWorld &w) { EXPECT_EQ(w.searchText(), u""_s); }},
      {"open pops to the root", false, "orvanta://open?popToRoot=1&fallbackText=abc", "<ok>",
       [](LinkWorld &w) {
         EXPECT_TRUE(w.nav().isAtRoot());
         EXPECT_EQ(w.searchText(), u"abc"_s);
       },
       notesOverTypedRoot},
      {"open keeps the stack", false, "orvanta://open?popToRoot=yes", "<ok>",
       [](LinkWorld &w) { EXPECT_FALSE(w.nav().isAtRoot()); }, notesOverTypedRoot},
      // Flags: exactly "true" and "1".
      {"close plain", true, "orvanta://close", "<ok>",
       [](LinkWorld &w) { expectClose(w, PopToRootType::Default, false); }},
      {"close immediate, 1", true, "orvanta://close?popToRootType=immediate&clearRootSearch=1", "<ok>",
       [](LinkWorld &w) { expectClose(w, PopToRootType::Immediate, true); }},
      {"close suspended, true", true, "orvanta://close?popToRootType=suspended&clearRootSearch=true", "<ok>",
       [](LinkWorld &w) { expectClose(w, PopToRootType::Suspended, true); }},
      {"close Immediate, yes", true, "orvanta://close?popToRootType=Immediate&clearRootSearch=yes", "<ok>",
       [](LinkWorld &w) { expectClose(w, PopToRootType::Default, false); }},
      {"close TRUE", true, "orvanta://close?clearRootSearch=TRUE&clearRootSearch=1", "<ok>",
       [](LinkWorld &w) { expectClose(w, PopToRootType::Default, false); }},
      // pop_to_root clears unless clearSearch has a value that is not yes.
      {"pop_to_root", true, "orvanta://pop_to_root", "<ok>",
       [](LinkWorld &w) {
         EXPECT_TRUE(w.nav().isAtRoot());
         EXPECT_EQ(w.searchText(), u""_s);
       },
       notesOverTypedRoot},
      {"pop_to_root clearSearch=0", true, "orvanta://pop_to_root?clearSearch=0", "<ok>",
       [](LinkWorld &w) {
         EXPECT_TRUE(w.nav().isAtRoot());
         EXPECT_EQ(w.searchText(), u"typed"_s);
       },
       notesOverTypedRoot},
      {"pop_to_root clearSearch empty", true, "orvanta://pop_to_root?clearSearch=", "<ok>",
       [](LinkWorld &w) { EXPECT_EQ(w.searchText(), u""_s); }, notesOverTypedRoot},
      {"pop_current", true, "orvanta://pop_current", "<ok>",
       [](LinkWorld &w) {
         EXPECT_TRUE(w.nav().isAtRoot());
         EXPECT_EQ(w.searchText(), u"typed"_s);
       },
       notesOverTypedRoot},
      // Launch keys.
      {"launch with trailing slash", true, "orvanta://launch/test/notes/", "<ok>",
       [](LinkWorld &w) {
         EXPECT_EQ(w.journal, Journal{"load notes"});
         EXPECT_EQ(w.nav().viewCount(), 2u);
       }},
      {"launch splits at the last slash", false, "orvanta://launch/a/b/c", "<ok>",
       [](LinkWorld &w) { EXPECT_EQ(w.journal, Journal{"open c"}); }},
      {"launch of an id holding a slash", false, "orvanta://launch/test/x%2Fy%20z", "<ok>",
       [](LinkWorld &w) { EXPECT_EQ(w.journal, Journal{"open x/y z"}); }},
      {"launch written without slashes", false, "orvanta:launch/a/b/c", "<ok>",
       [](LinkWorld &w) { EXPECT_EQ(w.journal, Journal{"open c"}); }},
      {"launch without slash", false, "orvanta://launch/nosuch", "Invalid format for launch deeplink", nothingRan},
      // A provider's id alone: its items' search, over the root, with the text given.
      {"launch of a provider", false, "orvanta://launch/test?fallbackText=no", "<ok>",
       [](LinkWorld &w) {
         auto *view = dynamic_cast<ProviderSearchViewHost *>(w.nav().currentView());
         ASSERT_NE(view, nullptr);
         EXPECT_EQ(view->providerId(), u"test"_s);
         EXPECT_TRUE(w.nav().isWindowVisible());
         EXPECT_EQ(w.nav().viewCount(), 2u);
         EXPECT_EQ(w.nav().currentViewState()->navigationTitle, u"Test"_s);
         EXPECT_EQ(w.nav().currentViewState()->searchPlaceholderText, u"Search Test"_s);
         EXPECT_EQ(w.searchText(), u"no"_s);
         EXPECT_EQ(w.journal, Journal{});
       }},
      {"launch of a provider pops to the root first", true, "orvanta://launch/test/", "<ok>",
       [](LinkWorld &w) {
         EXPECT_NE(dynamic_cast<ProviderSearchViewHost *>(w.nav().currentView()), nullptr);
         EXPECT_EQ(w.nav().viewCount(), 2u);
         EXPECT_EQ(w.searchText(), u""_s);
       },
       notesOverTypedRoot},
      {"launch of an unknown item", false, "orvanta://launch/p/q", "p:q does not refer to a valid entrypoint",
       nothingRan},
      {"launch without primary action", false, "orvanta://launch/test/inert", "No primary action for this root item"},
      {"launch toggle=true closes", true, "orvanta://launch/test/notes?toggle=true", "<ok>",
       [](LinkWorld &w) {
         EXPECT_FALSE(w.nav().isWindowVisible());
         EXPECT_EQ(w.journal, Journal{});
       }},
      // A link to the command on top opens it again, with what the link gives.
      {"launch of the command on top opens it again", true,
       "orvanta://launch/test/notes?arguments=" + encoded(R"({"query":"new"})") + "&fallbackText=seed", "<ok>",
       [](LinkWorld &w) {
         EXPECT_TRUE(w.nav().isWindowVisible());
         EXPECT_EQ(w.journal, (Journal{"load notes", "load notes query=new"}));
         EXPECT_EQ(w.nav().viewCount(), 2u);
         EXPECT_EQ(w.searchText(), u"seed"_s);
       },
       [](LinkWorld &w) { EXPECT_EQ(w.link("orvanta://launch/test/notes"), "<ok>"); }},
      {"launch toggle=1 launches", true, "orvanta://launch/test/notes?toggle=1", "<ok>",
       [](LinkWorld &w) {
         EXPECT_TRUE(w.nav().isWindowVisible());
         EXPECT_EQ(w.journal, Journal{"load notes"});
       }},
      {"launch with an arguments object", true,
       "orvanta://launch/test/notes?arguments=" + encoded(R"({"query":"abc","n":3})") + "&fallbackText=seed", "<ok>",
       [](LinkWorld &w) {
         EXPECT_EQ(w.journal, Journal{"load notes query=abc n="});
         EXPECT_EQ(w.searchText(), u"seed"_s);
       }},
      // A value goes to the argument of its name, else to the one whose field shows that name, in
      // any case; one that names no argument, or one already named, is not used.
      {"launch with arguments named as their fields show them", true,
       "orvanta://launch/test/notes?arguments=" + encoded(R"({"search":"abc","Q":"z"})"), "<ok>",
       [](LinkWorld &w) { EXPECT_EQ(w.journal, Journal{"load notes query=abc q=z"}); }},
      {"launch with arguments that name none, or one named already", true,
       "orvanta://launch/test/notes?arguments=" + encoded(R"({"Search":"b","colour":"red","query":"a"})"), "<ok>",
       [](LinkWorld &w) {
         EXPECT_EQ(w.journal, Journal{"load notes query=a"});
         EXPECT_TRUE(w.warned("DeeplinkRouter: not used, as test:notes takes no argument named Search"));
         EXPECT_TRUE(w.warned("DeeplinkRouter: not used, as test:notes takes no argument named colour"));
       }},
      {"launch with an arguments array", true, "orvanta://launch/test/notes?arguments=" + encoded(R"(["abc"])"),
       "<ok>",
       [](LinkWorld &w) {
         EXPECT_EQ(w.journal, Journal{"load notes"});
         EXPECT_TRUE(w.warned("Failed to parse arguments JSON:"));
       }},
      {"launch with broken arguments", true, "orvanta://launch/test/notes?arguments=%7B", "<ok>",
       [](LinkWorld &w) {
         EXPECT_EQ(w.journal, Journal{"load notes"});
         EXPECT_TRUE(w.warned("Failed to parse arguments JSON:"));
       }},
      {"launch with a context", true,
       "orvanta://launch/test/notes?context=" + encoded(R"({"id":7,"tags":["a"]})") + "&arguments=" +
           encoded(R"({"q":"x"})"),
       "<ok>", [](LinkWorld &w) { EXPECT_EQ(w.journal, Journal{R"(load notes q=x context={"id":7,"tags":["a"]})"}); }},
      {"launch with a broken context", true, "orvanta://launch/test/notes?context=%7B", "<ok>",
       [](LinkWorld &w) {
         EXPECT_EQ(w.journal, Journal{"load notes"});
         EXPECT_TRUE(w.warned("Failed to parse context JSON:"));
       }},
      // A command link of an installed extension, in either store's scheme, launches as launch/ does.
      {"extension command, the other store's scheme", true,
       "raycast://extensions/ann/weather/forecast?launchType=userInitiated&context=" + encoded(R"({"city":"Oslo"})"),
       "<ok>", [](LinkWorld &w) { EXPECT_EQ(w.journal, Journal{R"(load forecast context={"city":"Oslo"})"}); }},
      {"extension command, own scheme, with arguments", true,
       "orvanta://extensions/ann/weather/forecast?arguments=" + encoded(R"({"days":"3"})") + "&fallbackText=sun",
       "<ok>",
       [](LinkWorld &w) {
         EXPECT_EQ(w.journal, Journal{"load forecast days=3"});
         EXPECT_EQ(w.searchText(), u"sun"_s);
       }},
      {"extension command of no installed extension", false, "raycast://extensions/bob/weather/forecast",
       "No installed extension bob/weather", nothingRan},
      {"extension command the extension lacks", false, "raycast://extensions/ann/weather/radar",
       "@ann/weather:radar does not refer to a valid entrypoint", nothingRan},
      // Themes.
      {"theme without id", false, "orvanta://theme/set/", "theme with id  does not exist"},
      {"theme unknown", false, "orvanta://theme/set/nope", "theme with id nope does not exist"},
      // A file that would give the theme but does not parse: why, and where in the file.
      {"theme whose file does not parse", false, "orvanta://theme/set/broken",
       "theme file broken.toml does not parse: Parsing error: line 1, column 6: Error while parsing table header: "
       "expected ']', saw '\\n'",
       [](LinkWorld &w) {
         std::filesystem::remove(w.themes().database()->directories().front() / "broken.toml");
       },
       [](LinkWorld &w) {
         testsupport::writeFile(w.themes().database()->directories().front() / "broken.toml",
                                "[meta\nname = 'Broken'\n");
       }},
      {"theme with two ids", false, "orvanta://theme/set/a/b", "Correct usage is orvanta://theme/set/<theme_id>"},
      {"theme of another verb", false, "orvanta://theme/other/x", "invalid deeplink orvanta://theme/other/x"},
      {"theme not saved", false, "orvanta://theme/set/orvanta-light?openWindow=1",
       "could not save theme orvanta-light in the configuration: {settings} could not be written: Is a directory",
       [](LinkWorld &w) {
         EXPECT_FALSE(w.nav().isWindowVisible());
         EXPECT_NE(w.launcher.config().value().currentThemeName().name, "orvanta-light");
       },
       [](LinkWorld &w) {
         // Something else stands where the configuration's temporary file would be written.
         std::filesystem::path blocker = w.launcher.config().userConfigPath();
         blocker += ".tmp";
         std::filesystem::create_directories(blocker / "keep");
       }},
      {"theme selected", false, "orvanta://theme/set/orvanta-light?openWindow=1", "<ok>",
       [](LinkWorld &w) {
         EXPECT_TRUE(w.nav().isWindowVisible());
         EXPECT_EQ(w.launcher.config().value().currentThemeName().name, "orvanta-light");
       }},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    LinkWorld w;
    if (row.shown) {
      w.nav().showWindow();
      w.nav().setWindowActive(true);
    }
    if (row.before)
      row.before(w);
    // A reply that names the settings file says where it is in this world.
    std::string reply = row.reply;
    if (const std::size_t at = reply.find("{settings}"); at != std::string::npos)
      reply.replace(at, 10, w.launcher.config().userConfigPath().string());
    EXPECT_EQ(w.link(row.url), reply);
    if (row.check)
      row.check(w);
  }
}

// A link turned down says of what kind where it is turned down: one that does not read, one
// that names what is not there, one that may not come from where it came, or the router's own.
TEST(DeeplinkTest, RefusalsCarryTheirKind) {
  const struct {
    std::string url;
    IpcPeerKind peer;
    std::string reply;
  } rows[] = {
      {"", IpcPeerKind::Other, "invalid parameters: Not a valid URL"},
      {"orvanta:///", IpcPeerKind::Other, "invalid parameters: Empty path in deeplink"},
      {"gopher://x", IpcPeerKind::Other, "invalid parameters: Unsupported url scheme gopher"},
      {"orvanta://bogus", IpcPeerKind::Other, "invalid parameters: invalid deeplink orvanta://bogus"},
      {"orvanta://theme/set/a/b", IpcPeerKind::Other,
       "invalid parameters: Correct usage is orvanta://theme/set/<theme_id>"},
      {"orvanta://toggle?fallbackText=" + std::string(ipc::kMaxSearchTextBytes + 1, 'x'), IpcPeerKind::Other,
       "invalid parameters: fallbackText of 16385 bytes exceeds the limit of 16384 bytes"},
      {"orvanta://launch/p/q", IpcPeerKind::Other, "not found: p:q does not refer to a valid entrypoint"},
      {"orvanta://theme/set/nope", IpcPeerKind::Other, "not found: theme with id nope does not exist"},
      {"orvanta://kill", IpcPeerKind::UrlHandler,
       "not allowed: Links opened from other programs cannot stop the server"},
      {"orvanta://close", IpcPeerKind::Other, "failed: Already closed"},
      {"orvanta://ping", IpcPeerKind::UrlHandler, "<ok>"},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.url.substr(0, 40));
    LinkWorld w;
    EXPECT_EQ(w.linkKind(row.url, row.peer), row.reply);
  }
}

// The settings links bring the window up, on a page when one is named, and let it go.
TEST(DeeplinkTest, SettingsLinksOpenAPageAndCloseTheWindow) {
  LinkWorld w;
  testsupport::RecordingSettings settings(&w.launcher.context());
  w.launcher.context().settings = &settings.controller;
  struct SettingsRow {
    const char *name;
    std::string url;
    Journal atOnce;
    Journal nextTurn;
  };
  const SettingsRow rows[] = {
      {"open", "orvanta://settings/open", {"show"}, {}},
      {"open on a tab", "orvanta://settings/open?tab=ai", {"hide", "show"}, {"page ai"}},
      {"open with an empty tab", "orvanta://settings/open?tab=", {"hide", "show"}, {}},
      {"written with one slash", "orvanta:/settings/open?tab=about", {"hide", "show"}, {"page about"}},
      {"close", "orvanta://settings/close", {"hide"}, {}},
      {"close again, without a window", "orvanta://settings/close", {}, {}},
      {"open after the close", "raycast://settings/open", {"show"}, {}},
  };
  for (const SettingsRow &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(w.link(row.url), "<ok>");
    EXPECT_EQ(settings.take(), row.atOnce);
    QCoreApplication::processEvents();
    EXPECT_EQ(settings.take(), row.nextTurn);
  }
  EXPECT_EQ(settings.made, 2) << "the close let the first window go";
  EXPECT_FALSE(w.nav().isWindowVisible()) << "the launcher stays as it was";

  // From the URL handler the window opens the same way.
  EXPECT_EQ(w.link("orvanta://settings/open?tab=general", IpcPeerKind::UrlHandler), "<ok>");
  QCoreApplication::processEvents();
  EXPECT_EQ(settings.take(), (Journal{"hide", "show", "page general"}));
  w.launcher.context().settings = nullptr;
}

// From the URL handler a launch that runs something waits for the user; the same link from the
// command line runs at once.
TEST(DeeplinkTest, LaunchesFromTheUrlHandlerWaitForTheUser) {
  LinkWorld w;
  AlertModel &alerts = *w.launcher.launcher().alertModel();
  const std::string url = "orvanta://launch/test/lock?arguments=" + encoded(R"({"target":"all"})");

  EXPECT_EQ(w.link(url), "<ok>");
  EXPECT_EQ(w.journal, Journal{"load lock target=all"});
  EXPECT_FALSE(alerts.isVisible());
  w.journal.clear();

  EXPECT_EQ(w.link(url, IpcPeerKind::UrlHandler), "<ok>");
  EXPECT_EQ(w.journal, Journal{});
  ASSERT_TRUE(alerts.isVisible());
  EXPECT_EQ(alerts.title(), u"Open \"lock\"?"_s);
  EXPECT_TRUE(alerts.message().contains(u"test:lock"_s)) << alerts.message().toStdString();
  // A value shows under the name its field shows.
  EXPECT_TRUE(alerts.message().contains(u"Arguments: Where: \"all\"."_s)) << alerts.message().toStdString();
  EXPECT_EQ(alerts.confirmText(), u"Open"_s);
  EXPECT_EQ(alerts.cancelText(), u"Cancel"_s);
  alerts.confirm();
  EXPECT_EQ(w.journal, Journal{"load lock target=all"});

  // What the command takes no argument for is said to be not used, and is not; a password is
  // not shown.
  w.journal.clear();
  EXPECT_EQ(w.link("orvanta://launch/test/lock?arguments=" + encoded(R"({"where":"all","colour":"red","pin":"1234"})"),
                   IpcPeerKind::UrlHandler),
            "<ok>");
  ASSERT_TRUE(alerts.isVisible());
  EXPECT_TRUE(alerts.message().endsWith(
      uR"(Arguments: Where: "all", PIN: a password. Not used, as lock takes no argument of that name: colour: "red".)"_s))
      << alerts.message().toStdString();
  EXPECT_FALSE(alerts.message().contains(u"1234"_s)) << alerts.message().toStdString();
  alerts.confirm();
  EXPECT_EQ(w.journal, Journal{"load lock target=all pin=1234"});

  // A link whose every value names no argument still asks, and says so.
  w.journal.clear();
  EXPECT_EQ(w.link("orvanta://launch/test/notes?arguments=" + encoded(R"({"colour":"red"})"), IpcPeerKind::UrlHandler),
            "<ok>");
  ASSERT_TRUE(alerts.isVisible());
  EXPECT_TRUE(alerts.message().endsWith(uR"((test:notes). Not used, as notes takes no argument of that name: colour: "red".)"_s))
      << alerts.message().toStdString();
  alerts.confirm();
  EXPECT_EQ(w.journal, Journal{"load notes"});

  // A context steers the command as arguments do: a view launched with one asks too.
  w.journal.clear();
  EXPECT_EQ(w.link("raycast://extensions/ann/weather/forecast?context=" + encoded(R"({"city":"Oslo"})"),
                   IpcPeerKind::UrlHandler),
            "<ok>");
  EXPECT_EQ(w.journal, Journal{});
  ASSERT_TRUE(alerts.isVisible());
  // It says what the context is, never that the link passes nothing.
  EXPECT_TRUE(alerts.message().contains(uR"(It passes this launch context: {"city":"Oslo"}.)"_s))
      << alerts.message().toStdString();
  EXPECT_FALSE(alerts.message().contains(u"no arguments"_s)) << alerts.message().toStdString();
  alerts.confirm();
  EXPECT_EQ(w.journal, Journal{R"(load forecast context={"city":"Oslo"})"});

  // Cancelled, it never runs.
  w.journal.clear();
  EXPECT_EQ(w.link("orvanta://launch/a/b/c", IpcPeerKind::UrlHandler), "<ok>");
  ASSERT_TRUE(alerts.isVisible());
  EXPECT_TRUE(alerts.message().endsWith(u"It passes no arguments."_s)) << alerts.message().toStdString();
  alerts.cancel();
  testsupport::settle(std::chrono::milliseconds(10));
  EXPECT_EQ(w.journal, Journal{});
}

// Only the handler by its own name, and a peer the system would not name, get the handler's care.
TEST(DeeplinkTest, PeerKindFollowsTheExecutableName) {
  const struct {
    const char *executable;
    IpcPeerKind kind;
  } cases[] = {
      {"/opt/orvanta/bin/orvanta-url-handler", IpcPeerKind::UrlHandler},
      {"", IpcPeerKind::UrlHandler},
      {"/opt/orvanta/bin/orvanta", IpcPeerKind::Other},
      {"/opt/orvanta/bin/orvanta-url-handler-old", IpcPeerKind::Other},
  };
  for (const auto &row : cases)
    EXPECT_EQ(peerKindOf(row.executable), row.kind) << row.executable;
}

// Opening the launcher or a view without arguments needs no answer; stopping the server is never
// the handler's to ask.
TEST(DeeplinkTest, UrlHandlerOpensViewsDirectlyAndCannotKill) {
  LinkWorld w;
  AlertModel &alerts = *w.launcher.launcher().alertModel();

  EXPECT_EQ(w.link("orvanta://open", IpcPeerKind::UrlHandler), "<ok>");
  EXPECT_TRUE(w.nav().isWindowVisible());
  EXPECT_EQ(w.link("orvanta://launch/test/notes?fallbackText=x", IpcPeerKind::UrlHandler), "<ok>");
  EXPECT_EQ(w.journal, Journal{"load notes"});
  EXPECT_FALSE(alerts.isVisible());

  // A view launched with values asks first.
  w.journal.clear();
  EXPECT_EQ(w.link("orvanta://launch/test/notes?toggle=1&arguments=" + encoded(R"({"q":"1"})"),
                   IpcPeerKind::UrlHandler),
            "<ok>");
  EXPECT_TRUE(alerts.isVisible());
  EXPECT_EQ(w.journal, Journal{});
  alerts.cancel();

  // Errors stay the router's own.
  EXPECT_EQ(w.link("orvanta://launch/p/q", IpcPeerKind::UrlHandler), "p:q does not refer to a valid entrypoint");

  EXPECT_EQ(w.link("orvanta://kill", IpcPeerKind::UrlHandler),
            "Links opened from other programs cannot stop the server");
  // Had the application been asked to quit, the next event loop would end at once with -1.
  QEventLoop loop;
  QTimer::singleShot(0, &loop, [&loop] { loop.exit(7); });
  EXPECT_EQ(loop.exec(), 7);
}

// The link a root item's copy-deeplink action writes opens that very item, whatever its id holds.
TEST(DeeplinkTest, ItemDeeplinksRouteBackToTheirItems) {
  LinkWorld w;
  const std::vector<std::string> ids{"with space", "100%", "a#b", R"(C:\Program Files\Editor.lnk)",
                                     "/usr/share/a b.desktop", "q?x=1&y=%41", "caf\u00e9:latte"};
  auto provider = std::make_unique<TestRootProvider>(u"files"_s);
  for (const std::string &id : ids)
    provider->addItem(id, QString::fromStdString(id), [&w, id](ApplicationContext *) { w.journal.push_back(id); });
  w.rootItems->addProvider(std::move(provider));
  w.rootItems->reloadProviders();

  for (const std::string &id : ids) {
    const std::string link = rootItemDeeplink({"files", id}).toStdString();
    w.journal.clear();
    EXPECT_EQ(w.link(link), "<ok>") << link;
    EXPECT_EQ(w.journal, Journal{id}) << link;
  }
}

} // namespace

// "extensions" links open the extension's store page over the root view, whose search text stays,
// once that page's view is part of the program.
TEST(DeeplinkTest, ExtensionLinksOpenTheirStorePage) {
  const struct {
    std::string url;
    std::string reply;
    bool raycast;
  } cases[] = {
      {"raycast://extensions/ann/weather", "<ok>", true},
      {"com.raycast://extensions/ann/weather", "<ok>", true},
      {"orvanta://extensions/ann/weather", "<ok>", false},
      {"orvanta://extensions/ann/weather/", "<ok>", false},
      {"orvanta://extensions/ann", "Usage: orvanta://extensions/<author>/<extension-name>", false},
      {"orvanta://extensions/ann/weather/more/x", "Usage: orvanta://extensions/<author>/<extension-name>", false},
      {"orvanta://extensions", "Usage: orvanta://extensions/<author>/<extension-name>", false},
  };
  for (const auto &row : cases) {
    LinkWorld w;
    notesOverTypedRoot(w);
    EXPECT_EQ(w.link(row.url, IpcPeerKind::UrlHandler), row.reply) << row.url;
    if (row.reply != "<ok>") {
      EXPECT_EQ(w.nav().viewCount(), 2u) << row.url << ": nothing changed";
      continue;
    }
    BaseView *page = w.nav().currentView();
    EXPECT_EQ(w.nav().viewCount(), 2u) << row.url << ": the page right over the root";
    if (row.raycast)
      EXPECT_NE(dynamic_cast<RaycastStoreDetailHost *>(page), nullptr) << row.url;
    else
      EXPECT_NE(dynamic_cast<OrvantaStoreDetailHost *>(page), nullptr) << row.url;
    EXPECT_TRUE(w.nav().isWindowVisible());
    w.nav().popCurrentView();
    EXPECT_EQ(w.searchText(), u"typed"_s) << row.url;
  }
}

// Extension development links: start and stop mark the extension for its next runs, start and
// refresh announce a rescan of the installed extensions, and refresh runs the active command
// again when it is of that extension. The id is a folder name: one that cannot be is refused
// before anything happens.
TEST(DeeplinkTest, DevelopmentLinksMarkRescanAndRunTheActiveCommandAgain) {
  LinkWorld w;
  w.launcher.services().setExtensionManager(std::make_unique<ExtensionManager>());
  w.launcher.services().setExtensionRegistry(
      std::make_unique<ExtensionRegistry>(nullptr, std::vector<std::filesystem::path>{}));
  const ExtensionManager &manager = *w.launcher.services().extensionManager();
  QSignalSpy rescans(w.launcher.services().extensionRegistry(), &ExtensionRegistry::extensionsChanged);
  const auto informed = [&w](std::string_view text) {
    return std::ranges::count(w.log.texts(QtInfoMsg), std::string(text));
  };
  constexpr std::string_view kReloading = "Reloading active command following extension refresh";

  // At the root only the root command is loaded: nothing runs again.
  EXPECT_EQ(w.link("orvanta://api/extensions/develop/refresh?id=test"), "<ok>");
  EXPECT_EQ(informed("Refreshing extension development for test"), 1);
  EXPECT_EQ(informed(kReloading), 0);
  EXPECT_EQ(rescans.count(), 1);
  EXPECT_EQ(w.journal, Journal{});

  ASSERT_EQ(w.link("orvanta://launch/test/notes"), "<ok>");
  w.journal.clear();
  // Another extension's refresh leaves the running command alone.
  EXPECT_EQ(w.link("orvanta://api/extensions/develop/refresh?id=other"), "<ok>");
  EXPECT_EQ(rescans.count(), 2);
  EXPECT_EQ(w.journal, Journal{});
  EXPECT_EQ(informed(kReloading), 0);
  // Its own runs it again, in the place of the old run.
  EXPECT_EQ(w.link("orvanta://api/extensions/develop/refresh?id=test"), "<ok>");
  EXPECT_EQ(informed("Refreshing extension development for test"), 2);
  EXPECT_EQ(informed(kReloading), 1);
  EXPECT_EQ(rescans.count(), 3);
  EXPECT_EQ(w.journal, Journal{"load notes"});
  EXPECT_EQ(w.nav().viewCount(), 2u);

  EXPECT_EQ(w.link("orvanta://api/extensions/develop/start?id=test"), "<ok>");
  EXPECT_TRUE(manager.isDevelopmentSession(u"test"_s));
  EXPECT_EQ(informed("Start extension development session for test"), 1);
  EXPECT_EQ(rescans.count(), 4);
  EXPECT_EQ(w.link("orvanta://api/extensions/develop/stop?id=test"), "<ok>");
  EXPECT_FALSE(manager.isDevelopmentSession(u"test"_s));
  EXPECT_EQ(informed("Stopping extension development for test"), 1);
  EXPECT_EQ(rescans.count(), 4) << "stopping announces no rescan";

  // The extension's build tools open these links through the shell: from the handler they act
  // at once too.
  EXPECT_EQ(w.link("orvanta://api/extensions/develop/start?id=test", IpcPeerKind::UrlHandler), "<ok>");
  EXPECT_TRUE(manager.isDevelopmentSession(u"test"_s));
  EXPECT_EQ(w.link("orvanta://api/extensions/develop/stop?id=test", IpcPeerKind::UrlHandler), "<ok>");
  rescans.clear();
  w.journal.clear();

  const struct {
    std::string url;
    std::string reply;
  } untouched[] = {
      {"orvanta://api/extensions/develop/start", "<ok>"},
      {"orvanta://api/extensions/develop/refresh?id=", "<ok>"},
      {"orvanta://api/other?id=test", "invalid deeplink orvanta://api/other?id=test"},
      {"orvanta://api/extensions/develop/start?id=..", "Invalid extension id .."},
      {"orvanta://api/extensions/develop/start?id=..%2Fother", "Invalid extension id ../other"},
      {"orvanta://api/extensions/develop/refresh?id=a%5Cb", "Invalid extension id a\\b"},
      {"orvanta://api/extensions/develop/refresh?id=te%0Ast", "Invalid extension id te\nst"},
  };
  for (const auto &row : untouched) {
    SCOPED_TRACE(row.url);
    EXPECT_EQ(w.link(row.url), row.reply);
    EXPECT_EQ(rescans.count(), 0);
    EXPECT_EQ(w.journal, Journal{});
  }
  EXPECT_FALSE(manager.isDevelopmentSession(u".."_s));
  EXPECT_TRUE(w.warned("Missing valid extension id from URI"));
  EXPECT_EQ(informed("Refreshing extension development for te\nst"), 0);
}
