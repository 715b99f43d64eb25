// DocumentLayout (document_layout.h): its properties, what it reads of the viewport, and the
// relayout. A pass places every row by its height (in whole pixels, a row not measured yet at the
// estimate) and then the viewport by the anchor or at the end; the delegates of the window are
// made and measured, and the rows placed again while a height changed, up to kMaxRealizeRounds
// times. A frame makes only the rows it shows, and those only while they are cheap; the buffer's
// come in the turns after it (realizeCache), a batch at a time, and while the layout follows the
// end of a growing document, once it has stood still. The rows' records, delegates and measuring
// are in document_layout_rows.cpp, the anchors and the moves of the reader in
// document_layout_anchors.cpp.
#include "server/markdown/document_layout.h"

#include "server/markdown/document_scope.h"

#include <QMetaMethod>

#include <algorithm>
#include <cmath>

namespace {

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
