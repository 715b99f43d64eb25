// "documentFixture" in the QML tests: what the document engine's tests need beyond QML: the
// timers of a layout and a controller read by interval, the clipboard, input-method queries as
// the platform sends them, and item models whose role values QML's ListModel cannot hold.
#pragma once

#include "server/markdown/document_model.h"

#include <QObject>
#include <QRectF>
#include <QString>
#include <QVariantList>

class QQuickItem;
class QQuickTextDocument;

// A document of plain text rows, one part per row, with the role "text"; rows are inserted,
// removed and changed from QML.
class TextDocumentModel : public DocumentModel {
  Q_OBJECT

public:
  explicit TextDocumentModel(const QStringList &texts, QObject *parent = nullptr);

  int rowCount(const QModelIndex &parent = {}) const override;
  QVariant data(const QModelIndex &index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;
  std::span<const DocumentPart> parts(int row) const override;

  Q_INVOKABLE void insert(int row, const QStringList &texts);
  Q_INVOKABLE void remove(int row, int count);
  Q_INVOKABLE void setText(int row, const QString &text);
  Q_INVOKABLE void reset(const QStringList &texts);

private:
  std::vector<DocumentPart> m_rows;
};

class DocumentFixture : public QObject {
  Q_OBJECT

public:
  using QObject::QObject;

  // The layout's background measuring timer: its interval, and whether it runs.
  Q_INVOKABLE int measureInterval(QObject *layout) const;
  Q_INVOKABLE bool measureActive(QObject *layout) const;
  // The timer that makes the cache margins' delegates after a frame.
  Q_INVOKABLE int cacheInterval(QObject *layout) const;
  Q_INVOKABLE bool cacheActive(QObject *layout) const;
  // Whether the layout has done all it will do without more input: every row measured, the
  // rows in its window made (on a busy machine the shown ones too come over a few turns), no
  // timer armed, and no item of its window waiting to be polished.
  Q_INVOKABLE bool settled(QObject *layout) const;
  // The controller's auto-scroll timer.
  Q_INVOKABLE int autoScrollInterval(QObject *controller) const;
  Q_INVOKABLE bool autoScrollActive(QObject *controller) const;
  Q_INVOKABLE int registeredCount(QObject *controller) const;
  // Marks `item`'s subtree as made only to be measured, as the layout's hidden pass does.
  Q_INVOKABLE void setMeasuring(QQuickItem *item, bool measuring) const;

  Q_INVOKABLE QString clipboardText() const;
  Q_INVOKABLE void setClipboardText(const QString &text);

  // Sends the input-method query `query` (a Qt::InputMethodQuery) to the item as the platform
  // would, and returns the rectangle it answered.
  Q_INVOKABLE QRectF inputMethodRect(QQuickItem *item, int query) const;
  // Sends an input-method event with this pre-edit and commit text to the item; whether it
  // was taken.
  Q_INVOKABLE bool sendInputMethod(QQuickItem *item, const QString &preedit, const QString &commit) const;

  Q_INVOKABLE QObject *textModel(const QStringList &texts);
  // A key press and release sent to the item, as the window delivers keys to its focus item
  // (Qt Quick Test cannot type dead keys); whether the press was taken.
  Q_INVOKABLE bool sendKey(QQuickItem *item, int key, int modifiers, const QString &text) const;
  // A list model with the roles "h" and "label", one row per value of `heights` (any value,
  // numbers, strings or anything else), the label "row <n>".
  Q_INVOKABLE QObject *heightModel(const QVariantList &heights);

  // The line height of every paragraph of a QML text document: its percentage where the
  // paragraph carries a proportional one, -1 where it carries none.
  Q_INVOKABLE QVariantList lineHeights(QQuickTextDocument *document) const;
  // The theme's base point size (Theme.regularFontSize), set as a font configuration change
  // sets it.
  Q_INVOKABLE double basePointSize() const;
  Q_INVOKABLE void setBasePointSize(double size) const;
};
