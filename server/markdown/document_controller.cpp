/*
 * Events of the watched Flickable enter through eventFilter, which hands them to the press, drag
 * and key handlers. A pointer position is mapped into the container, matched to an entry of
 * m_items and turned into a character offset, which becomes the anchor or the focus;
 * refreshSelection then gives the items their shares. Hit tests and item indexes rely on m_items
 * being in reading order, so updateGeometry has to run before them. clearSelection ends a running
 * drag as well, so handlers that start a new one call it first and set their state afterwards.
 */
#include "server/markdown/document_controller.h"

#include "server/markdown/document_layout.h"
#include "server/markdown/document_scope.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QInputMethodQueryEvent>
#include <QKeyEvent>
#include <QLineF>
#include <QMouseEvent>
#include <QStyleHints>

#include <algorithm>
#include <cmath>

namespace {

// The toolkit's dead keys are one contiguous block of 68 codes.
constexpr int kFirstDeadKey = 0x01001250;
constexpr int kDeadKeyCount = 68;

// The range is half open: with 68 codes the last one accepted is 0x01001293, and 0x01001294 is
// already outside.
bool isDeadKey(int key) { return key >= kFirstDeadKey && key < kFirstDeadKey + kDeadKeyCount; }

// One printable character is enough. A character outside the basic plane, such as an emoji,
// arrives as two surrogates that isPrint rejects one by one, so a high surrogate counts as
// printable. Empty text and control characters such as Backspace give false.
bool isPrintable(const QString &text) {
  return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isPrint() || c.isHighSurrogate(); });
}

double pointDistance(QPointF a, QPointF b) { return QLineF(a, b).length(); }

}  // namespace

DocumentController::DocumentController(QObject *parent) : QObject(parent) {
  m_autoScrollTimer.setInterval(kAutoScrollInterval);
  connect(&m_autoScrollTimer, &QTimer::timeout, this, &DocumentController::autoScrollStep);
}

// Gives the Flickable its own input-method flag back and takes the event filter off, as the item
// may outlive the controller.
DocumentController::~DocumentController() {
  detachFlickable();
  emit flickableChanged();
}

// ---- properties ----

void DocumentController::setModel(DocumentModel *model) {
  if (model == m_model)
    return;
  // Has to come before m_model changes: modelMode() still describes the old model here, and the
  // way the items are cleared depends on it.
  clearSelection();
  if (m_model)
    disconnect(m_model, nullptr, this, nullptr);
  m_model = model;
  m_search.setModel(model);
  if (model) {
    // The ends are dropped while the old rows still exist, because a reset invalidates the
    // persistent indexes.
    connect(model, &QAbstractItemModel::modelAboutToBeReset, this, &DocumentController::clearSelection);
    connect(model, &QAbstractItemModel::rowsRemoved, this, [this] {
      // A removed end point's persistent index went invalid with its row.
      if (isValid(m_anchor) && isValid(m_focus))
        scheduleRefresh();
      else
        clearSelection();
    });
    // Changes to rows are not applied on the spot but gathered into one later pass; the ends
    // follow inserted and moved rows through their persistent indexes.
    connect(model, &QAbstractItemModel::dataChanged, this, &DocumentController::scheduleRefresh);
    connect(model, &QAbstractItemModel::rowsInserted, this, &DocumentController::scheduleRefresh);
    connect(model, &QAbstractItemModel::rowsMoved, this, &DocumentController::scheduleRefresh);
    // QObject clears the QPointers to itself before it emits destroyed, so modelMode() is already
    // false in this handler.
    connect(model, &QObject::destroyed, this, [this] {
      m_anchor = m_focus = Position{};
      // clearSelection would now take its item-mode path, which visits just m_selectedFirst to
      // m_selectedLast, a range that model mode does not fill when it selects. So the items are
      // cleared here one by one.
      for (const Entry &entry : m_items)
        entry.selection->setSelection(0, 0, false);
      m_selectedFirst = m_selectedLast = -1;
      clearSelection();
      emit modelChanged();
    });
  }
  emit modelChanged();
}

// Undoes what setFlickable did. If the Flickable has been destroyed, the QPointer is null and
// there is nothing to restore.
void DocumentController::detachFlickable() {
  if (m_flickable) {
    m_flickable->removeEventFilter(this);
    m_flickable->setFlag(QQuickItem::ItemAcceptsInputMethod, m_savedAcceptsInputMethod);
  }
  m_flickable = nullptr;
}

void DocumentController::setFlickable(QQuickItem *flickable) {
  if (flickable == m_flickable)
    return;
  detachFlickable();
  m_flickable = flickable;
  if (flickable) {
    // The item's own flag is saved before updateInputMethodFlag can change it; read later, it
    // would hold the controller's value and detachFlickable would restore the wrong one.
    m_savedAcceptsInputMethod = flickable->flags().testFlag(QQuickItem::ItemAcceptsInputMethod);
    flickable->installEventFilter(this);
    updateInputMethodFlag();
  }
  emit flickableChanged();
}

void DocumentController::setTypingTarget(QQuickItem *target) {
  if (target == m_typingTarget)
    return;
  // Without this, the destruction of a former target would still announce a change. On the first
  // call the connection is empty and disconnecting it does nothing.
  disconnect(m_typingTargetDestroyed);
  m_typingTarget = target;
  if (target) {
    // m_typingTarget is already null when this runs, so the flag falls back to the Flickable's own
    // setting.
    m_typingTargetDestroyed = connect(target, &QObject::destroyed, this, [this] {
      updateInputMethodFlag();
      emit typingTargetChanged();
    });
  }
  updateInputMethodFlag();
  emit typingTargetChanged();
}

