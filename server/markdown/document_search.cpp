/*
 * Finds a query in the text of a document model and turns the matches into rectangles for drawing.
 * Model and query changes on the GUI thread mark rows as stale and start a short timer; its end
 * takes snapshots of the stale rows and hands all rows to a job on a pool thread. The job reuses
 * what rows have cached and returns one sorted list, which is accepted only if nothing changed
 * meanwhile. Until then the old matches are shifted along with inserted and removed rows. The
 * highlighter asks for the stretches of its row and part and measures them in the text layout.
 */
#include "server/markdown/document_search.h"

#include <QAbstractTextDocumentLayout>
#include <QFuture>
#include <QQuickTextDocument>
#include <QRectF>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QThreadPool>
#include <QtConcurrent>

#include <algorithm>
#include <limits>
#include <tuple>

namespace {

constexpr int kCoalesceMs = 60;

using Match = DocumentSearch::Match;

// The order in which the job delivers matches; the binary searches below depend on it.
bool before(const Match &a, const Match &b) {
  return std::tie(a.row, a.part, a.position) < std::tie(b.row, b.part, b.position);
}

using Rows = std::vector<std::shared_ptr<DocumentSearch::Row>>;

// A part that find reads: its row (counted from the first row of its chain) and part, its text as
// find reads it, and where that starts in the text of its run. Characters that stand for nothing
// when the text is extracted (the invisible breaks put into long words) are not read: `shown`
// then maps each character read to its place in the part's own text.
struct Segment {
  int row = 0;
  int part = 0;
  qsizetype start = 0;
  // Points into the row's snapshotParts, which must stay unchanged as long as the segment is in
  // use.
  const QString *text = nullptr;
  QString read;
  std::vector<int> shown;

