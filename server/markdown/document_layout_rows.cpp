// DocumentLayout's rows (document_layout.h). One record per row of the model, kept in step with
// its resets, inserts, removals, moves and data changes; a delegate for each row in the window,
// given the row's roles as properties and, when the delegate is unbound, in a context of its own,
// "model" (all of them in one map) last. A row's height comes from the height role when the model
// has one, else from its delegate once polished; the rows out of the window are measured in the
// background on one delegate that takes each row's data in turn, kMeasureBatchMs a batch and
// never within kScrollQuiet of a scroll. A row is measured again when its data change (meanwhile
// it stands at the estimate) and when it is no longer where it was measured (it keeps its
// height until then).
#include "server/markdown/document_layout.h"

#include "server/markdown/item_tree_polish.h"

#include <QLoggingCategory>
#include <QQmlEngine>

#include <algorithm>
#include <cmath>

Q_LOGGING_CATEGORY(lcDocumentLayout, "orvanta.markdown.layout")

// ---- delegates ----

QQuickItem *DocumentLayout::createDelegate(int row, bool measuringOnly) {
  fillRowProperties(row);
  QVariantMap values = m_rows[row].properties;
  values.insert(QStringLiteral("index"), row);
  values.insert(QStringLiteral("model"), m_rows[row].properties);

  QQmlContext *parentContext = m_delegate->creationContext();
  if (!parentContext)
    parentContext = qmlContext(this);
  if (!parentContext)
    return nullptr;
  QQmlContext *context = nullptr;
  if (!m_delegate->isBound()) {
    context = new QQmlContext(parentContext, this);
    for (auto it = values.cbegin(); it != values.cend(); ++it)
      context->setContextProperty(it.key(), it.value());
  }
  QObject *object = m_delegate->beginCreate(context ? context : parentContext);
  auto *item = qobject_cast<QQuickItem *>(object);
  if (!item) {
    m_delegate->completeCreate();
    if (object)
      object->deleteLater();
    if (context)
      context->deleteLater();
    qCWarning(lcDocumentLayout).noquote() << "Document delegate must create an Item" << m_delegate->errorString();
    return nullptr;
  }
  QQmlEngine::setObjectOwnership(item, QQmlEngine::CppOwnership);
  item->setParent(this);
  if (context)
    context->setParent(item);
  QQuickItem *visualParent = m_measuringContainer;
  if (!measuringOnly) {
    if (m_embedded)
      visualParent = this;
    else
      visualParent = m_viewport ? m_viewport->property("contentItem").value<QQuickItem *>() : this;
  }
  item->setParentItem(visualParent);
  QVariantMap initial;
  const QMetaObject *meta = item->metaObject();
  for (auto it = values.cbegin(); it != values.cend(); ++it)
    if (meta->indexOfProperty(it.key().toUtf8().constData()) >= 0)
      initial.insert(it.key(), it.value());
  if (!initial.isEmpty())
    m_delegate->setInitialProperties(item, initial);
  m_delegate->completeCreate();
  if (!measuringOnly) {
    m_rows[row].item = item;
    m_rows[row].context = context;
    item->setY(m_rows[row].y);
    connect(item, &QQuickItem::heightChanged, this, &DocumentLayout::scheduleLayout);
  }
  return item;
}

// Rows out of the window are measured on one delegate that takes each row's data in turn: making
// a delegate costs more than laying out its text again (about 1.8 against 1.1 ms for a paragraph
// of a kilobyte), and a long answer leaves thousands of rows to measure.
QQuickItem *DocumentLayout::measuringItem(int row) {
  if (!m_measuringItem) {
    m_measuringItem = createDelegate(row, true);
    return m_measuringItem;
  }
  fillRowProperties(row);
  QVariantMap values = m_rows[row].properties;
  values.insert(QStringLiteral("index"), row);
  // An unbound delegate reads the roles from the context made for it, which it owns.
  QQmlContext *context = m_delegate->isBound() ? nullptr : m_measuringItem->findChild<QQmlContext *>(Qt::FindDirectChildrenOnly);
  pushProperties(m_measuringItem, context, values);
  return m_measuringItem;
}