// Qt delivers input-method events just to items that carry this flag, so the Flickable needs it as
// long as there is a target to pass them to. A Flickable that had the flag itself keeps it.
void DocumentController::updateInputMethodFlag() {
  if (m_flickable)
    m_flickable->setFlag(QQuickItem::ItemAcceptsInputMethod, m_savedAcceptsInputMethod || m_typingTarget);
}

void DocumentController::setHasSelection(bool value) {
  if (value == m_hasSelection)
    return;
  m_hasSelection = value;
  emit hasSelectionChanged();
}

void DocumentController::setSelecting(bool value) {
  if (value == m_selecting)
    return;
  m_selecting = value;
  emit selectingChanged();
}

// ---- positions and geometry ----

bool DocumentController::isValid(const Position &p) const { return modelMode() ? p.row.isValid() : p.item >= 0; }

// Orders by row, then part, then offset in model mode, and by item, then offset otherwise. Equal
// positions are not less in either direction, which refreshSelection and copy use to treat a
// collapsed selection as ordered. Item indexes compare properly just while m_items is sorted.
bool DocumentController::lessThan(const Position &a, const Position &b, bool modelMode) {
  if (modelMode) {
    const int ar = a.row.row(), br = b.row.row();
    if (ar != br)
      return ar < br;
    if (a.part != b.part)
      return a.part < b.part;
    return a.offset < b.offset;
  }
  if (a.item != b.item)
    return a.item < b.item;
  return a.offset < b.offset;
}

// Measures the entries in container coordinates and restores reading order: top to bottom, then
// left to right. Sorting changes indexes, so in item mode the two ends are carried over to the new
// ones. For example, with items at y 0 and 80, a new one at y 40 is appended as index 2; after the
// sort an end that was in item 1 is in item 2.
void DocumentController::updateGeometry() {
  if (!m_container)
    return;
  bool moved = false;
  for (Entry &entry : m_items) {
    QQuickItem *target = entry.selection->target();
    // An item without a target keeps its last measured rectangle, and so its place in the order.
    if (!target)
      continue;
    const QRectF rect = target->mapRectToItem(m_container, target->boundingRect());
    if (rect.x() != entry.x || rect.y() != entry.y)
      moved = true;
    entry.y = rect.y();
    entry.height = rect.height();
    entry.x = rect.x();
    entry.width = rect.width();
  }
  // A change of size alone is stored above but cannot alter the order, so the sort is skipped.
  if (!m_needsSort && !moved)
    return;
  m_needsSort = false;
  const bool itemMode = !modelMode();
  // The ends are remembered by pointer before the sort, since the indexes mean something else
  // after it.
  DocumentSelection *anchorSelection =
      itemMode && m_anchor.item >= 0 && m_anchor.item < int(m_items.size()) ? m_items[m_anchor.item].selection : nullptr;
  DocumentSelection *focusSelection =
      itemMode && m_focus.item >= 0 && m_focus.item < int(m_items.size()) ? m_items[m_focus.item].selection : nullptr;
  std::stable_sort(m_items.begin(), m_items.end(), [](const Entry &a, const Entry &b) {
    if (a.y != b.y)
      return a.y < b.y;
    return a.x < b.x;
  });
  auto indexOf = [this](DocumentSelection *selection) {
    for (int i = 0; i < int(m_items.size()); ++i)
      if (m_items[i].selection == selection)
        return i;
    return -1;
  };
  if (itemMode) {
    if (m_anchor.item >= 0)
      m_anchor.item = indexOf(anchorSelection);
    if (m_focus.item >= 0)
      m_focus.item = indexOf(focusSelection);
  }
  // The range of selected items consists of indexes too, so it is rebuilt from what the items
  // report.
  m_selectedFirst = m_selectedLast = -1;
  for (int i = 0; i < int(m_items.size()); ++i) {
    if (m_items[i].selection->hasSelection()) {
      if (m_selectedFirst < 0)
        m_selectedFirst = i;
      m_selectedLast = i;
    }
  }
}

// Pointer positions come in Flickable coordinates, while the entries are measured in the
// container, which moves as the view scrolls. Without both items the point is returned as it is.
QPointF DocumentController::mapToContainer(QPointF point) const {
  if (m_container && m_flickable)
    return m_flickable->mapToItem(m_container, point);
  return point;
}

// Finds the entry for a container point, also when the point lies in no item: one in a gap goes to
// the item below, one under everything to the last. It returns -1 just when there are no entries.
int DocumentController::itemIndexAt(QPointF point) const {
  const int n = int(m_items.size());
  if (n == 0)
    return -1;
  int d = n - 1;
  // The first item whose bottom edge reaches the point is taken, which works because the entries
  // are sorted by y.
  for (int i = 0; i < n; ++i) {
    if (m_items[i].y + m_items[i].height >= point.y()) {
      d = i;
      break;
    }
  }
  // Items beside d on the same line (table cells): the nearest centre wins, d on ties.
  const double lineY = m_items[d].y;
  int best = d;
  // With cells at x 0 to 100 and x 100 to 300 the centres are 50 and 200; a point at x 160 is 110
  // and 40 away, so the second cell is chosen.
  auto centreDistance = [&](int i) { return std::abs(m_items[i].x + m_items[i].width * 0.5 - point.x()); };
  double bestDistance = centreDistance(d);
  for (int i = d - 1; i >= 0 && std::abs(m_items[i].y - lineY) < 1; --i) {
    if (centreDistance(i) < bestDistance) {
      best = i;
      bestDistance = centreDistance(i);
    }
  }
  for (int i = d + 1; i < n && std::abs(m_items[i].y - lineY) < 1; ++i) {
    if (centreDistance(i) < bestDistance) {
      best = i;
      bestDistance = centreDistance(i);
    }
  }
  return best;
}

