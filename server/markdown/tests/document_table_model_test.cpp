// Table rows measured as rich text at the table's font, width, padding and line height, numbered
// for the selection, updated row by row as the table grows, and measured again when images of
// their cells get their sizes.
#include "server/markdown/document_images.h"
#include "server/markdown/document_table_model.h"

#include <QAbstractItemModelTester>
#include <QQmlEngine>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// A cell is a map with its rich text under "html"; a row is a list of such maps.
QVariantMap tableCell(const QString &html) { return {{QStringLiteral("html"), html}}; }
QVariantList tableRow(std::initializer_list<const char *> cells) {
  QVariantList row;
  for (const char *cell : cells)
    row.append(tableCell(QString::fromUtf8(cell)));
  return row;
}

// Expected heights come from the model's own measuring function at the model's font, so the tests
// compare sums and not pixel values that depend on the installed fonts.
struct TestedTable {
  TestedTable() {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(14);
    model.setFont(font);
  }
  double height(int row) const { return model.data(model.index(row), DocumentTableModel::RowHeightRole).toDouble(); }
  int offset(int row) const { return model.data(model.index(row), DocumentTableModel::SelectionOffsetRole).toInt(); }
  bool header(int row) const { return model.data(model.index(row), DocumentTableModel::HeaderRole).toBool(); }
  // The default width of 24 is what the default cell leaves for text: 40 wide less 8 of padding on
  // either side. Header cells are measured in bold, so their expected height needs `bold` set.
  double line(const QString &html, bool bold = false, double width = 24) const {
    QFont font = model.font();
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    return DocumentTableModel::measureCellHeight(html, font, width, model.lineHeight(), nullptr);
  }

  DocumentTableModel model;
  // Declared after the model, so it attaches to a constructed model and goes before it. In Fatal
  // mode an inconsistent row count, index or change signal aborts the run, in each test that uses
  // this struct.
  QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};
};

TEST(DocumentTableModelTest, StartsEmptyWithItsMeasures) {
  const DocumentTableModel model;
  EXPECT_TRUE(model.headers().isEmpty());
  EXPECT_TRUE(model.rows().isEmpty());
  EXPECT_EQ(model.font(), QFont());
  EXPECT_EQ(model.cellWidth(), 40.0);
  EXPECT_EQ(model.cellPadding(), 8.0);
  EXPECT_EQ(model.lineHeight(), 1.0);
  EXPECT_EQ(model.rowCount(), 0);
}

// A row's height is 16 of padding, its tallest cell and 1 for a separator, which the last row does
// not have. A row's offset is the selection number of its first cell: three header cells put the
// first body row at 3, and its three cells put the next at 6.
TEST(DocumentTableModelTest, RowsAreMeasuredWithSeparatorsAndNumbered) {
  TestedTable table;
  table.model.setHeaders(tableRow({"a", "b", "c"}));
  ASSERT_EQ(table.model.rowCount(), 1);
  EXPECT_TRUE(table.header(0));
  const double headerLine = table.line(QStringLiteral("a"), true);
  EXPECT_GT(headerLine, 0);
  EXPECT_EQ(table.height(0), 16 + headerLine) << "headers only: no separator";

  table.model.setRows({tableRow({"1", "2", "3"}), tableRow({"4", "5"})});
  ASSERT_EQ(table.model.rowCount(), 3);
  const double bodyLine = table.line(QStringLiteral("1"));
  EXPECT_EQ(table.height(0), 16 + headerLine + 1);
  EXPECT_EQ(table.height(1), 16 + bodyLine + 1);
  EXPECT_EQ(table.height(2), 16 + bodyLine);
  EXPECT_EQ(table.offset(0), 0);
  EXPECT_EQ(table.offset(1), 3);
  EXPECT_EQ(table.offset(2), 6);
  EXPECT_FALSE(table.header(1));
  EXPECT_EQ(table.model.data(table.model.index(2), DocumentTableModel::CellsRole).toList().size(), 2);
  // Row 3 is past the end, so the index is invalid and the data must be an invalid variant.
  EXPECT_FALSE(table.model.data(table.model.index(3), DocumentTableModel::CellsRole).isValid());
  EXPECT_EQ(table.model.roleNames().value(DocumentTableModel::RowHeightRole), "rowHeight");

  // The body rows move up by one, so the numbering starts again at 0 with the first of them.
  table.model.setHeaders({});
  EXPECT_EQ(table.model.rowCount(), 2);
  EXPECT_FALSE(table.header(0)) << "without headers the first body row is not bold";
  EXPECT_EQ(table.offset(0), 0);
}

