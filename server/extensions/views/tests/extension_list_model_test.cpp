// The extension list model over real sections and a real navigation controller: how a render
// becomes sections and rows, the selection across renders and what the extension hears of it,
// local filtering, the detail pane's delayed clearing, the empty view and the action panels.
#include "server/extensions/views/extension_list_model.h"
#include "server/extensions/views/tests/extension_model_fixture.h"
#include "server/themes/theme_service.h"

#include <QLocale>
#include <QMimeData>
#include <QSignalSpy>
#include <QTimeZone>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace viewstest;

namespace {

using ListBench = ModelFixture<ExtensionListModel>;

// An item whose id is its title in lower case, with a one-action panel "Open <title>".
render::ListItemViewModel item(const std::string &title, bool withActions = true) {
  render::ListItemViewModel model;
  model.title = title;
  // std::tolower takes an int and is undefined for a negative value other than EOF, which a plain
  // char can be, hence the cast. item("A") gets the id "a", the one the selection messages below
  // carry.
  for (char c : title)
    model.id += char(std::tolower(static_cast<unsigned char>(c)));
  if (withActions)
    model.actions = render::ActionPannelModel{{}, {act("Open " + title, "open-" + model.id)}, {}};
  return model;
}

// The item comes in by value and goes out with its detail set. Markdown and metadata both name
// their owner ("value of A"), so a test can tell whose detail the pane holds from either one.
render::ListItemViewModel withDetail(render::ListItemViewModel model, const std::string &markdown) {
  render::ListItemDetailModel detail;
  detail.markdown = markdown;
  detail.metadata.push_back(render::MetadataLabel{"value of " + model.title, "Label", std::nullopt, std::nullopt});
  model.detail = std::move(detail);
  return model;
}

// The braces in the middle leave the subtitle empty, so the header shows the title alone.
render::ListSectionModel section(const std::string &title, std::vector<render::ListItemViewModel> items) {
  return render::ListSectionModel{title, {}, std::move(items)};
}

// The handler "sel" makes each selection told to the extension readable in takeSent() as sel
// ["<id>"].
render::ListModel list(std::vector<render::ListEntry> entries, bool filtering = true) {
  render::ListModel model;
  model.items = std::move(entries);
  model.filtering = filtering;
  model.onSelectionChange = "sel";
  return model;
}

// The rows as "# header" and "title".
Strings rows(const ExtensionListModel &model) {
  // Read through the roles, as a view reads them, and not from the sections, so header rows and
  // the order across sections are covered too.
  Strings result;
  for (int i = 0; i < model.rowCount(); ++i) {
    const QModelIndex index = model.index(i);
    if (index.data(SectionListModel::IsSectionRole).toBool())
      result.push_back("# " + index.data(SectionListModel::SectionNameRole).toString().toStdString());
    else
      result.push_back(index.data(SectionListModel::TitleRole).toString().toStdString());
  }
  return result;
}

// Headers take up row numbers but are passed over here, so the result can go straight to
// setSelectedIndex(). An unknown title fails the test without ending it, and the caller goes on
// with -1.
int rowOf(const ExtensionListModel &model, const std::string &title) {
  for (int i = 0; i < model.rowCount(); ++i)
    if (!model.index(i).data(SectionListModel::IsSectionRole).toBool() &&
        model.index(i).data(SectionListModel::TitleRole).toString().toStdString() == title)
      return i;
  ADD_FAILURE() << "no row " << title;
  return -1;
}

std::string selectedTitle(const ExtensionListModel &model) {
  return model.index(model.selectedIndex()).data(SectionListModel::TitleRole).toString().toStdString();
}

} // namespace

