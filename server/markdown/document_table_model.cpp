/*
 * Turns the header list and the row lists of a table into list rows with ready heights. Each
 * setter stores a changed value, runs rebuild() and then emits its own signal, so a listener to
 * that signal finds the rows already up to date. rebuild() measures the shown cells through
 * measureCellHeight() and compares the outcome with the stored rows, so views hear only of rows
 * that were removed, altered or added. Between classBegin() and componentComplete() the setters
 * just store, and componentComplete() does the first build once the image cache is at hand.
 */
#include "server/markdown/document_table_model.h"

#include "server/markdown/document_images.h"
#include "server/quick/text_document_edit.h"

#include <QCache>
#include <QQmlEngine>
#include <QTextDocument>
#include <QTextOption>

#include <algorithm>
#include <cmath>

namespace {

// Everything the height of an image-free cell depends on. Another input to the layout must become
// a field here and enter the hash, or cells that differ only in it would share a height.
struct MeasureKey {
  QString html;
  QFont font;
  double width = 0;
  double lineHeight = 1;
  bool operator==(const MeasureKey &) const = default;
};

size_t qHash(const MeasureKey &key, size_t seed = 0) {
  return qHashMulti(seed, key.html, key.font.key(), key.width, key.lineHeight);
}

// Shared by every table of every document; no lock, the GUI thread is its only user.
QCache<MeasureKey, double> &measureCache() {
  // The limit is in cost units, not entries: each entry costs its HTML length plus 64, so a
  // 36-character cell takes 100 of the 1048576.
  static QCache<MeasureKey, double> cache(1048576);
  return cache;
}

// A plain text test, enough to choose between cached and fresh measuring. A false hit only costs a
// measurement that is not cached.
bool hasImage(const QString &html) { return html.contains(QLatin1String("<img"), Qt::CaseInsensitive); }

// Numbers compare as changed on any difference, NaN included.
bool sameNumber(double a, double b) { return a == b; }

} // namespace

DocumentTableModel::DocumentTableModel(QObject *parent) : QAbstractListModel(parent) {}

double DocumentTableModel::measureCellHeight(const QString &html, const QFont &font, double width, double lineHeight,
                                             DocumentImageCache *images) {
  // The key has no image sizes in it, so a cell with images neither reads nor fills the cache; a
  // stored height would outlive the sizes it was measured with.
  const bool withImages = hasImage(html);
  MeasureKey key{html, font, width, lineHeight};
  if (!withImages)
    if (const double *hit = measureCache().object(key))
      return *hit;
  QTextDocument document;
  if (withImages)
    DocumentTextImages::installMeasuringImages(&document, images);
  // QTextDocument has a margin of its own by default, which would come on top of the cell padding
  // that rebuild() adds.
  document.setDocumentMargin(0);
  document.setDefaultFont(font);
  QTextOption option = document.defaultTextOption();
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  document.setDefaultTextOption(option);
  document.setHtml(html);
  // Runs after setHtml(), which replaces the whole content and with it any line height set
  // earlier.
  if (lineHeight != 1.0)
    TextDocumentEdit::applyLineHeight(&document, lineHeight);
  document.setTextWidth(width);
  const double height = std::ceil(document.size().height());
  // QCache owns the new double and may delete it at once if its cost is over the limit, so the
  // function returns its own copy and not the cached one.
  if (!withImages)
    measureCache().insert(std::move(key), new double(height), html.size() + 64);
  return height;
}

void DocumentTableModel::setHeaders(const QVariantList &headers) {
  if (m_headers == headers)
    return;
  m_headers = headers;
  rebuild();
  emit headersChanged();
}

void DocumentTableModel::setRows(const QVariantList &rows) {
  if (m_rowsData == rows)
    return;
  m_rowsData = rows;
  rebuild();
  emit rowsChanged();
}

// The weight of this font has no effect: rebuild() sets bold for the header and normal for the
// other rows.
void DocumentTableModel::setFont(const QFont &font) {
  if (m_font == font)
    return;
  m_font = font;
  rebuild();
  emit fontChanged();
}

void DocumentTableModel::setCellWidth(double width) {
  if (sameNumber(m_cellWidth, width))
    return;
  m_cellWidth = width;
  rebuild();
  emit cellWidthChanged();
}

void DocumentTableModel::setCellPadding(double padding) {
  if (sameNumber(m_cellPadding, padding))
    return;
  m_cellPadding = padding;
  rebuild();
  emit cellPaddingChanged();
}

void DocumentTableModel::setLineHeight(double lineHeight) {
  if (sameNumber(m_lineHeight, lineHeight))
    return;
  m_lineHeight = lineHeight;
  rebuild();
  emit lineHeightChanged();
}

