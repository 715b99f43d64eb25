#include "server/markdown/document_layout.h"

#include "server/markdown/document_scope.h"

#include <QLoggingCategory>
#include <QMetaMethod>
#include <QQmlEngine>
#include <QScopeGuard>

#include <algorithm>
#include <cmath>

Q_LOGGING_CATEGORY(lcDocumentLayout, "orvanta.markdown.layout")

namespace {

void polishTree(QQuickItem *item) {
  item->ensurePolished();
  const QList<QQuickItem *> children = item->childItems();
  for (QQuickItem *child : children)
    polishTree(child);
}

void polishAll(QQuickItem *item) {
  polishTree(item);
  item->ensurePolished();
}

// Connects a signal of the viewport, found by signature, to a slot of ours; a viewport without
// it is simply not watched for it.
void connectBySignature(QObject *sender, const char *signal, QObject *receiver, const char *slot) {
  const QMetaObject *meta = sender->metaObject();
  const int signalIndex = meta->indexOfSignal(signal);
  const int slotIndex = receiver->metaObject()->indexOfSlot(slot);
  if (signalIndex < 0 || slotIndex < 0)
    return;
  QObject::connect(sender, meta->method(signalIndex), receiver, receiver->metaObject()->method(slotIndex));
}

}  // namespace

DocumentLayout::DocumentLayout(QQuickItem *parent) : QQuickItem(parent) {
  m_measuringContainer = new QQuickItem(this);
  m_measuringContainer->setVisible(false);
  if (DocumentScope *scope = DocumentScope::of(m_measuringContainer, true)) {
    scope->setDocument(nullptr);
    scope->setMeasuring(true);
  }
  m_measureTimer.setSingleShot(true);
  connect(&m_measureTimer, &QTimer::timeout, this, &DocumentLayout::measurePending);
  m_cacheTimer.setSingleShot(true);
  connect(&m_cacheTimer, &QTimer::timeout, this, &DocumentLayout::realizeCache);
  connect(this, &QQuickItem::parentChanged, this, &DocumentLayout::watchAncestors);
}

DocumentLayout::~DocumentLayout() {
  for (const QMetaObject::Connection &connection : m_ancestorConnections)
    disconnect(connection);
}

// ---- properties ----

void DocumentLayout::requestPolish() {
  if (!m_updating)
    polish();
}

void DocumentLayout::setModel(QAbstractItemModel *model) {
  if (model == m_model)
    return;
  if (m_model)
    disconnect(m_model, nullptr, this, nullptr);
  m_model = model;
  resolveHeightRole();
  if (model) {
    connect(model, &QAbstractItemModel::modelReset, this, &DocumentLayout::resetRows);
    connect(model, &QAbstractItemModel::layoutChanged, this, &DocumentLayout::resetRows);
    connect(model, &QObject::destroyed, this, &DocumentLayout::resetRows);
    auto capture = [this] { m_pendingAnchor = captureAnchor(); };
    connect(model, &QAbstractItemModel::rowsAboutToBeInserted, this, capture);
    connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this, capture);
    connect(model, &QAbstractItemModel::rowsAboutToBeMoved, this, capture);
    connect(model, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex &, int first, int last) { onRowsInserted(first, last); });
    connect(model, &QAbstractItemModel::rowsRemoved, this,
            [this](const QModelIndex &, int first, int last) { onRowsRemoved(first, last); });
    connect(model, &QAbstractItemModel::rowsMoved, this,
            [this](const QModelIndex &, int start, int end, const QModelIndex &, int destination) {
              onRowsMoved(start, end, destination);
            });
    connect(model, &QAbstractItemModel::dataChanged, this, &DocumentLayout::applyDataChange);
  }
  resetRows();
  emit modelChanged();
}

void DocumentLayout::setDelegate(QQmlComponent *delegate) {
  if (delegate == m_delegate)
    return;
  m_delegate = delegate;
  resetRows();
  emit delegateChanged();
}

