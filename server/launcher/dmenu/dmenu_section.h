// The one section of the dmenu picker: the lines a script sent, filtered fuzzily as the user
// types (a line that holds the typed text as it stands is kept too, after the fuzzy matches),
// each line picked as itself or as its position. Lines that hold an absolute path show the
// file name as title and, when the path exists, the file's icon (and its folder as subtitle when
// the picker has no detail pane).
//
// Among lines of the best score the one equal to the typed text comes first (case minded only
// without dmenu's -i), then the shorter, then input order: a script that offers words ("add"
// after "add_monitor") expects back the one typed.
//
// The section owns the lines' text; each line is a view into it, so splitting copies nothing and
// a filter run only builds the shown rows. Up to kFilterInPlaceLines lines a filter runs where it
// is asked, within a few milliseconds. A longer list (a million lines piped in) is filtered on
// the shared thread pool, in chunks, while the GUI thread goes on taking keys and calls: the rows
// of the text before stay shown until the rows of the newest text are in, a run that a newer text
// made stale is stopped and its rows are never shown, and the newest text is always filtered
// last. A text of more than kSplitInPlaceBytes is split into its lines on the pool too; until
// they are in, the section shows none. filtering() tells whether the rows shown are not yet
// those of the newest text (or of the lines).
//
// GUI thread only; the runs read the lines, which they share, and nothing else of the section.
#pragma once

#include "common/ipc_method_records.h"
#include "server/views/action_panel_state.h"
#include "server/views/section_source.h"

#include <QCoreApplication>
#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// 24 bytes a line: a picker takes up to ipc::kMaxDMenuLines of them.
struct DMenuEntry {
  std::string_view text;
  std::int32_t index = 0; // among all lines, from 0
  // Whether `text` names an existing file-system entry by an absolute path: asked once, on the
  // GUI thread.
  mutable std::int8_t existing = -1;
};
static_assert(sizeof(DMenuEntry) <= 24);

// The lines of a picker and the text they are views into, shared with the filter runs.
struct DMenuLines {
  std::string content;
  std::vector<DMenuEntry> entries;
};

class DMenuSection : public SectionSource {
  Q_DECLARE_TR_FUNCTIONS(DMenuSection)

public:
  using AnswerCallback = std::function<void(const QString &answer)>;
  using HighlightCallback = std::function<void(std::string_view text)>;
  // What a panel action asks for, by what it does rather than by the line it was built for: an
  // action run while the rows are still those of an earlier text is run again, by its owner, on
  // the rows of the newest text once they are in.
  enum class Pick { Default, PassText, Copy };
  // Sees every panel action first; true when it took the action over, to run it later.
  using PickCallback = std::function<bool(Pick pick)>;

  // More lines than this are filtered on the pool.
  static constexpr std::size_t kFilterInPlaceLines = 20'000;
  // A longer text is split on the pool.
  static constexpr std::size_t kSplitInPlaceBytes = 64 * 1024;

  struct Row {
    std::int32_t index; // into the entries
    std::int32_t score;
    // Orders rows of one score: 0 for the line that is the typed text, else 1 + its length.
    std::uint32_t tie = 0;
  };

  DMenuSection();
  ~DMenuSection() override;

  // Every line feed ends a line, empty lines included; a last line needs none, so "a\nb\n" and
  // "a\nb" are both two lines, and the empty text gives none. Carriage returns stay where they are.
  static std::vector<DMenuEntry> splitLines(std::string_view content);

  // Takes the text over, splits it into its lines and shows them all, filtered by the filter
  // text when there is one.
  void setContent(std::string content);