void DocumentTableModel::setShownColumns(int columns) {
  if (m_shownColumns == columns)
    return;
  m_shownColumns = columns;
  rebuild();
  emit shownColumnsChanged();
}

// The list is flat, so a valid parent, being a row, has no children.
int DocumentTableModel::rowCount(const QModelIndex &parent) const {
  return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant DocumentTableModel::data(const QModelIndex &index, int role) const {
  if (!index.isValid() || index.row() < 0 || std::size_t(index.row()) >= m_rows.size())
    return {};
  const TableRow &row = m_rows[std::size_t(index.row())];
  switch (role) {
  case CellsRole:
    return row.cells;
  case HeaderRole:
    return row.header;
  case RowHeightRole:
    return row.rowHeight;
  case SelectionOffsetRole:
    return row.selectionOffset;
  default:
    return {};
  }
}

QHash<int, QByteArray> DocumentTableModel::roleNames() const {
  return {{CellsRole, QByteArrayLiteral("cells")},
          {HeaderRole, QByteArrayLiteral("header")},
          {RowHeightRole, QByteArrayLiteral("rowHeight")},
          {SelectionOffsetRole, QByteArrayLiteral("selectionOffset")}};
}

void DocumentTableModel::classBegin() { m_complete = false; }

// The cache is fetched before the first rebuild() so that cells with images can be measured with
// the sizes it knows. Later sizes matter only if a measured cell holds an image, hence the
// m_hasImages test.
void DocumentTableModel::componentComplete() {
  m_complete = true;
  m_imageCache = DocumentImageCache::forEngine(qmlEngine(this));
  if (m_imageCache)
    connect(m_imageCache, &DocumentImageCache::sizesChanged, this, [this] {
      if (m_hasImages)
        rebuild();
    });
  rebuild();
}

void DocumentTableModel::rebuild() {
  if (!m_complete)
    return;
  const bool hasHeader = !m_headers.isEmpty();
  const int count = (hasHeader ? 1 : 0) + int(m_rowsData.size());
  const int old = int(m_rows.size());
  // Surplus rows leave from the end before the loop, so each index below both `old` and `count`
  // names a stored row there.
  if (count < old) {
    beginRemoveRows({}, count, old - 1);
    m_rows.resize(std::size_t(count));
    endRemoveRows();
  }

  m_hasImages = false;
  // At least 1, even if the padding eats the column: width 40 with padding 8 leaves 24, width 10
  // would give -6 and becomes 1.
  const double width = std::max(m_cellWidth - 2 * m_cellPadding, 1.0);
  std::vector<TableRow> added;
  int offset = 0;
  for (int i = 0; i < count; ++i) {
    TableRow row;
    row.header = hasHeader && i == 0;
    row.cells = row.header ? m_headers : m_rowsData.at(hasHeader ? i - 1 : i).toList();
    QFont font = m_font;
    font.setWeight(row.header ? QFont::Bold : QFont::Normal);
    double content = 0;
    // Any negative m_shownColumns measures all cells, and a row shorter than the limit just its
    // own.
    const qsizetype measured = m_shownColumns < 0 ? row.cells.size() : std::min<qsizetype>(row.cells.size(), m_shownColumns);
    for (const QVariant &cell : QVariantList(row.cells).first(measured)) {
      const QString html = cell.toMap().value(QStringLiteral("html")).toString();
      if (hasImage(html))
        m_hasImages = true;
      content = std::max(content, measureCellHeight(html, font, width, m_lineHeight, m_imageCache.data()));
    }
    // With padding 8 and content 20 a row is 37 high, the last one 36. Appending a row therefore
    // also changes the former last row, which gains the separator.
    row.rowHeight = 2 * m_cellPadding + content + (i + 1 < count ? 1 : 0);
    row.selectionOffset = offset;
    // Counts hidden cells too: with three cells per row the offsets run 0, 3, 6 whatever
    // m_shownColumns is.
    offset += int(row.cells.size());

    if (i < old) {
      TableRow &stored = m_rows[std::size_t(i)];
      if (stored.cells != row.cells || stored.rowHeight != row.rowHeight ||
          stored.selectionOffset != row.selectionOffset || stored.header != row.header) {
        stored = std::move(row);
        // The empty role list tells views that any role may have changed.
        emit dataChanged(index(i), index(i), {});
      }
    } else {
      added.push_back(std::move(row));
    }
  }
  // New rows wait in `added` so that they go in as one insertion, with m_rows growing only between
  // the begin and end calls.
  if (!added.empty()) {
    beginInsertRows({}, old, count - 1);
    std::ranges::move(added, std::back_inserter(m_rows));
    endInsertRows();
  }
}
