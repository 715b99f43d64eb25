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
#include <tuple>

namespace {

constexpr int kCoalesceMs = 60;

using Match = DocumentSearch::Match;

bool before(const Match &a, const Match &b) {
  return std::tie(a.row, a.part, a.position) < std::tie(b.row, b.part, b.position);
}

// Runs on a pool thread; writes only the rows it holds.
std::vector<Match> runSearch(const std::vector<std::shared_ptr<DocumentSearch::Row>> &rows, const QString &query,
                             const std::shared_ptr<std::atomic_bool> &cancel) {
  std::vector<Match> result;
  result.reserve(64);
  const int length = int(query.size());
  for (std::size_t i = 0; i < rows.size() && !cancel->load(); ++i) {
    DocumentSearch::Row &row = *rows[i];
    if (row.snapshot) {
      row.snapshotParts = row.snapshot();
      row.snapshot = nullptr;
    }
    if (row.cachedQuery != query) {
      row.cachedQuery.clear();
      row.matches.clear();
      row.matches.reserve(8);
      for (std::size_t j = 0; j < row.snapshotParts.size(); ++j) {
        const DocumentPart &part = row.snapshotParts[j];
        if (part.atomic)
          continue;
        for (qsizetype p = part.text.indexOf(query, 0, Qt::CaseInsensitive); p >= 0;
             p = part.text.indexOf(query, p + length, Qt::CaseInsensitive)) {
          if (cancel->load())
            return result;
          row.matches.push_back({0, int(j), int(p), length});
        }
      }
      row.cachedQuery = query;
    }
    for (Match match : row.matches) {
      match.row = int(i);
      result.push_back(match);
    }
  }
  return result;
}

} // namespace

DocumentSearch::DocumentSearch(QObject *parent) : QObject(parent) {
  m_timer.setSingleShot(true);
  m_timer.setInterval(kCoalesceMs);
  connect(&m_timer, &QTimer::timeout, this, &DocumentSearch::search);
}

DocumentSearch::~DocumentSearch() {
  if (m_cancel)
    m_cancel->store(true);
}

void DocumentSearch::setQuery(const QString &query) {
  if (query == m_query)
    return;
  const bool wasEmpty = m_query.isEmpty();
  m_query = query;
  m_revealPending = !query.isEmpty();
  emit queryChanged();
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
  if (m_running || m_query.isEmpty() || !m_model)
    return;
  for (std::size_t i = 0; i < m_rows.size(); ++i) {
    if (m_rows[i])
      continue;
    m_rows[i] = std::make_shared<Row>();
    m_rows[i]->snapshot = m_model->textSnapshot(int(i));
  }
  m_running = true;
  m_cancel = std::make_shared<std::atomic_bool>(false);
  const std::uint64_t generation = m_generation;
  QFuture<std::vector<Match>> job =
      QtConcurrent::run(QThreadPool::globalInstance(), runSearch, m_rows, m_query, m_cancel);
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
  if (generation != m_generation) {
    // The change that made this stale came while the job ran.
    if (!m_timer.isActive())
      search();
    return;
  }
  const std::optional<Match> previous = currentMatch();
  m_matches = std::move(result);
  m_resultQuery = m_query;
  m_currentIndex = m_matches.empty() ? -1 : 0;
  if (previous) {
    const auto at = std::ranges::lower_bound(m_matches, *previous, before);
    if (at != m_matches.end())
      m_currentIndex = int(at - m_matches.begin());
  }
  setBusy(false);
  emit resultsChanged();
  emit currentIndexChanged();
  if (m_revealPending) {
    if (const std::optional<Match> current = currentMatch()) {
      m_revealPending = false;
      emit revealRequested(current->row, current->part, current->position, current->length);
    }
  }
}

std::optional<Match> DocumentSearch::currentMatch() const {
  if (m_currentIndex < 0 || std::size_t(m_currentIndex) >= m_matches.size())
    return std::nullopt;
  return m_matches[std::size_t(m_currentIndex)];
}