void DocumentLayout::setViewport(QQuickItem *viewport) {
  if (viewport == m_viewport)
    return;
  if (m_viewport)
    disconnect(m_viewport, nullptr, this, nullptr);
  m_viewport = viewport;
  if (viewport) {
    connectBySignature(viewport, "contentYChanged()", this, "viewportScrolled()");
    connectBySignature(viewport, "contentHeightChanged()", this, "scheduleLayout()");
    connectBySignature(viewport, "topMarginChanged()", this, "scheduleLayout()");
    connectBySignature(viewport, "bottomMarginChanged()", this, "scheduleLayout()");
    connect(viewport, &QQuickItem::widthChanged, this, &DocumentLayout::invalidate);
    connect(viewport, &QQuickItem::heightChanged, this, &DocumentLayout::invalidate);
  }
  invalidate();
  emit viewportChanged();
}

void DocumentLayout::setSpacing(double spacing) {
  if (spacing == m_spacing)
    return;
  m_spacing = spacing;
  requestPolish();
  emit spacingChanged();
}

void DocumentLayout::setCacheBuffer(double cacheBuffer) {
  if (cacheBuffer == m_cacheBuffer)
    return;
  m_cacheBuffer = cacheBuffer;
  requestPolish();
  emit cacheBufferChanged();
}

void DocumentLayout::setActive(bool active) {
  if (active == m_active)
    return;
  m_active = active;
  requestPolish();
  emit activeChanged();
}

void DocumentLayout::setFollowEnd(bool followEnd) {
  if (followEnd == m_followEnd)
    return;
  m_followEnd = followEnd;
  relayout({});
  emit followEndChanged();
}

void DocumentLayout::setEmbedded(bool embedded) {
  if (embedded == m_embedded)
    return;
  m_embedded = embedded;
  watchAncestors();
  resetRows();
  emit embeddedChanged();
}

void DocumentLayout::setHeightRole(const QByteArray &role) {
  if (role == m_heightRole)
    return;
  m_heightRole = role;
  resolveHeightRole();
  invalidate();
  emit heightRoleChanged();
}

void DocumentLayout::setFirstPartRole(const QByteArray &role) {
  if (role == m_firstPartRole)
    return;
  m_firstPartRole = role;
  emit firstPartRoleChanged();
}

// ---- helpers ----

bool DocumentLayout::delegateReady() const { return m_delegate && m_delegate->isReady(); }

DocumentController *DocumentLayout::documentController() const {
  if (m_embedded || !m_viewport)
    return nullptr;
  DocumentScope *scope = DocumentScope::of(m_viewport, false);
  return scope ? scope->document() : nullptr;
}

double DocumentLayout::viewportNumber(const char *name) const {
  if (!m_viewport)
    return 0;
  const QVariant value = m_viewport->property(name);
  return value.isValid() ? value.toDouble() : 0;
}

double DocumentLayout::contentY() const { return viewportNumber("contentY"); }

double DocumentLayout::minContentY() const { return -viewportNumber("topMargin"); }

double DocumentLayout::maxContentY() const {
  const double minY = minContentY();
  const double height = m_viewport ? m_viewport->height() : 0;
  return std::max(minY, viewportNumber("contentHeight") + viewportNumber("bottomMargin") - height);
}

void DocumentLayout::scrollViewportTo(double y) {
  if (!m_viewport)
    return;
  y = std::clamp(y, minContentY(), maxContentY());
  if (y != contentY())
    m_viewport->setProperty("contentY", y);
}

int DocumentLayout::rowAt(double y) const {
  if (m_rows.empty())
    return -1;
  const auto it = std::upper_bound(m_rows.begin(), m_rows.end(), y, [](double v, const Row &row) { return v < row.y; });
  if (it == m_rows.begin())
    return 0;
  return int(it - m_rows.begin()) - 1;
}

QQuickItem *DocumentLayout::itemAt(int row) const {
  return row >= 0 && row < count() ? m_rows[row].item.data() : nullptr;
}

double DocumentLayout::rowY(int row) const { return row >= 0 && row < count() ? m_rows[row].y : 0; }

double DocumentLayout::rowHeight(int row) const { return row >= 0 && row < count() ? m_rows[row].height : 0; }

int DocumentLayout::delegateCount() const {
  return int(std::count_if(m_rows.begin(), m_rows.end(), [](const Row &row) { return row.item != nullptr; }));
}

// ---- scheduling ----

void DocumentLayout::scheduleLayout() { requestPolish(); }

void DocumentLayout::forceLayout() { relayout({}); }