// A point above the item gives its start and one below gives its end, so a drag that leaves the
// text vertically still covers the whole item on that side.
int DocumentController::offsetAt(int index, QPointF point) const {
  DocumentSelection *selection = m_items[index].selection;
  QQuickItem *target = selection->target();
  if (!target || !m_container)
    return 0;
  const QPointF local = m_container->mapToItem(target, point);
  if (local.y() < 0)
    return 0;
  if (local.y() > target->height())
    return selection->length();
  return selection->positionAt(local);
}

// In model mode the result is an invalid Position when the item's row or part does not exist in
// the model, for instance while a delegate lags behind a change. Callers have to test it with
// isValid.
DocumentController::Position DocumentController::positionFor(int index, int offset) const {
  if (!modelMode())
    return Position{index, offset, {}, 0};
  DocumentSelection *selection = m_items[index].selection;
  const int row = selection->row();
  if (row >= 0 && row < m_model->rowCount() && selection->part() >= 0 &&
      selection->part() < int(m_model->parts(row).size()))
    return Position{-1, offset, QPersistentModelIndex(m_model->index(row, 0)), selection->part()};
  return {};
}

// Brings an end back into range after its row's content changed. A part 2 in a row that now has
// two parts becomes part 1, and the offset is then limited to that part's length. The row must be
// valid; false means that it has no parts to point at.
bool DocumentController::clampPosition(Position &p) const {
  const int row = p.row.row();
  const int n = int(m_model->parts(row).size());
  if (n == 0)
    return false;
  p.part = std::clamp(p.part, 0, n - 1);
  p.offset = std::clamp(p.offset, 0, m_model->partLength(row, p.part));
  return true;
}

// Finds a delegate with a live target for a part. A negative minLength accepts any length. The
// pointer leads into m_items and lasts only until that vector changes.
const DocumentController::Entry *DocumentController::findEntry(int row, int part, int minLength) const {
  for (const Entry &entry : m_items) {
    DocumentSelection *selection = entry.selection;
    if (selection->row() == row && selection->part() == part && selection->target() &&
        (minLength < 0 || selection->length() >= minLength))
      return &entry;
  }
  return nullptr;
}

// ---- the selection ----

void DocumentController::refreshSelection(bool restore) {
  if (m_updating)
    return;
  m_updating = true;
  if (modelMode()) {
    if (isValid(m_anchor) && isValid(m_focus)) {
      if (!clampPosition(m_anchor) || !clampPosition(m_focus)) {
        // The flag is lowered first because clearSelection restores the value it finds; left
        // raised, it would block every later refresh.
        m_updating = false;
        clearSelection();
        return;
      }
      const bool ordered = !lessThan(m_focus, m_anchor, true);
      const Position &start = ordered ? m_anchor : m_focus;
      const Position &end = ordered ? m_focus : m_anchor;
      const std::pair startKey{start.row.row(), start.part};
      const std::pair endKey{end.row.row(), end.part};
      // The entries may change while items react; walk a copy.
      const std::vector<Entry> entries = m_items;
      for (const Entry &entry : entries) {
        DocumentSelection *selection = entry.selection;
        // Pairs compare by row, then part. With a start at row 2, part 1, offset 4 and an end at
        // row 4, part 0, offset 7, the item (2, 0) is cleared, (2, 1) gets 4 to its end, row 3 is
        // covered in full and (4, 0) gets 0 to 7.
        const std::pair key{selection->row(), selection->part()};
        if (key >= startKey && key <= endKey) {
          const int from = key == startKey ? start.offset : 0;
          const int to = key == endKey ? end.offset : selection->length();
          selection->setSelection(from, to, restore);
        } else {
          selection->setSelection(0, 0, false);
        }
      }
      // Decided from the ends and not from the items, because the selected rows may have no
      // delegates. Two equal ends are a caret: valid positions, but no selection.
      setHasSelection(lessThan(start, end, true));
    }
  } else if (m_anchor.item >= 0 && m_focus.item >= 0) {
    const bool ordered = !lessThan(m_focus, m_anchor, false);
    const Position s = ordered ? m_anchor : m_focus;
    const Position e = ordered ? m_focus : m_anchor;
    // The walk also covers the items selected before, so those that a shrinking selection leaves
    // behind are cleared. If items 2 to 6 were selected and the span is now 2 to 4, the loop runs
    // to 6 and empties 5 and 6.
    const int first = m_selectedFirst >= 0 ? std::min(s.item, m_selectedFirst) : s.item;
    const int last = std::max(e.item, m_selectedLast);
    bool any = false;
    for (int i = first; i <= last && i < int(m_items.size()); ++i) {
      DocumentSelection *selection = m_items[i].selection;
      if (i < s.item || i > e.item) {
        selection->setSelection(0, 0, false);
        continue;
      }
      const int from = i == s.item ? s.offset : 0;
      const int to = i == e.item ? e.offset : selection->length();
      selection->setSelection(from, to, restore);
      any = any || selection->hasSelection();
    }
    if (any) {
      m_selectedFirst = s.item;
      m_selectedLast = e.item;
    } else {
      m_selectedFirst = m_selectedLast = -1;
    }
    setHasSelection(any);
  }
  m_updating = false;
}