  const QString &searched() const { return shown.empty() ? *text : read; }
  qsizetype size() const { return searched().size(); }
  // The place in the part's text of character k of what is read.
  int shownAt(qsizetype k) const { return shown.empty() ? int(k) : shown[std::size_t(k)]; }
};

// For "ab", a break, "cd" with an empty replacement at position 2, `read` is "abcd" and `shown` is
// 0, 1, 3, 4. A character whose replacement is not empty is read as it stands in the part.
Segment segmentOf(const DocumentPart &part, int row, int index) {
  Segment segment{row, index, 0, &part.text, {}, {}};
  const bool hides = std::ranges::any_of(part.substitutions, [](const TextSubstitution &s) { return s.replacement.isEmpty(); });
  if (!hides)
    return segment;
  segment.read.reserve(part.text.size());
  segment.shown.reserve(std::size_t(part.text.size()));
  auto next = part.substitutions.cbegin();
  for (qsizetype k = 0; k < part.text.size(); ++k) {
    // One pass over both lists is enough because substitutions ascend by position.
    while (next != part.substitutions.cend() && next->position < k)
      ++next;
    if (next != part.substitutions.cend() && next->position == k && next->replacement.isEmpty())
      continue;
    segment.read += part.text[k];
    segment.shown.push_back(int(k));
  }
  return segment;
}

// The first or last part of a row that holds text, when that part is one find reads (not atomic):
// the ends by which a piece's text goes on into the next piece's.
const DocumentPart *textEnd(const std::vector<DocumentPart> &parts, bool last, int &index) {
  for (std::size_t k = 0; k < parts.size(); ++k) {
    const std::size_t j = last ? parts.size() - 1 - k : k;
    if (parts[j].text.isEmpty())
      continue;
    // Set for an atomic part too, although null is returned for it; the index keeps the caller's
    // value only if no part holds text.
    index = int(j);
    return parts[j].atomic ? nullptr : &parts[j];
  }
  return nullptr;
}

// Every occurrence of `query` in one run of segments read as one text, left to right, each stored
// in the row where it starts. False when cancelled.
bool searchRun(const std::vector<Segment> &run, const Rows &rows, std::size_t first, const QString &query,
               const std::atomic_bool &cancel) {
  const int length = int(query.size());
  QString joined;
  const QString *text = &run.front().searched();
  if (run.size() > 1) {
    joined.reserve(run.back().start + run.back().size());
    for (const Segment &segment : run)
      joined += segment.searched();
    text = &joined;
  }
  // The segment holding offset p of the run.
  const auto segmentAt = [&run](qsizetype p) {
    // The last segment whose start is not past p: with starts 0 and 5, offset 4 lies in the first
    // and 5 in the second. Empty segments are never put into a run, so the starts strictly ascend.
    return std::prev(std::ranges::upper_bound(run, p, std::less<>{}, &Segment::start));
  };
  // Goes on behind the whole match, so matches do not overlap: "aa" is found in "aaaa" at 0 and 2.
  // stretchesIn() relies on this.
  for (qsizetype p = text->indexOf(query, 0, Qt::CaseInsensitive); p >= 0;
       p = text->indexOf(query, p + length, Qt::CaseInsensitive)) {
    if (cancel.load())
      return false;
    const auto start = run.size() > 1 ? segmentAt(p) : run.begin();
    // Looks up the last character and not the place after it, so a match that ends exactly at a
    // segment's end is not counted into the next segment.
    const auto last = run.size() > 1 ? segmentAt(p + length - 1) : run.begin();
    const int from = start->shownAt(p - start->start);
    // One past the last character, in the part's own text.
    const int to = last->shownAt(p + length - 1 - last->start) + 1;
    // Rows are kept relative here, 0 for the start and a distance for the end, so cached matches
    // stay right when the row moves. `end` is set when the match leaves its segment or spans
    // hidden characters: "bc" in the text "ab", break, "cd" runs from 1 to 4, three places for a
    // query of two.
    Match match{0, start->part, from, length, std::nullopt};
    if (last != start || to - from != length)
      match.end = DocumentSearch::End{last->row - start->row, last->part, to};
    rows[first + std::size_t(start->row)]->matches.push_back(match);
  }
  return true;
}

// Searches rows [first, end), a chain whose rows after the first go on from the row above: each
// part on its own, but a row's last text part and the next row's first one as one text. False
// when cancelled.
bool searchChain(const Rows &rows, std::size_t first, std::size_t end, const QString &query,
                 const std::atomic_bool &cancel) {
  // The text gathered so far. It is searched and emptied by flush() as soon as the next part may
  // not continue it.
  std::vector<Segment> run;
  const auto flush = [&] {
    const bool done = run.empty() || searchRun(run, rows, first, query, cancel);
    run.clear();
    return done;
  };
  for (std::size_t i = first; i < end; ++i) {
    const std::vector<DocumentPart> &parts = rows[i]->snapshotParts;
    int head = -1;
    int tail = -1;
    // There must be text left over from the row above, and this row's first text must not be
    // atomic.
    const bool joins = i > first && !run.empty() && textEnd(parts, false, head);
    // Also names an atomic last part; the text before it is then not the tail, is flushed, and
    // does not go on into the next row.
    textEnd(parts, true, tail);
    for (std::size_t j = 0; j < parts.size(); ++j) {
      const DocumentPart &part = parts[j];
      if (part.atomic || part.text.isEmpty())
        continue;
      // The run from the row above goes on only into this row's first text.
      if (!(joins && int(j) == head) && !flush())
        return false;
      Segment segment = segmentOf(part, int(i - first), int(j));
      segment.start = run.empty() ? 0 : run.back().start + run.back().size();
      if (segment.size() > 0)
        run.push_back(std::move(segment));
      // Only a row's last text goes on into the next row.
      if (int(j) != tail && !flush())
        return false;
    }
    // A row without any text ends the run, so rows on both sides of it are not read as one text.
    if (tail < 0 && !flush())
      return false;
  }
  return flush();
}

// Runs on a pool thread; writes only the rows it holds.
std::vector<Match> runSearch(const Rows &rows, const QString &query, const std::shared_ptr<std::atomic_bool> &cancel) {
  std::vector<Match> result;
  result.reserve(64);
  for (std::size_t i = 0; i < rows.size() && !cancel->load();) {
    // The chain of rows that go on from each other: searched again whole once any of them changed.
    std::size_t end = i + 1;
    // The flag of the first row is not looked at. Flags no, yes, yes, no give the chains [0, 3)
    // and [3, 4).
    while (end < rows.size() && rows[end]->joinsPrevious)
      ++end;
    // The serials of the neighbours within the chain, 0 where there is none. A replaced or
    // inserted row has a new serial, which tells the rows beside it that matches reaching across
    // the border may have changed.
    const auto previousOf = [&](std::size_t k) { return k > i ? rows[k - 1]->serial : 0; };
    const auto nextOf = [&](std::size_t k) { return k + 1 < end ? rows[k + 1]->serial : 0; };
    bool cached = true;
    for (std::size_t k = i; k < end && cached; ++k)
      cached = rows[k]->cachedQuery == query && rows[k]->cachedPrevious == previousOf(k) &&
               rows[k]->cachedNext == nextOf(k);
    if (!cached) {
      for (std::size_t k = i; k < end; ++k) {
        DocumentSearch::Row &row = *rows[k];
        // The snapshot function is called here, off the GUI thread, and just once per row; its
        // parts are kept for later queries.
        if (row.snapshot) {
          row.snapshotParts = row.snapshot();
          row.snapshot = nullptr;
        }
        // Forgotten before the search starts, so a row whose search was cancelled halfway is not
        // taken for cached next time.
        row.cachedQuery.clear();
        row.matches.clear();
        row.matches.reserve(8);
      }
      // The partial result does no harm: cancelling goes with a new generation or the end of the
      // search object, and apply() drops or never sees it.
      if (!searchChain(rows, i, end, query, *cancel))
        return result;
      for (std::size_t k = i; k < end; ++k) {
        rows[k]->cachedQuery = query;
        rows[k]->cachedPrevious = previousOf(k);
        rows[k]->cachedNext = nextOf(k);
      }
    }
    // Works on copies, leaving the cached matches relative. For a match stored in row 7 that ends
    // one row on, the copy gets row 7 and end row 8.
    for (std::size_t k = i; k < end; ++k)
      for (Match match : rows[k]->matches) {
        match.row = int(k);
        if (match.end)
          match.end->row += int(k);
        result.push_back(match);
      }
    i = end;
  }
  return result;
}

} // namespace