void DocumentLayout::updatePolish() { relayout({}); }

void DocumentLayout::componentComplete() {
  QQuickItem::componentComplete();
  watchAncestors();
  requestPolish();
}

void DocumentLayout::viewportScrolled() {
  if (m_updating)
    return;
  m_lastScroll.start();
  m_textAnchor.reset();
  m_nestedAnchors.clear();
  requestPolish();
}

// ---- relayout ----

void DocumentLayout::relayout(ScrollAnchor anchor) {
  if (m_updating || !isComponentComplete() || !(m_viewport || m_embedded) || !m_model || !delegateReady())
    return;
  m_updating = true;
  m_cacheShort = false;
  m_shownMade = 0;
  m_shownBatch.start();
  emit updatingChanged();
  if (anchor.empty)
    anchor = captureAnchor();
  m_measuringContainer->setWidth(m_embedded ? width() : (m_viewport ? m_viewport->width() : width()));

  layoutPass(anchor);
  int rounds = 1;
  bool changed = realizeVisible();
  while (changed && rounds < kMaxRealizeRounds) {
    layoutPass(anchor);
    changed = realizeVisible();
    ++rounds;
  }
  layoutPass(anchor);
  m_laidOut = true;

  const bool keepText = !anchor.empty && !m_followEnd && !m_atEndPending;
  recordAnchor(keepText ? anchor.text : std::nullopt);
  m_atEndPending = false;
  m_updating = false;
  emit updatingChanged();
  emit layoutUpdated();

  if (m_embedded) {
    // The outer layout records what lies at the top once this one has settled.
    for (QObject *p = parent(); p; p = p->parent()) {
      auto *outer = qobject_cast<DocumentLayout *>(p);
      if (!outer || outer->m_embedded || outer->m_viewport != m_viewport)
        continue;
      if (!outer->m_updating && !outer->m_textAnchor)
        outer->recordAnchor(std::nullopt);
      break;
    }
  }
  if (!m_pendingRows.empty() && !m_measureTimer.isActive())
    m_measureTimer.start(kMeasureDelay);
  if (m_cacheShort) {
    // Following an end that grows, the rows above the view leave the buffer with the next step:
    // they are made once the end has stood still for a while.
    if (std::exchange(m_endMoved, false) && m_followEnd)
      m_cacheTimer.start(kCacheSettleMs);
    else if (!m_cacheTimer.isActive())
      m_cacheTimer.start(0);
  }
  m_endMoved = false;
}

void DocumentLayout::layoutPass(const ScrollAnchor &anchor) {
  updatePositions();
  if (m_embedded)
    return;
  if (m_followEnd || m_atEndPending)
    scrollViewportTo(maxContentY());
  else
    restoreAnchor(anchor);
}

bool DocumentLayout::joinsPrevious(int row) {
  Row &record = m_rows[std::size_t(row)];
  if (!record.joins)
    record.joins = m_joinsRoleId >= 0 && m_model && m_model->data(m_model->index(row, 0), m_joinsRoleId).toBool();
  return *record.joins;
}

// Each row takes whole pixels, and the spacing too, so that every row stands on a whole pixel and
// the rows in view keep their places against each other and the end whatever the rows above them
// measure: rounded places of fractional heights moved the rows in view by a pixel each time a row
// above was measured (and at a few million pixels a fraction is lost in the scene graph's floats).
double DocumentLayout::slotHeight(double height) {
  return std::ceil(height - 1e-3);
}

void DocumentLayout::updatePositions() {
  const double screen = m_viewport && m_viewport->height() > 0 ? m_viewport->height() : qInf();
  double estimate = estimatedHeight(screen);
  double total = 0;
  for (int i = 0; i < count(); ++i) {
    Row &row = m_rows[std::size_t(i)];
    if (row.estimated)
      row.height = std::round(estimate);
    else if (row.measured)
      estimate += kEstimateWeight * (row.height - estimate);
    if (i > 0 && !joinsPrevious(i))
      total += std::round(m_spacing);
    row.y = total;
    if (row.item)
      row.item->setY(total);
    total += slotHeight(row.height);
  }
  const double height = std::max(0.0, total);
  if (height != m_contentHeight) {
    m_contentHeight = height;
    emit contentHeightChanged();
  }
}