// Also ends a drag, stops the auto-scroll and forgets the pressed link. A caller that begins a new
// selection must therefore call it before setSelecting(true) and before it stores the ends.
void DocumentController::clearSelection() {
  // The old value is kept so that a call made during another update does not lower the guard too
  // early.
  const bool wasUpdating = m_updating;
  m_updating = true;
  m_autoScrollTimer.stop();
  setSelecting(false);
  m_dragged = false;
  m_pressedLink.clear();
  const std::vector<Entry> entries = m_items;
  if (modelMode()) {
    for (const Entry &entry : entries)
      entry.selection->setSelection(0, 0, false);
  } else if (m_selectedFirst >= 0) {
    for (int i = m_selectedFirst; i <= m_selectedLast && i < int(entries.size()); ++i)
      entries[i].selection->setSelection(0, 0, false);
  }
  m_selectedFirst = m_selectedLast = -1;
  // With invalid ends a later refresh has nothing to draw, and Shift with a click starts anew.
  m_anchor = m_focus = Position{};
  setHasSelection(false);
  m_updating = wasUpdating;
}

void DocumentController::selectAll() {
  if (modelMode()) {
    const int rows = m_model->rowCount();
    int j = 0;
    // Rows without parts cannot hold an end, so they are skipped at both sides. The second loop
    // needs no further check, as it stops at row j at the latest, which has a part.
    while (j < rows && m_model->parts(j).empty())
      ++j;
    if (j >= rows)
      return;
    int i = rows - 1;
    while (i > j && m_model->parts(i).empty())
      --i;
    const int n = int(m_model->parts(i).size());
    m_anchor = Position{-1, 0, QPersistentModelIndex(m_model->index(j, 0)), 0};
    m_focus = Position{-1, m_model->partLength(i, n - 1), QPersistentModelIndex(m_model->index(i, 0)), n - 1};
    // No geometry is needed here: the items are matched by row and part, not by their place in
    // m_items.
    refreshSelection(false);
    return;
  }
  if (m_items.empty())
    return;
  // Index 0 and the last index are the first and last text just once the entries are sorted.
  updateGeometry();
  m_anchor = Position{0, 0, {}, 0};
  const int last = int(m_items.size()) - 1;
  m_focus = Position{last, m_items[last].selection->length(), {}, 0};
  refreshSelection(false);
}

void DocumentController::copy() {
  if (!m_hasSelection)
    return;
  if (!m_updating) {
    // Brings order and shares up to date first. The refresh can also end the selection, when an
    // end's row has lost its parts; the ends are then invalid and no text is gathered.
    updateGeometry();
    refreshSelection(true);
  }
  QStringList texts;
  // A row that continues the one above joins its first text to it with the model's separator.
  QString modelText;
  std::optional<QString> joinNext;
  if (modelMode() && isValid(m_anchor) && isValid(m_focus)) {
    const bool ordered = !lessThan(m_focus, m_anchor, true);
    const Position &start = ordered ? m_anchor : m_focus;
    const Position &end = ordered ? m_focus : m_anchor;
    const int startRow = start.row.row(), endRow = end.row.row();
    for (int r = startRow; r <= endRow; ++r) {
      const int partCount = int(m_model->parts(r).size());
      const int firstPart = r == startRow ? start.part : 0;
      const int lastPart = r == endRow ? end.part : partCount - 1;
      for (int k = firstPart; k <= lastPart && k < partCount; ++k) {
        const int len = m_model->partLength(r, k);
        // The first part is cut at the start offset and the last at the end offset; a selection
        // inside one part is cut at both. The clamps cover a text that became shorter.
        const int from = r == startRow && k == start.part ? std::clamp(start.offset, 0, len) : 0;
        const int to = r == endRow && k == end.part ? std::clamp(end.offset, 0, len) : len;
        const QString text = m_model->partText(r, k, from, to);
        if (text.isEmpty())
          continue;
        // A separator is written before a text and not after it, so empty parts add none. If row 5
        // gives "foo" and row 6 gives "bar" and joins it with a space, the result is "foo bar";
        // otherwise a blank line divides them.
        if (!modelText.isEmpty())
          modelText += joinNext ? *joinNext : QStringLiteral("\n\n");
        modelText += text;
        // The model's separator applies to the row's first text; further parts of the same row are
        // divided by a blank line.
        joinNext.reset();
      }
      if (r + 1 <= endRow && m_model->joinsPrevious(r + 1))
        joinNext = m_model->joinSeparator(r + 1);
      else
        joinNext.reset();
    }
    if (!modelText.isEmpty())
      texts.push_back(modelText);
  } else {
    for (const Entry &entry : m_items) {
      if (!entry.selection->hasSelection())
        continue;
      const QString text = entry.selection->selectedText();
      if (!text.isEmpty())
        texts.push_back(text);
    }
  }
  const QString joined = texts.join(QStringLiteral("\n\n"));
  // An empty result leaves the clipboard's present content alone.
  if (!joined.isEmpty())
    QGuiApplication::clipboard()->setText(joined, QClipboard::Clipboard);
}

void DocumentController::restoreSelection() {
  if (!m_hasSelection || m_updating)
    return;
  updateGeometry();
  refreshSelection(true);
}

// Several model changes in one turn of the event loop lead to a single refresh, which runs after
// the delegates had a chance to react. The timer has the controller as context, so it is dropped
// if the controller goes away.
void DocumentController::scheduleRefresh() {
  if (m_refreshPending)
    return;
  m_refreshPending = true;
  QTimer::singleShot(0, this, [this] {
    // Lowered before the work, so that a change caused by the refresh can schedule the next one.
    m_refreshPending = false;
    if (m_hasSelection && !m_updating) {
      updateGeometry();
      refreshSelection(true);
    }
  });
}