DocumentSearch::DocumentSearch(QObject *parent) : QObject(parent) {
  m_timer.setSingleShot(true);
  m_timer.setInterval(kCoalesceMs);
  connect(&m_timer, &QTimer::timeout, this, &DocumentSearch::search);
}

// The job is not waited for. It shares ownership of its rows and of the flag, and its continuation
// is bound to this object, so it does not run once the object is gone.
DocumentSearch::~DocumentSearch() {
  if (m_cancel)
    m_cancel->store(true);
}

void DocumentSearch::setQuery(const QString &query) {
  if (query == m_query)
    return;
  const bool wasEmpty = m_query.isEmpty();
  m_query = query;
  // The first result with a match for a new query is brought into view; later searches caused by
  // edits do not move the view.
  m_revealPending = !query.isEmpty();
  emit queryChanged();
  // Rows are not kept up to date while the query is empty, so a search that starts has to build
  // them anew. Going from one query to another keeps the snapshots, and the old matches until the
  // new ones arrive.
  if (wasEmpty || query.isEmpty())
    reset();
  else
    schedule();
}

void DocumentSearch::setModel(DocumentModel *model) {
  if (m_model == model)
    return;
  if (m_model)
    disconnect(m_model, nullptr, this, nullptr);
  m_model = model;
  if (model) {
    // These changes can renumber rows in ways the handlers for inserting and removing do not
    // follow, so everything starts over.
    connect(model, &QAbstractItemModel::modelReset, this, &DocumentSearch::reset);
    connect(model, &QAbstractItemModel::layoutChanged, this, &DocumentSearch::reset);
    connect(model, &QAbstractItemModel::rowsMoved, this, &DocumentSearch::reset);
    connect(model, &QObject::destroyed, this, &DocumentSearch::reset);
    connect(model, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex &parent, int first, int last) {
              if (!parent.isValid())
                onRowsInserted(first, last - first + 1);
            });
    connect(model, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex &parent, int first, int last) {
      if (!parent.isValid())
        onRowsRemoved(first, last - first + 1);
    });
    connect(model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
              onDataChanged(topLeft.row(), bottomRight.row());
            });
  }
  reset();
}