std::span<const Match> DocumentSearch::matchesFor(int row, int part) const {
  const auto [first, last] = std::ranges::equal_range(
      m_matches, std::pair{row, part}, std::less<>{}, [](const Match &m) { return std::pair{m.row, m.part}; });
  return {first, last};
}

void DocumentSearch::next() { step(1); }
void DocumentSearch::previous() { step(-1); }

void DocumentSearch::step(int delta) {
  if (m_busy || m_matches.empty())
    return;
  const int n = int(m_matches.size());
  m_currentIndex = ((m_currentIndex + n + delta) % n + n) % n;
  emit currentIndexChanged();
  const Match &current = m_matches[std::size_t(m_currentIndex)];
  emit revealRequested(current.row, current.part, current.position, current.length);
}

void DocumentSearch::onRowsInserted(int first, int count) {
  if (m_query.isEmpty())
    return;
  const std::size_t at = std::min(std::size_t(first), m_rows.size());
  m_rows.insert(m_rows.begin() + std::ptrdiff_t(at), std::size_t(count), nullptr);
  for (Match &match : m_matches)
    if (match.row >= first)
      match.row += count;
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
  const auto removed = [&](const Match &m) { return m.row >= first && m.row < first + count; };
  int removedBefore = 0;
  for (int i = 0; i < m_currentIndex && std::size_t(i) < m_matches.size(); ++i)
    if (removed(m_matches[std::size_t(i)]))
      ++removedBefore;
  std::erase_if(m_matches, removed);
  for (Match &match : m_matches)
    if (match.row >= first)
      match.row -= count;
  m_currentIndex =
      m_matches.empty() ? -1 : std::clamp(m_currentIndex - removedBefore, 0, int(m_matches.size()) - 1);
  emit resultsChanged();
  emit currentIndexChanged();
  schedule();
}

void DocumentSearch::onDataChanged(int top, int bottom) {
  if (m_query.isEmpty())
    return;
  for (int row = std::max(top, 0); row <= bottom && std::size_t(row) < m_rows.size(); ++row)
    m_rows[std::size_t(row)].reset();
  schedule();
}

DocumentSearchHighlighter::DocumentSearchHighlighter(QObject *parent) : QObject(parent) {}

void DocumentSearchHighlighter::scheduleUpdate() {
  if (m_updatePending)
    return;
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
  m_updatePending = false;
  QVariantList rects;
  if (m_search && m_watched) {
    const std::optional<DocumentSearch::Match> current = m_search->currentMatch();
    QAbstractTextDocumentLayout *layout = m_watched->documentLayout();
    for (const DocumentSearch::Match &match : m_search->matchesFor(m_row, m_part)) {
      const bool isCurrent = current && *current == match;
      const int end = match.position + match.length;
      for (QTextBlock block = m_watched->findBlock(match.position); block.isValid() && block.position() < end;
           block = block.next()) {
        const QPointF corner = layout->blockBoundingRect(block).topLeft();
        const QTextLayout *text = block.layout();
        for (int i = 0; i < text->lineCount(); ++i) {
          const QTextLine line = text->lineAt(i);
          const int from = std::max(match.position - block.position(), line.textStart());
          const int to = std::min(line.textStart() + line.textLength(), end - block.position());
          if (from >= to)
            continue;
          const double x1 = line.cursorToX(from);
          const double x2 = line.cursorToX(to);
          rects.append(QVariantMap{
              {QStringLiteral("rect"),
               QRectF(std::min(x1, x2) + corner.x(), line.y() + corner.y(), std::abs(x2 - x1), line.height())},
              {QStringLiteral("current"), isCurrent}});
        }
      }
    }
  }
  if (rects == m_rects)
    return;
  m_rects = std::move(rects);
  emit rectsChanged();
}