// The row's roles, then "model" (all of them in one map) last.
void DocumentLayout::pushProperties(QQuickItem *item, QQmlContext *context, const QVariantMap &values) {
  const QMetaObject *meta = item->metaObject();
  const auto push = [&](const QString &key, const QVariant &value) {
    if (context)
      context->setContextProperty(key, value);
    const QByteArray name = key.toUtf8();
    if (meta->indexOfProperty(name.constData()) >= 0)
      item->setProperty(name.constData(), value);
  };
  for (auto it = values.cbegin(); it != values.cend(); ++it)
    push(it.key(), it.value());
  QVariantMap model = values;
  model.remove(QStringLiteral("index"));
  push(QStringLiteral("model"), model);
}

void DocumentLayout::releaseDelegate(int row) {
  Row &record = m_rows[row];
  if (!record.item)
    return;
  disconnect(record.item, nullptr, this, nullptr);
  record.item->setParentItem(nullptr);
  record.item->deleteLater();
  record.item = nullptr;
  record.context = nullptr;
}

void DocumentLayout::fillRowProperties(int row) {
  Row &record = m_rows[row];
  if (!record.properties.isEmpty() || !m_model)
    return;
  const QModelIndex index = m_model->index(row, 0);
  const QHash<int, QByteArray> roles = m_model->roleNames();
  for (auto it = roles.cbegin(); it != roles.cend(); ++it)
    record.properties.insert(QString::fromUtf8(it.value()), m_model->data(index, it.key()));
}

void DocumentLayout::pushRowProperties(int row) {
  Row &record = m_rows[row];
  if (!record.item)
    return;
  pushProperties(record.item, record.context, record.properties);
}

// ---- measuring ----

void DocumentLayout::resolveHeightRole() {
  m_hasHeightRole = false;
  m_joinsRoleId = -1;
  if (!m_model)
    return;
  const QHash<int, QByteArray> roles = m_model->roleNames();
  m_joinsRoleId = roles.key(QByteArrayLiteral("joinsPrevious"), -1);
  for (auto it = roles.cbegin(); it != roles.cend(); ++it) {
    if (it.value() == m_heightRole && !m_heightRole.isEmpty()) {
      m_heightRoleId = it.key();
      m_hasHeightRole = true;
      return;
    }
  }
}

void DocumentLayout::heightFromRole(int row) {
  if (!m_hasHeightRole || !m_model)
    return;
  bool ok = false;
  const double value = m_model->data(m_model->index(row, 0), m_heightRoleId).toDouble(&ok);
  Row &record = m_rows[row];
  record.height = ok && value > 0 ? value : 0;
  record.measured = true;
  record.estimated = false;
  record.measuredIndex = row;
  m_pendingRows.erase(row);
}

void DocumentLayout::measureRow(int row, QQuickItem *item) {
  if (m_hasHeightRole)
    return;
  polishItemTree(item);
  const double height = item->height();
  Row &record = m_rows[row];
  if (std::isfinite(height))
    record.height = std::max(0.0, height);
  record.measured = true;
  record.estimated = false;
  record.measuredIndex = row;
  m_pendingRows.erase(row);
}

void DocumentLayout::measurePending() {
  if (!m_viewport || !m_model || !delegateReady() || m_updating)
    return;
  // Out of its window (a page on its way out, or not placed yet) a row cannot be polished: a
  // shape in it needs its window's renderer. The layout that the next window runs goes on.
  if (!window()) {
    requestPolish();
    return;
  }
  if (m_lastScroll.isValid() && m_lastScroll.elapsed() < kScrollQuiet) {
    m_measureTimer.start(int(kScrollQuiet - m_lastScroll.elapsed()));
    return;
  }
  const ScrollAnchor anchor = captureAnchor();
  QElapsedTimer batch;
  batch.start();
  while (!m_pendingRows.empty() && batch.elapsed() < kMeasureBatchMs) {
    const int row = *m_pendingRows.begin();
    if (row >= count()) {
      m_pendingRows.erase(m_pendingRows.begin());
      continue;
    }
    QQuickItem *item = m_rows[row].item;
    if (!item)
      item = measuringItem(row);
    if (!item) {
      m_pendingRows.erase(row);
      continue;
    }
    measureRow(row, item);
  }
  relayout(anchor);
}

