// The extension grid model over real sections and a real navigation controller: layout values
// across renders, sections from a render, cell colours, the selected cell across renders and what
// the extension hears of it, local filtering and the panels without a selection.
#include "server/extensions/views/extension_grid_model.h"
#include "server/extensions/views/tests/extension_model_fixture.h"
#include "server/themes/theme_service.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace viewstest;

namespace {

using GridBench = ModelFixture<ExtensionGridModel>;

// A cell whose id is its title in lower case, showing an image, with a panel "Open <title>".
render::GridItemViewModel cell(const std::string &title, bool withActions = true) {
  // The id is what the expected messages are built from: cell("Food") gets the id "food", so
  // selecting it is later compared with sel ["food"]. Tests that need an item to count as the same
  // one across renders reuse its title, since an equal title gives an equal id.
  render::GridItemViewModel model;
  model.title = title;
  // The cast matters because std::tolower is undefined for negative values other than EOF, which a
  // plain char can hold for non-ASCII text.
  for (char c : title)
    model.id += char(std::tolower(static_cast<unsigned char>(c)));
  // Putting the id in the address makes the image differ per cell, so the colour test can tell
  // that cell("B") shows b.png.
  model.content = render::ImageLike(
      ExtensionImageDescription{QString::fromStdString("https://example.com/" + model.id + ".png"), {}, {}, {}});
  // Passing false leaves the actions unset, which lets a test see what is offered when the
  // selected cell has no panel of its own.
  if (withActions)
    model.actions = render::ActionPannelModel{{}, {act("Open " + title, "open-" + model.id)}, {}};
  return model;
}

// Replaces just the content of a normal cell, so id, title and panel stay as cell() made them and
// the image is gone.
render::GridItemViewModel swatch(const std::string &title, ColorLike color) {
  render::GridItemViewModel model = cell(title);
  model.content = std::move(color);
  return model;
}

render::GridSectionModel section(const std::string &title, std::vector<render::GridItemViewModel> items) {
  render::GridSectionModel model;
  model.title = title;
  model.items = std::move(items);
  return model;
}

// The handler name "sel" comes back at the front of each selection message, as in sel ["a"], and
// the tests compare that whole text.
render::GridModel grid(std::vector<render::GridEntry> entries, bool filtering = true) {
  render::GridModel model;
  model.items = std::move(entries);
  model.filtering = filtering;
  model.onSelectionChange = "sel";
  return model;
}

// The rows as "# header" or the cells' titles joined by spaces.
Strings rows(const ExtensionGridModel &model) {
  // Cells that share a row end up in one string, so the result also pins where rows break: "B C"
  // is one row of two cells, while "B", "C" would be two rows.
  Strings result;
  for (int i = 0; i < model.rowCount(); ++i) {
    const QModelIndex index = model.index(i);
    if (index.data(SectionGridModel::IsSectionRole).toBool()) {
      result.push_back("# " + index.data(SectionGridModel::SectionNameRole).toString().toStdString());
      continue;
    }
    std::string line;
    for (const QVariant &each : index.data(SectionGridModel::RowCellsRole).toList())
      line += (line.empty() ? "" : " ") + each.value<GridCellData>().title.toStdString();
    result.push_back(line);
  }
  return result;
}

// The first cell of the first cell row.
GridCellData firstCell(const ExtensionGridModel &model) {
  // Header rows yield no cells here and are passed over, so a grid that opens with a titled
  // section still gives its first real cell.
  for (int i = 0; i < model.rowCount(); ++i) {
    const QVariantList cells = model.index(i).data(SectionGridModel::RowCellsRole).toList();
    if (!cells.isEmpty())
      return cells.front().value<GridCellData>();
  }
  // ADD_FAILURE marks the test as failed without leaving the function, so a default cell is
  // returned and the caller's own checks still run.
  ADD_FAILURE() << "no cells";
  return {};
}

// Section first, then the item within that section, both counted from 0; "-1,-1" means nothing is
// selected.
std::string selection(const ExtensionGridModel &model) {
  return std::to_string(model.selectedSection()) + "," + std::to_string(model.selectedItem());
}

} // namespace