void DocumentController::registerSelection(DocumentSelection *selection) {
  if (m_items.size() == m_items.capacity())
    m_items.reserve(std::max<size_t>(32, m_items.size() * 2));
  m_items.push_back(Entry{selection});
  // The new entry stands at the end with an empty rectangle; the next updateGeometry measures it
  // and moves it to its place.
  m_needsSort = true;
  if (modelMode()) {
    // A delegate scrolled back into view shows its share at once.
    if (m_hasSelection)
      refreshSelection(true);
    scheduleRefresh();
  }
}

// Erasing keeps the order and shifts later entries down by one, so the stored indexes follow. With
// items 2 to 5 selected, removing item 3 leaves 2 to 4, and removing item 1 leaves 1 to 4.
void DocumentController::unregisterSelection(DocumentSelection *selection) {
  const auto it = std::find_if(m_items.begin(), m_items.end(),
                               [selection](const Entry &entry) { return entry.selection == selection; });
  if (it == m_items.end())
    return;
  const int k = int(it - m_items.begin());
  // Compared before the other indexes are shifted, while k still names the removed item.
  const bool endRemoved = m_anchor.item == k || m_focus.item == k;
  m_items.erase(it);
  if (k < m_selectedFirst)
    --m_selectedFirst;
  if (m_selectedLast >= k)
    --m_selectedLast;
  if (m_selectedLast < m_selectedFirst)
    m_selectedFirst = m_selectedLast = -1;
  // In model mode the ends name rows, not items, so the selection outlives a delegate that scrolls
  // out of view.
  if (modelMode())
    return;
  if (endRemoved) {
    clearSelection();
    return;
  }
  if (m_anchor.item > k)
    --m_anchor.item;
  if (m_focus.item > k)
    --m_focus.item;
}

// ---- for the layout ----

std::optional<QRectF> DocumentController::positionRect(int row, int part, int position) const {
  if (!m_flickable)
    return std::nullopt;
  const Entry *entry = findEntry(row, part);
  if (!entry)
    return std::nullopt;
  QQuickItem *target = entry->selection->target();
  return target->mapRectToItem(m_flickable, entry->selection->positionToRectangle(position));
}

// Scrolls the horizontal scrollers between the text and the Flickable, such as one around a wide
// block, until the range is in view. Without a delegate for the part nothing happens.
void DocumentController::revealHorizontally(int row, int part, int position, int length) {
  const Entry *entry = findEntry(row, part);
  if (!entry)
    return;
  QQuickItem *target = entry->selection->target();
  const QRectF local =
      entry->selection->positionToRectangle(position).united(entry->selection->positionToRectangle(position + length));
  for (QQuickItem *ancestor = target->parentItem(); ancestor && ancestor != m_flickable;
       ancestor = ancestor->parentItem()) {
    // An ancestor counts as a scroller if it has a contentX property; others are passed over.
    const QVariant contentX = ancestor->property("contentX");
    if (!contentX.isValid())
      continue;
    // Mapped anew for each ancestor, because scrolling an inner one shifts the text within the
    // outer ones.
    const QRectF rect = target->mapRectToItem(ancestor, local);
    const double width = ancestor->width();
    // Keeps 8 pixels of room at the edge. In a scroller 300 wide, a range from 340 to 400 moves
    // the content by 400 - 300 + 8 = 108; one that starts at -20 moves it by -28.
    const double dx = rect.left() < 8 ? rect.left() - 8 : std::max(0.0, rect.right() - width + 8);
    const double maxX = std::max(0.0, ancestor->property("contentWidth").toDouble() - width);
    ancestor->setProperty("contentX", std::clamp(contentX.toDouble() + dx, 0.0, maxX));
  }
}

// Picks the row's topmost visible text and records the character at the top of the viewport with
// its height there. Comparing the same character later with anchorDrift shows how far a relayout
// moved it.
std::optional<TextAnchor> DocumentController::anchorAt(int row) const {
  if (!m_flickable || !m_model)
    return std::nullopt;
  const Entry *best = nullptr;
  double bestTop = 0;
  const double height = m_flickable->height();
  for (const Entry &entry : m_items) {
    DocumentSelection *selection = entry.selection;
    QQuickItem *target = selection->target();
    if (selection->row() != row || !target || selection->length() == 0)
      continue;
    const QRectF rect = target->mapRectToItem(m_flickable, target->boundingRect());
    if (rect.bottom() <= 0 || rect.top() >= height)
      continue;
    // Items that begin above the viewport all count as starting at 0, and the first of them wins.
    const double top = std::max(rect.top(), 0.0);
    if (!best || top < bestTop) {
      best = &entry;
      bestTop = top;
    }
  }
  if (!best)
    return std::nullopt;
  DocumentSelection *selection = best->selection;
  QQuickItem *target = selection->target();
  // This is the viewport's top edge in the item's own coordinates. An item that starts at -50
  // gives 50 and is probed at 51, one pixel inside the line; an item that starts at 30 gives -30
  // and is probed at 1, in its first line.
  const double t = target->mapFromItem(m_flickable, QPointF(0, 0)).y();
  const int position = selection->positionAt(QPointF(0, std::max(0.0, t) + 1));
  const double y = target->mapToItem(m_flickable, selection->positionToRectangle(position).topLeft()).y();
  return TextAnchor{QPersistentModelIndex(m_model->index(row, 0)), selection->part(), position, y};
}

// A positive result means that the text moved down: captured at -4 and found at 36, it drifted by
// 40.
std::optional<double> DocumentController::anchorDrift(const TextAnchor &anchor) const {
  if (!m_flickable || !anchor.row.isValid())
    return std::nullopt;
  // A delegate whose text is still shorter than the anchor's position cannot tell where that
  // character is, so it is not accepted.
  const Entry *entry = findEntry(anchor.row.row(), anchor.part, anchor.position);
  if (!entry)
    return std::nullopt;
  QQuickItem *target = entry->selection->target();
  const QPointF corner = entry->selection->positionToRectangle(anchor.position).topLeft();
  return target->mapToItem(m_flickable, corner).y() - anchor.y;
}