void DocumentLayout::invalidate() {
  m_pendingRows.clear();
  for (int i = 0; i < count(); ++i) {
    m_rows[i].measured = false;
    m_pendingRows.insert(i);
    heightFromRole(i);
  }
  requestPolish();
}

// ---- model changes ----

void DocumentLayout::dropMeasuringItem() {
  if (!m_measuringItem)
    return;
  m_measuringItem->setParentItem(nullptr);
  m_measuringItem->deleteLater();
  m_measuringItem = nullptr;
}

void DocumentLayout::resetRows() {
  m_measureTimer.stop();
  dropMeasuringItem();
  for (int i = 0; i < count(); ++i)
    releaseDelegate(i);
  m_rows.clear();
  m_laidOut = false;
  m_rows.resize(m_model ? std::max(0, m_model->rowCount()) : 0);
  m_pendingAnchor = ScrollAnchor{};
  m_textAnchor.reset();
  m_nestedAnchors.clear();
  invalidate();
  emit countChanged();
}

void DocumentLayout::onRowsInserted(int first, int last) {
  if (m_rows.empty())
    m_laidOut = false;  // nothing to keep in place
  first = std::clamp(first, 0, count());
  m_rows.insert(m_rows.begin() + first, size_t(std::max(0, last - first + 1)), Row{});
  reindexRows();
  emit countChanged();
  m_endMoved = true;
  relayout(takePendingAnchor());
}

void DocumentLayout::onRowsRemoved(int first, int last) {
  first = std::max(0, first);
  last = std::min(last, count() - 1);
  for (int i = first; i <= last; ++i)
    releaseDelegate(i);
  if (first <= last)
    m_rows.erase(m_rows.begin() + first, m_rows.begin() + last + 1);
  reindexRows();
  emit countChanged();
  m_endMoved = true;
  relayout(takePendingAnchor());
}

void DocumentLayout::onRowsMoved(int start, int end, int destination) {
  const int n = count();
  if (start >= 0 && end < n && start <= end) {
    auto begin = m_rows.begin();
    if (destination > end + 1 && destination <= n)
      std::rotate(begin + start, begin + end + 1, begin + destination);
    else if (destination < start && destination >= 0)
      std::rotate(begin + destination, begin + start, begin + end + 1);
  }
  reindexRows();
  relayout(takePendingAnchor());
}

void DocumentLayout::applyDataChange(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                                     const QList<int> &roles) {
  if (!m_model)
    return;
  const QHash<int, QByteArray> names = m_model->roleNames();
  for (int row = std::max(0, topLeft.row()); row <= bottomRight.row() && row < count(); ++row) {
    Row &record = m_rows[row];
    record.joins.reset();
    if (record.properties.isEmpty()) {
      record.measured = false;
      record.estimated = true;
      m_pendingRows.insert(row);
      heightFromRole(row);
      continue;
    }
    const QModelIndex index = m_model->index(row, 0);
    bool changed = false;
    for (auto it = names.cbegin(); it != names.cend(); ++it) {
      if (!roles.isEmpty() && !roles.contains(it.key()))
        continue;
      const QString name = QString::fromUtf8(it.value());
      const QVariant value = m_model->data(index, it.key());
      if (record.properties.value(name) != value) {
        record.properties.insert(name, value);
        changed = true;
      }
    }
    if (changed) {
      m_endMoved = true;
      // What it measured showed other data (the start of a paragraph still streaming): the rows
      // beside it tell its height better until it is measured again.
      record.measured = false;
      record.estimated = true;
      m_pendingRows.insert(row);
      heightFromRole(row);
      if (record.item)
        pushRowProperties(row);
    }
  }
  requestPolish();
}

void DocumentLayout::reindexRows() {
  m_pendingRows.clear();
  for (int i = 0; i < count(); ++i) {
    Row &record = m_rows[i];
    if (record.measuredIndex != i)
      record.measured = false;
    heightFromRole(i);
    if (!record.measured)
      m_pendingRows.insert(i);
    if (record.item) {
      record.item->setProperty("index", i);
      if (record.context)
        record.context->setContextProperty(QStringLiteral("index"), i);
    }
  }
}