TEST(ExtensionGridModel, ColumnsAndAspectRatioStayWhenARenderLeavesThemOut) {
  struct Render {
    // Missing columns are an empty optional, but the ratio is a plain double, so a value of 0 or
    // below plays the part of "not given" and leaves the previous ratio in force.
    std::optional<int> columns;
    double aspectRatio = 1.0;
  };
  struct Case {
    const char *name;
    std::vector<Render> renders;
    int columns;
    double aspectRatio;
  };
  // The first case pins 8 as the column count before any render names one. A count of 0 is not
  // treated as absent: it is raised to 1.
  const std::vector<Case> cases = {
      {"first grid without columns", {{std::nullopt, 1.0}}, 8, 1.0},
      {"columns 5, then absent", {{5, 1.0}, {std::nullopt, 1.0}}, 5, 1.0},
      {"columns below 1", {{0, 1.0}}, 1, 1.0},
      {"ratio 1.5", {{std::nullopt, 1.5}}, 8, 1.5},
      {"ratio 1.5, then 0", {{std::nullopt, 1.5}, {std::nullopt, 0.0}}, 8, 1.5},
      {"ratio 1.5, then -1", {{std::nullopt, 1.5}, {std::nullopt, -1.0}}, 8, 1.5},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh bench per case is needed because the model remembers columns and ratio; a shared one
    // would carry the 5 columns of one case into the next.
    GridBench b;
    for (const Render &r : c.renders) {
      render::GridModel model = grid({cell("A"), cell("B")});
      model.columns = r.columns;
      model.aspectRatio = r.aspectRatio;
      // Each render here passes true, so the values are shown to survive even a render that resets
      // the model.
      b.model.setExtensionData(model, true);
    }
    EXPECT_EQ(b.model.columns(), c.columns);
    EXPECT_DOUBLE_EQ(b.model.aspectRatio(), c.aspectRatio);
    // Loose cells have no header, so row 0 is already a cell row, and it must report the grid's
    // values as its section has none of its own.
    EXPECT_EQ(b.model.index(0).data(SectionGridModel::RowColumnsRole).toInt(), c.columns);
    EXPECT_DOUBLE_EQ(b.model.index(0).data(SectionGridModel::RowAspectRatioRole).toDouble(), c.aspectRatio);
  }
}

TEST(ExtensionGridModel, FitAndInsetAreSetByEveryRenderAndSectionsKeepTheirOwnInset) {
  GridBench b;
  QSignalSpy fitChanged(&b.model, &ExtensionGridModel::fitChanged);
  // The section sets all three layout values to something other than the grid's, so a row that
  // wrongly took the grid's value would show up in the checks below.
  render::GridSectionModel framed = section("Framed", {cell("B")});
  framed.inset = render::GridInset::Large;
  framed.columns = 3;
  framed.aspectRatio = 2.0;
  render::GridModel model = grid({cell("A"), framed});
  model.fit = render::GridFit::Fill;
  model.inset = render::GridInset::Large;
  b.model.setExtensionData(model, true);

  EXPECT_EQ(b.model.fit(), 1);
  EXPECT_EQ(fitChanged.count(), 1);
  // A filled cell ignores the grid's inset; the section's own still counts for its rows.
  EXPECT_DOUBLE_EQ(b.model.inset(), 0.0);
  // Asserted rather than expected because the indexes below depend on it: row 0 holds A, row 1 is
  // the header and row 2 holds B.
  ASSERT_EQ(rows(b.model), (Strings{"A", "# Framed", "B"}));
  EXPECT_DOUBLE_EQ(b.model.index(0).data(SectionGridModel::RowInsetRole).toDouble(), 0.0);
  EXPECT_DOUBLE_EQ(b.model.index(2).data(SectionGridModel::RowInsetRole).toDouble(), 0.25);
  EXPECT_EQ(b.model.index(2).data(SectionGridModel::RowColumnsRole).toInt(), 3);
  EXPECT_DOUBLE_EQ(b.model.index(2).data(SectionGridModel::RowAspectRatioRole).toDouble(), 2.0);

  // Every render sets both again.
  struct Step {
    render::GridFit fit;
    render::GridInset inset;
    double expected;
  };
  // The last two steps share a fit and differ in inset, which shows that the inset changes by
  // itself and that fitChanged stays quiet when the fit is the same.
  for (const Step &step : {Step{render::GridFit::Contain, render::GridInset::Medium, 0.15},
                           Step{render::GridFit::Stretch, render::GridInset::Small, 0.1},
                           Step{render::GridFit::Stretch, render::GridInset::Zero, 0.0}}) {
    model.fit = step.fit;
    model.inset = step.inset;
    b.model.setExtensionData(model, false);
    EXPECT_EQ(b.model.fit(), int(step.fit));
    EXPECT_DOUBLE_EQ(b.model.inset(), step.expected);
  }
  EXPECT_EQ(fitChanged.count(), 3); // to fill, to contain, to stretch; not for stretch again
}