void DocumentSearch::reset() {
  // Cleared before the resize so that every entry ends up null, which search() takes as a row
  // still to be read.
  m_rows.clear();
  m_resultQuery.clear();
  if (m_model && !m_query.isEmpty())
    m_rows.resize(std::size_t(m_model->rowCount()));
  m_matches.clear();
  m_currentIndex = -1;
  emit resultsChanged();
  emit currentIndexChanged();
  schedule();
}

void DocumentSearch::setBusy(bool busy) {
  if (m_busy == busy)
    return;
  m_busy = busy;
  emit busyChanged();
}

void DocumentSearch::schedule() {
  // Makes the result of a job that is still running stale, whether or not it notices the cancel
  // flag in time.
  ++m_generation;
  if (m_cancel)
    m_cancel->store(true);
  if (!m_query.isEmpty() && m_model) {
    setBusy(true);
    // Not restarted: a burst of edits searches once, 60 ms after its first.
    if (!m_timer.isActive())
      m_timer.start();
  } else {
    m_timer.stop();
    setBusy(false);
  }
}

void DocumentSearch::search() {
  // One job at a time, because a job writes into the Row objects that m_rows shares with it. A
  // request that comes while one runs is taken up again by apply().
  if (m_running || m_query.isEmpty() || !m_model)
    return;
  for (std::size_t i = 0; i < m_rows.size(); ++i) {
    // Rows that have not changed keep their text and cached matches; the model is asked just for
    // the missing ones.
    if (m_rows[i])
      continue;
    m_rows[i] = std::make_shared<Row>();
    Row &row = *m_rows[i];
    row.snapshot = m_model->textSnapshot(int(i));
    // Pieces joined with a separator (paragraphs, lines) are texts of their own, as a one-line
    // query never spans the separator.
    row.joinsPrevious = i > 0 && m_model->joinsPrevious(int(i)) && m_model->joinSeparator(int(i)).isEmpty();
    // A new number for each new Row, never taken over from the one it replaces, even if the text
    // is equal.
    row.serial = ++m_rowSerial;
  }
  m_running = true;
  m_cancel = std::make_shared<std::atomic_bool>(false);
  const std::uint64_t generation = m_generation;
  QFuture<std::vector<Match>> job =
      QtConcurrent::run(QThreadPool::globalInstance(), runSearch, m_rows, m_query, m_cancel);
  // With this object as context the continuation runs on its thread, so apply() needs no locking.
  job.then(this, [this, generation](std::vector<Match> result) { apply(generation, std::move(result)); });
}

void DocumentSearch::expireTimerForTesting() {
  if (!m_timer.isActive())
    return;
  m_timer.stop();
  search();
}

