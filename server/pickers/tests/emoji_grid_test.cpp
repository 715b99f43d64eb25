// The emoji picker over a glyph store seeded by the test: which sections the grid shows for pins,
// visits, a category and a search, the image each cell draws, the navigation title, and the panel
// of one emoji with what its actions copy and store.
#include "server/pickers/emoji_actions.h"
#include "server/pickers/emoji_grid_model.h"

#include "server/commands/builtin_preferences.h"
#include "server/commands/preference_store.h"
#include "server/core/local_storage_service.h"
#include "server/views/action_panel_state.h"
#include "server/views/completion_model.h"
#include "server/views/copy_to_clipboard_action.h"
#include "server/views/edit_keywords_view_host.h"
#include "server/views/view_command.h"

#include "tests/support/core/profile_database.h"
#include "tests/support/scripts/script_fixture.h"

#include <gtest/gtest.h>

#include <QJsonValue>

#include <set>
#include <string>
#include <vector>

namespace {

using namespace scripttest;
using emoji::EmojiGroup;
using emoji::SkinTone;

const char *const kGrinning = "\xF0\x9F\x98\x80"; // U+1F600
const char *const kDog = "\xF0\x9F\x90\xB6";      // U+1F436
const char *const kThumbsUp = "\xF0\x9F\x91\x8D"; // U+1F44D, takes a tone
// Two code points, U+1F1EB and U+1F1F7, the regional indicators F and R that together make one
// flag.
const char *const kFrance = "\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7";

// Looks a text up in the catalogue. The tests compare the returned pointers and use them as map
// keys, so an item is identified by its address and not by its text. A miss is reported with the
// text, but the test goes on with null.
const emoji::EmojiInfo *item(const char *text) {
  const emoji::EmojiInfo *found = emoji::findEmoji(text);
  EXPECT_NE(found, nullptr) << text;
  return found;
}

// Passes the length along because a string_view need not end in a zero byte.
QString text(std::string_view utf8) { return QString::fromUtf8(utf8.data(), qsizetype(utf8.size())); }

// A script fixture whose registry holds a real GlyphService, so the tests can change records
// through the service and look at what the model and the panel make of them.
class EmojiBench : public ScriptFixture {
public:
  EmojiBench() {
    // The null database leaves nothing to migrate, so the list starts with what the file holds.
    // The clock stands still: every pin and visit gets the same second, and no ranking depends on
    // when the test runs.
    registry.setGlyphService(std::make_unique<GlyphService>(core::dataDir() / "emojis" / "emojis.json", nullptr,
                                                            [] { return std::uint64_t(1'700'000'000); }));
  }
  GlyphService &glyphs() { return *registry.glyphService(); }

  // A picker view pushed and initialized.
  EmojiGridModel &open() {
    // The bench keeps this pointer only to reach the view and never deletes it. Pushing comes
    // first because it is what initializes the view and its model.
    host = new EmojiGridViewHost;
    navigation->pushView(host);
    return *host->model();
  }

  // "<title> <count>" of each section the grid shows (those with cells).
  static std::vector<std::string> shown(const EmojiGridModel &model) {
    // Empty sections are skipped, so a position in this list is not always a position in
    // sources(). With one visit and no pin, "Recently used 1" is entry 0 here, yet its source is
    // number 1, after the empty pinned one.
    std::vector<std::string> sections;
    for (const SectionGridModel::SectionInfo &info : model.sectionInfos())
      if (info.count > 0)
        sections.push_back(info.title.toStdString() + " " + std::to_string(info.count));
    return sections;
  }

  // Takes a position in sources(), empty sections included. A position out of range or a source of
  // another type throws, so a wrong index cannot go unnoticed.
  static const EmojiSourceBase &source(const EmojiGridModel &model, std::size_t index) {
    return dynamic_cast<const EmojiSourceBase &>(*model.sources().at(index));
  }

  QString navigationTitle() const { return navigation->currentViewState()->navigationTitle; }

  // Null until open() is called; views that a command launches do not set it.
  EmojiGridViewHost *host = nullptr;
};

TEST(EmojiGridModelTest, SectionsFollowPinsVisitsAndCategory) {
  EmojiBench bench;
  EmojiGridModel &model = bench.open();
  ASSERT_FALSE(model.rows().empty());
  EXPECT_EQ(model.rows().front().sectionName, QStringLiteral("Smileys & Emotion"));
  // The 18 catalogue groups alone: the pinned and recently used sections exist but have no cells
  // yet.
  EXPECT_EQ(EmojiBench::shown(model).size(), 18u);

  // Pinned and visited counts as pinned only.
  bench.glyphs().pin(kGrinning);
  // This record now has both a pin and a use. It must not be listed twice, so only the dog is left
  // for "Recently used".
  bench.glyphs().registerVisit(kGrinning);
  bench.glyphs().registerVisit(kDog);
  std::vector<std::string> sections = EmojiBench::shown(model);
  ASSERT_GE(sections.size(), 3u);
  EXPECT_EQ(sections[0], "Pinned 1");
  EXPECT_EQ(sections[1], "Recently used 1");
  // Both leading sections have cells here, so positions in sources() and in the shown list agree.
  EXPECT_EQ(EmojiBench::source(model, 0).itemAt(0), item(kGrinning));
  EXPECT_EQ(EmojiBench::source(model, 1).itemAt(0), item(kDog));

  // A category leaves its own section alone on the grid: the pinned and recent ones go too,
  // although their records remain.
  model.setCategoryFilter(EmojiGroup::AnimalsNature);
  sections = EmojiBench::shown(model);
  ASSERT_EQ(sections.size(), 1u);
  // rfind with position 0 tests for a prefix. The count after the title is left open so that a
  // larger catalogue does not break the test.
  EXPECT_EQ(sections[0].rfind("Animals & Nature ", 0), 0u) << sections[0];
  // The section that held the selection may be gone, so the selection must be back on the first
  // cell.
  EXPECT_EQ(model.selectedSection(), 0);
  EXPECT_EQ(model.selectedItem(), 0);
}

TEST(EmojiGridModelTest, ViewCategoryChoiceNarrowsTheGrid) {
  EmojiBench bench;
  EmojiGridModel &model = bench.open();
  const CompletionModel &names = *bench.host->categoryFilterModel();
  // "All" plus the 18 groups. Entry 0 stands for no group, so entry i is group i - 1: entry 4,
  // "Food & Drink", is the group at index 3.
  ASSERT_EQ(names.count(), 19);
  EXPECT_EQ(names.data(names.index(0), CompletionModel::TitleRole).toString(), QStringLiteral("All"));
  EXPECT_EQ(names.data(names.index(4), CompletionModel::TitleRole).toString(), QStringLiteral("Food & Drink"));
  bench.host->setCategoryFilter(4);
  EXPECT_EQ(bench.host->currentCategoryFilter(), 4);
  ASSERT_EQ(EmojiBench::shown(model).size(), 1u);
  EXPECT_EQ(EmojiBench::shown(model)[0].rfind("Food & Drink ", 0), 0u);
  // Typing goes to the model through the view.
  bench.host->textChanged(QStringLiteral("apple"));
  EXPECT_GT(model.sources()[0]->count(), 0);
  bench.host->setCategoryFilter(99); // outside the list: no group
  // The text has to go as well, since while there is any the grid shows one result section
  // whatever the category.
  bench.host->textChanged(QString());
  EXPECT_GT(EmojiBench::shown(model).size(), 1u);
}

TEST(EmojiGridModelTest, SearchWithinCategoryAndCategoryChangeRefilters) {
  EmojiBench bench;
  EmojiGridModel &model = bench.open();
  model.setFilter(QStringLiteral("heart"));
  ASSERT_EQ(model.sources().size(), 1u);
  // The hits over all groups, kept as the measure for the narrowed counts below and for the full
  // list coming back.
  const int all = model.sources()[0]->count();
  ASSERT_GT(all, 0);
  EXPECT_EQ(model.sources()[0]->title(), QStringLiteral("Results (%1)").arg(all));

  // Fetches the source anew on each call, so it does not rely on one source object lasting through
  // a change of filter. Comparing the set with a single group checks two things at once: no hit of
  // another group is left, and there is at least one hit, as an empty result would give an empty
  // set.
  const auto groupsShown = [&model] {
    std::set<EmojiGroup> groups;
    const auto &source = EmojiBench::source(model, 0);
    for (int i = 0; i < source.count(); ++i)
      groups.insert(source.itemAt(i)->group);
    return groups;
  };
  // Changing the category with text present narrows the shown results at once.
  model.setCategoryFilter(EmojiGroup::SmileysEmotion);
  const int smileys = model.sources()[0]->count();
  EXPECT_GT(smileys, 0);
  // Strictly fewer, which shows that "heart" also has hits outside this group and that the
  // category really took some away.
  EXPECT_LT(smileys, all);
  EXPECT_EQ(groupsShown(), std::set<EmojiGroup>{EmojiGroup::SmileysEmotion});
  EXPECT_EQ(model.sources()[0]->title(), QStringLiteral("Results (%1)").arg(smileys));

  // Moving straight from one group to another must filter the full result again. Filtering the
  // smileys already shown would leave nothing.
  model.setCategoryFilter(EmojiGroup::PeopleBody); // "anatomical heart"
  EXPECT_EQ(groupsShown(), std::set<EmojiGroup>{EmojiGroup::PeopleBody});
  // Dropping the category brings back every hit without the text being typed again.
  model.setCategoryFilter(std::nullopt);
  EXPECT_EQ(model.sources()[0]->count(), all);

  // Text within a category.
  model.setCategoryFilter(EmojiGroup::AnimalsNature);
  // The other order from above: the category is set first and the text comes after it.
  model.setFilter(QStringLiteral("cat"));
  EXPECT_GT(model.sources()[0]->count(), 0);
  EXPECT_EQ(groupsShown(), std::set<EmojiGroup>{EmojiGroup::AnimalsNature});

  // Empty text shows the one category section again.
  model.setFilter(QString());
  EXPECT_EQ(EmojiBench::shown(model).size(), 1u);
}

TEST(EmojiGridModelTest, ResultsOutliveAnotherSearchOfTheService) {
  EmojiBench bench;
  EmojiGridModel &model = bench.open();
  model.setFilter(QStringLiteral("smile"));
  // The reference stays usable because the model's own filter is not touched again in this test;
  // only the service is searched.
  const EmojiSourceBase &source = EmojiBench::source(model, 0);
  std::vector<QString> before;
  for (int i = 0; i < source.count(); ++i)
    before.push_back(source.cellTooltip(i));
  // Without this, two empty lists would compare equal and prove nothing.
  ASSERT_FALSE(before.empty());
  // Another user of the service searches: its previous result list is gone.
  static_cast<void>(bench.glyphs().search("dog"));
  // The span that search() returns lasts only until the next search, so a source that kept the
  // span instead of its items would now show other emoji or read stale memory.
  static_cast<void>(bench.glyphs().search("airplane departure"));
  std::vector<QString> after;
  for (int i = 0; i < source.count(); ++i)
    after.push_back(source.cellTooltip(i));
  EXPECT_EQ(after, before);
  EXPECT_FALSE(model.data(model.index(1), SectionGridModel::RowCellsRole).toList().isEmpty());
}

TEST(EmojiGridModelTest, CellImagesTakeStoredToneOverPreference) {
  // The source gets a pointer to this map and looks in it whenever an icon is asked for. The
  // changes below therefore show without another setItems(), and the map must outlive the source.
  EmojiMetadataMap metadata;
  const EmojiGridSource toned(SkinTone::Light, &metadata);
  EmojiGridSource source(SkinTone::Light, &metadata);
  // One item of each kind: an emoji that takes a tone, a symbol, and an emoji that takes none.
  source.setItems(QStringLiteral("t"), {item(kThumbsUp), item("$"), item(kGrinning)});
  const auto icon = [&source](int i) { return source.cellIcon(i)->toUrl().toString(); };

  // No record yet, so the preference decides and the hand is drawn light.
  EXPECT_EQ(icon(0), ImageURL::emoji(QString::fromStdString(emoji::applySkinTone(kThumbsUp, SkinTone::Light))).toUrl().toString());
  // A stored Default is a choice and not the lack of one: it beats the light preference and gives
  // the plain hand. Only an absent tone falls back to the preference.
  metadata[item(kThumbsUp)] = EmojiWithMetadata{.item = item(kThumbsUp), .visitCount = 1, .skinTone = SkinTone::Default};
  EXPECT_EQ(icon(0), ImageURL::emoji(text(kThumbsUp)).toUrl().toString());
  metadata[item(kThumbsUp)].skinTone = SkinTone::Dark;
  EXPECT_EQ(icon(0), ImageURL::emoji(QString::fromStdString(emoji::applySkinTone(kThumbsUp, SkinTone::Dark))).toUrl().toString());
  // Symbols are drawn as text, without a tone.
  EXPECT_EQ(icon(1), ImageURL::symbol(QStringLiteral("$")).toUrl().toString());
  EXPECT_EQ(icon(2), ImageURL::emoji(text(kGrinning)).toUrl().toString());
  // Three items, so index 3 is just past the end; it gives no icon, as index -1 below gives no
  // item.
  EXPECT_FALSE(source.cellIcon(3));
  EXPECT_EQ(source.itemAt(-1), nullptr);
  EXPECT_EQ(toned.count(), 0);
}

TEST(EmojiGridModelTest, ToneChosenInPanelRedrawsItsCell) {
  EmojiBench bench;
  // The visit puts the hand in "Recently used", where the cell is checked at the end. A record
  // with only a tone would not be listed there.
  bench.glyphs().registerVisit(kThumbsUp);
  EmojiGridModel &model = bench.open();
  auto panel = buildEmojiActionPanel(item(kThumbsUp), std::nullopt, &bench.context);
  ASSERT_EQ(panel->sections().size(), 2u);
  // The tones are the panel's second section, and with no preference the last of them is Dark.
  auto *dark = dynamic_cast<ChangeEmojiSkinToneAction *>(panel->sections()[1]->actions().back().get());
  ASSERT_NE(dark, nullptr);
  EXPECT_EQ(dark->tone(), SkinTone::Dark);
  dark->execute(&bench.context);
  EXPECT_EQ(bench.glyphs().findMetadata(kThumbsUp).skinTone, SkinTone::Dark);
  // Source 1 is "Recently used"; the pinned source before it is empty but still counted. Nothing
  // here refreshes the model, so it must have followed the service's change by itself.
  EXPECT_EQ(EmojiBench::source(model, 1).cellIcon(0)->toUrl().toString(),
            ImageURL::emoji(QString::fromStdString(emoji::applySkinTone(kThumbsUp, SkinTone::Dark))).toUrl().toString());
}

TEST(EmojiGridModelTest, NavigationTitleFollowsSelection) {
  EmojiBench bench;
  EmojiGridModel &model = bench.open();
  model.setFilter(QStringLiteral("grinning face"));
  // Only the end is checked, because the part before the dash depends on the view that was opened.
  // The first hit is selected without any key press.
  EXPECT_TRUE(bench.navigationTitle().endsWith(QStringLiteral(" - grinning face"))) << bench.navigationTitle().toStdString();
  model.setFilter(QStringLiteral("qqqqzzzzxxxx"));
  EXPECT_EQ(model.sources()[0]->count(), 0);
  EXPECT_EQ(model.sources()[0]->title(), QStringLiteral("Results (0)"));
  // With no hit nothing is selected, and the title must not keep the name of the last selected
  // emoji.
  EXPECT_TRUE(bench.navigationTitle().isEmpty());
}

// Declares EmojiPreferences, which is how the values in the preference store reach the view when
// this command is launched.
class SearchEmojisCommand : public TypedViewCommand<EmojiGridViewHost, EmojiPreferences, NoPreferences> {
public:
  QString id() const override { return QStringLiteral("search-emojis"); }
  QString name() const override { return QStringLiteral("Search Emojis"); }
  ImageURL iconUrl() const override { return ImageURL(BuiltinIcon::Text); }
};

// The picker command's stored values.
class EmojiPreferenceStore : public AbstractPreferenceStore {
public:
  // Gives the same values for any entry point, so the command's id plays no part in the lookup.
  PreferenceValues preferenceValues(const EntrypointId &) const override {
    PreferenceValues values;
    values["skinTone"] = "light";
    values["defaultAction"] = "copy";
    return values;
  }
  bool setPreferenceValues(const EntrypointId &, const PreferenceValues &) override { return false; }
};

TEST(EmojiGridModelTest, PreferenceToneFromTheCommandAndStoredToneOverIt) {
  EmojiBench bench;
  // The store is shared by the whole process. It has to be in place before the launch that reads
  // it, and the test takes it out again at its end so that later tests do not get a light tone.
  installPreferenceStore(std::make_shared<EmojiPreferenceStore>());
  // The visit is needed beside the tone: a record that holds only a tone is left out of the recent
  // section.
  bench.glyphs().registerVisit(kThumbsUp);
  bench.glyphs().setSkinTone(kThumbsUp, SkinTone::Default);
  auto command = std::make_shared<SearchEmojisCommand>();
  command->stampRepository(QStringLiteral("emoji"), QStringLiteral("Emoji"));
  bench.navigation->launchCommand(command, {});
  auto *view = dynamic_cast<EmojiGridViewHost *>(bench.navigation->currentView());
  ASSERT_NE(view, nullptr);
  EmojiGridModel &model = *view->model();
  EXPECT_EQ(model.defaultTone(), SkinTone::Light);
  // "Recently used": the stored default tone wins over the preference.
  EXPECT_EQ(EmojiBench::source(model, 1).cellIcon(0)->toUrl(), ImageURL::emoji(text(kThumbsUp)).toUrl());
  // The same emoji in its group, where the catalogue cell finds the same record.
  model.setCategoryFilter(EmojiGroup::PeopleBody);
  const EmojiSourceBase &group = EmojiBench::source(model, 0);
  // With no stored tone it must take the light preference, in the same section where a stored tone
  // would win.
  const emoji::EmojiInfo *waving = item("\xF0\x9F\x91\x8B"); // waving hand: no record
  for (int i = 0; i < group.count(); ++i)
    if (group.itemAt(i) == waving)
      EXPECT_EQ(group.cellIcon(i)->toUrl(),
                ImageURL::emoji(QString::fromStdString(emoji::applySkinTone(waving->emoji, SkinTone::Light))).toUrl());
  model.setCategoryFilter(std::nullopt);
  model.setFilter(QStringLiteral("grinning face"));
  // Launched by a command, the title is known in full: the command's name, a dash and the selected
  // emoji.
  EXPECT_EQ(bench.navigationTitle(), QStringLiteral("Search Emojis - grinning face"));
  installPreferenceStore(nullptr);
}

// --- actions ---

QString copied(const AbstractAction *action) {
  // Some actions come wrapped in a ProxyAction, so one layer is taken off to reach the copy
  // inside. The two placeholder results tell a wrong action from a copy whose content is not text.
  if (const auto *proxy = dynamic_cast<const ProxyAction *>(action))
    action = proxy->wrapped();
  const auto *copy = dynamic_cast<const CopyToClipboardAction *>(action);
  if (!copy)
    return QStringLiteral("<no copy>");
  const auto *textContent = std::get_if<ClipboardText>(&copy->content());
  return textContent ? textContent->text : QStringLiteral("<no text>");
}

std::vector<QString> titles(const ActionPanelSectionState &section) {
  std::vector<QString> result;
  for (const auto &action : section.actions())
    result.push_back(action->title());
  return result;
}

TEST(EmojiActionsTest, PanelCopiesAndCountsTheUse) {
  EmojiBench bench;
  auto panel = buildEmojiActionPanel(item(kGrinning), std::nullopt, &bench.context);
  ASSERT_TRUE(panel);
  const ActionPanelSectionState &main = *panel->sections()[0];
  // The order matters beyond this check, since the tests reach actions by position: 0 copies the
  // emoji, 2 its codepoint, 4 edits the keywords, and the last one pins or unpins.
  EXPECT_EQ(titles(main), (std::vector<QString>{"Copy", "Copy name", "Copy unicode codepoint", "Copy category",
                                                 "Edit keyword", "Reset ranking", "Pin emoji"}));
  EXPECT_EQ(copied(main.actions()[0].get()), text(kGrinning));
  EXPECT_EQ(copied(main.actions()[1].get()), QStringLiteral("grinning face"));
  EXPECT_EQ(copied(main.actions()[2].get()), QStringLiteral("U+1F600"));
  EXPECT_EQ(copied(main.actions()[3].get()), QStringLiteral("Smileys & Emotion"));
  EXPECT_FALSE(main.actions()[4]->shortcuts.isEmpty());
  EXPECT_EQ(buildEmojiActionPanel(nullptr, std::nullopt, &bench.context), nullptr);

  // Only the primary copy counts a use.
  main.actions()[1]->execute(&bench.context);
  EXPECT_EQ(bench.glyphs().findMetadata(kGrinning).visitCount, 0u);
  main.actions()[0]->execute(&bench.context);
  EXPECT_EQ(bench.glyphs().findMetadata(kGrinning).visitCount, 1u);

  bench.glyphs().pin(kGrinning);
  // A panel shows the state at the time it was built, so a new one is needed to see the pin.
  // `main` refers into the panel replaced here and must not be used after this line.
  panel = buildEmojiActionPanel(item(kGrinning), std::nullopt, &bench.context);
  EXPECT_EQ(titles(*panel->sections()[0]).back(), QStringLiteral("Unpin emoji"));
  panel->sections()[0]->actions().back()->execute(&bench.context);
  EXPECT_FALSE(bench.glyphs().findMetadata(kGrinning).pinnedAt);
}

TEST(EmojiActionsTest, PasteIsOfferedBesideCopyWhereThePlatformCanPaste) {
  for (const bool supports : {false, true}) {
    SCOPED_TRACE(supports);
    // A new bench for each round, so that the use count and the paste count start from zero.
    EmojiBench bench;
    // Must come before the panel is built, as that is when it is decided whether pasting is
    // offered.
    bench.enablePaste(supports);
    auto panel = buildEmojiActionPanel(item(kGrinning), std::nullopt, &bench.context);
    const ActionPanelSectionState &main = *panel->sections()[0];
    // No picker command's view on top: its default counts as copy, so copy leads.
    EXPECT_EQ(titles(main)[0], QStringLiteral("Copy"));
    EXPECT_EQ(titles(main)[1], supports ? QStringLiteral("Paste to active window") : QStringLiteral("Copy name"));
    if (!supports)
      continue;
    main.actions()[1]->execute(&bench.context);
    EXPECT_EQ(bench.glyphs().findMetadata(kGrinning).visitCount, 1u) << "a paste counts a use too";
    EXPECT_EQ(bench.journal.back(), "closed");
    // The paste happens some time after the action returns, so it is waited for; the window has to
    // be closed by then for the keys to reach the other one.
    ASSERT_TRUE(testsupport::waitUntil([&] { return bench.pastes == 1; }));
    EXPECT_EQ(bench.clipboardServer->written.back().text, text(kGrinning));
  }
}

TEST(EmojiActionsTest, CodepointsOfSymbolsFlagsAndTonedEmoji) {
  EmojiBench bench;
  struct Case {
    const char *emoji;
    const char *codepoint;
  };
  // "$" is padded to four hex digits, and the flag gives only the first of its two code points.
  for (const Case &c : {Case{"$", "U+0024"}, Case{kFrance, "U+1F1EB"}, Case{kThumbsUp, "U+1F44D"}}) {
    auto panel = buildEmojiActionPanel(item(c.emoji), std::nullopt, &bench.context);
    EXPECT_EQ(copied(panel->sections()[0]->actions()[2].get()), QString::fromLatin1(c.codepoint)) << c.emoji;
  }
  // Symbols and flags take no tone: one section.
  EXPECT_EQ(buildEmojiActionPanel(item("$"), SkinTone::Dark, &bench.context)->sections().size(), 1u);
  EXPECT_EQ(buildEmojiActionPanel(item(kFrance), SkinTone::Dark, &bench.context)->sections().size(), 1u);

  // A stored tone is copied; the codepoint stays the untoned one.
  bench.glyphs().setSkinTone(kThumbsUp, SkinTone::Dark);
  auto panel = buildEmojiActionPanel(item(kThumbsUp), std::nullopt, &bench.context);
  EXPECT_EQ(copied(panel->sections()[0]->actions()[0].get()),
            QString::fromStdString(emoji::applySkinTone(kThumbsUp, SkinTone::Dark)));
  EXPECT_EQ(copied(panel->sections()[0]->actions()[2].get()), QStringLiteral("U+1F44D"));
  // This entry leads the tones once a tone is stored, giving a way back to the preference; without
  // a stored tone it is not there.
  EXPECT_EQ(titles(*panel->sections()[1]).front(), QStringLiteral("Reset to preference"));
}

TEST(EmojiActionsTest, SkinToneSectionOfLightPreference) {
  EmojiBench bench;
  auto panel = buildEmojiActionPanel(item(kThumbsUp), SkinTone::Light, &bench.context);
  ASSERT_EQ(panel->sections().size(), 2u);
  EXPECT_EQ(panel->sections()[1]->title(), QStringLiteral("Skin tones"));
  // Five of the six tones: the one in force, here Light from the preference, is not offered.
  EXPECT_EQ(titles(*panel->sections()[1]),
            (std::vector<QString>{"Default skin tone", "Medium Light skin tone", "Medium skin tone",
                                  "Medium Dark skin tone", "Dark skin tone"}));
  EXPECT_EQ(copied(panel->sections()[0]->actions()[0].get()),
            QString::fromStdString(emoji::applySkinTone(kThumbsUp, SkinTone::Light)));
  // Ids are matched exactly, in lower case, so the capital in "Light" makes it unknown.
  EXPECT_EQ(skinToneFromId(u"medium-dark"), SkinTone::MediumDark);
  EXPECT_FALSE(skinToneFromId(u"Light"));
}

TEST(EmojiActionsTest, EditKeywordPushesFormOverStoredKeywords) {
  EmojiBench bench;
  bench.glyphs().setKeywords(kDog, "puppy");
  auto panel = buildEmojiActionPanel(item(kDog), std::nullopt, &bench.context);
  const std::size_t views = bench.navigation->viewCount();
  // Position 4 of the first section is "Edit keyword".
  panel->sections()[0]->actions()[4]->execute(&bench.context);
  ASSERT_EQ(bench.navigation->viewCount(), views + 1);
  auto *form = dynamic_cast<EditKeywordsViewHost *>(bench.navigation->currentView());
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->keywords(), QStringLiteral("puppy"));
  EXPECT_EQ(bench.navigationTitle(), QStringLiteral("Edit keyword"));
  form->setKeywords(QStringLiteral("puppy hound"));
  form->submit();
  // The form's text replaces the stored keywords as a whole; starting from the old ones is what
  // lets the user add to them.
  EXPECT_EQ(bench.glyphs().findMetadata(kDog).customKeywords, "puppy hound");
}

} // namespace

namespace {

// Takes no preferences, so these tests need no preference store and look only at the category.
class EmojiPickerCommand : public TypedViewCommand<EmojiGridViewHost, NoPreferences, NoPreferences> {
public:
  QString id() const override { return QStringLiteral("search-emojis"); }
  QString name() const override { return QStringLiteral("Search Emojis"); }
  ImageURL iconUrl() const override { return ImageURL(BuiltinIcon::Emoji); }
};

// The picker opened through its command, so that its choice is kept in the command's storage.
class EmojiPickerBench : public EmojiBench {
public:
  EmojiPickerBench() : opened(testsupport::openProfileMainDatabase()) {
    EXPECT_TRUE(opened.database) << opened.database.error();
    // The storage works on the connection that `opened` holds, so the database has to be open
    // before this line.
    registry.setLocalStorage(std::make_unique<LocalStorageService>(opened.database.connection()));
    // The repository id "core" is the one under which stored() and store() look for the category;
    // the two must stay the same.
    command->stampRepository(QStringLiteral("core"), QStringLiteral("Orvanta"));
  }

  // Each call launches the command again, so reopening can be tested. The view is returned and not
  // put in `host`.
  EmojiGridViewHost &launch() {
    navigation->launchCommand(command, {});
    auto *view = dynamic_cast<EmojiGridViewHost *>(navigation->currentView());
    EXPECT_NE(view, nullptr);
    return *view;
  }
  // Reads the storage directly and not through the view, so it shows what was really written.
  QJsonValue stored() const {
    return registry.localStorage()->getItem(QStringLiteral("core"), QStringLiteral("categoryFilter"));
  }
  void store(const QJsonValue &value) {
    ASSERT_TRUE(registry.localStorage()->setItem(QStringLiteral("core"), QStringLiteral("categoryFilter"), value));
  }

  testsupport::ProfileMainDatabase opened;
  std::shared_ptr<EmojiPickerCommand> command = std::make_shared<EmojiPickerCommand>();
};

// The position of "Flags" in the category list, which is one more than its group index because
// entry 0 is "All". Found by name, so the tests do not depend on the order of the groups.
int flagsIndex() {
  const auto groups = emoji::emojiGroups();
  for (std::size_t g = 0; g < groups.size(); ++g)
    if (groups[g].name == "Flags")
      return int(g) + 1;
  ADD_FAILURE() << "no Flags group";
  return 0;
}

TEST(EmojiGridViewHostTest, CategoryKeptInTheCommandsStorage) {
  EmojiPickerBench bench;
  EmojiGridViewHost &view = bench.launch();
  EXPECT_EQ(bench.navigation->currentViewState()->searchPlaceholderText,
            QStringLiteral("Search for emojis and symbols..."));
  int changes = 0;
  // Connected after the launch, so only changes made from here on are counted.
  QObject::connect(&view, &EmojiGridViewHost::currentCategoryFilterChanged, [&changes] { ++changes; });
  view.setCategoryFilter(flagsIndex());
  EXPECT_EQ(changes, 1);
  // The group's name is stored, not its index, so a reordered catalogue does not turn the choice
  // into another group.
  EXPECT_EQ(bench.stored(), QJsonValue(QStringLiteral("Flags")));

  // A value the view would never write itself: if it is still there after the next call, nothing
  // was stored.
  bench.store(QJsonValue(QStringLiteral("kept")));
  view.setCategoryFilter(flagsIndex());
  EXPECT_EQ(changes, 1) << "choosing the current one emits nothing";
  EXPECT_EQ(bench.stored(), QJsonValue(QStringLiteral("kept"))) << "and stores nothing";
  // Puts the real name back, since the reopened view must find it.
  bench.store(QJsonValue(QStringLiteral("Flags")));

  // Leaves the first view, so the next launch has only the stored value to restore from; `view` is
  // not used again.
  bench.navigation->popToRoot(false);
  EmojiGridViewHost &reopened = bench.launch();
  EXPECT_EQ(reopened.currentCategoryFilter(), flagsIndex());
  ASSERT_EQ(EmojiBench::shown(*reopened.model()).size(), 1u);
  EXPECT_EQ(EmojiBench::shown(*reopened.model())[0].rfind("Flags ", 0), 0u);

  reopened.setCategoryFilter(0);
  // Stored in lower case, unlike the title "All" that the list shows.
  EXPECT_EQ(bench.stored(), QJsonValue(QStringLiteral("all")));
  reopened.setCategoryFilter(99);
  EXPECT_EQ(bench.stored(), QJsonValue(QStringLiteral("all"))) << "outside the list";
}

TEST(EmojiGridViewHostTest, StoredNamesMatchExactly) {
  // None of these names a group: one has the wrong case, one is unknown, two stand for "All", and
  // the number 4 must not be read as an index even though entry 4 exists. Each has to open the
  // picker on entry 0.
  for (const QJsonValue &stale : {QJsonValue(QStringLiteral("flags")), QJsonValue(QStringLiteral("Removed Group")),
                                  QJsonValue(QStringLiteral("all")), QJsonValue(QStringLiteral("All")), QJsonValue(4)}) {
    SCOPED_TRACE(stale.toVariant().toString().toStdString());
    EmojiPickerBench bench;
    // Stored before the launch, because the view reads its category when it opens.
    bench.store(stale);
    EXPECT_EQ(bench.launch().currentCategoryFilter(), 0);
  }
}

TEST(EmojiGridViewHostTest, ACategoryChangeClearsTheSearch) {
  EmojiPickerBench bench;
  EmojiGridViewHost &view = bench.launch();
  // Set through the navigation as typing would do, so that both the search text and the model have
  // it to lose.
  bench.navigation->setSearchText(QStringLiteral("heart"));
  ASSERT_EQ(EmojiBench::shown(*view.model()).size(), 1u) << "the results";
  view.setCategoryFilter(flagsIndex());
  EXPECT_TRUE(bench.navigation->searchText().isEmpty());
  ASSERT_EQ(EmojiBench::shown(*view.model()).size(), 1u);
  // The results and a single category both show one section, so the count alone cannot tell them
  // apart; the title can.
  EXPECT_EQ(EmojiBench::shown(*view.model())[0].rfind("Flags ", 0), 0u) << "the groups again, not results";
}

} // namespace