// A row never measured, or measured with other data, stands at about the height of the rows
// measured above it: a running mean, the nearest weighing most, begun at the mean of all measured
// rows, each counted at most a screen high. The rows a long answer streamed past look like those
// measured beside them, so the content's height, and the scroll bar, are about right long before
// the background has measured them all (a minute or more for thousands of paragraphs).
double DocumentLayout::estimatedHeight(double screen) const {
  double sum = 0;
  int measured = 0;
  for (const Row &row : m_rows) {
    if (!row.measured)
      continue;
    sum += std::min(row.height, screen);
    ++measured;
  }
  return measured > 0 ? sum / measured : kEstimatedHeight;
}

bool DocumentLayout::realizeVisible() {
  double a = 0;
  double h = m_contentHeight;
  if (!m_embedded) {
    a = contentY();
    h = m_viewport ? m_viewport->height() : m_contentHeight;
  } else if (m_viewport) {
    a = mapFromItem(m_viewport, QPointF(0, 0)).y();
    h = m_viewport->height();
  }
  if (!m_embedded && m_active && (m_followEnd || m_atEndPending) && realizeEnd(h))
    return true;
  const bool empty = !m_active || a - m_cacheBuffer > m_contentHeight || a + h + m_cacheBuffer < 0;
  const int first = empty ? 0 : rowAt(a - m_cacheBuffer);
  int last = empty ? -1 : rowAt(a + h + m_cacheBuffer);
  // A frame waits only for the rows it shows; the buffer's come from realizeCache, a few at a
  // time. An embedded layout builds its window at once: its outer row is measured whole.
  const int shownFirst = empty ? 0 : rowAt(a);
  int shownLast = empty ? -1 : rowAt(a + h);
  bool changed = false;
  for (int i = 0; i < count(); ++i) {
    if (i < first || i > last) {
      releaseDelegate(i);
      continue;
    }
    if (!m_rows[i].item) {
      const bool shown = i >= shownFirst && i <= shownLast;
      // A batch makes at least one, so a turn whose budget went on other work still advances.
      // The shown rows too come in batches when they are dear (a screen of CJK text or of
      // links, each row a good part of a frame): the first frame shows the first of them, the
      // turns after it the rest. A screen of ordinary rows is made at once, however slow the
      // machine.
      if (!m_embedded) {
        const qint64 spent = m_shownBatch.elapsed();
        const bool later =
            i != m_neededRow &&
            (shown ? m_shownMade > 0 && spent >= kShownBatchMs && spent >= kDearRowMs * m_shownMade
                   : !m_realizingCache || (m_cacheMade > 0 && m_cacheBatch.elapsed() >= kRealizeBatchMs));
        if (later) {
          m_cacheShort = true;
          continue;
        }
        ++(shown ? m_shownMade : m_cacheMade);
      }
      createDelegate(i, false);
      m_rows[i].measured = m_hasHeightRole;
    }
    QQuickItem *item = m_rows[i].item;
    if (item && !(m_rows[i].measured && item->height() == m_rows[i].height)) {
      const double before = m_rows[i].height;
      measureRow(i, item);
      if (m_rows[i].height != before) {
        changed = true;
        // The rows below a shown one move with it while the reader's row stays: the window ends
        // at another row, and a row it no longer reaches is never made (a tall first row of a
        // new document is the only one made).
        if (!empty && i >= shownFirst) {
          shownLast = placeRowsAfter(i, a + h);
          last = placeRowsAfter(i, a + h + m_cacheBuffer);
        }
      }
    }
  }
  return changed;
}

// At the end, the shown rows are the last ones: they are made from the last row up until they
// fill the view, so that rows placed in view by their estimate and pushed out by the measured
// rows below them are never made. A fast answer adds dozens of rows a step; only those it shows
// are laid out. Whether a height changed, as realizeVisible.
bool DocumentLayout::realizeEnd(double viewHeight) {
  bool changed = false;
  double covered = 0;
  for (int i = count() - 1; i >= 0 && covered < viewHeight; --i) {
    Row &row = m_rows[std::size_t(i)];
    if (!row.item) {
      const qint64 spent = m_shownBatch.elapsed();
      if (m_shownMade > 0 && spent >= kShownBatchMs && spent >= kDearRowMs * m_shownMade) {
        m_cacheShort = true;
        break;
      }
      ++m_shownMade;
      createDelegate(i, false);
      row.measured = m_hasHeightRole;
    }
    if (row.item && !(row.measured && row.item->height() == row.height)) {
      const double before = row.height;
      measureRow(i, row.item);
      changed = changed || row.height != before;
    }
    covered += row.height;
    if (i > 0 && !joinsPrevious(i))
      covered += m_spacing;
  }
  return changed;
}