TEST(ExtensionGridModel, LooseItemsBecomeUntitledSectionsWithoutLayoutValues) {
  GridBench b;
  render::GridSectionModel first = section("First", {cell("B"), cell("C")});
  first.columns = 2;
  // Neighbouring loose items share one section and a real section ends the run: D and E go
  // together, while A and G each stand alone. Seven entries therefore make five sections.
  b.model.setExtensionData(grid({cell("A"), first, cell("D"), cell("E"), section("Second", {cell("F")}), cell("G")}),
                           true);

  const auto &sections = b.model.sections();
  ASSERT_EQ(sections.size(), 5u);
  Strings titles;
  for (const auto &each : sections)
    titles.push_back(each->title().toStdString());
  EXPECT_EQ(titles, (Strings{"", "First", "", "Second", ""}));
  // Positions 0, 2 and 4 are the untitled runs. Their layout values must be empty optionals, not
  // copies of the grid's, so that rows fall back to whatever the grid currently says.
  for (std::size_t i : {0u, 2u, 4u}) {
    EXPECT_FALSE(sections[i]->columns().has_value());
    EXPECT_FALSE(sections[i]->aspectRatio().has_value());
    EXPECT_FALSE(sections[i]->inset().has_value());
  }
  EXPECT_EQ(sections[1]->columns(), 2);
  // Untitled sections add no header row, so A, "D E" and G appear without a "# " line before them.
  EXPECT_EQ(rows(b.model), (Strings{"A", "# First", "B C", "D E", "# Second", "F", "G"}));
  // A reset render selects the first cell and says so.
  EXPECT_EQ(selection(b.model), "0,0");
  EXPECT_EQ(b.takeSent(), Strings{R"(sel ["a"])"});
}

// As in a list, a section's subtitle shows in its header after the title, or alone.
TEST(ExtensionGridModel, SectionSubtitlesShowInTheirHeaders) {
  GridBench b;
  const auto titled = [](std::string title, std::string subtitle, std::vector<render::GridItemViewModel> items) {
    render::GridSectionModel model = section(title, std::move(items));
    model.subtitle = std::move(subtitle);
    return model;
  };
  b.model.setExtensionData(grid({titled("Photos", "12 new", {cell("A")}), titled("", "Only a subtitle", {cell("B")}),
                                 titled("Plain", "", {cell("C")})}),
                           true);
  // The middle dot joins the two parts only when both are present. toStdString returns UTF-8, so
  // this literal has to be compiled as UTF-8 for the comparison to hold.
  EXPECT_EQ(rows(b.model),
            (Strings{"# Photos \u00b7 12 new", "A", "# Only a subtitle", "B", "# Plain", "C"}));
}