void DocumentSearch::apply(std::uint64_t generation, std::vector<Match> result) {
  m_running = false;
  // If the timer is active it will start the next search. If not, it fired while this job was
  // running and search() turned it away, so the search has to start here.
  if (generation != m_generation) {
    // The change that made this stale came while the job ran.
    if (!m_timer.isActive())
      search();
    return;
  }
  // Copied before the list is replaced, since the index means nothing in the new one.
  const std::optional<Match> previous = currentMatch();
  m_matches = std::move(result);
  m_resultQuery = m_query;
  m_currentIndex = m_matches.empty() ? -1 : 0;
  if (previous) {
    // Stays on the same match or moves to the next one after it. With new matches in rows 2, 5 and
    // 9, a former one in row 6 leads to row 9; one in row 10 has nothing after it and leads back
    // to the first.
    const auto at = std::ranges::lower_bound(m_matches, *previous, before);
    if (at != m_matches.end())
      m_currentIndex = int(at - m_matches.begin());
  }
  setBusy(false);
  emit resultsChanged();
  emit currentIndexChanged();
  if (m_revealPending) {
    // Without a match the request stays pending, so text that arrives later can still be revealed.
    if (const std::optional<Match> current = currentMatch()) {
      m_revealPending = false;
      emit revealRequested(current->row, current->part, current->position, revealedLength(*current));
    }
  }
}

// What the view brings into sight of a match is what lies of it in its own part.
int DocumentSearch::revealedLength(const Match &match) const {
  if (!match.end)
    return match.length;
  if (match.end->row == match.row && match.end->part == match.part)
    return match.end->position - match.position;
  // Matches can be older than the model until the next search is done, so the row and part are
  // checked before use.
  if (!m_model || match.row >= m_model->rowCount() || std::size_t(match.part) >= m_model->parts(match.row).size())
    return 0;
  // The match goes on into another part, so the rest of this one counts: 3 for a match at 17 in a
  // part of length 20.
  return std::max(0, m_model->partLength(match.row, match.part) - match.position);
}

std::optional<Match> DocumentSearch::currentMatch() const {
  if (m_currentIndex < 0 || std::size_t(m_currentIndex) >= m_matches.size())
    return std::nullopt;
  return m_matches[std::size_t(m_currentIndex)];
}

// Gives the matches that start in the part. The span points into m_matches and ends with its next
// change.
std::span<const Match> DocumentSearch::matchesFor(int row, int part) const {
  const auto [first, last] = std::ranges::equal_range(
      m_matches, std::pair{row, part}, std::less<>{}, [](const Match &m) { return std::pair{m.row, m.part}; });
  return {first, last};
}

std::vector<DocumentSearch::Stretch> DocumentSearch::stretchesIn(int row, int part) const {
  constexpr int kToTheEnd = std::numeric_limits<int>::max();
  std::vector<Stretch> stretches;
  const std::span<const Match> starting = matchesFor(row, part);
  // Even an empty span marks the place where such matches would stand, so the one before it can be
  // found.
  const auto first = m_matches.begin() + (starting.data() - m_matches.data());
  const auto index = [this](auto it) { return int(it - m_matches.begin()); };
  const auto endsHere = [row, part](const End &end) { return end.row == row && end.part == part; };
  // Matches do not overlap: only the last one to start before this part can reach into it.
  if (first != m_matches.begin()) {
    // A match from row 4 to position 2 of row 6, with one part per row, gives row 5 a stretch from
    // 0 to the end and row 6 one from 0 to 2.
    const auto before = std::prev(first);
    if (before->end && std::pair{before->end->row, before->end->part} >= std::pair{row, part})
      stretches.push_back(
          {0, endsHere(*before->end) ? before->end->position : kToTheEnd, index(before) == m_currentIndex});
  }
  for (auto it = first; it != first + std::ptrdiff_t(starting.size()); ++it)
    stretches.push_back({it->position,
                         !it->end                ? it->position + it->length
                         : endsHere(*it->end)    ? it->end->position
                                                 : kToTheEnd,
                         index(it) == m_currentIndex});
  return stretches;
}

void DocumentSearch::next() { step(1); }
void DocumentSearch::previous() { step(-1); }

void DocumentSearch::step(int delta) {
  if (m_busy || m_matches.empty())
    return;
  const int n = int(m_matches.size());
  // Wraps around at both ends: with five matches, one back from 0 gives 4 and one on from 4 gives
  // 0.
  m_currentIndex = ((m_currentIndex + n + delta) % n + n) % n;
  emit currentIndexChanged();
  const Match &current = m_matches[std::size_t(m_currentIndex)];
  emit revealRequested(current.row, current.part, current.position, revealedLength(current));
}