int DocumentLayout::placeRowsAfter(int row, double end) {
  double y = m_rows[std::size_t(row)].y + slotHeight(m_rows[std::size_t(row)].height);
  int last = row;
  for (int i = row + 1; i < count(); ++i) {
    Row &next = m_rows[std::size_t(i)];
    if (!joinsPrevious(i))
      y += std::round(m_spacing);
    if (y > end)
      break;
    next.y = y;
    if (next.item)
      next.item->setY(y);
    last = i;
    y += slotHeight(next.height);
  }
  return last;
}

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
  polishAll(item);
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

void DocumentLayout::realizeCache() {
  if (m_updating) {
    m_cacheTimer.start(0);
    return;
  }
  if (!window()) {
    requestPolish();
    return;
  }
  m_realizingCache = true;
  m_cacheMade = 0;
  m_cacheBatch.start();
  relayout({});
  m_realizingCache = false;
}

// ---- anchors ----

DocumentLayout::ScrollAnchor DocumentLayout::captureAnchor() const {
  ScrollAnchor anchor;
  if (m_embedded || !m_laidOut || !m_viewport || !m_model || m_rows.empty())
    return anchor;
  const double x = contentY();
  const int r = rowAt(x + viewportNumber("topMargin"));
  anchor.empty = false;
  anchor.row = QPersistentModelIndex(m_model->index(r, 0));
  anchor.offset = x - m_rows[r].y;
  if (m_textAnchor && m_textAnchor->row == anchor.row)
    anchor.text = m_textAnchor;
  anchor.nested = m_nestedAnchors;
  return anchor;
}

void DocumentLayout::restoreAnchor(const ScrollAnchor &anchor) {
  double target = contentY();
  const bool usable = !anchor.empty && anchor.row.isValid() && anchor.row.row() < count();
  if (usable) {
    target = m_rows[anchor.row.row()].y + anchor.offset;
    for (const NestedAnchor &nested : anchor.nested) {
      DocumentLayout *layout = nested.layout;
      if (!layout || !nested.row.isValid() || nested.row.row() >= layout->count())
        continue;
      layout->updatePositions();
      const Row &row = layout->m_rows[nested.row.row()];
      const double d = layout->mapToItem(m_viewport, QPointF(0, row.y)).y();
      target = contentY() + d - std::max(1 - row.height, nested.offset);
    }
    if (anchor.text) {
      if (!anchor.nested.empty()) {
        scrollViewportTo(target);
        for (const NestedAnchor &nested : anchor.nested)
          if (nested.layout)
            nested.layout->relayout({});
      }
      if (DocumentController *controller = documentController())
        if (const std::optional<double> drift = controller->anchorDrift(*anchor.text))
          target = contentY() + *drift;
    }
  }
  scrollViewportTo(target);
}

void DocumentLayout::recordAnchor(const std::optional<TextAnchor> &previous) {
  m_textAnchor.reset();
  m_nestedAnchors.clear();
  if (m_embedded || !m_viewport || contentY() <= minContentY() + 1)
    return;
  const int r = rowAt(contentY() + viewportNumber("topMargin"));
  if (DocumentController *controller = documentController()) {
    std::optional<double> drift;
    if (previous)
      drift = controller->anchorDrift(*previous);
    if (previous && drift && std::abs(*drift) < 0.5)
      m_textAnchor = previous;
    else if (r >= 0)
      m_textAnchor = controller->anchorAt(r);
  }
  if (r >= 0 && m_rows[r].item)
    collectNestedAnchors(m_rows[r].item);
}

