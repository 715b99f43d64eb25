// The font browser over the build root's installed families (Noto and DejaVu): the category list,
// the category kept in the command's storage, search and the cell actions; and the intro view's
// two forms and the markdown showcase.
#include "server/markdown/intro_view_host.h"
#include "server/pickers/font_grid_model.h"

#include "server/commands/preference_schema.h"
#include "server/core/local_storage_service.h"
#include "server/views/action_panel_state.h"
#include "server/views/action_panel_view.h"
#include "server/views/completion_model.h"
#include "server/views/view_command.h"

#include "tests/support/scripts/script_fixture.h"

#include "tests/support/core/profile_database.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace {

using namespace scripttest;

// Drives the font browser as a launched command and checks its model, its stored category and its
// cell actions, then pushes intro views straight onto the navigation. The bench puts a local
// storage over a test database and a font service into the registry before anything is launched,
// because the browser works from both. Expected categories and counts are worked out from the
// families the model reports, so no test depends on an exact set of installed fonts. Filter rows
// are one ahead of the category lists, as row 0 stands for all fonts.
class BrowseFontsCommand : public TypedViewCommand<FontBrowserViewHost, NoPreferences, NoPreferences> {
public:
  QString id() const override { return QStringLiteral("browse-fonts"); }
  QString name() const override { return QStringLiteral("Browse Fonts"); }
  ImageURL iconUrl() const override { return ImageURL(BuiltinIcon::Text); }
};

class FontBench : public ScriptFixture {
public:
  // The database is opened in the initialiser list because the storage made in the body takes its
  // connection. The check is an EXPECT since ASSERT macros return and cannot be used in a
  // constructor.
  explicit FontBench(const std::string &settings = {}) : ScriptFixture(settings), opened(testsupport::openProfileMainDatabase()) {
    EXPECT_TRUE(opened.database) << opened.database.error();
    registry.setLocalStorage(std::make_unique<LocalStorageService>(opened.database.connection()));
    registry.setFontService(std::make_unique<FontService>());
    // The id stamped here is the one under which stored() and the tests look up the kept category.
    command->stampRepository(QStringLiteral("fonts"), QStringLiteral("Fonts"));
  }

  // The host is picked up as the navigation's current view after the launch, so each call launches
  // the command anew and returns the view of that launch.
  FontBrowserViewHost &open() {
    navigation->launchCommand(command, {});
    auto *view = dynamic_cast<FontBrowserViewHost *>(navigation->currentView());
    EXPECT_NE(view, nullptr);
    return *view;
  }
  // Reads the storage itself and not the view, so a test sees what was really kept.
  QJsonValue stored() const { return registry.localStorage()->getItem(QStringLiteral("fonts"), QStringLiteral("fontCategory")); }
  QString navigationTitle() const { return navigation->currentViewState()->navigationTitle; }

  testsupport::ProfileMainDatabase opened;
  std::shared_ptr<BrowseFontsCommand> command = std::make_shared<BrowseFontsCommand>();
};

// The cast is to a reference, so a source of another type throws std::bad_cast instead of giving
// null.
const FontGridSource &shownSource(const FontGridModel &model) {
  EXPECT_EQ(model.sources().size(), 1u);
  return dynamic_cast<const FontGridSource &>(*model.sources().front());
}

TEST(FontGridTest, CategoriesAreThoseCoveredInCatalogueOrder) {
  FontBench bench;
  FontGridModel &model = *bench.open().model();
  const std::span<const FontFamily> families = model.families();
  ASSERT_FALSE(families.empty());
  // One bit for each category that at least one family covers: masks 0101 and 0010 together give
  // 0111.
  std::uint64_t covered = 0;
  for (const FontFamily &family : families)
    covered |= family.categories;
  // Filled by walking the service's full list, so the comparison below checks the order as well as
  // the members.
  std::vector<FontCategory> expected;
  for (const FontCategory category : FontService::categories())
    if (covered & fontCategoryBit(category))
      expected.push_back(category);
  EXPECT_EQ(model.categoryValues(), expected);
  // At least one category must be uncovered by the installed fonts, or leaving out the empty ones
  // would go untested.
  EXPECT_LT(expected.size(), FontService::categories().size());
  EXPECT_EQ(shownSource(model).title(), QStringLiteral("All Fonts (%1)").arg(families.size()));
  // The extra row is the one for all fonts.
  EXPECT_EQ(bench.open().categoryFilterModel()->count(), int(expected.size()) + 1);
}