// ---- pointer ----

void DocumentController::handlePress(QPointF p, bool shift) {
  if (m_flickable)
    m_flickable->forceActiveFocus(Qt::MouseFocusReason);
  updateGeometry();
  m_pressPosition = m_lastPointerPosition = p;
  m_pressedLink.clear();

  if (shift && isValid(m_anchor)) {
    setSelecting(true);
    // Marking the drag as begun lets dragTo skip its distance test, so the focus moves to the
    // click at once, and the release opens no link.
    m_dragged = true;
    dragTo(p);
    return;
  }

  // The timer is started by handleDoubleClick, so this matches a third click that is quick enough
  // and less than 5 pixels from the second.
  if (m_doubleClickTimer.isValid() && m_doubleClickTimer.elapsed() < QGuiApplication::styleHints()->mouseDoubleClickInterval() &&
      pointDistance(p, m_doubleClickPosition) < kDragThreshold) {
    // Makes a fourth quick press count as a plain one.
    m_doubleClickTimer.invalidate();
    updateGeometry();
    const int i = itemIndexAt(mapToContainer(p));
    if (i < 0)
      return;
    clearSelection();
    setSelecting(true);
    m_anchor = positionFor(i, 0);
    m_focus = positionFor(i, m_items[i].selection->length());
    refreshSelection(false);
    return;
  }

  clearSelection();
  setSelecting(true);
  updateGeometry();
  m_pressPosition = m_lastPointerPosition = p;
  m_dragged = false;
  const QPointF c = mapToContainer(p);
  const int i = itemIndexAt(c);
  if (i < 0)
    return;
  const int offset = offsetAt(i, c);
  DocumentSelection *selection = m_items[i].selection;
  QQuickItem *target = selection->target();
  if (target && m_container) {
    const QPointF local = m_container->mapToItem(target, c);
    // itemIndexAt also returns an item for points beside it, so the link is looked up just when
    // the press lies within the item. It opens on release, if no drag came between.
    m_pressedLink = target->boundingRect().contains(local) ? selection->linkAt(local) : QString();
  }
  // Both ends at one place form a caret: nothing is selected, but a drag, a Shift click or the
  // keys can go on from here.
  m_anchor = m_focus = positionFor(i, offset);
}

// Qt sends this event in place of the second press, so it sets up the same state as handlePress
// and then takes the word under the pointer.
void DocumentController::handleDoubleClick(QPointF p) {
  clearSelection();
  setSelecting(true);
  m_pressPosition = p;
  updateGeometry();
  const QPointF c = mapToContainer(p);
  const int i = itemIndexAt(c);
  if (i < 0)
    return;
  const auto [start, end] = m_items[i].selection->wordBoundsAt(offsetAt(i, c));
  m_anchor = positionFor(i, start);
  m_focus = positionFor(i, end);
  refreshSelection(false);
  m_doubleClickTimer.start();
  m_doubleClickPosition = p;
}

// Moves the focus to the pointer and leaves the anchor. Called for mouse moves, for a Shift click
// and by each auto-scroll step.
void DocumentController::dragTo(QPointF p) {
  if (!m_selecting || !isValid(m_anchor))
    return;
  updateGeometry();
  if (!m_dragged) {
    // Small jitters during a click stay below 5 pixels and leave the caret and the link alone.
    // Once m_dragged is set the test no longer applies, so the pointer may return to its starting
    // point.
    if (pointDistance(p, m_pressPosition) < kDragThreshold)
      return;
    m_dragged = true;
    m_pressedLink.clear();  // a drag never opens a link
  }
  // Kept in Flickable coordinates for autoScrollStep, which has to go on while the pointer rests.
  m_lastPointerPosition = p;
  const QPointF c = mapToContainer(p);
  const int i = itemIndexAt(c);
  if (i < 0)
    return;
  m_focus = positionFor(i, offsetAt(i, c));
  refreshSelection(false);
  if (m_flickable) {
    // With a height of 800 and no insets, the zones are above 60 and below 740. Insets move them
    // inwards.
    const bool inZone = p.y() < m_topInset + kEdgeZone || p.y() > m_flickable->height() - m_bottomInset - kEdgeZone;
    if (inZone) {
      if (!m_autoScrollTimer.isActive())
        m_autoScrollTimer.start();
    } else {
      m_autoScrollTimer.stop();
    }
  }
}

// Runs on every timer tick while the pointer stays near an edge: scrolls a little, then extends
// the selection to the text that has come under the pointer.
void DocumentController::autoScrollStep() {
  if (!m_flickable || !m_selecting || !isValid(m_anchor))
    return;
  const double contentY = m_flickable->property("contentY").toDouble();
  const double contentHeight = m_flickable->property("contentHeight").toDouble();
  const double originY = m_flickable->property("originY").toDouble();
  const double topMargin = m_flickable->property("topMargin").toDouble();
  const double bottomMargin = m_flickable->property("bottomMargin").toDouble();
  const double h = m_flickable->height();
  const double minY = originY - topMargin;
  // Content shorter than the view would give a maximum below the minimum, and std::clamp needs the
  // two in order.
  const double maxY = std::max(minY, originY + contentHeight - h + bottomMargin);
  const double y = m_lastPointerPosition.y();
  double step = 0;
  if (y < m_topInset + kEdgeZone) {
    // The speed grows with the square of the depth in the zone. Without an inset, y 30 gives t 0.5
    // and a step of -3; at the edge or beyond it, t stays at 1 and the step at -12.
    const double t = std::min(1.0, (m_topInset + kEdgeZone - y) / kEdgeZone);
    step = -kMaxAutoScrollStep * t * t;
  } else if (y > h - m_bottomInset - kEdgeZone) {
    const double t = std::min(1.0, (y - (h - m_bottomInset - kEdgeZone)) / kEdgeZone);
    step = kMaxAutoScrollStep * t * t;
  } else {
    m_autoScrollTimer.stop();
    return;
  }
  const double next = std::clamp(contentY + step, minY, maxY);
  // At the end of the content nothing moves, but the timer keeps running, so scrolling resumes if
  // the content grows.
  if (next != contentY) {
    m_flickable->setProperty("contentY", next);
    dragTo(m_lastPointerPosition);
  }
}

