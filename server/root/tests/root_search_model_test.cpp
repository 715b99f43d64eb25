// The root search model over a real root item manager, application index (with a scripted
// database), navigation controller and configuration: what each query shows, the roles of every
// row, the argument completer on selection, the calculator answer and the file search.
#include "server/root/root_search_model.h"

#include "server/apps/app_service.h"
#include "server/calculator/views/calculator_answer_actions.h"
#include "server/clipboard/clipboard_service.h"
#include "server/config/config_manager.h"
#include "server/config/keybind_manager.h"
#include "server/core/application_context.h"
#include "server/core/directories.h"
#include "server/core/service_registry.h"
#include "server/core/toast_service.h"
#include "server/desktop/global_shortcut_service.h"
#include "server/platform/windows/windows_app_database.h"
#include "server/root/root_item_actions.h"
#include "server/root/root_item_manager.h"
#include "server/themes/theme_service.h"
#include "server/views/action_panel_state.h"
#include "server/views/base_view.h"
#include "server/views/navigation_controller.h"
#include "tests/support/clipboard/loopback_clipboard_server.h"
#include "tests/support/desktop/test_global_shortcut_backend.h"
#include "tests/support/root/fake_app_database.h"
#include "tests/support/root/test_root_items.h"
#include "tests/support/temp_profile.h"
#include "tests/support/wait_until.h"
#include "win32/simulated_desktop.h"

#include <QDir>
#include <QMimeData>
#include <QPromise>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using testsupport::FakeAppDatabase;
using testsupport::TestRootProvider;
using Rows = std::vector<std::string>;

namespace {

// A view that does nothing but exist: the fixture pushes it on the navigation controller and hands
// it to the model, and the file-search tests read the loading flag that the controller keeps for
// it.
class RootView : public ViewHostBase {
public:
  QUrl qmlComponentUrl() const override { return QUrl("qrc:/qt/qml/Orvanta/TestView.qml"); }
  QVariantMap qmlProperties() const override { return {}; }
};

// An item with accessories, a live state, arguments and a fallback panel, as the test sets them.
class ShownItem : public RootItem {
public:
  // Each id goes under the provider name "shown", the same name ShownProvider reports and the
  // shown() helper uses, so an item made with "alpha" is addressed in the tests as shown("alpha").
  ShownItem(std::string id, QString title) : m_id{"shown", std::move(id)}, m_title(std::move(title)) {}

  EntrypointId uniqueId() const override { return m_id; }
  QString displayName() const override { return m_title; }
  ImageURL iconUrl() const override { return ImageURL(BuiltinIcon::Hammer); }
  QString typeDisplayName() const override { return QStringLiteral("Test"); }
  // This and the next three getters read public fields, so a test can change an item the manager
  // already holds. Changing a field notifies nobody: the test then has to reload the providers,
  // emit a signal or build the model afterwards.
  std::vector<CommandArgument> arguments() const override { return args; }
  std::vector<ListItemAccessory> accessories() const override { return accessoryList; }
  bool isActive() const override { return active; }
  QString subtitle() const override { return subtitleText; }
  // A fresh panel is built on each call and the caller owns it. Its single action runs an empty
  // callback.
  std::unique_ptr<ActionPanelState> actionPanel(ApplicationContext *) const override {
    auto panel = std::make_unique<ActionPanelState>();
    panel->addSection()->addAction(std::make_shared<StaticAction>(QStringLiteral("Open"), std::nullopt, [] {}));
    return panel;
  }
  // The action is titled differently from the one in actionPanel(), so the two panels can be told
  // apart.
  std::unique_ptr<ActionPanelState> fallbackActionPanel() const override {
    auto panel = std::make_unique<ActionPanelState>();
    panel->addSection()->addAction(std::make_shared<StaticAction>(QStringLiteral("Search"), std::nullopt, [] {}));
    return panel;
  }

  std::vector<CommandArgument> args;
  std::vector<ListItemAccessory> accessoryList;
  bool active = false;
  QString subtitleText;

private:
  EntrypointId m_id;
  QString m_title;
};

// Hands the manager the very items the test holds, not copies. Writing to alpha->args therefore
// changes what the model sees, and selectedRootItem() can be compared with alpha by pointer.
class ShownProvider : public RootProvider {
public:
  QString uniqueId() const override { return QStringLiteral("shown"); }
  QString displayName() const override { return QStringLiteral("Shown"); }
  ImageURL icon() const override { return ImageURL(BuiltinIcon::Hammer); }
  std::vector<std::shared_ptr<RootItem>> loadItems() override { return items; }

  // The item is only queued in the provider's list. One added after the fixture has loaded the
  // providers stays unknown to the manager until reloadProviders() runs again.
  std::shared_ptr<ShownItem> add(std::string id, QString title) {
    auto item = std::make_shared<ShownItem>(std::move(id), std::move(title));
    items.push_back(item);
    return item;
  }

  std::vector<std::shared_ptr<RootItem>> items;
};

// Answers any expression without letters with "<expression>!", and refuses the rest; one with
// "usd" as a conversion whose rate is missing.
class FakeCalculator : public AbstractRootCalculator {
public:
  std::expected<RootCalculatorAnswer, RootCalculatorError> compute(const QString &expression) override {
    // Logged before the expression is judged, so refused expressions count as well: "=zz" leaves
    // "zz" in the list although no answer is shown.
    computed.push_back(expression.toStdString());
    // This test has to come before the letter test, because "10 usd to eur" contains letters and
    // would otherwise be refused as an ordinary non-expression. The second constructor argument
    // marks the error as a missing rate.
    if (expression.contains(u"usd"))
      return std::unexpected(RootCalculatorError(QStringLiteral("Error"), true));
    // The multiplication sign is a symbol and not a letter to Qt, so "7×" passes and gets the
    // answer "7×!".
    if (std::ranges::any_of(expression, [](QChar c) { return c.isLetter(); }))
      return std::unexpected(QStringLiteral("not an expression"));
    RootCalculatorAnswer answer;
    answer.question = expression;
    answer.answer = expression + u'!';
    answer.answerUnit = QStringLiteral("km");
    // Only expressions starting with 1 get an unformatted answer, which lets a test choose whether
    // the panel offers to copy it: "12*3" yields "12*3000", while "6*7" yields none.
    if (expression.startsWith(u'1'))
      answer.unformattedAnswer = expression + QStringLiteral("000");
    return answer;
  }
  // The future is already finished when it is returned, so a test can check the records right
  // after running an action.
  QFuture<core::WriteResult> addRecord(const RootCalculatorAnswer &answer) override {
    records.push_back(answer.answer.toStdString());
    return QtFuture::makeReadyValueFuture(core::WriteResult());
  }
  // Delegates to the panel builder the program itself declares, so the tests exercise its real
  // actions and only the arithmetic and the history are faked.
  std::unique_ptr<ActionPanelState> answerPanel(const RootCalculatorAnswer &answer,
                                                std::weak_ptr<AbstractRootCalculator> history) override {
    return calculatorAnswerPanel(answer, std::move(history));
  }