TEST(FontGridTest, CategoryKeptInStorageAndStaleOnesIgnored) {
  // The first names no category; the second is the word the view itself stores for row 0. Both
  // must open on row 0.
  for (const char *stale : {"Klingon", "All"}) {
    FontBench bench;
    // Stored before the launch, since the view takes its starting category from there.
    ASSERT_TRUE(bench.registry.localStorage()->setItem(QStringLiteral("fonts"), QStringLiteral("fontCategory"),
                                                        QString::fromLatin1(stale)));
    FontBrowserViewHost &view = bench.open();
    EXPECT_EQ(view.currentCategoryFilter(), 0) << stale;
    EXPECT_TRUE(shownSource(*view.model()).title().startsWith(QStringLiteral("All Fonts (")));
  }
  FontBench bench;
  FontBrowserViewHost &view = bench.open();
  const QStringList names = view.model()->categoryNames();
  ASSERT_GE(names.size(), 2);
  // Row 2 is index 1 in the model's names and values, which is why two names are required above.
  view.setCategoryFilter(2);
  EXPECT_EQ(bench.stored(), QJsonValue(names[1]));
  // A family counts in every category whose bit it has, so the title is checked against the masks
  // and not against a family's single main category.
  int inCategory = 0;
  for (const FontFamily &family : view.model()->families())
    inCategory += (family.categories & fontCategoryBit(view.model()->categoryValues()[1])) ? 1 : 0;
  EXPECT_EQ(shownSource(*view.model()).title(), QStringLiteral("%1 (%2)").arg(names[1]).arg(inCategory));

  // Opened again, the browser starts in that category.
  bench.navigation->popCurrentView();
  FontBrowserViewHost &again = bench.open();
  EXPECT_EQ(again.currentCategoryFilter(), 2);
  // Going back to all fonts stores a word of its own; the earlier category does not stay behind.
  again.setCategoryFilter(0);
  EXPECT_EQ(bench.stored(), QJsonValue(QStringLiteral("All")));
}

TEST(FontGridTest, SearchCountsAndCategoryChangeRescores) {
  FontBench bench;
  FontBrowserViewHost &view = bench.open();
  FontGridModel &model = *view.model();
  // A query that matches nothing still leaves one source, with a count of 0, and the navigation
  // title stays empty.
  model.setFilter(QStringLiteral("qqqqxxxzzz"));
  EXPECT_EQ(shownSource(model).title(), QStringLiteral("Results (0)"));
  EXPECT_EQ(shownSource(model).count(), 0);
  EXPECT_TRUE(bench.navigationTitle().isEmpty());

  model.setFilter(QStringLiteral("noto sans"));
  // Kept as a number, because the model's content changes with the category chosen below.
  const int all = shownSource(model).count();
  ASSERT_GT(all, 0);
  EXPECT_TRUE(bench.navigationTitle().startsWith(QStringLiteral("Browse Fonts - "))) << bench.navigationTitle().toStdString();
  // Choosing a category with text present scores again within it.
  const auto arabic = std::ranges::find(model.categoryValues(), FontCategory::Arabic);
  // Must hold before the subtraction below, which would otherwise give a row past the last one.
  // With Arabic at index 3 the row is 4.
  ASSERT_NE(arabic, model.categoryValues().end());
  view.setCategoryFilter(int(arabic - model.categoryValues().begin()) + 1);
  const FontGridSource &narrowed = shownSource(model);
  EXPECT_GT(narrowed.count(), 0);
  // Strictly fewer: a category change that left the old results in place would fail here.
  EXPECT_LT(narrowed.count(), all);
  for (int i = 0; i < narrowed.count(); ++i)
    EXPECT_TRUE(narrowed.familyAt(i)->categories & fontCategoryBit(FontCategory::Arabic)) << narrowed.cellTitle(i).toStdString();
  EXPECT_EQ(narrowed.title(), QStringLiteral("Results (%1)").arg(narrowed.count()));
}

TEST(FontGridTest, CellPreviewAndActions) {
  // The size is set beforehand so that the test can tell whether choosing a family leaves it
  // alone.
  FontBench bench(R"({"font":{"normal":{"size":13}}})");
  FontGridSource source;
  const FontFamily bare{.name = "Bare", .family = "Bare", .categories = 1, .sample = {}};
  const FontFamily emojiFamily{.name = "Noto Color Emoji", .family = "Noto Color Emoji", .category = FontCategory::Emoji,
                               .categories = fontCategoryBit(FontCategory::Emoji), .sample = "x", .colorEmoji = true};
  // The source is given pointers, so both families have to stay alive while its cells are read.
  source.setFamilies({&bare, &emojiFamily});
  // Without a sample the cell shows a question mark, names no family and is filled with the
  // foreground colour. The colour emoji font below gets no fill, as its glyphs bring their own
  // colours.
  EXPECT_EQ(source.cellIcon(0)->toUrl(),
            ImageURL::fontPreview(QString(), QStringLiteral("?")).setFill(ColorLike(ThemeColorRole::CoreForeground)).toUrl());
  EXPECT_EQ(source.cellIcon(1)->toUrl(), ImageURL::fontPreview(QStringLiteral("Noto Color Emoji"), QStringLiteral("x")).toUrl());
  // Index 2 is one past the last family and gives no icon.
  EXPECT_FALSE(source.cellIcon(2));
  EXPECT_EQ(source.cellTooltip(0), QStringLiteral("Bare"));

  FontBrowserViewHost &view = bench.open();
  const FontGridSource &shown = shownSource(*view.model());
  // shownSource() hands out a const reference, while the panel is asked of a non-const source.
  auto panel = const_cast<FontGridSource &>(shown).actionPanel(0);
  ASSERT_TRUE(panel);
  const auto &actions = panel->sections()[0]->actions();
  ASSERT_EQ(actions.size(), 3u);
  EXPECT_EQ(actions[0]->title(), QStringLiteral("Preview font"));
  EXPECT_EQ(actions[1]->title(), QStringLiteral("Copy font family"));
  EXPECT_EQ(actions[2]->title(), QStringLiteral("Set as Orvanta font"));

  actions[2]->execute(&bench.context);
  QFile file(QString::fromStdString((bench.root() / "settings.json").string()));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // The file leads with comment lines.
  QByteArray written;
  // QJsonDocument does not accept comments, so whole comment lines are dropped before parsing.
  for (const QByteArray &line : file.readAll().split('\n'))
    if (!line.trimmed().startsWith("//"))
      written += line + '\n';
  const QJsonObject font = QJsonDocument::fromJson(written).object().value("font").toObject();
  // The family is added beside the size already there, and no other key appears under "font".
  EXPECT_EQ(font.value("normal").toObject().value("family").toString(), shown.familyAt(0)->family);
  EXPECT_EQ(font.value("normal").toObject().value("size").toDouble(), 13.0);
  EXPECT_EQ(font.keys(), QStringList{"normal"});

  // Run last because it replaces the browser as the current view.
  actions[0]->execute(&bench.context);
  auto *demo = dynamic_cast<FontDemoViewHost *>(bench.navigation->currentView());
  ASSERT_NE(demo, nullptr);
  EXPECT_EQ(demo->fontFamily(), shown.familyAt(0)->family);
  EXPECT_FALSE(demo->showcaseMarkdown().isEmpty());
  EXPECT_FALSE(demo->searchInteractive());
}