// ---- events ----

bool DocumentController::forwardToTypingTarget(QEvent *event) {
  if (m_forwarding || !m_typingTarget || m_typingTarget == m_flickable || !m_typingTarget->isEnabled() ||
      !m_typingTarget->isVisible())
    return false;
  m_forwarding = true;
  QPointer<QQuickItem> target = m_typingTarget;
  target->forceActiveFocus(Qt::OtherFocusReason);
  clearSelection();
  // The change of focus and the cleared selection can run other code that destroys the target,
  // which the QPointer shows.
  if (target)
    QCoreApplication::sendEvent(target, event);
  m_forwarding = false;
  return true;
}

// The registered item that holds the selection's moving end; -1 when none has a delegate now.
int DocumentController::focusIndex() const {
  if (!modelMode())
    return m_focus.item < int(m_items.size()) ? m_focus.item : -1;
  const Entry *entry = findEntry(m_focus.row.row(), m_focus.part);
  // The found entry is an element of m_items, so its distance from the first one is its index.
  return entry ? int(entry - m_items.data()) : -1;
}

// Shift with an arrow, Home or End moves the selection's end from where the click left it, across
// blocks: past a block's first or last character, or above its first line or below its last, the
// end goes on in the block before or after. The view scrolls to keep the end in sight. Home and
// End alone move the caret that the click left to its line's start or end.
bool DocumentController::extendSelection(int key, bool extend) {
  // True means that the key is used up, even if the end could not move; false lets the key act as
  // usual, for example before a click has set a caret.
  if (!isValid(m_anchor) || !isValid(m_focus) || !m_container || m_selecting)
    return false;
  updateGeometry();
  if (modelMode() && !clampPosition(m_focus))
    return false;
  const int index = focusIndex();
  if (index < 0)
    return false;
  const Entry &entry = m_items[index];
  DocumentSelection *selection = entry.selection;
  QQuickItem *target = selection->target();
  if (!target)
    return false;
  const int offset = m_focus.offset;
  const QRectF caret = target->mapRectToItem(m_container, selection->positionToRectangle(offset));
  const int last = int(m_items.size()) - 1;
  int to = index;
  int toOffset = offset;
  switch (key) {
  case Qt::Key_Left:
    if (offset > 0) {
      --toOffset;
    } else if (index > 0) {
      // At the start of an item the end jumps to the end of the one before. This takes a key press
      // of its own, as the two places are separate positions.
      to = index - 1;
      toOffset = m_items[to].selection->length();
    }
    break;
  case Qt::Key_Right:
    if (offset < selection->length()) {
      ++toOffset;
    } else if (index < last) {
      to = index + 1;
      toOffset = 0;
    }
    break;
  case Qt::Key_Up:
  case Qt::Key_Down: {
    const bool up = key == Qt::Key_Up;
    // Aims half a line above or below the caret at the same x. A caret from 100 to 120 gives y 90
    // for Up; if the item begins at 95, the last line of the item before is used instead.
    QPointF point(caret.left(), up ? caret.top() - caret.height() / 2 : caret.bottom() + caret.height() / 2);
    if (up && point.y() < entry.y) {
      if (index == 0)
        return true;
      to = index - 1;
      point.setY(m_items[to].y + m_items[to].height - 1);
    } else if (!up && point.y() > entry.y + entry.height) {
      if (index == last)
        return true;
      to = index + 1;
      point.setY(m_items[to].y + 1);
    }
    toOffset = offsetAt(to, point);
    break;
  }
  case Qt::Key_Home:
  case Qt::Key_End:
    // The point lies on the item's left or right edge at the caret's height, so the offset found
    // belongs to the caret's own line and not to the whole item.
    toOffset = offsetAt(index, QPointF(key == Qt::Key_Home ? entry.x : entry.x + entry.width, caret.center().y()));
    break;
  default:
    return false;
  }
  const Position moved = positionFor(to, toOffset);
  if (!isValid(moved))
    return true;
  m_focus = moved;
  // Moving the anchor along collapses the selection into a caret at the new place.
  if (!extend)
    m_anchor = moved;
  refreshSelection(false);

  if (!m_flickable)
    return true;
  DocumentSelection *now = m_items[to].selection;
  if (!now->target())
    return true;
  const QRectF end = now->target()->mapRectToItem(m_flickable, now->positionToRectangle(toOffset));
  const double contentY = m_flickable->property("contentY").toDouble();
  const double top = m_topInset;
  const double bottom = m_flickable->height() - m_bottomInset;
  double next = contentY;
  // Scrolls by just the part that is hidden: an end whose top is 15 above the visible area moves
  // the view up by 15.
  if (end.top() < top)
    next += end.top() - top;
  else if (end.bottom() > bottom)
    next += end.bottom() - bottom;
  if (next != contentY) {
    const double originY = m_flickable->property("originY").toDouble();
    const double minY = originY - m_flickable->property("topMargin").toDouble();
    const double maxY = std::max(minY, originY + m_flickable->property("contentHeight").toDouble() -
                                           m_flickable->height() + m_flickable->property("bottomMargin").toDouble());
    m_flickable->setProperty("contentY", std::clamp(next, minY, maxY));
    // The rows scrolled into view are made at the next frame, and the next press may come first
    // (a held key, a busy machine): it must find the row it moves into.
    if (auto *layout = qobject_cast<DocumentLayout *>(m_flickable->property("layout").value<QObject *>()))
      layout->forceLayout();
  }
  return true;
}