TEST(DocumentTableModelTest, WrappedCellsAndLineHeightMakeRowsTaller) {
  TestedTable table;
  // Leaves 40 for text after the padding: room for one "wrap" but not two, so the cell takes three
  // lines, the same as the forced breaks measured below.
  table.model.setCellWidth(16 + 40);
  table.model.setRows({tableRow({"one"}), tableRow({"wrap wrap wrap", "x"})});
  const double one = table.line(QStringLiteral("one"), false, 40);
  const double three = table.line(QStringLiteral("a<br>b<br>c"), false, 40);
  EXPECT_GT(three, 2.5 * one);
  EXPECT_EQ(table.height(1), 16 + three) << "the tallest cell sets the row";

  const double before = table.height(1);
  table.model.setLineHeight(1.5);
  EXPECT_GT(table.height(1), before);
}

// The setter gets the default width of 40, so neither signal may come.
TEST(DocumentTableModelTest, EqualValuesChangeNothingAndNarrowColumnsMeasureAtOnePixel) {
  TestedTable table;
  // The explicit QVariant keeps the row nested as one element; braces around a single list could
  // copy that list instead and turn its cells into rows.
  table.model.setRows(QVariantList{QVariant(tableRow({"ab"}))});
  QSignalSpy widths(&table.model, &DocumentTableModel::cellWidthChanged);
  QSignalSpy changes(&table.model, &QAbstractItemModel::dataChanged);
  table.model.setCellWidth(40);
  EXPECT_EQ(widths.count(), 0);
  EXPECT_EQ(changes.count(), 0);

  // Padding of 20 on both sides uses up the whole width of 40, leaving 0 for text, which is
  // measured at 1 instead.
  table.model.setCellPadding(20);
  EXPECT_EQ(table.height(0), 40 + table.line(QStringLiteral("ab"), false, 1));
  EXPECT_GT(table.line(QStringLiteral("ab"), false, 1), table.line(QStringLiteral("ab"), false, 100))
      << "at one pixel the word breaks anywhere";
}

// With the header at row 0, the former last row is row 2 and the new one is row 3. Row 2 changes
// only because it now needs a separator.
TEST(DocumentTableModelTest, AnAppendedRowChangesOnlyTheFormerLastRow) {
  TestedTable table;
  table.model.setHeaders(tableRow({"h"}));
  table.model.setRows({tableRow({"1"}), tableRow({"2"})});
  QSignalSpy changes(&table.model, &QAbstractItemModel::dataChanged);
  QSignalSpy inserts(&table.model, &QAbstractItemModel::rowsInserted);
  QSignalSpy removals(&table.model, &QAbstractItemModel::rowsRemoved);
  const double lastBefore = table.height(2);
  table.model.setRows({tableRow({"1"}), tableRow({"2"}), tableRow({"3"})});
  ASSERT_EQ(changes.count(), 1);
  EXPECT_EQ(changes.at(0).at(0).toModelIndex().row(), 2);
  EXPECT_EQ(table.height(2), lastBefore + 1) << "it gains its separator";
  ASSERT_EQ(inserts.count(), 1);
  EXPECT_EQ(inserts.at(0).at(1).toInt(), 3);
  EXPECT_EQ(removals.count(), 0);
}

TEST(DocumentTableModelTest, ImageCellsAreMeasuredAgainWhenSizesArrive) {
  // Declared before the models, so it outlives them.
  QQmlEngine engine;
  DocumentTableModel model;
  QQmlEngine::setContextForObject(&model, engine.rootContext());
  model.classBegin();
  // Leaves 200 for content, enough for the image of 100 to fit at its full size.
  model.setCellWidth(216);
  model.setRows(QVariantList{QVariant(QVariantList{tableCell(QStringLiteral("<img src=\"https://example.org/square.png\">"))})});
  EXPECT_EQ(model.rowCount(), 0) << "nothing is measured before the component completes";
  model.componentComplete();
  ASSERT_EQ(model.rowCount(), 1);
  const double unknown = model.data(model.index(0), DocumentTableModel::RowHeightRole).toDouble();

  DocumentTableModel plain; // a table of the same engine without images
  QQmlEngine::setContextForObject(&plain, engine.rootContext());
  plain.classBegin();
  plain.setRows(QVariantList{QVariant(tableRow({"text"}))});
  plain.componentComplete();
  QSignalSpy plainChanges(&plain, &QAbstractItemModel::dataChanged);

  DocumentImageCache *cache = DocumentImageCache::forEngine(&engine);
  ASSERT_NE(cache, nullptr);
  QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
  // Stored under the same URL as the cell's image source, which is how the model's row is matched
  // to it.
  cache->store(QUrl(QStringLiteral("https://example.org/square.png")), QImage(100, 100, QImage::Format_RGB32));
  // The wait only sees signals that arrive while it runs, so the new measure has to come through
  // the event loop and not from inside the store call.
  ASSERT_TRUE(changes.wait(1000));
  const double known = model.data(model.index(0), DocumentTableModel::RowHeightRole).toDouble();
  EXPECT_GT(known, unknown);
  EXPECT_GE(known, 16 + 100);
  EXPECT_EQ(plainChanges.count(), 0);
}

} // namespace
