/*
 * Lets QML tests look into the document engine and drive it with events. The layout and controller
 * probes cast the object they are given, and answer -1 or false for null or another type. Events
 * are sent synchronously, so what the item did with one is known when the call returns. The models
 * made here are children of the fixture and announce each change of their rows as a real source
 * would.
 */
#include "server/qml/tests/document_fixture.h"

#include "server/markdown/document_controller.h"
#include "server/markdown/document_layout.h"
#include "server/markdown/document_scope.h"
#include "server/themes/theme_service.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QInputMethodQueryEvent>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickTextDocument>
#include <QStandardItemModel>
#include <QTextBlock>
#include <QTextDocument>
#include <QtQuickTest/quicktest.h>

namespace {

constexpr int kHeightRole = Qt::UserRole + 1;
constexpr int kLabelRole = Qt::UserRole + 2;

// Replaces the standard role names, so a delegate binds to "h" and "label". Values stay QVariants,
// so one column can mix numbers, strings and anything else.
class HeightModel : public QStandardItemModel {
public:
  using QStandardItemModel::QStandardItemModel;
  QHash<int, QByteArray> roleNames() const override {
    return {{kHeightRole, QByteArrayLiteral("h")}, {kLabelRole, QByteArrayLiteral("label")}};
  }
};

}  // namespace

TextDocumentModel::TextDocumentModel(const QStringList &texts, QObject *parent) : DocumentModel(parent) {
  for (const QString &text : texts)
    m_rows.push_back({text, false, {}});
}

int TextDocumentModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

// Answers for the "text" role alone; another role, or a row past the end, gives an invalid
// variant.
QVariant TextDocumentModel::data(const QModelIndex &index, int role) const {
  if (!index.isValid() || index.row() >= int(m_rows.size()) || role != Qt::UserRole + 1)
    return {};
  return m_rows[index.row()].text;
}

QHash<int, QByteArray> TextDocumentModel::roleNames() const { return {{Qt::UserRole + 1, QByteArrayLiteral("text")}}; }

// The span points into m_rows at exactly one part, so `row` must exist, and the span must not be
// kept across an insert, remove or reset, which can move the rows.
std::span<const DocumentPart> TextDocumentModel::parts(int row) const { return {&m_rows[row], 1}; }

void TextDocumentModel::insert(int row, const QStringList &texts) {
  if (texts.isEmpty())
    return;
  // The last row is inclusive: three texts at row 2 announce rows 2 to 4. An empty list returns
  // earlier because its last row would lie before its first.
  beginInsertRows({}, row, row + int(texts.size()) - 1);
  std::vector<DocumentPart> added;
  for (const QString &text : texts)
    added.push_back({text, false, {}});
  m_rows.insert(m_rows.begin() + row, added.begin(), added.end());
  endInsertRows();
}

void TextDocumentModel::remove(int row, int count) {
  // `count` must be at least 1 and the range must lie inside the model. remove(1, 2) announces
  // rows 1 to 2, while the erase below takes the half-open range from 1 up to 3.
  beginRemoveRows({}, row, row + count - 1);
  m_rows.erase(m_rows.begin() + row, m_rows.begin() + row + count);
  endRemoveRows();
}

void TextDocumentModel::setText(int row, const QString &text) {
  m_rows[row].text = text;
  // No roles are listed, which tells views that every role of the row may have changed.
  emit dataChanged(index(row, 0), index(row, 0));
}

void TextDocumentModel::reset(const QStringList &texts) {
  beginResetModel();
  m_rows.clear();
  for (const QString &text : texts)
    m_rows.push_back({text, false, {}});
  endResetModel();
}

QObject *DocumentFixture::textModel(const QStringList &texts) { return new TextDocumentModel(texts, this); }

int DocumentFixture::measureInterval(QObject *layout) const {
  auto *l = qobject_cast<DocumentLayout *>(layout);
  return l ? l->measureTimer().interval() : -1;
}

bool DocumentFixture::measureActive(QObject *layout) const {
  auto *l = qobject_cast<DocumentLayout *>(layout);
  return l && l->measureTimer().isActive();
}

int DocumentFixture::cacheInterval(QObject *layout) const {
  auto *l = qobject_cast<DocumentLayout *>(layout);
  return l ? l->cacheTimer().interval() : -1;
}

bool DocumentFixture::cacheActive(QObject *layout) const {
  auto *l = qobject_cast<DocumentLayout *>(layout);
  return l && l->cacheTimer().isActive();
}