  std::vector<std::string> computed;
  std::vector<std::string> records;
};

// Sets just the name and leaves the other fields at their defaults; the tests look at how many
// arguments there are and at values stored by name.
CommandArgument textArgument(QString name) {
  CommandArgument arg;
  arg.name = std::move(name);
  return arg;
}

EntrypointId shown(const std::string &id) { return EntrypointId{"shown", id}; }

// Without a colour the optional stays empty, and the model is then expected to report an empty
// colour string.
ListItemAccessory accessory(const char *text, std::optional<ColorLike> color = std::nullopt) {
  ListItemAccessory made;
  made.text = QString::fromUtf8(text);
  made.color = std::move(color);
  return made;
}

// Builds the services, four items and a navigation controller, but no model. Tests first arrange
// favourites, arguments or openers and then call makeModel(), so the model starts from that state.
class RootSearchModelTest : public ::testing::Test {
protected:
  RootSearchModelTest() {
    fs::create_directories(core::dataDir());
    services.setConfig(std::make_unique<config::Manager>(fs::path(profile.root().toStdString()) / "settings.json"));
    services.setToastService(std::make_unique<ToastService>());
    // The manager receives the configuration by reference, so the configuration has to be in the
    // registry first and has to stay there as long as the manager.
    services.setRootItemManager(std::make_unique<RootItemManager>(*services.config(), nullptr));
    // The service owns the database its factory makes. The factory also leaves a plain pointer in
    // `apps`, through which tests script default openers; it is valid only while that service
    // keeps the database.
    services.setAppService(std::make_unique<AppService>([this]() -> std::unique_ptr<AbstractAppDatabase> {
      auto made = std::make_unique<FakeAppDatabase>();
      apps = made.get();
      return made;
    }));
    browser = testsupport::app("browser", "Browser");

    auto owned = std::make_unique<ShownProvider>();
    // The plain pointer is taken before ownership moves to the manager below, so tests can still
    // add items through it.
    provider = owned.get();
    alpha = provider->add("alpha", "Alpha Notes");
    beta = provider->add("beta", "Beta Notes");
    gamma = provider->add("gamma", "Gamma Tool");
    // The title is itself a domain on purpose: typing "example.org" then finds an item as well as
    // a possible address, and the model has to choose between them.
    titled = provider->add("titled", "Example.org");
    manager().addProvider(std::move(owned));
    manager().reloadProviders();

    // The navigation controller was given this context's address while the members were being
    // initialised, before these two pointers were set. They are filled in before the first view is
    // pushed.
    context.services = &services;
    context.navigation = nav.get();
    nav->pushView(view);
  }
  // The order matters. The model refers to the view and the context, so it goes first; the
  // controller follows and takes the view with it. Work still queued then gets a short time to
  // run, and objects waiting for deleteLater() are deleted while the services and the profile
  // still exist.
  ~RootSearchModelTest() override {
    model.reset();
    nav.reset();
    testsupport::settle(std::chrono::milliseconds(20));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  RootItemManager &manager() { return *services.rootItemManager(); }
  // The fixture keeps the model and returns a reference, so the helpers below work on the same
  // one. They dereference it unchecked and need this call first.
  RootSearchModel &makeModel() {
    model = std::make_unique<RootSearchModel>(&context, view);
    return *model;
  }

  // Reads through the public model interface, as a list view would, with the row counted over the
  // whole list, headers included. The section accessors used elsewhere count from 0 within their
  // own section.
  QVariant cell(int row, int role) const { return model->data(model->index(row), role); }
  QString text(int row, int role) const { return cell(row, role).toString(); }
  // Gives the first row with this title and skips section headers, or -1 when there is none. Tests
  // that go on to select the row mostly assert that it is not negative first.
  int rowOf(const QString &title) const {
    for (int row = 0; row < model->rowCount(); ++row)
      if (!cell(row, SectionListModel::IsSectionRole).toBool() && text(row, SectionListModel::TitleRole) == title)
        return row;
    return -1;
  }

  // "# header", "title", or "title | subtitle" when there is a subtitle.
  Rows rows() const {
    Rows out;
    for (int row = 0; row < model->rowCount(); ++row) {
      if (cell(row, SectionListModel::IsSectionRole).toBool()) {
        out.push_back("# " + text(row, SectionListModel::SectionNameRole).toStdString());
        continue;
      }
      std::string line = text(row, SectionListModel::TitleRole).toStdString();
      if (const QString subtitle = text(row, SectionListModel::SubtitleRole); !subtitle.isEmpty())
        line += " | " + subtitle.toStdString();
      out.push_back(line);
    }
    return out;
  }

  // Declared first so that it is destroyed last: the settings file and the folders the other
  // members use lie inside this profile.
  testsupport::TempProfile profile;
  ServiceRegistry services;
  FakeAppDatabase *apps = nullptr;
  ApplicationPtr browser;
  // Owned by the manager once the fixture has handed it over.
  ShownProvider *provider = nullptr;
  std::shared_ptr<ShownItem> alpha, beta, gamma, titled;
  ApplicationContext context;
  // Takes the address of the context, which therefore has to be declared above it.
  std::unique_ptr<NavigationController> nav = std::make_unique<NavigationController>(&context);
  RootView *view = new RootView; // owned by the navigation controller
  std::unique_ptr<RootSearchModel> model;
};

TEST_F(RootSearchModelTest, QueriesShowTheirSections) {
  // Favourites in the configured order, a disabled one included; suggestions by visits.
  ASSERT_TRUE(manager().setFavorite(shown("beta"), true));
  // Alpha is added after beta, yet the expected rows list alpha first.
  ASSERT_TRUE(manager().setFavorite(shown("alpha"), true));
  // Disabling beta has two visible effects in the table: it stays among the favourites, but the
  // query "notes" counts a single result, Alpha Notes.
  ASSERT_TRUE(manager().setItemEnabled(shown("beta"), false));
  // Gamma is the one fallback, so it closes the list under the "Use ... with..." header wherever
  // that header appears. The queries that name an existing folder show neither.
  ASSERT_TRUE(manager().enableFallback(shown("gamma")));
  // Two visits against one for gamma put Example.org ahead of Gamma Tool in the suggestions.
  manager().registerVisit(shown("titled"));
  manager().registerVisit(shown("titled"));
  manager().registerVisit(shown("gamma"));

  // The folder has to exist on disk for its path to count as a file. It lies under the profile's
  // home, which is why its parent is shown shortened, as "~/docs".
  const fs::path folder = fs::path(profile.home().toStdString()) / "docs" / "reports";
  fs::create_directories(folder);
  const QString folderText = QString::fromStdString(folder.string());

  for (const char *target : {"https://example.net", "http://10.0.0.1:8080/x", "https://example.org",
                             "mailto:someone@example.org", "http://10.0.0.256", "https://10.0.0.256",
                             "https://a b.org", "https://u@h.org", "https://.org", "https://a.b"})
    apps->defaultOpeners[target] = browser;
  // The whole header as the model words it; a case with a long query passes in the shortened text
  // with its three dots.
  const auto useWith = [](const std::string &query) { return "# Use \"" + query + "\" with..."; };

  struct Case {
    const char *name;
    QString query;
    Rows expected;
  };
  // The two lengths sit on either side of the header's limit, which is counted in UTF-8 bytes: 30
  // are shown whole, and the 31st makes the text end after byte 30 with "..." added.
  const std::string thirty(30, 'q');
  const std::string twentyNine(29, 'q');
  // Each case lists the complete rows in order, so a section that should be absent fails the
  // comparison as surely as a missing one. An item match keeps the link away: "example.org" has an
  // opener but shows the item, while "example.net" matches no item and gets its link.
  const std::vector<Case> cases{
      {"empty query", "",
       {"# Favorites", "Alpha Notes", "Beta Notes", "# Suggestions", "Example.org", "Gamma Tool"}},
      {"typed text", "notes", {"# Results (1)", "Alpha Notes", useWith("notes"), "Gamma Tool"}},
      {"existing folder", folderText, {"# Files", "reports | ~/docs"}},
      {"existing folder, trailing separator", folderText + u'/', {"# Files", "reports | ~/docs"}},
      {"drive-letter path naming nothing", "C:\\nothing\\here", {useWith("C:\\nothing\\here"), "Gamma Tool"}},
      // A network path is never probed: "//" + an existing folder is a valid local path here.
      {"network path", QStringLiteral("/") + folderText, {useWith(("/" + folderText).toStdString().substr(0, 30) + "..."), "Gamma Tool"}},
      {"bare domain", "example.net", {"# Link", "https://example.net", useWith("example.net"), "Gamma Tool"}},
      {"bare domain titled by an item", "example.org",
       {"# Results (1)", "Example.org", useWith("example.org"), "Gamma Tool"}},
      {"IPv4 with port and path", "10.0.0.1:8080/x",
       {"# Link", "http://10.0.0.1:8080/x", useWith("10.0.0.1:8080/x"), "Gamma Tool"}},
      {"URL with a scheme and an opener", "mailto:someone@example.org",
       {"# Link", "mailto:someone@example.org", useWith("mailto:someone@example.org"), "Gamma Tool"}},
      {"URL with a scheme, no opener", "zz://nowhere", {useWith("zz://nowhere"), "Gamma Tool"}},
      {"IPv4 label above 255", "10.0.0.256", {useWith("10.0.0.256"), "Gamma Tool"}},
      {"white space", "a b.org", {useWith("a b.org"), "Gamma Tool"}},
      {"user information", "u@h.org", {useWith("u@h.org"), "Gamma Tool"}},
      {"empty first label", ".org", {"# Results (1)", "Example.org", useWith(".org"), "Gamma Tool"}},
      {"one-letter last label", "a.b", {useWith("a.b"), "Gamma Tool"}},
      {"30 bytes shown whole", QString::fromStdString(thirty), {useWith(thirty), "Gamma Tool"}},
      {"31 ASCII bytes cut to 30", QString::fromStdString(thirty + "q"), {useWith(thirty + "..."), "Gamma Tool"}},
      // 29 bytes and a two-byte letter: the letter would be split at byte 30, so it goes whole.
      {"multibyte cut on a character", QString::fromStdString(twentyNine) + QStringLiteral("é"),
       {useWith(twentyNine + "..."), "Gamma Tool"}},
  };

  RootSearchModel &search = makeModel();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Setting the text the model already has does nothing, so an unrelated query goes in between.
    // It also makes each case start from the same state instead of from the rows of the case
    // before.
    search.setFilter(QStringLiteral("reset"));
    search.setFilter(c.query);
    EXPECT_EQ(rows(), c.expected);
  }
}

// An item whose subtitle changes (an inline script that just ran) shows the new one in the rows
// shown now, keeps the selection, and is found by it, without the search text changing.
TEST_F(RootSearchModelTest, ASubtitleChangeReachesTheShownRowsAndTheSearch) {
  RootSearchModel &search = makeModel();
  search.setFilter(QStringLiteral("notes"));
  const int row = rowOf(QStringLiteral("Beta Notes"));
  ASSERT_GE(row, 0);
  // A row below the header is selected so that the check further down can show the selection
  // surviving the update.
  search.setSelectedIndex(row);
  // The field is changed behind the model's back; the signal on the next line is what tells it to
  // look again.
  beta->subtitleText = QStringLiteral("18 degrees");
  emit manager().subtitleChanged();
  ASSERT_EQ(rowOf(QStringLiteral("Beta Notes")), row);
  EXPECT_EQ(text(row, SectionListModel::SubtitleRole), "18 degrees");
  EXPECT_EQ(search.selectedIndex(), row);

  // The word occurs in no title, so beta can be found only through its new subtitle.
  search.setFilter(QStringLiteral("degrees"));
  EXPECT_GE(rowOf(QStringLiteral("Beta Notes")), 0) << testing::PrintToString(rows());
}

TEST_F(RootSearchModelTest, TheSameTextTwiceDoesNothing) {
  RootSearchModel &search = makeModel();
  search.setFilter(QStringLiteral("notes"));
  search.setSelectedIndex(1);
  // Whatever the first call did to the timer is cleared here, so a running timer at the end could
  // only have been started by the repeated text.
  search.fileSearchTimer()->stop();
  // The spies are attached after the first filter and the selection, so they count signals of the
  // second setFilter() alone.
  QSignalSpy resets(&search, &QAbstractItemModel::modelReset);
  QSignalSpy changes(&search, &QAbstractItemModel::dataChanged);
  search.setFilter(QStringLiteral("notes"));
  EXPECT_EQ(resets.count(), 0);
  EXPECT_EQ(changes.count(), 0);
  EXPECT_EQ(search.selectedIndex(), 1);
  EXPECT_FALSE(search.fileSearchTimer()->isActive());
}

TEST_F(RootSearchModelTest, EveryRowCarriesTheRootRoles) {
  auto calculator = std::make_shared<FakeCalculator>();
  RootSearchModel &search = makeModel();
  search.setCalculator(calculator);
  const QHash<int, QByteArray> names = search.roleNames();
  // Ids and names are written out instead of being taken from the enumeration, so moving or
  // renaming a role fails here. QML delegates look the values up by these names.
  const std::vector<std::pair<int, QByteArray>> roles{
      {306, "alias"},          {307, "isActive"},         {308, "accessoryText"}, {309, "accessoryColor"},
      {310, "isCalculator"},   {311, "calcQuestion"},     {312, "calcQuestionUnit"},
      {313, "calcAnswer"},     {314, "calcAnswerUnit"},   {315, "isFile"}};
  for (const auto &[role, name] : roles)
    EXPECT_EQ(names.value(role), name);

  const fs::path folder = fs::path(profile.home().toStdString()) / "roles";
  fs::create_directories(folder);
  ASSERT_TRUE(manager().enableFallback(shown("gamma")));
  // Between them the three queries bring up headers, ordinary items, a calculator answer, a
  // fallback and a file. Each row has to return a valid value for each role, even where the role
  // means nothing to it, because an invalid QVariant reaches QML as undefined.
  for (const QString &query : {QString(), QStringLiteral("=1+2"), QString::fromStdString(folder.string())}) {
    SCOPED_TRACE(query.toStdString());
    search.setFilter(query);
    ASSERT_GT(search.rowCount(), 0);
    for (int row = 0; row < search.rowCount(); ++row)
      for (const auto &[role, name] : roles)
        EXPECT_TRUE(cell(row, role).isValid()) << "row " << row << " role " << name.toStdString();
  }

  search.setFilter(QStringLiteral("=1+2"));
  // The title is made of question and answer: "=1+2" is computed as "1+2", the fake answers
  // "1+2!", and the row reads "1+2 = 1+2!".
  const int answer = rowOf(QStringLiteral("1+2 = 1+2!"));
  ASSERT_GE(answer, 0);
  EXPECT_TRUE(cell(answer, IsCalculatorRole).toBool());
  EXPECT_EQ(text(answer, CalcQuestionRole), "1+2");
  EXPECT_EQ(text(answer, CalcAnswerRole), "1+2!");
  EXPECT_EQ(text(answer, CalcAnswerUnitRole), "km");
  // The fake sets no unit for the question, and the role still gives an empty string.
  EXPECT_EQ(text(answer, CalcQuestionUnitRole), "");
  // A row of another section gives false and empty text for the calculator roles, even while an
  // answer is on show.
  const int fallback = rowOf(QStringLiteral("Gamma Tool"));
  EXPECT_FALSE(cell(fallback, IsCalculatorRole).toBool());
  EXPECT_EQ(text(fallback, CalcAnswerRole), "");

  search.setFilter(QString::fromStdString(folder.string()));
  // Row 0 is the "Files" header, so the folder itself is at row 1.
  EXPECT_TRUE(cell(1, IsFileRole).toBool());
  EXPECT_FALSE(cell(0, IsFileRole).toBool()); // the header
}

TEST_F(RootSearchModelTest, TheCalculatorAnswersByTheRule) {
  auto calculator = std::make_shared<FakeCalculator>();
  // Gives the plain query "1+2" an item to match, which is what keeps the calculator from being
  // asked. The reload is needed because the fixture has already loaded the provider.
  provider->add("plus", "1+2 Club");
  manager().reloadProviders();
  RootSearchModel &search = makeModel();
  search.setCalculator(calculator);

  struct Case {
    const char *name;
    QString query;
    std::vector<std::string> computed;
    bool shown;
  };
  // A leading "=" is stripped and forces the calculation whatever else matches. Without it the
  // calculator is asked only if no item matches and the text has at least three bytes of UTF-8:
  // "7*" has two and is left alone, whereas "7×" has two characters but three bytes and is
  // computed.
  const std::vector<Case> cases{
      {"with \"=\" even when items match", "=1+2", {"1+2"}, true},
      {"matching items without \"=\"", "1+2", {}, false},
      {"no match, three bytes", "7*8", {"7*8"}, true},
      {"no match, two bytes", "7*", {}, false},
      {"two characters, three bytes", QStringLiteral("7×"), {"7×"}, true},
      {"an error shows nothing", "=zz", {"zz"}, false},
      {"a missing rate shows its notice", "10 usd to eur", {"10 usd to eur"}, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Emptying the text makes the next query a real change. The log is cleared after that, so it
    // holds just what the case itself asked for.
    search.setFilter(QString());
    calculator->computed.clear();
    search.setFilter(c.query);
    EXPECT_EQ(calculator->computed, c.computed);
    // The notice for a missing rate takes up a row like an answer does, so it counts as shown; a
    // plain error leaves the section empty.
    EXPECT_EQ(search.calculatorSection().count(), c.shown ? 1 : 0);
  }
}

// Offline, before the first rates arrive, a currency conversion shows why there is no answer and
// offers the refresh instead of an empty list; the next answer replaces the notice.
TEST_F(RootSearchModelTest, AMissingExchangeRateIsShownWithItsRefresh) {
  auto calculator = std::make_shared<FakeCalculator>();
  RootSearchModel &search = makeModel();
  search.setCalculator(calculator);
  search.setFilter(QStringLiteral("10 usd to eur"));
  // The same section object is kept by reference through the test and changes with each
  // setFilter().
  const RootCalculatorSection &section = search.calculatorSection();
  ASSERT_EQ(section.count(), 1);
  EXPECT_EQ(section.itemTitle(0), "Exchange rates are not loaded yet");
  EXPECT_EQ(section.itemSubtitle(0), "Currency conversions need them");
  EXPECT_FALSE(section.data(0, IsCalculatorRole).toBool()) << "a plain row, not an answer";
  EXPECT_FALSE(section.answer());
  std::unique_ptr<ActionPanelState> panel = search.calculatorSection().actionPanel(0);
  ASSERT_TRUE(panel);
  ASSERT_EQ(panel->sections().size(), 1u);
  ASSERT_EQ(panel->sections().front()->actions().size(), 1u);
  const auto &refresh = panel->sections().front()->actions().front();
  EXPECT_EQ(refresh->title(), "Refresh Exchange Rates");
  EXPECT_TRUE(refresh->primary);
  // The title alone would not prove that the row offers the refresh, so the type of the action is
  // checked too.
  EXPECT_TRUE(dynamic_cast<RefreshExchangeRatesAction *>(refresh.get()));

  search.setFilter(QStringLiteral("=6*7"));
  ASSERT_EQ(section.count(), 1);
  EXPECT_EQ(section.itemTitle(0), "6*7 = 6*7!");
  // A refusal that is not about a missing rate removes the row altogether, unlike the currency
  // case above.
  search.setFilter(QStringLiteral("=zz"));
  EXPECT_EQ(section.count(), 0);
}

TEST_F(RootSearchModelTest, TheCalculatorAnswerHasItsActions) {
  auto calculator = std::make_shared<FakeCalculator>();
  RootSearchModel &search = makeModel();
  search.setCalculator(calculator);
  // The expression does not start with 1, so the fake gives no unformatted answer and the panel
  // has four actions instead of five.
  search.setFilter(QStringLiteral("=6*7"));
  const int row = rowOf(QStringLiteral("6*7 = 6*7!"));
  ASSERT_GE(row, 0);
  search.setSelectedIndex(row);
  std::unique_ptr<ActionPanelState> panel = search.calculatorSection().actionPanel(0);
  ASSERT_TRUE(panel);
  std::vector<QString> titles;
  for (const auto &action : panel->sections().front()->actions())
    titles.push_back(action->title());
  EXPECT_EQ(titles, (std::vector<QString>{"Copy Result", "Copy Question And Answer", "Put answer in search bar",
                                          "Open Calculator History"}));
  EXPECT_TRUE(panel->sections().front()->actions().front()->primary);

  // Without a clipboard the copy is recorded and fails visibly.
  panel->sections().front()->actions()[0]->execute(&context);
  // The registry has no clipboard in this test, so the copy cannot succeed, and the answer is in
  // the calculator's history all the same.
  EXPECT_EQ(calculator->records, std::vector<std::string>{"6*7!"});
  ASSERT_TRUE(services.toastService()->current());
  EXPECT_EQ(services.toastService()->current()->title(), "Failed to copy answer");
  // The third action writes the answer, without the question, into the navigation controller's
  // search text.
  panel->sections().front()->actions()[2]->execute(&context);
  EXPECT_EQ(nav->searchText(), "6*7!");
}

// The copies go through the clipboard service, out of its history: the calculator keeps its own.
TEST_F(RootSearchModelTest, CalculatorCopiesRecordOnceAndConfirm) {
  // Filled in by the factory call below; the test reads from it what actually reached the
  // clipboard.
  testsupport::LoopbackClipboardServer *server = nullptr;
  services.setClipboard(std::make_unique<ClipboardService>(
      ClipboardService::Options{.databasePath = fs::path(profile.root().toStdString()) / "clipboard.db",
                                .databaseKey = {}, .editDirectory = {}, .findApp = {}, .frontmostApp = {}},
      testsupport::loopbackClipboardFactory(server)));
  // Collects the messages in the order shown, so the list also proves that each copy confirms
  // once.
  std::vector<std::string> huds;
  QObject::connect(nav.get(), &NavigationController::showHudRequested,
                   [&](const QString &title, const std::optional<ImageURL> &) { huds.push_back(title.toStdString()); });
  auto calculator = std::make_shared<FakeCalculator>();
  RootSearchModel &search = makeModel();
  search.setCalculator(calculator);

  // Starting with 1 makes the fake supply "12*3000", which adds the "Copy unformatted answer"
  // action at index 2 and moves the later ones down.
  search.setFilter(QStringLiteral("=12*3"));
  std::unique_ptr<ActionPanelState> panel = search.calculatorSection().actionPanel(0);
  ASSERT_TRUE(panel);
  const auto &actions = panel->sections().front()->actions();
  std::vector<QString> titles;
  for (const auto &action : actions)
    titles.push_back(action->title());
  EXPECT_EQ(titles, (std::vector<QString>{"Copy Result", "Copy Question And Answer", "Copy unformatted answer",
                                          "Put answer in search bar", "Open Calculator History"}));
  EXPECT_EQ(actions[2]->shortcuts.value(0), Keyboard::Shortcut::fromKeybind(Keybind::CopyAction));

  // A copy hides the window, as the check below confirms, so it is shown again before each of the
  // next two actions.
  nav->showWindow();
  nav->executeAction(actions[0].get());
  EXPECT_EQ(calculator->records, std::vector<std::string>{"12*3!"});
  EXPECT_EQ(huds, std::vector<std::string>{"Answer copied to clipboard"});
  EXPECT_FALSE(nav->isWindowVisible());
  nav->showWindow();
  nav->executeAction(actions[1].get());
  nav->showWindow();
  nav->executeAction(actions[2].get());
  // Three copies but two records: copying the answer and copying question with answer are both
  // recorded, the unformatted copy is not.
  EXPECT_EQ(calculator->records, (std::vector<std::string>{"12*3!", "12*3!"}));
  ASSERT_EQ(server->written.size(), 3u);
  EXPECT_EQ(server->written[0].text, "12*3!");
  EXPECT_TRUE(server->written[0].options.concealed);
  EXPECT_EQ(server->written[1].text, "12*3 = 12*3!");
  EXPECT_TRUE(server->written[1].options.concealed);
  EXPECT_EQ(server->written[2].text, "12*3000");
  EXPECT_EQ(huds, (std::vector<std::string>{"Answer copied to clipboard", "Answer copied to clipboard",
                                            "Copied to clipboard"}));
}

TEST_F(RootSearchModelTest, AccessoryColoursFollowTheTheme) {
  // One instance serves the whole process, so a theme set here outlives the fixture. The test
  // therefore chooses its starting theme itself and goes back to the dark one at the end.
  ThemeService &themes = *ThemeService::instance();
  ASSERT_TRUE(themes.setTheme(kDarkThemeId));
  // The four kinds of colour a row can carry. A literal comes out with its alpha first, so red 12,
  // green 34, blue AB, alpha 80 gives "#801234ab"; a name passes through unchanged; a role and a
  // light/dark pair are resolved by the current theme.
  alpha->accessoryList = {accessory("literal", QColor(0x12, 0x34, 0xAB, 0x80))};
  // Two accessories on one item: the roles report the text and colour of the first.
  beta->accessoryList = {accessory("named", QStringLiteral("Tomato")), accessory("second")};
  gamma->accessoryList = {accessory("role", ThemeColorRole::TextDanger)};
  titled->accessoryList = {accessory("pair", LightDarkColor{QStringLiteral("#ffeeee"), QStringLiteral("#220000")})};
  titled->active = true;
  provider->add("plain", "Plain")->accessoryList = {accessory("uncoloured")};
  manager().reloadProviders();

  RootSearchModel &search = makeModel();
  const auto colour = [&](const char *title) { return text(rowOf(QString::fromUtf8(title)), AccessoryColorRole); };
  EXPECT_EQ(colour("Alpha Notes"), "#801234ab");
  EXPECT_EQ(colour("Beta Notes"), "Tomato");
  EXPECT_EQ(text(rowOf("Beta Notes"), AccessoryTextRole), "named");
  EXPECT_EQ(colour("Gamma Tool"), themes.theme()->color(ThemeColorRole::TextDanger).name(QColor::HexArgb));
  EXPECT_EQ(colour("Plain"), "");
  EXPECT_EQ(colour("Example.org"), "#220000");
  EXPECT_TRUE(cell(rowOf("Example.org"), IsActiveRole).toBool());
  EXPECT_FALSE(cell(rowOf("Plain"), IsActiveRole).toBool());

  // Attached after the rows exist, so it records what the theme change announces.
  QSignalSpy changes(&search, &QAbstractItemModel::dataChanged);
  ASSERT_TRUE(themes.setTheme(kLightThemeId));
  EXPECT_EQ(colour("Example.org"), "#ffeeee");
  // One signal is enough if it spans the first to the last row and names both the accessory colour
  // and the icon, since either may depend on the theme. Other signals may come along with it.
  const bool allRows = std::ranges::any_of(changes, [&](const QList<QVariant> &signal) {
    const auto roles = signal[2].value<QList<int>>();
    return signal[0].value<QModelIndex>().row() == 0 &&
           signal[1].value<QModelIndex>().row() == search.rowCount() - 1 && roles.contains(AccessoryColorRole) &&
           roles.contains(SectionListModel::IconSourceRole);
  });
  EXPECT_TRUE(allRows);
  themes.setTheme(kDarkThemeId);
}

TEST_F(RootSearchModelTest, LaunchShortcutsNeedWorkingGlobalShortcuts) {
  // Shortcuts and aliases are stored with the item and need no shortcut service. Whether the keys
  // are displayed is decided separately, which the checks below separate out.
  ASSERT_TRUE(manager().setShortcut(shown("alpha"), "control+shift+K"));
  ASSERT_TRUE(manager().setAlias(shown("alpha"), "an"));
  ASSERT_TRUE(manager().setFavorite(shown("beta"), true));
  ASSERT_TRUE(manager().setShortcut(shown("beta"), "control+B"));
  RootSearchModel &search = makeModel();
  search.setFilter(QStringLiteral("alpha"));
  // Counts the keys displayed for a row: "control+shift+K" gives 3 and "control+B" gives 2.
  const auto tokens = [&](const char *title) {
    return cell(rowOf(QString::fromUtf8(title)), SectionListModel::ShortcutTokensRole).toList().size();
  };
  EXPECT_EQ(tokens("Alpha Notes"), 0) << "no global shortcut service";
  EXPECT_EQ(text(rowOf("Alpha Notes"), AliasRole), "an");

  auto owned = std::make_unique<testsupport::TestGlobalShortcutBackend>();
  // Kept so that the test can switch availability after the service has taken ownership. The
  // counts change without a new query, so the model asks about availability each time the role is
  // read.
  testsupport::TestGlobalShortcutBackend *backend = owned.get();
  services.setGlobalShortcuts(std::make_unique<GlobalShortcutService>(*services.config(), nullptr, std::move(owned)));
  EXPECT_EQ(tokens("Alpha Notes"), 3);
  backend->available = false;
  EXPECT_EQ(tokens("Alpha Notes"), 0);
  backend->available = true;

  // A favourite reads its current metadata; a result keeps the copy taken when it was found. The
  // refresh that would rebuild the results is cut off to tell the two apart.
  search.setFilter(QString());
  EXPECT_EQ(tokens("Beta Notes"), 2);
  EXPECT_EQ(tokens("Alpha Notes"), 3);
  // Null for signal and method cuts all connections from the manager to the model, so the edits
  // below reach the configuration without rebuilding any rows.
  QObject::disconnect(&manager(), nullptr, &search, nullptr);
  ASSERT_TRUE(manager().setShortcut(shown("beta"), "control+shift+alt+B"));
  ASSERT_TRUE(manager().setAlias(shown("beta"), "fav"));
  ASSERT_TRUE(manager().setShortcut(shown("alpha"), "control+J"));
  ASSERT_TRUE(manager().setAlias(shown("alpha"), "changed"));
  // Beta, a favourite, goes from 2 keys to the 4 of its new shortcut. Alpha, a found row, still
  // shows 3, although "control+J" would give 2, and keeps its old alias.
  EXPECT_EQ(tokens("Beta Notes"), 4);
  EXPECT_EQ(text(rowOf("Beta Notes"), AliasRole), "fav");
  EXPECT_EQ(tokens("Alpha Notes"), 3);
  EXPECT_EQ(text(rowOf("Alpha Notes"), AliasRole), "an");
}

TEST_F(RootSearchModelTest, SelectionDrivesTheArgumentCompleter) {
  // Each of the three items gets arguments, gamma included, so that a missing completer can be
  // blamed on the kind of row and not on an item without arguments.
  alpha->args = {textArgument("query")};
  beta->args = {textArgument("term"), textArgument("page")};
  gamma->args = {textArgument("text")};
  ASSERT_TRUE(manager().setFavorite(shown("beta"), true));
  ASSERT_TRUE(manager().enableFallback(shown("gamma")));
  RootSearchModel &search = makeModel();

  // With no text typed beta is on show as a favourite; its two arguments make the completer
  // recognisable.
  search.setSelectedIndex(rowOf("Beta Notes"));
  ASSERT_TRUE(nav->hasCompletion());
  EXPECT_EQ(nav->currentViewState()->completer->args.size(), 2u);

  search.setFilter(QStringLiteral("notes"));
  search.setSelectedIndex(rowOf("Alpha Notes"));
  ASSERT_TRUE(nav->hasCompletion());
  nav->setCompletionValues({{QStringLiteral("query"), QStringLiteral("typed")}});
  // Selecting the same row again must not create the completer anew, which would discard the value
  // just typed.
  search.setSelectedIndex(rowOf("Alpha Notes"));
  EXPECT_EQ(nav->completionValues().size(), 1u) << "the same item keeps what was typed";

  // A refresh by the manager keeps the selected row and its completer.
  const int selected = search.selectedIndex();
  // Changing an alias makes the manager announce a change and the model refresh, and the user's
  // place and typed value have to survive that.
  ASSERT_TRUE(manager().setAlias(shown("alpha"), "al"));
  EXPECT_EQ(search.selectedIndex(), selected);
  EXPECT_EQ(search.selectedRootItem(), alpha);
  EXPECT_EQ(nav->completionValues().size(), 1u);

  search.setSelectedIndex(rowOf("Gamma Tool"));
  EXPECT_FALSE(nav->hasCompletion()) << "fallback rows never get a completer";
  EXPECT_EQ(search.selectedRootItem(), gamma);

  search.setSelectedIndex(rowOf("Alpha Notes"));
  EXPECT_TRUE(nav->hasCompletion());
  // Selecting a header leaves no item selected, so the completer of the previous row has to go as
  // well.
  search.setSelectedIndex(0); // a header
  EXPECT_FALSE(nav->hasCompletion());
  EXPECT_EQ(search.selectedRootItem(), nullptr);
}

TEST_F(RootSearchModelTest, LinkAndFileRowsCarryDragData) {
  apps->defaultOpeners["https://example.net/a"] = browser;
  const fs::path file = fs::path(profile.home().toStdString()) / "drag.txt";
  // The stream is a temporary and closes at the end of the statement, so the file is complete on
  // disk before its path is searched for.
  std::ofstream(file) << "x";
  RootSearchModel &search = makeModel();

  search.setFilter(QStringLiteral("https://example.net/a"));
  EXPECT_TRUE(cell(1, SectionListModel::IsDraggableRole).toBool());
  // The index counts within the section, so 0 here is the same link that is at row 1 of the list.
  std::unique_ptr<QMimeData> link = search.linkSection().createMimeData(0);
  ASSERT_TRUE(link);
  EXPECT_EQ(link->urls(), QList<QUrl>{QUrl("https://example.net/a")});
  EXPECT_EQ(link->text(), "https://example.net/a");
  std::unique_ptr<ActionPanelState> panel = search.linkSection().actionPanel(0);
  ASSERT_TRUE(panel);
  // The action is named after the application registered as opener, here the fixture's "Browser".
  EXPECT_EQ(panel->sections().front()->actions().front()->title(), "Open in Browser");

  const QString path = QString::fromStdString(file.string());
  search.setFilter(path);
  // The file lies directly in the home folder, so its parent is shown as a bare "~".
  EXPECT_EQ(rows(), (Rows{"# Files", "drag.txt | ~"}));
  std::unique_ptr<QMimeData> dragged = search.filesSection().createMimeData(0);
  ASSERT_TRUE(dragged);
  EXPECT_EQ(dragged->urls(), QList<QUrl>{QUrl::fromLocalFile(path)});
  EXPECT_EQ(dragged->text(), path);
  EXPECT_FALSE(cell(rowOf("Alpha Notes"), SectionListModel::IsDraggableRole).toBool());
}

// The program's own path to a default opener: the Windows database over the desktop's association
// store, where only a scheme registered as a URL protocol opens.
TEST_F(RootSearchModelTest, LinksAskTheDesktopsAssociations) {
  win32sim::SimulatedDesktop &desktop = win32sim::SimulatedDesktop::instance();
  // The simulated desktop is shared by the process, so anything an earlier test left there is
  // dropped first.
  desktop.reset();
  // A failed ASSERT returns from the test at once; resetting in a destructor covers that way out
  // too.
  struct ResetDesktop {
    ~ResetDesktop() { win32sim::SimulatedDesktop::instance().reset(); }
  } resetAfterwards;
  const fs::path base = fs::path(profile.root().toStdString()) / "desktop";
  for (const auto &[known, folder] : {std::pair{win32sim::KnownFolder::CommonPrograms, base / "common"},
                                      std::pair{win32sim::KnownFolder::Programs, base / "programs"}}) {
    fs::create_directories(folder);
    desktop.setKnownFolder(known, folder.string());
  }
  for (const char *scheme : {"http", "https", "myapp"})
    desktop.setAssociation(scheme, win32sim::Association{"/apps/browser.exe", "Web Browser"});
  for (const char *scheme : {"http", "https"})
    desktop.setRegistryString(win32sim::RegistryView::ClassesRoot, scheme, "URL Protocol", "");
  // Replaces the scripted database the fixture installed, so `apps` must not be used from here on
  // in this test. The model is made afterwards and sees the new service.
  services.setAppService(
      std::make_unique<AppService>([]() -> std::unique_ptr<AbstractAppDatabase> { return std::make_unique<WindowsAppDatabase>(); }));
  RootSearchModel &search = makeModel();

  search.setFilter(QStringLiteral("example.net"));
  ASSERT_EQ(search.linkSection().count(), 1);
  EXPECT_EQ(text(1, SectionListModel::TitleRole), "https://example.net");
  std::unique_ptr<ActionPanelState> panel = search.linkSection().actionPanel(0);
  ASSERT_TRUE(panel);
  EXPECT_EQ(panel->sections().front()->actions().front()->title(), "Open in Web Browser");

  search.setFilter(QStringLiteral("10.0.0.1:8080/x"));
  // The conditional turns a missing link into an empty string, so the test fails with a readable
  // comparison instead of dereferencing null.
  EXPECT_EQ(search.linkSection().link() ? search.linkSection().link()->url : QString(), "http://10.0.0.1:8080/x");

  search.setFilter(QStringLiteral("myapp://open"));
  EXPECT_EQ(search.linkSection().count(), 0) << "not a registered URL protocol";
}

// Puts both delays of a file search in the test's hands: fire() ends the debounce and answer()
// completes a given search. Late, missing and overlapping answers can then be produced without
// relying on timing.
class FileSearchTest : public RootSearchModelTest {
protected:
  FileSearchTest() {
    config::PartialConfig partial;
    partial.search_files_in_root = true;
    services.config()->mergeWithUser(partial);
    // The fallback makes it visible when the model holds the fallback section back and when it
    // releases it.
    EXPECT_TRUE(manager().enableFallback(shown("gamma")));
    RootSearchModel &search = makeModel();
    search.setFileSearch([this](const std::string &query, int limit) {
      EXPECT_EQ(limit, 100);
      // Queries and promises are appended together, so the same index means the same search in
      // both lists: answer(0, ...) completes the one recorded in asked[0]. The promise is started
      // but left unfinished, which keeps the search pending.
      asked.push_back(query);
      promises.push_back(std::make_shared<QPromise<std::vector<RootFileEntry>>>());
      promises.back()->start();
      return promises.back()->future();
    });
    // An hour is far longer than any test runs, so the timer does not end by itself.
    search.fileSearchTimer()->setInterval(std::chrono::hours(1)); // fired by hand
  }

  // Runs the debounce now, as its timeout would, and holds it again.
  void fire() {
    // Starting with 0 also overwrites the interval, hence the hour set again below. Setting the
    // interval of a stopped timer does not start it.
    model->fileSearchTimer()->start(0);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !model->fileSearchTimer()->isActive(); }));
    model->fileSearchTimer()->setInterval(std::chrono::hours(1));
  }
  // Paths are taken relative to the profile's home, and an empty list is a valid answer. The model
  // learns of the result through the event loop, so callers wait or settle before they check.
  void answer(std::size_t search, std::vector<std::string> paths) {
    std::vector<RootFileEntry> files;
    for (const std::string &path : paths)
      files.push_back({fs::path(profile.home().toStdString()) / path, 1});
    promises[search]->addResult(files);
    promises[search]->finish();
  }

  std::vector<std::string> asked;
  std::vector<std::shared_ptr<QPromise<std::vector<RootFileEntry>>>> promises;
};

