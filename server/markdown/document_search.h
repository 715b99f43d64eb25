// Find in document. DocumentSearch finds every occurrence of its query in the text parts of all
// rows of a document model, case-insensitively and without overlaps, keeps one as the current
// match, steps through them with wrap-around and asks the view to reveal the current one. A block
// too long to lay out at once comes as rows whose text goes on from the row above (joinsPrevious
// with no separator): those pieces are read as the one text they are, so a match may start in one
// piece and end in a later one, and such a match counts once, in the row where it starts. The
// search runs on the shared thread pool, one job at a time, 60 ms after the first of a burst of
// changes; each row keeps its matches for the last query, so after one row changes (an answer
// still streaming in) only that row is searched again. A result made stale while its job ran is
// dropped (the generation counter decides), and the previous result stays shown until the new
// one arrives.
//
// DocumentSearchHighlighter turns the stretches of the matches that lie in one text block (row,
// part) into rectangles in its text document's layout, "current" set for the current match.
//
// GUI thread only; the jobs work on their own copy of the rows.
#pragma once

#include "server/markdown/document_model.h"

#include <QObject>
#include <QPointer>
#include <QQuickTextDocument>
#include <QTimer>
#include <QVariantList>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

class QTextDocument;

class DocumentSearch : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
  Q_PROPERTY(QString resultQuery READ resultQuery NOTIFY resultsChanged)
  Q_PROPERTY(int count READ count NOTIFY resultsChanged)
  Q_PROPERTY(int currentIndex READ currentIndex NOTIFY currentIndexChanged)
  Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)

public:
  // Where a match stops that does not end `length` characters after its start in its own part:
  // one that runs on into the part of a later row that its text goes on into, or one over an
  // invisible break that find does not read. One past its last character.
  struct End {
    int row = 0;
    int part = 0;
    int position = 0;
    bool operator==(const End &) const = default;
  };

  struct Match {
    int row = 0;
    int part = 0;
    int position = 0;
    int length = 0; // of the query
    // None for a match of `length` characters inside its own part.
    std::optional<End> end = std::nullopt;
    bool operator==(const Match &) const = default;
  };

  // The part of a match that lies in one part: [from, to), `to` past the part's end for a match
  // that goes on into the next piece.
  struct Stretch {
    int from = 0;
    int to = 0;
    bool current = false;
    bool operator==(const Stretch &) const = default;
  };

  struct Row {
    DocumentModel::TextSnapshot snapshot;
    std::vector<DocumentPart> snapshotParts;
    // The row's text goes on from the row above's without a break, as the model said when the
    // snapshot was taken.
    bool joinsPrevious = false;
    // Tells this row from one that replaced it in its slot.
    std::uint64_t serial = 0;
    QString cachedQuery;
    // The rows above and below as `matches` were found, where one's text goes on into the
    // other's (0 where none does): a match may have run across, so either changing searches
    // the row again.
    std::uint64_t cachedPrevious = 0;
    std::uint64_t cachedNext = 0;
    // With `row` 0; `end->row` counts from this row.
    std::vector<Match> matches;
  };

  explicit DocumentSearch(QObject *parent = nullptr);
  ~DocumentSearch() override;

  QString query() const { return m_query; }
  void setQuery(const QString &query);
  QString resultQuery() const { return m_resultQuery; }
  int count() const { return int(m_matches.size()); }
  int currentIndex() const { return m_currentIndex; }
  bool busy() const { return m_busy; }

  // The controller's model, or null; the same model again does nothing.
  void setModel(DocumentModel *model);
  std::optional<Match> currentMatch() const;
  // The matches that start in (row, part).
  std::span<const Match> matchesFor(int row, int part) const;
  // What each match covers of (row, part): those that start there, and one from a piece above
  // that runs into it.
  std::vector<Stretch> stretchesIn(int row, int part) const;

  Q_INVOKABLE void next();
  Q_INVOKABLE void previous();

  // For tests: the coalescing timer, and its expiry brought forward.
  const QTimer &timer() const { return m_timer; }
  void expireTimerForTesting();

signals:
  void queryChanged();
  void resultsChanged();
  void currentIndexChanged();
  void busyChanged();
  void revealRequested(int row, int part, int position, int length);

private:
  void reset();
  void schedule();
  void search();
  void apply(std::uint64_t generation, std::vector<Match> result);
  void step(int delta);
  int revealedLength(const Match &match) const;
  void setBusy(bool busy);
  void onRowsInserted(int first, int count);
  void onRowsRemoved(int first, int count);
  void onDataChanged(int top, int bottom);

  QPointer<DocumentModel> m_model;
  std::vector<std::shared_ptr<Row>> m_rows;
  std::vector<Match> m_matches;
  QString m_query;
  QString m_resultQuery;
  QTimer m_timer;
  std::shared_ptr<std::atomic_bool> m_cancel;
  std::uint64_t m_generation = 0;
  std::uint64_t m_rowSerial = 0;
  int m_currentIndex = -1;
  bool m_running = false;
  bool m_busy = false;
  bool m_revealPending = false;
};

class DocumentSearchHighlighter : public QObject {
  Q_OBJECT
  Q_PROPERTY(DocumentSearch *search READ search WRITE setSearch NOTIFY searchChanged)
  Q_PROPERTY(QQuickTextDocument *textDocument READ textDocument WRITE setTextDocument NOTIFY textDocumentChanged)
  Q_PROPERTY(int row READ row WRITE setRow NOTIFY locationChanged)
  Q_PROPERTY(int part READ part WRITE setPart NOTIFY locationChanged)
  Q_PROPERTY(QVariantList rects READ rects NOTIFY rectsChanged)

public:
  explicit DocumentSearchHighlighter(QObject *parent = nullptr);

  DocumentSearch *search() const { return m_search; }
  void setSearch(DocumentSearch *search);
  QQuickTextDocument *textDocument() const { return m_textDocument; }
  void setTextDocument(QQuickTextDocument *document);
  int row() const { return m_row; }
  void setRow(int row);
  int part() const { return m_part; }
  void setPart(int part);
  QVariantList rects() const { return m_rects; }

  // For a plain document (tests, and the QML document's own text document).
  void watchDocument(QTextDocument *document);

signals:
  void searchChanged();
  void textDocumentChanged();
  void locationChanged();
  void rectsChanged();

private:
  void scheduleUpdate();
  void update();

  QPointer<DocumentSearch> m_search;
  QPointer<QQuickTextDocument> m_textDocument;
  QPointer<QTextDocument> m_watched;
  QVariantList m_rects;
  int m_row = -1;
  int m_part = 0;
  bool m_updatePending = false;
};
