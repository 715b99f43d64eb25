// The rows of a markdown table as the table component lays them out: one list row per table row,
// header first, each with the height its cells take as rich text at the table's font, column
// width, padding and line height (plus a 1-pixel separator under every row but the last), and
// the number of cells above it, so that cell k of a row is text part selectionOffset + k of the
// block. Only the cells of the first `shownColumns` columns count (all with -1): the table clips
// the columns past its right edge, and a hidden cell must not make its row tall. Heights are
// measured once per (HTML, font, width, line height) in a process-wide cache;
// cells holding images are measured every time, with the sizes the engine's image cache knows,
// and measured again when it learns new ones.
//
// Updates are incremental: a table that grows while its markdown streams in keeps its rows.
// GUI thread only.
#pragma once

#include <QAbstractListModel>
#include <QFont>
#include <QPointer>
#include <QQmlParserStatus>
#include <QVariantList>

#include <vector>

class DocumentImageCache;

class DocumentTableModel : public QAbstractListModel, public QQmlParserStatus {
  Q_OBJECT
  Q_INTERFACES(QQmlParserStatus)
  Q_PROPERTY(QVariantList headers READ headers WRITE setHeaders NOTIFY headersChanged)
  Q_PROPERTY(QVariantList rows READ rows WRITE setRows NOTIFY rowsChanged)
  Q_PROPERTY(QFont font READ font WRITE setFont NOTIFY fontChanged)
  Q_PROPERTY(double cellWidth READ cellWidth WRITE setCellWidth NOTIFY cellWidthChanged)
  Q_PROPERTY(double cellPadding READ cellPadding WRITE setCellPadding NOTIFY cellPaddingChanged)
  Q_PROPERTY(double lineHeight READ lineHeight WRITE setLineHeight NOTIFY lineHeightChanged)
  Q_PROPERTY(int shownColumns READ shownColumns WRITE setShownColumns NOTIFY shownColumnsChanged)

public:
  enum Role {
    CellsRole = Qt::UserRole + 1, // 257
    HeaderRole,
    RowHeightRole,
    SelectionOffsetRole,
  };

  struct TableRow {
    QVariantList cells;
    double rowHeight = 0;
    int selectionOffset = 0;
    bool header = false;
  };

  explicit DocumentTableModel(QObject *parent = nullptr);

  QVariantList headers() const { return m_headers; }
  void setHeaders(const QVariantList &headers);
  QVariantList rows() const { return m_rowsData; }
  void setRows(const QVariantList &rows);
  QFont font() const { return m_font; }
  void setFont(const QFont &font);
  double cellWidth() const { return m_cellWidth; }
  void setCellWidth(double width);
  double cellPadding() const { return m_cellPadding; }
  void setCellPadding(double padding);
  double lineHeight() const { return m_lineHeight; }
  void setLineHeight(double lineHeight);
  int shownColumns() const { return m_shownColumns; }
  void setShownColumns(int columns);

  int rowCount(const QModelIndex &parent = {}) const override;
  QVariant data(const QModelIndex &index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  void classBegin() override;
  void componentComplete() override;

  // The height of rich text laid out at this font, width and line height, rounded up.
  static double measureCellHeight(const QString &html, const QFont &font, double width, double lineHeight,
                                  DocumentImageCache *images);

signals:
  void headersChanged();
  void rowsChanged();
  void fontChanged();
  void cellWidthChanged();
  void cellPaddingChanged();
  void lineHeightChanged();
  void shownColumnsChanged();

private:
  void rebuild();

  QVariantList m_headers;
  QVariantList m_rowsData;
  QFont m_font;
  double m_cellWidth = 40.0;
  double m_cellPadding = 8.0;
  double m_lineHeight = 1.0;
  int m_shownColumns = -1;
  std::vector<TableRow> m_rows;
  QPointer<DocumentImageCache> m_imageCache;
  bool m_complete = true;
  bool m_hasImages = false;
};