// --- intro ---

TEST(IntroViewTest, CardRunsItsActionOnReturnAndPageLeadsWithIcon) {
  ScriptFixture bench;
  int runs = 0;
  // This five-argument form is the centred card with a title and no markdown; the four-argument
  // one below is the page, which has markdown and no title.
  auto *card = new IntroViewHost(QStringLiteral("Set up AI"), QString(), ImageURL::builtin(BuiltinIcon::Text),
                                 QStringLiteral("Open AI Settings"), [&runs] { ++runs; });
  bench.navigation->pushView(card);
  EXPECT_TRUE(card->centered());
  EXPECT_TRUE(card->introMarkdown().isEmpty());
  EXPECT_FALSE(card->searchInteractive());
  ASSERT_TRUE(card->actionPanelView() && card->actionPanelView()->primaryAction());
  EXPECT_EQ(card->actionPanelView()->primaryAction()->title(), QStringLiteral("Open AI Settings"));
  ASSERT_FALSE(card->actionPanelView()->primaryAction()->shortcuts.isEmpty());
  EXPECT_EQ(card->actionPanelView()->primaryAction()->shortcuts.first(), Keyboard::Shortcut(Qt::Key_Return, Qt::NoModifier));
  bench.navigation->executePrimaryAction();
  // Gives the event loop time to deliver the action, and a second run time to show up in the
  // count.
  testsupport::settle(std::chrono::milliseconds(10));
  EXPECT_EQ(runs, 1);

  const ImageURL icon = ImageURL::builtin(BuiltinIcon::Text);
  IntroViewHost page(QString(), icon, QStringLiteral("Continue to store"), [] {});
  EXPECT_FALSE(page.centered());
  EXPECT_TRUE(page.title().isEmpty());
  // This icon's URL already has a query, so the size hints are joined with an ampersand; the file
  // icon below needs a question mark first.
  EXPECT_EQ(page.introMarkdown(),
            QStringLiteral("![](%1&raycast-width=50&raycast-height=50)\n\n").arg(icon.toUrl().toString()));
  // An icon without a query of its own gets one: the hints must not end up in its name.
  const ImageURL file = ImageURL::local(QStringLiteral("/icons/store.png"));
  ASSERT_FALSE(file.toUrl().hasQuery());
  IntroViewHost filePage(QStringLiteral("Hi"), file, QStringLiteral("Go"), [] {});
  EXPECT_EQ(filePage.introMarkdown(),
            QStringLiteral("![](%1?raycast-width=50&raycast-height=50)\n\nHi").arg(file.toUrl().toString()));
}

TEST(IntroViewTest, MarkdownShowcaseClosesItself) {
  ScriptFixture bench;
  // Taken before the push, so coming back to it means that exactly the showcase is gone.
  const std::size_t depth = bench.navigation->viewCount();
  auto *showcase = new MarkdownShowcaseView;
  bench.navigation->pushView(showcase);
  EXPECT_TRUE(showcase->introMarkdown().contains(QStringLiteral("# Heading 1\n")));
  ASSERT_TRUE(showcase->actionPanelView() && showcase->actionPanelView()->primaryAction());
  EXPECT_EQ(showcase->actionPanelView()->primaryAction()->title(), QStringLiteral("Close"));
  bench.navigation->executePrimaryAction();
  // Waits because the view may close only after some turns of the event loop; showcase is not
  // touched from here on.
  ASSERT_TRUE(testsupport::waitUntil([&] { return bench.navigation->viewCount() == depth; })) << "it pops itself";
}

} // namespace