  void setFormat(ipc_gen::DMenuOutputFormat format) { m_format = format; }
  void setNoSection(bool value) { m_noSection = value; }
  void setNoQuickLook(bool value) { m_noQuickLook = value; }
  void setNoIcon(bool value) { m_noIcon = value; }
  void setNoMetadata(bool value) { m_noMetadata = value; }
  // dmenu's -i: a line equal to the typed text but for case counts as the typed text.
  void setCaseInsensitive(bool value) { m_caseInsensitive = value; }
  void setTitleTemplate(QString text) { m_titleTemplate = std::move(text); }
  void setAnswerCallback(AnswerCallback callback) { m_onAnswer = std::move(callback); }
  void setPickCallback(PickCallback callback) { m_onPick = std::move(callback); }
  // Called with a highlighted line that names an existing file, and with the empty text for any
  // other highlighted line (its pane must close); unset, nothing is called.
  void setHighlightCallback(HighlightCallback callback) { m_onHighlight = std::move(callback); }
  // Called once the rows of a pool run are shown, after the list was told.
  void setFilteredCallback(std::function<void()> callback) { m_onFiltered = std::move(callback); }

  // "{count}" in the template reads as the number of lines shown; empty with no section header.
  QString title() const override;
  int count() const override;
  QString itemTitle(int row) const override { return title(itemAt(row)); }
  QString itemSubtitle(int row) const override { return subtitle(itemAt(row)); }
  std::optional<ImageURL> itemIcon(int row) const override;
  std::unique_ptr<ActionPanelState> actionPanel(int row) override;
  void onItemSelected(int row) override;
  void onSelectionCleared() override {}
  // Stores the text and filters: at once for a short list, else on the pool.
  void setFilter(std::string_view text) override;

  QString title(const DMenuEntry &entry) const;
  QString subtitle(const DMenuEntry &entry) const;
  // `row` must be below count().
  const DMenuEntry &itemAt(int row) const;
  std::size_t lineCount() const { return m_lines->entries.size(); }
  const std::string &filterText() const { return m_filterText; }
  // The text whose rows are shown.
  const std::string &shownText() const { return m_shownText; }
  bool filtering() const { return m_loading || m_shownText != m_filterText; }

  // What the action `pick` of the entry's panel does: answers and closes the window.
  void pickEntry(Pick pick, const DMenuEntry &entry, ApplicationContext *context);

  // A drive, UNC or (on this system) rooted path.
  static bool isAbsolutePath(std::string_view text);
  bool isExistingPath(const DMenuEntry &entry) const;

  // The rows of `text` over `lines`, best first: fuzzy matches at coverage fuzzy::kMinCoverage or
  // more, then the lines that hold the text as it stands; among equal scores the line equal to
  // the text (case minded unless `caseInsensitive`), then the shorter, then line order. Runs on
  // any thread; with `chunked`, in chunks on the pool as well. A set `cancel` stops it early, with
  // rows that mean nothing.
  static std::vector<Row> filterLines(const DMenuLines &lines, std::string_view text, bool chunked,
                                      const std::atomic_bool *cancel = nullptr, bool caseInsensitive = false);

private:
  ipc_gen::DMenuOutputFormat m_format = ipc_gen::DMenuOutputFormat::Data;
  bool m_noSection = false;
  bool m_noQuickLook = false;
  bool m_noIcon = false;
  bool m_noMetadata = false;
  bool m_caseInsensitive = false;
  QString m_titleTemplate = tr("Entries ({count})");
  AnswerCallback m_onAnswer;
  PickCallback m_onPick;
  HighlightCallback m_onHighlight;
  std::function<void()> m_onFiltered;

  std::shared_ptr<DMenuLines> m_lines;
  // The lines of the newest content are being split on the pool.
  bool m_loading = false;
  std::uint64_t m_content = 0;
  // The shown rows; every line in order while `m_all` is set.
  std::vector<Row> m_rows;
  bool m_all = true;
  std::string m_filterText;
  std::string m_shownText;
  // The pool run in flight, if any, and what stops it.
  bool m_running = false;
  std::shared_ptr<std::atomic_bool> m_cancel;
  std::uint64_t m_generation = 0;
  // The context of the runs' continuations: gone with the section, they never run.
  QObject m_receiver;

  void showAll();
  void showLines(std::shared_ptr<DMenuLines> lines);
  void startRun();
  void answer(const QString &text);
};