// In the launcher window its key routing sends typing to the target before this sees it; this is
// the way of the windows it does not route (the chat).
bool DocumentController::handleKey(QKeyEvent *event) {
  // The modifiers must be Shift alone, so combinations such as Control with Shift are left to
  // others. A key that extendSelection does not know returns false and is tested further, so Shift
  // with a letter still types.
  if (event->modifiers() == Qt::ShiftModifier && extendSelection(event->key()))
    return true;
  if (m_lineEndsMoveCaret && event->modifiers() == Qt::NoModifier &&
      (event->key() == Qt::Key_Home || event->key() == Qt::Key_End) && extendSelection(event->key(), false))
    return true;
  // Without a selection the key is not consumed and stays available to others.
  if (event->matches(QKeySequence::Copy) && m_hasSelection) {
    copy();
    return true;
  }
  if (event->matches(QKeySequence::SelectAll)) {
    selectAll();
    return true;
  }
  const Qt::KeyboardModifiers mods = event->modifiers();
  // AltGr arrives as Control+Alt and still types.
  const bool shortcut = mods.testFlag(Qt::MetaModifier) ||
                        (mods.testFlag(Qt::ControlModifier) && !mods.testFlag(Qt::AltModifier) &&
                         !mods.testFlag(Qt::GroupSwitchModifier));
  const bool printable = isPrintable(event->text());
  // A dead key may bring no printable text, so it is recognised by its code; otherwise an accent
  // would be lost before its letter.
  const bool dead = isDeadKey(event->key());
  // Paste is tested by itself because its Control modifier would rule it out as a shortcut.
  if (event->matches(QKeySequence::Paste) || (!shortcut && (printable || dead)))
    return forwardToTypingTarget(event);
  return false;
}

bool DocumentController::eventFilter(QObject *watched, QEvent *event) {
  if (!m_flickable || watched != m_flickable)
    return QObject::eventFilter(watched, event);
  switch (event->type()) {
  case QEvent::MouseButtonPress: {
    auto *mouse = static_cast<QMouseEvent *>(event);
    if (mouse->button() != Qt::LeftButton)
      return false;
    handlePress(mouse->position(), mouse->modifiers().testFlag(Qt::ShiftModifier));
    return true;
  }
  case QEvent::MouseButtonDblClick: {
    auto *mouse = static_cast<QMouseEvent *>(event);
    if (mouse->button() != Qt::LeftButton)
      return false;
    handleDoubleClick(mouse->position());
    return true;
  }
  case QEvent::MouseMove: {
    // Always consumed: dragging with the mouse never scrolls the Flickable; the wheel does.
    auto *mouse = static_cast<QMouseEvent *>(event);
    if (m_selecting && isValid(m_anchor))
      dragTo(mouse->position());
    return true;
  }
  case QEvent::MouseButtonRelease: {
    auto *mouse = static_cast<QMouseEvent *>(event);
    if (mouse->button() != Qt::LeftButton)
      return false;
    // A release can come at a place that no move event reported, so the selection is brought up to
    // it.
    if (m_dragged)
      dragTo(mouse->position());
    m_autoScrollTimer.stop();
    setSelecting(false);
    // Read before the state is reset; the signal goes out last, so its receivers find the
    // controller at rest.
    const QString link = m_dragged ? QString() : m_pressedLink;
    m_pressedLink.clear();
    m_dragged = false;
    if (!link.isEmpty())
      emit linkActivated(link);
    return true;
  }
  // The mouse grab has ended, so the drag stops, while the selected text stays. Later moves find
  // m_selecting false and change nothing.
  case QEvent::UngrabMouse:
    m_autoScrollTimer.stop();
    setSelecting(false);
    return false;
  case QEvent::KeyPress:
    return handleKey(static_cast<QKeyEvent *>(event));
  case QEvent::InputMethod: {
    auto *im = static_cast<QInputMethodEvent *>(event);
    // An event that neither shows, commits nor replaces text is no typing; passing it on would
    // take the focus and clear the selection for nothing.
    if (im->preeditString().isEmpty() && im->commitString().isEmpty() && im->replacementLength() == 0)
      return false;
    return forwardToTypingTarget(event);
  }
  case QEvent::InputMethodQuery: {
    if (!m_typingTarget || m_typingTarget == m_flickable)
      return false;
    auto *query = static_cast<QInputMethodQueryEvent *>(event);
    // The target answers in place of the Flickable, so the input method sees the state of the text
    // that will receive the input.
    QCoreApplication::sendEvent(m_typingTarget, query);
    if (!m_typingTarget)
      return true;
    // The target gives these rectangles in its own coordinates, but the input method takes them as
    // the Flickable's; unmapped, a candidate window would appear in the wrong place.
    for (Qt::InputMethodQuery q : {Qt::ImCursorRectangle, Qt::ImAnchorRectangle, Qt::ImInputItemClipRectangle}) {
      if (query->queries().testFlag(q))
        query->setValue(q, m_typingTarget->mapRectToItem(m_flickable, query->value(q).toRectF()));
    }
    return true;
  }
  default:
    return false;
  }
}