void DocumentLayout::collectNestedAnchors(QQuickItem *item) {
  auto *layout = qobject_cast<DocumentLayout *>(item);
  if (layout && layout != this && layout->m_embedded && layout->m_active && layout->m_laidOut &&
      layout->m_viewport == m_viewport && !layout->m_rows.empty() && layout->m_model) {
    const double c = layout->mapFromItem(m_viewport, QPointF(0, 0)).y();
    if (c >= 0 && c < layout->m_contentHeight) {
      const int r = layout->rowAt(c);
      const double top = layout->mapToItem(m_viewport, QPointF(0, layout->m_rows[r].y)).y();
      m_nestedAnchors.push_back({layout, QPersistentModelIndex(layout->m_model->index(r, 0)), top});
    }
  }
  const QList<QQuickItem *> children = item->childItems();
  for (QQuickItem *child : children)
    collectNestedAnchors(child);
}

DocumentLayout::ScrollAnchor DocumentLayout::takePendingAnchor() {
  ScrollAnchor anchor = std::move(m_pendingAnchor);
  m_pendingAnchor = ScrollAnchor{};
  return anchor;
}

// ---- moving the reader ----

void DocumentLayout::positionAtEnd() {
  m_atEndPending = true;
  relayout({});
}

void DocumentLayout::positionAt(int row, int part, int position, int length) {
  if (m_embedded || !m_viewport || !m_model || row < 0 || row >= count())
    return;
  m_atEndPending = false;
  m_neededRow = row;
  const auto done = qScopeGuard([this] { m_neededRow = -1; });
  QMetaObject::invokeMethod(m_viewport, "cancelFlick", Qt::DirectConnection);
  const double top = viewportNumber("topInset") + kRevealMargin;
  DocumentController *controller = documentController();
  if (controller) {
    if (const std::optional<QRectF> rect = controller->positionRect(row, part, position)) {
      controller->revealHorizontally(row, part, position, length);
      const double bottom = m_viewport->height() - viewportNumber("bottomInset") - kRevealMargin;
      if (rect->top() < top || rect->bottom() > bottom) {
        scrollViewportTo(contentY() + rect->top() - top);
        relayout({});
      }
      return;
    }
  }
  ScrollAnchor anchor;
  anchor.empty = false;
  anchor.row = QPersistentModelIndex(m_model->index(row, 0));
  anchor.offset = -top;
  relayout(anchor);
  if (QQuickItem *item = m_rows[row].item) {
    polishAll(item);
    const QList<DocumentLayout *> nestedLayouts = item->findChildren<DocumentLayout *>();
    for (DocumentLayout *nested : nestedLayouts) {
      QAbstractItemModel *nestedModel = nested->m_model;
      if (!nested->m_embedded || !nestedModel || nested->m_firstPartRole.isEmpty())
        continue;
      const QHash<int, QByteArray> roles = nestedModel->roleNames();
      const int role = roles.key(nested->m_firstPartRole, -1);
      if (role < 0 || !roles.contains(role))
        continue;
      // Rows ascend by their first part: count those that start at or before the part.
      int lo = 0, hi = nested->count();
      while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (nestedModel->data(nestedModel->index(mid, 0), role).toInt() <= part)
          lo = mid + 1;
        else
          hi = mid;
      }
      if (lo >= 1) {
        nested->updatePositions();
        const double y = nested->mapToItem(m_viewport, QPointF(0, nested->m_rows[lo - 1].y)).y();
        scrollViewportTo(contentY() + y - top);
        nested->relayout({});
        polishAll(item);
      }
    }
  }
  if (controller) {
    controller->revealHorizontally(row, part, position, length);
    if (const std::optional<QRectF> rect = controller->positionRect(row, part, position))
      scrollViewportTo(contentY() + rect->top() - top);
  }
  relayout({});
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

void DocumentLayout::watchAncestors() {
  for (const QMetaObject::Connection &connection : m_ancestorConnections)
    disconnect(connection);
  m_ancestorConnections.clear();
  if (!m_embedded)
    return;
  for (QQuickItem *ancestor = parentItem(); ancestor; ancestor = ancestor->parentItem()) {
    m_ancestorConnections.push_back(connect(ancestor, &QQuickItem::yChanged, this, &DocumentLayout::scheduleLayout));
    m_ancestorConnections.push_back(
        connect(ancestor, &QQuickItem::parentChanged, this, &DocumentLayout::watchAncestors));
  }
  requestPolish();
}