TEST_F(FileSearchTest, ResultsOfTheCurrentQueryAloneAreShown) {
  RootSearchModel &search = *model;
  search.setFilter(QStringLiteral("ab"));
  EXPECT_FALSE(nav->isLoading(view));
  fire();
  EXPECT_TRUE(asked.empty()) << "two bytes start no search";

  // Three bytes are enough for a search, and the view counts as loading from the moment the text
  // changes, before the debounce has ended.
  search.setFilter(QStringLiteral("abc"));
  EXPECT_TRUE(nav->isLoading(view));
  EXPECT_EQ(search.fallbackSection().count(), 0) << "the first search keeps the fallbacks back";
  // The fixture overrides the timer's interval, so the delay used by the program is checked
  // through its constant.
  EXPECT_EQ(RootSearchModel::kFileSearchDelay, std::chrono::milliseconds(50));
  fire();
  ASSERT_EQ(asked, std::vector<std::string>{"abc"});

  // A fourth character: the answer for "abc" arrives late and is dropped.
  search.setFilter(QStringLiteral("abcd"));
  answer(0, {"late.txt"});
  // Gives a wrongly accepted answer time to arrive; without the wait the next check would pass
  // simply by being early.
  testsupport::settle(std::chrono::milliseconds(50));
  EXPECT_EQ(search.filesSection().count(), 0);
  // The search for "abcd" has not even been started yet, but the late answer for "abc" must not
  // end its loading state.
  EXPECT_TRUE(nav->isLoading(view));

  fire();
  ASSERT_EQ(asked.size(), 2u);
  answer(1, {"one.txt", "two.txt"});
  ASSERT_TRUE(testsupport::waitUntil([&] { return search.filesSection().count() == 2; }));
  EXPECT_FALSE(nav->isLoading(view));
  EXPECT_EQ(rows(), (Rows{"# Files", "one.txt | ~", "two.txt | ~", "# Use \"abcd\" with...", "Gamma Tool"}));
  // Row 0 is the new "Files" header, so the first row that can be selected is 1.
  EXPECT_EQ(search.selectedIndex(), 1) << "a list selected at its top selects the new first row";

  // Once a search has finished, the fallbacks show at once on each change.
  search.setFilter(QStringLiteral("abcde"));
  EXPECT_EQ(search.fallbackSection().count(), 1);
  EXPECT_EQ(search.filesSection().count(), 2) << "earlier files stay until new ones arrive";
}