// Each condition covers work the others miss: an armed timer may start more measuring though
// nothing is pending now. Polish is asked of the whole window when there is one, since items other
// than the layout can wait for it; without a window only the layout is asked.
bool DocumentFixture::settled(QObject *layout) const {
  auto *l = qobject_cast<DocumentLayout *>(layout);
  return l && l->pendingCount() == 0 && !l->updating() && !l->measureTimer().isActive() &&
         !l->cacheTimer().isActive() && !(l->window() ? QQuickTest::qIsPolishScheduled(l->window())
                                                        : QQuickTest::qIsPolishScheduled(l));
}

int DocumentFixture::autoScrollInterval(QObject *controller) const {
  auto *c = qobject_cast<DocumentController *>(controller);
  return c ? c->autoScrollTimer().interval() : -1;
}

bool DocumentFixture::autoScrollActive(QObject *controller) const {
  auto *c = qobject_cast<DocumentController *>(controller);
  return c && c->autoScrollTimer().isActive();
}

int DocumentFixture::registeredCount(QObject *controller) const {
  auto *c = qobject_cast<DocumentController *>(controller);
  return c ? c->registeredCount() : -1;
}

void DocumentFixture::setMeasuring(QQuickItem *item, bool measuring) const {
  if (DocumentScope *scope = item ? DocumentScope::of(item, true) : nullptr)
    scope->setMeasuring(measuring);
}

QString DocumentFixture::clipboardText() const { return QGuiApplication::clipboard()->text(); }

void DocumentFixture::setClipboardText(const QString &text) { QGuiApplication::clipboard()->setText(text); }

QRectF DocumentFixture::inputMethodRect(QQuickItem *item, int query) const {
  if (!item)
    return {};
  const auto q = Qt::InputMethodQuery(query);
  // The item writes its answer into the event. If it gives none, the value is an invalid variant
  // and the result an empty rectangle.
  QInputMethodQueryEvent event(q);
  QCoreApplication::sendEvent(item, &event);
  return event.value(q).toRectF();
}

bool DocumentFixture::sendInputMethod(QQuickItem *item, const QString &preedit, const QString &commit) const {
  if (!item)
    return false;
  QInputMethodEvent event(preedit, {});
  if (!commit.isEmpty())
    event.setCommitString(commit);
  // Both halves count: the event must have been handled and must still be accepted afterwards.
  return QCoreApplication::sendEvent(item, &event) && event.isAccepted();
}

bool DocumentFixture::sendKey(QQuickItem *item, int key, int modifiers, const QString &text) const {
  if (!item)
    return false;
  QKeyEvent press(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), text);
  // The press is judged before the release goes out; what the item does with the release has no
  // effect on the result.
  const bool taken = QCoreApplication::sendEvent(item, &press) && press.isAccepted();
  QKeyEvent release(QEvent::KeyRelease, key, Qt::KeyboardModifiers(modifiers), text);
  QCoreApplication::sendEvent(item, &release);
  return taken;
}

QObject *DocumentFixture::heightModel(const QVariantList &heights) {
  auto *model = new HeightModel(this);
  for (int i = 0; i < heights.size(); ++i) {
    auto *item = new QStandardItem;
    item->setData(heights[i], kHeightRole);
    // Labels count from zero: heights of 20 and "x" give "row 0" and "row 1".
    item->setData(QStringLiteral("row %1").arg(i), kLabelRole);
    model->appendRow(item);
  }
  return model;
}

QVariantList DocumentFixture::lineHeights(QQuickTextDocument *document) const {
  QVariantList heights;
  QTextDocument *doc = document ? document->textDocument() : nullptr;
  if (!doc)
    return heights;
  for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
    const QTextBlockFormat format = block.blockFormat();
    // A paragraph set to 150 percent yields 150; a fixed line height counts as none and yields -1.
    // The list thus keeps one entry per paragraph, in document order.
    const bool proportional = format.hasProperty(QTextFormat::LineHeightType) &&
                              format.lineHeightType() == QTextBlockFormat::ProportionalHeight;
    heights.append(proportional ? format.lineHeight() : -1.0);
  }
  return heights;
}

double DocumentFixture::basePointSize() const { return ThemeService::installed()->basePointSize(); }

void DocumentFixture::setBasePointSize(double size) const {
  ThemeService::installed()->setBasePointSize(size);
  // The reload follows the new size, so the theme is loaded again with that size in place.
  ThemeService::installed()->reloadCurrentTheme();
}