// Six rows come out: A on 0, the header of S on 1, B, C and E on 2 to 4, D on 5. D cannot join A's
// section without jumping over S, so each run of loose items gets a section of its own.
TEST(ExtensionListModel, LooseItemsAroundSectionsBecomeUntitledSectionsInPayloadOrder) {
  ListBench b;
  render::ListItemViewModel a = item("A");
  a.active = true;
  b.model.setExtensionData(list({a, section("S ({count})", {item("B"), item("C"), item("E")}), item("D")}), true);

  // An assertion that ends the test, because the lines after it index the sections up to 2.
  ASSERT_EQ(b.model.sections().size(), 3u);
  EXPECT_EQ(b.model.sections()[0]->title(), "");
  // The section keeps its title as the extension wrote it; {count} is replaced only in the text of
  // the header row.
  EXPECT_EQ(b.model.sections()[1]->title(), "S ({count})");
  EXPECT_EQ(b.model.sections()[2]->title(), "");
  EXPECT_EQ(rows(b.model), (Strings{"A", "# S (3)", "B", "C", "E", "D"}));

  // "isActive" is the item's flag; false on every other row, the header included.
  EXPECT_EQ(b.model.roleNames().value(ExtensionListSection::IsActiveRole), "isActive");
  std::vector<bool> active;
  // The role is asked of each row, the header on row 1 included, which has to answer false and not
  // borrow the flag of an item.
  for (int i = 0; i < b.model.rowCount(); ++i)
    active.push_back(b.model.index(i).data(ExtensionListSection::IsActiveRole).toBool());
  EXPECT_EQ(active, (std::vector<bool>{true, false, false, false, false, false}));

  // The header counts what the section shows after filtering.
  b.model.setFilter("b");
  // Of B, C and E only B matches, so {count} becomes 1. The loose sections of A and D have no
  // match and give no rows at all.
  EXPECT_EQ(rows(b.model), (Strings{"# S (1)", "B"}));
}

// A section's subtitle shows in its header after the title, or alone when it has no title.
TEST(ExtensionListModel, SectionSubtitlesShowInTheirHeaders) {
  ListBench b;
  // section() leaves the subtitle empty, so this test builds its sections with both texts given.
  const auto titled = [](std::string title, std::string subtitle, std::vector<render::ListItemViewModel> items) {
    return render::ListSectionModel{std::move(title), std::move(subtitle), std::move(items)};
  };
  // The four sections are the four combinations of title and subtitle. The last has neither and
  // gets no header, which is why Lime directly follows Kiwi.
  b.model.setExtensionData(list({titled("Fruit", "2 ripe", {item("Apple"), item("Pear")}),
                                 titled("", "Only a subtitle", {item("Fig")}), titled("Plain", "", {item("Kiwi")}),
                                 titled("", "", {item("Lime")})}),
                           true);
  EXPECT_EQ(rows(b.model), (Strings{"# Fruit \u00b7 2 ripe", "Apple", "Pear", "# Only a subtitle", "Fig", "# Plain",
                                    "Kiwi", "Lime"}));
}