TEST_F(FileSearchTest, ArrivingFilesKeepASelectionBelowTheTop) {
  RootSearchModel &search = *model;
  search.setFilter(QStringLiteral("notes"));
  fire();
  // An empty answer still completes the first search, and that is what lets the fallbacks appear.
  answer(0, {});
  ASSERT_TRUE(testsupport::waitUntil([&] { return search.fallbackSection().count() == 1; }));
  search.setSelectedIndex(rowOf("Gamma Tool"));

  // The trailing space makes this a different text, so a second search starts with the fallbacks
  // already on show.
  search.setFilter(QStringLiteral("notes "));
  search.setSelectedIndex(rowOf("Gamma Tool"));
  fire();
  answer(1, {"notes.txt"});
  ASSERT_TRUE(testsupport::waitUntil([&] { return search.filesSection().count() == 1; }));
  // The list keeps the selected item across an in-place update, wherever the new rows put it.
  EXPECT_EQ(text(search.selectedIndex(), SectionListModel::TitleRole), "Gamma Tool");
}

TEST(GuessWebUrl, BareHostsBecomeAddresses) {
  // Names become https and IPv4 addresses http, with case, port and path kept as typed. Turned
  // down are a number above 255, an incomplete IPv4 address, white space, "@", an empty label, a
  // label starting with a hyphen, a last label of one letter or with a digit, and a host without a
  // dot.
  const std::vector<std::pair<QString, std::optional<QString>>> cases{
      {"example.org", "https://example.org"},
      {"Example.ORG/path?q=1", "https://Example.ORG/path?q=1"},
      {"sub-domain.example.co", "https://sub-domain.example.co"},
      {"10.0.0.1:8080/x", "http://10.0.0.1:8080/x"},
      {"255.255.255.255", "http://255.255.255.255"},
      {"10.0.0.256", std::nullopt},
      {"10.0.0", std::nullopt},
      {"a b.org", std::nullopt},
      {"u@h.org", std::nullopt},
      {".org", std::nullopt},
      {"a.b", std::nullopt},
      {"-a.org", std::nullopt},
      {"a.o2", std::nullopt},
      {"localhost", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto &[textIn, expected] : cases)
    EXPECT_EQ(guessWebUrl(textIn), expected) << textIn.toStdString();
}

} // namespace