TEST(ExtensionGridModel, ACellShowsItsColourAsTextOrItsImage) {
  ThemeService *themes = ThemeService::instance();
  struct Case {
    const char *name;
    const QString &theme;
    ColorLike color;
    QString expected;
  };
  // Read from the theme instead of written out, so a change to the palette does not break the
  // test. HexArgb puts alpha first, giving #AARRGGBB.
  const QString accentDark = themes->findTheme(kDarkThemeId)->color(ThemeColorRole::AccentBlue).name(QColor::HexArgb);
  // QColor takes alpha last but the text has it first, so (0x11, 0x22, 0x33, 0x80) becomes
  // "#80112233". Colours that arrive as text, such as "red" or the sides of a pair, come through
  // as written with no alpha added.
  const std::vector<Case> cases = {
      {"named colour", kDarkThemeId, ThemeColorRole::AccentBlue, accentDark},
      {"pair in a light theme", kLightThemeId, LightDarkColor{"#ffffff", "#000000"}, "#ffffff"},
      {"pair in a dark theme", kDarkThemeId, LightDarkColor{"#ffffff", "#000000"}, "#000000"},
      {"literal", kDarkThemeId, QColor(0x11, 0x22, 0x33, 0x80), "#80112233"},
      {"colour text", kDarkThemeId, QStringLiteral("red"), "red"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The theme is set before the model is built and read, so both happen under the theme that the
    // case names.
    ASSERT_TRUE(themes->setTheme(c.theme));
    GridBench b;
    b.model.setExtensionData(grid({swatch("A", c.color), cell("B")}), true);
    const QVariantList cells = b.model.index(0).data(SectionGridModel::RowCellsRole).toList();
    ASSERT_EQ(cells.size(), 2);
    // Colour and icon exclude each other: the swatch has an empty icon and the image cell an empty
    // colour.
    EXPECT_EQ(cells[0].value<GridCellData>().color, c.expected);
    EXPECT_EQ(cells[0].value<GridCellData>().icon, "");
    EXPECT_EQ(cells[1].value<GridCellData>().color, "");
    EXPECT_EQ(cells[1].value<GridCellData>().icon,
              ImageURL::fromImageLike(std::get<render::ImageLike>(cell("B").content)).toString());
    // The check above uses the same conversion as its expected value, so this one looks for the
    // literal address as well.
    EXPECT_TRUE(cells[1].value<GridCellData>().icon.contains("https://example.com/b.png"));
  }
  // The theme service is one shared instance that outlives this test, so the dark theme is put
  // back for whatever runs next in the process.
  ASSERT_TRUE(themes->setTheme(kDarkThemeId));
}

TEST(ExtensionGridModel, TheSelectedPositionIsKeptAndAnotherItemThereIsToldToTheExtension) {
  struct Case {
    const char *name;
    render::GridModel next;
    std::string selection;
    Strings sent;
    Strings panel;
  };
  // Position wins over identity. When B moves to the front, the selection stays at 0,1, where A
  // now sits, and the extension is told "a". A message is due only if the id at the selected
  // position differs from before; if the position no longer exists, the selection falls back to
  // 0,0.
  const std::vector<Case> cases = {
      {"same item", grid({cell("A"), cell("B"), cell("C")}), "0,1", {}, {": Open B*"}},
      {"another item at the cell", grid({cell("A"), cell("X"), cell("C")}), "0,1", {R"(sel ["x"])"}, {": Open X*"}},
      {"the item moved away", grid({cell("B"), cell("A"), cell("C")}), "0,1", {R"(sel ["a"])"}, {": Open A*"}},
      {"the cell is gone", grid({cell("A")}), "0,0", {R"(sel ["a"])"}, {": Open A*"}},
      {"the cell is gone, in a section of its own now", grid({section("S", {cell("C")})}), "0,0",
       {R"(sel ["c"])"}, {": Open C*"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    GridBench b;
    b.model.setExtensionData(grid({cell("A"), cell("B"), cell("C")}), true);
    b.model.select(0, 1);
    // The reset render reports "a" and select reports "b". Taking both here empties the record, so
    // the later check sees just what the second render sent.
    EXPECT_EQ(b.takeSent(), (Strings{R"(sel ["a"])", R"(sel ["b"])"}));
    b.takeChanges();

    b.model.setExtensionData(c.next, false);

    EXPECT_EQ(selection(b.model), c.selection);
    EXPECT_EQ(b.takeSent(), c.sent);
    EXPECT_EQ(b.panel(), c.panel);
    // The selection has to carry over through ordinary row changes; a model reset would show up in
    // this list.
    for (const std::string &change : b.takeChanges())
      EXPECT_NE(change, "reset");
  }
}

TEST(ExtensionGridModel, TypingWhileTheExtensionFiltersLocallyResetsAndSelectsTheFirstMatch) {
  struct Case {
    bool filtering;
    Strings rows;
    std::string selection;
    Strings sent;
    Strings changes;
  };
  // "fo" matches Food and Fox regardless of case, but not Bar. With filtering off, the same text
  // changes neither rows nor selection and sends nothing.
  const std::vector<Case> cases = {
      {true, {"Food Fox"}, "0,0", {R"(sel ["food"])"}, {"reset"}},
      {false, {"Bar Food Fox"}, "0,2", {}, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.filtering ? "filtering on" : "filtering off");
    GridBench b;
    b.model.setExtensionData(grid({cell("Bar"), cell("Food"), cell("Fox")}, c.filtering), true);
    // Starting on Fox at 0,2 makes the jump to the first match visible; from 0,0 an untouched
    // selection would look the same.
    b.model.select(0, 2);
    b.takeSent();
    b.takeChanges();

    b.model.setFilter("fo");

    EXPECT_EQ(rows(b.model), c.rows);
    EXPECT_EQ(selection(b.model), c.selection);
    EXPECT_EQ(b.takeSent(), c.sent);
    EXPECT_EQ(b.takeChanges(), c.changes);

    // The text stays for the next render.
    b.model.setExtensionData(grid({cell("Bar"), cell("Fog"), cell("Fox")}, c.filtering), false);
    // No new setFilter call is made, so Bar missing from the filtered rows proves that the earlier
    // text was applied to the new items.
    EXPECT_EQ(rows(b.model), c.filtering ? Strings{"Fog Fox"} : Strings{"Bar Fog Fox"});
  }
}

TEST(ExtensionGridModel, WithoutCellsTheEmptyViewsOrTheGridsPanelIsOffered) {
  struct Case {
    const char *name;
    bool emptyViewActions;
    bool gridActions;
    Strings panel;
  };
  // The first case supplies both panels to show that the empty view's comes before the grid's.
  const std::vector<Case> cases = {
      {"empty view's panel", true, true, {": Create*"}},
      {"grid's panel", false, true, {": Refresh*"}},
      {"neither", false, false, {"-"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    GridBench b;
    // Begins with a selected cell, so the test also covers its panel being replaced once the cells
    // are gone.
    b.model.setExtensionData(grid({cell("A")}), true);
    ASSERT_EQ(b.panel(), Strings{": Open A*"});

    render::GridModel empty = grid({});
    empty.emptyView = render::EmptyViewModel{"", "Try again", std::nullopt, std::nullopt};
    if (c.emptyViewActions)
      empty.emptyView->actions = panelOf("Create");
    if (c.gridActions)
      empty.actions = panelOf("Refresh");
    b.model.setExtensionData(empty, false);

    EXPECT_EQ(selection(b.model), "-1,-1");
    EXPECT_EQ(b.panel(), c.panel);
    // An empty view with an empty title keeps it; the "No results" text appears when no empty view
    // was given at all, as the next test shows.
    EXPECT_EQ(b.model.emptyTitle(), "");
    EXPECT_EQ(b.model.emptyDescription(), "Try again");
  }
}

TEST(ExtensionGridModel, CellsWithoutActionsOfferTheGridsAndPositionsOutOfRangeAreEmpty) {
  GridBench b;
  render::GridModel model = grid({cell("A", false), cell("B")});
  model.actions = panelOf("Refresh");
  b.model.setExtensionData(model, true);
  // The reset render selects A, which has no actions, so the grid's panel stands in even though B
  // has one of its own.
  EXPECT_EQ(b.panel(), Strings{": Refresh*"});
  EXPECT_EQ(b.model.emptyTitle(), "No results");
  EXPECT_FALSE(b.model.emptyIcon().isValid());

  // This render leaves out the grid's actions too, so the earlier Refresh panel must not linger.
  b.model.setExtensionData(grid({cell("A", false), cell("B")}), false);
  EXPECT_EQ(b.panel(), Strings{"-"});

  // The section holds two cells, so 0 and 1 are valid, 2 is the first position past the end and -1
  // lies before the start.
  ExtensionGridSection &section = *b.model.sections().front();
  EXPECT_EQ(section.cellTitle(2), "");
  EXPECT_EQ(section.cellTooltip(-1), "");
  EXPECT_FALSE(section.cellIcon(2).has_value());
  EXPECT_FALSE(section.cellColor(2).has_value());
  EXPECT_FALSE(section.isDraggable(2));
  EXPECT_EQ(section.actionPanel(2), nullptr);
  // Drops the messages from the renders above, so the next check sees just what the out-of-range
  // selection sends, which must be nothing.
  b.takeSent();
  section.onItemSelected(2);
  EXPECT_EQ(b.takeSent(), Strings{});
  EXPECT_EQ(firstCell(b.model).title, "A");
}