void DocumentSearch::onRowsInserted(int first, int count) {
  if (m_query.isEmpty())
    return;
  const std::size_t at = std::min(std::size_t(first), m_rows.size());
  // Null entries make search() read the new rows.
  m_rows.insert(m_rows.begin() + std::ptrdiff_t(at), std::size_t(count), nullptr);
  // The old matches move at once, so they stay with their text until the new result comes. With
  // two rows inserted at 3, a match in row 3 goes to 5 and one in row 2 stays.
  for (Match &match : m_matches) {
    if (match.row >= first)
      match.row += count;
    if (match.end && match.end->row >= first)
      match.end->row += count;
  }
  emit resultsChanged();
  emit currentIndexChanged();
  schedule();
}

void DocumentSearch::onRowsRemoved(int first, int count) {
  if (m_query.isEmpty())
    return;
  const std::size_t from = std::min(std::size_t(first), m_rows.size());
  const std::size_t to = std::min(from + std::size_t(count), m_rows.size());
  m_rows.erase(m_rows.begin() + std::ptrdiff_t(from), m_rows.begin() + std::ptrdiff_t(to));
  const auto inRemoved = [&](int row) { return row >= first && row < first + count; };
  // A match that ran into a removed piece is gone with it.
  const auto removed = [&](const Match &m) { return inRemoved(m.row) || (m.end && inRemoved(m.end->row)); };
  // Counted before erasing, while the index still fits the list. If the current match is 4 and two
  // before it go, it becomes 2; if it goes itself, the one after it takes its place, or the last
  // one if there is none.
  int removedBefore = 0;
  for (int i = 0; i < m_currentIndex && std::size_t(i) < m_matches.size(); ++i)
    if (removed(m_matches[std::size_t(i)]))
      ++removedBefore;
  std::erase_if(m_matches, removed);
  // What is left lies before `first` or behind the removed rows, so no row can land inside the
  // gap.
  for (Match &match : m_matches) {
    if (match.row >= first)
      match.row -= count;
    if (match.end && match.end->row >= first)
      match.end->row -= count;
  }
  m_currentIndex =
      m_matches.empty() ? -1 : std::clamp(m_currentIndex - removedBefore, 0, int(m_matches.size()) - 1);
  emit resultsChanged();
  emit currentIndexChanged();
  schedule();
}

void DocumentSearch::onDataChanged(int top, int bottom) {
  if (m_query.isEmpty())
    return;
  // Drops this object's reference; a running job keeps the old Row alive through its own. The
  // matches stay as they are until the new result arrives.
  for (int row = std::max(top, 0); row <= bottom && std::size_t(row) < m_rows.size(); ++row)
    m_rows[std::size_t(row)].reset();
  schedule();
}

DocumentSearchHighlighter::DocumentSearchHighlighter(QObject *parent) : QObject(parent) {}

void DocumentSearchHighlighter::scheduleUpdate() {
  if (m_updatePending)
    return;
  // Several signals in one turn of the event loop lead to a single update, which runs after the
  // sender has finished its own change.
  m_updatePending = true;
  QTimer::singleShot(0, this, &DocumentSearchHighlighter::update);
}

void DocumentSearchHighlighter::setSearch(DocumentSearch *search) {
  if (m_search == search)
    return;
  if (m_search)
    disconnect(m_search, nullptr, this, nullptr);
  m_search = search;
  if (search) {
    connect(search, &DocumentSearch::resultsChanged, this, &DocumentSearchHighlighter::scheduleUpdate);
    connect(search, &DocumentSearch::currentIndexChanged, this, &DocumentSearchHighlighter::scheduleUpdate);
    connect(search, &QObject::destroyed, this, &DocumentSearchHighlighter::scheduleUpdate);
  }
  emit searchChanged();
  scheduleUpdate();
}