// Each case starts from A, B, C on rows 0 to 2. The selection follows its id; when that is gone it
// stays on its row number, pulled back to the last row if the list got shorter and moved on if a
// header now stands there.
TEST(ExtensionListModel, ARenderKeepsTheSelectedItemByIdElseItsRow) {
  struct Case {
    const char *name;
    std::string select;
    render::ListModel next;
    int row;
    std::string title;
    Strings sent;
  };
  // In "moved", b goes from row 1 to row 2 and nothing is sent, since the id is the same. In
  // "dropped past the end", row 2 becomes row 0 of a one-row list. In the last case row 1 is now
  // the header of S, so the selection lands on 2.
  const std::vector<Case> cases = {
      {"moved", "B", list({item("C"), item("A"), item("B")}), 2, "B", {}},
      {"dropped", "B", list({item("A"), item("C"), item("D")}), 1, "C", {R"(sel ["c"])"}},
      {"dropped past the end", "C", list({item("A")}), 0, "A", {R"(sel ["a"])"}},
      {"dropped onto a header", "B", list({item("A"), section("S", {item("C"), item("D")})}), 2, "C",
       {R"(sel ["c"])"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ListBench b;
    b.model.setExtensionData(list({item("A"), item("B"), item("C")}), true);
    // This selection is itself told to the extension and logged, so both logs are emptied before
    // the render under test.
    b.model.setSelectedIndex(rowOf(b.model, c.select));
    b.takeSent();
    b.takeChanges();

    // With false as its second argument the render updates the rows it finds and keeps the
    // selection; true would reset the model and drop it.
    b.model.setExtensionData(c.next, false);

    EXPECT_EQ(b.model.selectedIndex(), c.row);
    EXPECT_EQ(selectedTitle(b.model), c.title);
    EXPECT_EQ(b.takeSent(), c.sent);
    // The rows were updated in place: the view keeps its scroll position.
    for (const std::string &change : b.takeChanges())
      EXPECT_NE(change, "reset");
    // The panel on screen is the selected item's, built from the new render.
    EXPECT_EQ(b.panel(), Strings{": Open " + c.title + "*"});
  }
}

// Both renders hold the same items, so only the reset can be the reason for the second message. An
// update in place would have kept the item by its id and sent nothing.
TEST(ExtensionListModel, AResetRenderMakesTheFirstSelectionTellTheExtensionAgain) {
  ListBench b;
  b.model.setExtensionData(list({item("A"), item("B")}), true);
  b.model.setSelectedIndex(0);
  EXPECT_EQ(b.takeSent(), Strings{R"(sel ["a"])"});
  // The first render logged a reset as well, which would make the exact comparison below see two.
  b.takeChanges();

  b.model.setExtensionData(list({item("A"), item("B")}), true);
  EXPECT_EQ(b.takeChanges(), Strings{"reset"});
  EXPECT_EQ(b.model.selectedIndex(), -1);
  // The view selects its first row after the reset: the same item, told again.
  b.model.setSelectedIndex(0);
  EXPECT_EQ(b.takeSent(), Strings{R"(sel ["a"])"});
  // Selecting it once more is no change.
  b.model.setSelectedIndex(0);
  EXPECT_EQ(b.takeSent(), Strings{});
}

TEST(ExtensionListModel, TypedTextFiltersEveryRenderWhileTheExtensionFiltersLocally) {
  struct Case {
    bool filtering;
    Strings afterTyping;
    Strings afterRender;
  };
  // "fo" matches foo and food but not bar. With filtering off the model shows whatever the
  // extension sends, and choosing the rows is left to the extension.
  const std::vector<Case> cases = {
      {true, {"foo", "food"}, {"foo", "fox"}},
      {false, {"foo", "bar", "food"}, {"foo", "bar", "fox"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.filtering ? "filtering on" : "filtering off");
    ListBench b;
    b.model.setExtensionData(list({item("foo"), item("bar"), item("food")}, c.filtering), true);
    b.takeChanges();
    b.model.setFilter("fo");
    EXPECT_EQ(rows(b.model), c.afterTyping);
    // Locally filtered text resets the list, so the view selects the first match.
    EXPECT_EQ(b.takeChanges(), c.filtering ? Strings{"reset"} : Strings{});

    // The filter is not set again here: the model has to remember "fo" and apply it to the new
    // items, so fox passes and bar does not.
    b.model.setExtensionData(list({item("foo"), item("bar"), item("fox")}, c.filtering), false);
    EXPECT_EQ(rows(b.model), c.afterRender);
  }
}

TEST(ExtensionListModel, TheFilterWeighsKeywordsKeepsPayloadOrderOnTiesAndHidesEmptySections) {
  ListBench b;
  // The same text as a keyword (0.3) ranks below it as a subtitle (0.5), whatever the payload order.
  render::ListItemViewModel byKeyword = item("Alpha");
  byKeyword.keywords = {"terminal"};
  render::ListItemViewModel bySubtitle = item("Beta");
  bySubtitle.subtitle = "terminal";
  // Zulu comes first but does not match, and Alpha stands before Beta, so the ranking has to swap
  // those two to pass.
  std::vector<render::ListEntry> entries = {item("Zulu"), byKeyword, bySubtitle};
  // More ties than a short insertion sort would see.
  std::vector<render::ListItemViewModel> ties;
  // All forty have the same title and so the same score. item() would give each of them the id
  // "term", so the ids are set by hand to tell the rows apart.
  for (int i = 0; i < 40; ++i) {
    render::ListItemViewModel tie = item("Term");
    tie.id = "tie-" + std::to_string(i);
    ties.push_back(std::move(tie));
  }
  entries.push_back(section("Ties", ties));
  entries.push_back(section("Nothing", {item("Yankee"), item("Xray")}));
  b.model.setExtensionData(list(std::move(entries)), true);

  b.model.setFilter("term");

  // Beta overtakes Alpha within their own section, while the sections themselves stay in payload
  // order. "Nothing" has no match and loses its header along with its rows.
  Strings expected = {"Beta", "Alpha", "# Ties"};
  expected.insert(expected.end(), 40, "Term");
  EXPECT_EQ(rows(b.model), expected);
  // A section without matches is hidden but still held: it counts here and shows its rows again
  // once the filter is cleared.
  ASSERT_EQ(b.model.sections().size(), 3u);
  // Only the ids reveal the order of equal titles. A sort that is not stable may shuffle equal
  // scores in a range this long.
  for (int i = 0; i < 40; ++i)
    EXPECT_EQ(b.model.sections()[1]->itemId(i).toStdString(), "tie-" + std::to_string(i));

  // Blanks alone keep nothing; clearing the text shows everything again in payload order.
  b.model.setFilter("  ");
  EXPECT_EQ(b.model.rowCount(), 0);
  b.model.setFilter("");
  // Three loose items, the header of Ties and its 40, the header of Nothing and its 2: 47 rows.
  EXPECT_EQ(b.model.rowCount(), 3 + 1 + 40 + 1 + 2);
  EXPECT_EQ(rows(b.model).front(), "Zulu");
}

TEST(ExtensionListModel, AStaleDetailPaneIsClearedAfterTheDelayUnlessAnotherDetailComesFirst) {
  ListBench b;
  // A and C have a detail and B has none, so going from 0 to 1 to 2 covers losing a detail and
  // gaining one.
  render::ListModel model = list({withDetail(item("A"), "# A"), item("B"), withDetail(item("C"), "# C")});
  model.isShowingDetail = true;
  QSignalSpy showing(&b.model, &ExtensionListModel::isShowingDetailChanged);
  b.model.setExtensionData(model, true);
  EXPECT_EQ(showing.count(), 1);
  EXPECT_TRUE(b.model.isShowingDetail());
  QSignalSpy changed(&b.model, &ExtensionListModel::detailChanged);
  QTimer *timer = b.model.detailTimer();
  EXPECT_TRUE(timer->isSingleShot());

  b.model.setSelectedIndex(0);
  EXPECT_EQ(b.model.detailMarkdown(), "# A");
  ASSERT_EQ(b.model.detailMetadata().size(), 1);
  EXPECT_EQ(b.model.detailMetadata()[0].toMap().value("value").toString(), "value of A");
  EXPECT_EQ(changed.count(), 1);

  // To an item without a detail: the pane stays until the timer runs out.
  b.model.setSelectedIndex(1);
  EXPECT_TRUE(timer->isActive());
  EXPECT_EQ(timer->interval(), 150);
  EXPECT_EQ(b.model.detailMarkdown(), "# A");
  // Invoking the signal by name runs what is connected to it at once, so the test need not wait
  // out the 150 ms.
  ASSERT_TRUE(QMetaObject::invokeMethod(timer, "timeout"));
  EXPECT_EQ(b.model.detailMarkdown(), "");
  EXPECT_TRUE(b.model.detailMetadata().isEmpty());
  // One change for showing A and one for clearing it; moving to B changed nothing by itself.
  EXPECT_EQ(changed.count(), 2);

  // Back to a detail within the delay: replaced at once, the clearing called off.
  b.model.setSelectedIndex(0);
  b.model.setSelectedIndex(1);
  EXPECT_TRUE(timer->isActive());
  // Were the timer left running, it would fire later and wipe the detail of C, which is the
  // selected item by then.
  b.model.setSelectedIndex(2);
  EXPECT_FALSE(timer->isActive());
  EXPECT_EQ(b.model.detailMarkdown(), "# C");
  EXPECT_EQ(b.model.detailMetadata()[0].toMap().value("value").toString(), "value of C");

  // A render that leaves the flag as it was says nothing of it.
  b.model.setExtensionData(model, false);
  EXPECT_EQ(showing.count(), 1);
  EXPECT_EQ(b.model.detailMarkdown(), "# C");
}

TEST(ExtensionListModel, WithoutASelectionTheEmptyViewsOrTheListsPanelIsOffered) {
  struct Case {
    const char *name;
    bool emptyViewActions;
    bool listActions;
    Strings panel;
  };
  // The first case offers both panels and shows that the empty view's goes before the list's.
  const std::vector<Case> cases = {
      {"empty view's panel", true, true, {": Create*"}},
      {"list's panel", false, true, {": Refresh*"}},
      {"neither", false, false, {"-"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ListBench b;
    b.model.setExtensionData(list({item("A")}), true);
    b.model.setSelectedIndex(0);
    // There has to be a panel from a selected item first; otherwise the "-" of the last case would
    // hold without anything having been cleared.
    ASSERT_EQ(b.panel(), Strings{": Open A*"});
    QSignalSpy cleared(&b.model, &SectionListModel::selectionCleared);

    render::ListModel empty = list({});
    empty.emptyView = render::EmptyViewModel{"Nothing", "", std::nullopt, std::nullopt};
    if (c.emptyViewActions)
      empty.emptyView->actions = panelOf("Create");
    if (c.listActions)
      empty.actions = panelOf("Refresh");
    b.model.setExtensionData(empty, true);

    EXPECT_EQ(b.panel(), c.panel);
    EXPECT_EQ(cleared.count() > 0, c.panel == Strings{"-"});
    if (c.panel != Strings{"-"}) {
      // Prepared like any panel: its first action runs on Return.
      ASSERT_NE(b.firstAction(), nullptr);
      // Calling front() on an empty list is undefined, so the test stops here if the action got no
      // shortcut.
      ASSERT_FALSE(b.firstAction()->shortcuts.isEmpty());
      EXPECT_EQ(b.firstAction()->shortcuts.front(), Keyboard::Shortcut(Qt::Key_Return, Qt::NoModifier));
    }
  }
}

TEST(ExtensionListModel, AnItemWithoutActionsOffersTheListsActions) {
  ListBench b;
  render::ListModel model = list({item("A"), item("B", false)});
  model.actions = panelOf("Refresh");
  b.model.setExtensionData(model, true);

  b.model.setSelectedIndex(0);
  EXPECT_EQ(b.panel(), Strings{": Open A*"});
  ASSERT_NE(b.firstAction(), nullptr);
  EXPECT_EQ(b.firstAction()->shortcuts.front(), Keyboard::Shortcut(Qt::Key_Return, Qt::NoModifier));
  b.model.setSelectedIndex(1);
  EXPECT_EQ(b.panel(), Strings{": Refresh*"});

  // Neither: the view is left without actions.
  b.model.setExtensionData(list({item("A"), item("B", false)}), false);
  // B is kept by its id, so the selection does not change. The panel still has to go, because the
  // list's actions it came from are no longer in the render.
  EXPECT_EQ(b.model.selectedIndex(), 1);
  EXPECT_EQ(b.panel(), Strings{"-"});

  // The panel's actions send the render's handlers.
  b.model.setSelectedIndex(0);
  // Selecting row 0 has just sent sel ["a"], which must not mix with what the action sends.
  b.takeSent();
  const_cast<AbstractAction *>(b.firstAction())->execute(&b.application);
  EXPECT_EQ(b.takeSent(), Strings{"open-a []"});
}

TEST(ExtensionListModel, TheEmptyStateComesFromTheEmptyViewElseNoResults) {
  struct Case {
    const char *name;
    std::optional<render::EmptyViewModel> emptyView;
    QString title;
    QString description;
    bool icon;
  };
  const ExtensionImageDescription image{QStringLiteral("https://example.com/empty.png"), std::nullopt, std::nullopt,
                                        std::nullopt};
  // The second case shows that the fallback depends on whether there is an empty view and not on
  // its title: an empty title stays empty and does not turn into "No results".
  const std::vector<Case> cases = {
      {"none", std::nullopt, "No results", "", false},
      {"empty title", render::EmptyViewModel{"", "Try another word", std::nullopt, std::nullopt}, "",
       "Try another word", false},
      {"with icon", render::EmptyViewModel{"Nothing here", "", render::ImageLike(image), std::nullopt},
       "Nothing here", "", true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ListBench b;
    QSignalSpy changed(&b.model, &ExtensionListModel::emptyViewChanged);
    render::ListModel model = list({});
    model.emptyView = c.emptyView;
    b.model.setExtensionData(model, true);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(b.model.emptyTitle(), c.title);
    EXPECT_EQ(b.model.emptyDescription(), c.description);
    EXPECT_EQ(b.model.emptyIcon().valid(), c.icon);
  }
}

TEST(ExtensionListModel, AccessoriesAndDragContentReachTheRows) {
  render::AccessoryModel tag;
  tag.content = render::AccessoryTag{ColorLike(QColor(255, 0, 0)), "pdf"};
  tag.tooltip = "Kind";
  tag.icon = render::ImageLike(ExtensionImageDescription{QStringLiteral("https://example.com/pdf.png"), {}, {}, {}});
  render::AccessoryModel plain;
  plain.content = render::AccessoryText{std::nullopt, "2 days ago"};

  // A tag brings its colour with it and sets isTag; plain text without a colour, an icon or a
  // tooltip leaves the first two unset and the tooltip empty.
  const ListItemAccessory fromTag = toListItemAccessory(tag);
  EXPECT_EQ(fromTag.text, "pdf");
  EXPECT_TRUE(fromTag.isTag);
  EXPECT_EQ(fromTag.tooltip, "Kind");
  ASSERT_TRUE(fromTag.color.has_value());
  // std::get throws if the colour is held as another alternative, so this line also checks that
  // the QColor was not converted.
  EXPECT_EQ(std::get<QColor>(*fromTag.color), QColor(255, 0, 0));
  ASSERT_TRUE(fromTag.icon.has_value());
  EXPECT_TRUE(fromTag.icon->isValid());
  const ListItemAccessory fromText = toListItemAccessory(plain);
  EXPECT_EQ(fromText.text, "2 days ago");
  EXPECT_FALSE(fromText.isTag);
  EXPECT_FALSE(fromText.color.has_value());
  EXPECT_FALSE(fromText.icon.has_value());
  EXPECT_EQ(fromText.tooltip, "");

  ListBench b;
  render::ListItemViewModel dragged = item("A");
  dragged.accessories = {tag, plain};
  dragged.dragContent = render::DragContentSpec{.text = "dragged text", .html = std::nullopt, .urls = {}};
  b.model.setExtensionData(list({dragged, item("B")}), true);

  const QVariantList accessories = b.model.index(0).data(SectionListModel::ItemAccessoryRole).toList();
  ASSERT_EQ(accessories.size(), 2);
  EXPECT_EQ(accessories[0].toMap().value("text").toString(), "pdf");
  EXPECT_EQ(accessories[1].toMap().value("text").toString(), "2 days ago");
  EXPECT_TRUE(b.model.index(0).data(SectionListModel::IsDraggableRole).toBool());
  EXPECT_FALSE(b.model.index(1).data(SectionListModel::IsDraggableRole).toBool());
  // Both items are loose and share the one untitled section, so the item numbers 0 and 1 are their
  // rows too. B has no drag content and gives null.
  const std::unique_ptr<QMimeData> mime = b.model.sections()[0]->createMimeData(0);
  ASSERT_NE(mime, nullptr);
  EXPECT_EQ(mime->text(), "dragged text");
  EXPECT_EQ(b.model.sections()[0]->createMimeData(1), nullptr);
}

render::AccessoryModel dateAccessory(const QDateTime &time, std::optional<std::string> tooltip = std::nullopt) {
  render::AccessoryModel accessory;
  accessory.content = render::AccessoryDate{ColorLike(QColor(0, 128, 0)), time};
  accessory.tooltip = std::move(tooltip);
  return accessory;
}

// A row without accessories gives an empty map, whose values read as empty, so no caller indexes
// an empty list.
QVariantMap firstAccessory(const ExtensionListModel &model, int row) {
  const QVariantList accessories = model.index(row).data(SectionListModel::ItemAccessoryRole).toList();
  return accessories.isEmpty() ? QVariantMap() : accessories[0].toMap();
}

// A date shows as the span to the model's clock as the row is read, with the full time as its
// tooltip unless the extension gave one; while a render holds dates the rows are read again once
// a minute, so "now" moves on, and a render without any stops that.
TEST(ExtensionListModel, DatesShowHowLongAgoTheyAreAndMoveOnWithTheClock) {
  ThemeService::instance(); // the accessories' colours are the installed theme's
  const QDateTime noon(QDate(2026, 3, 1), QTime(12, 0), QTimeZone::UTC);
  // The clock captures this variable by reference: assigning to it moves the model's time, with no
  // real waiting.
  QDateTime now = noon;
  ListBench b;
  b.model.setClock([&now] { return now; });
  render::ListItemViewModel dated = item("Dated");
  // Three hours before the clock's noon reads "3h", while the 20 seconds of the next item are
  // still "now".
  dated.accessories = {dateAccessory(noon.addSecs(-3 * 3600))};
  render::ListItemViewModel fresh = item("Fresh");
  fresh.accessories = {dateAccessory(noon.addSecs(-20), "Saved")};
  b.model.setExtensionData(list({dated, fresh, item("Plain")}), true);

  const QVariantMap threeHours = firstAccessory(b.model, 0);
  EXPECT_EQ(threeHours.value("text").toString(), "3h");
  EXPECT_EQ(threeHours.value("fill").toBool(), false);
  EXPECT_TRUE(threeHours.contains("color"));
  const QString tooltip = threeHours.value("tooltip").toString();
  // The tooltip is in local time, so the expected parts are converted as well and the test holds
  // in whatever time zone it runs.
  const QDateTime local = noon.addSecs(-3 * 3600).toLocalTime();
  EXPECT_TRUE(tooltip.contains(QString::number(local.date().year()))) << tooltip.toStdString();
  EXPECT_TRUE(tooltip.contains(QLocale::system().toString(local.time(), QLocale::ShortFormat))) << tooltip.toStdString();
  EXPECT_EQ(firstAccessory(b.model, 1).value("text").toString(), "now");
  EXPECT_EQ(firstAccessory(b.model, 1).value("tooltip").toString(), "Saved");

  EXPECT_TRUE(b.model.relativeTimeTimer()->isActive());
  EXPECT_EQ(b.model.relativeTimeTimer()->interval(), ExtensionListModel::kRelativeTimeRefreshMs);
  QSignalSpy changed(&b.model, &QAbstractItemModel::dataChanged);
  // Two hours on, 3h becomes 5h, and the item of 20 seconds becomes 2h.
  now = noon.addSecs(2 * 3600);
  ASSERT_TRUE(QMetaObject::invokeMethod(b.model.relativeTimeTimer(), "timeout"));
  // One signal spans rows 0 to 2, the undated one included, and names only the accessory role, so
  // the view need not read the other roles again.
  ASSERT_EQ(changed.count(), 1);
  EXPECT_EQ(changed[0][0].value<QModelIndex>().row(), 0);
  EXPECT_EQ(changed[0][1].value<QModelIndex>().row(), 2);
  EXPECT_EQ(changed[0][2].value<QList<int>>(), QList<int>{SectionListModel::ItemAccessoryRole});
  EXPECT_EQ(firstAccessory(b.model, 0).value("text").toString(), "5h");
  EXPECT_EQ(firstAccessory(b.model, 1).value("text").toString(), "2h");

  b.model.setExtensionData(list({item("Plain")}), false);
  EXPECT_FALSE(b.model.relativeTimeTimer()->isActive());
  // The first of these two renders has no dates and stops the timer; this one has to start it
  // again.
  b.model.setExtensionData(list({section("S", {dated})}), false);
  EXPECT_TRUE(b.model.relativeTimeTimer()->isActive()) << "dates in a section count too";
}