void DocumentSearchHighlighter::setTextDocument(QQuickTextDocument *document) {
  if (m_textDocument == document)
    return;
  if (m_textDocument)
    disconnect(m_textDocument, nullptr, this, nullptr);
  m_textDocument = document;
  if (document)
    connect(document, &QQuickTextDocument::textDocumentChanged, this,
            [this] { watchDocument(m_textDocument ? m_textDocument->textDocument() : nullptr); });
  watchDocument(document ? document->textDocument() : nullptr);
  emit textDocumentChanged();
  scheduleUpdate();
}

void DocumentSearchHighlighter::watchDocument(QTextDocument *document) {
  if (m_watched == document)
    return;
  if (m_watched) {
    disconnect(m_watched, nullptr, this, nullptr);
    if (m_watched->documentLayout())
      disconnect(m_watched->documentLayout(), nullptr, this, nullptr);
  }
  m_watched = document;
  if (document) {
    connect(document, &QTextDocument::contentsChanged, this, &DocumentSearchHighlighter::scheduleUpdate);
    connect(document, &QObject::destroyed, this, &DocumentSearchHighlighter::scheduleUpdate);
    // The layout is watched too, because a new width breaks the lines elsewhere without changing
    // the contents.
    QAbstractTextDocumentLayout *layout = document->documentLayout();
    connect(layout, &QAbstractTextDocumentLayout::update, this, &DocumentSearchHighlighter::scheduleUpdate);
    connect(layout, &QAbstractTextDocumentLayout::documentSizeChanged, this,
            &DocumentSearchHighlighter::scheduleUpdate);
  }
  scheduleUpdate();
}

void DocumentSearchHighlighter::setRow(int row) {
  if (m_row == row)
    return;
  m_row = row;
  emit locationChanged();
  scheduleUpdate();
}

void DocumentSearchHighlighter::setPart(int part) {
  if (m_part == part)
    return;
  m_part = part;
  emit locationChanged();
  scheduleUpdate();
}

void DocumentSearchHighlighter::update() {
  // Cleared first, so a change signalled from here on schedules another update.
  m_updatePending = false;
  QVariantList rects;
  if (m_search && m_watched) {
    QAbstractTextDocumentLayout *layout = m_watched->documentLayout();
    for (const DocumentSearch::Stretch &stretch : m_search->stretchesIn(m_row, m_part)) {
      // A stretch can cover several blocks; one that goes on to the end of the part stops when
      // there is no next block.
      for (QTextBlock block = m_watched->findBlock(stretch.from); block.isValid() && block.position() < stretch.to;
           block = block.next()) {
        // Lines are placed relative to their block, so its corner is added to get document
        // coordinates.
        const QPointF corner = layout->blockBoundingRect(block).topLeft();
        const QTextLayout *text = block.layout();
        for (int i = 0; i < text->lineCount(); ++i) {
          const QTextLine line = text->lineAt(i);
          // The stretch is cut to this line, in positions counted from the block's start. For a
          // stretch from 15 to 18 in a block at 10, a line covering 0 to 20 gives 5 to 8.
          const int from = std::max(stretch.from - block.position(), line.textStart());
          const int to = int(std::min<qint64>(line.textStart() + line.textLength(), qint64(stretch.to) - block.position()));
          if (from >= to)
            continue;
          const double x1 = line.cursorToX(from);
          const double x2 = line.cursorToX(to);
          rects.append(QVariantMap{
              {QStringLiteral("rect"),
               QRectF(std::min(x1, x2) + corner.x(), line.y() + corner.y(), std::abs(x2 - x1), line.height())},
              {QStringLiteral("current"), stretch.current}});
        }
      }
    }
  }
  // An update that changes nothing stays silent, so whatever is bound to the rectangles is not
  // built again.
  if (rects == m_rects)
    return;
  m_rects = std::move(rects);
  emit rectsChanged();
}
