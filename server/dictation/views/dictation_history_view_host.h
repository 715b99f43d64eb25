// The dictation history as a launcher list: one row per dictation, newest first, its text cut to
// one short line; the detail pane shows the text literally with when it was dictated, how
// long it took, its words, its language and the style or snippet that shaped it. A huge dictation
// shows only its start there, with a last line that says how much is not shown. Each row copies,
// pastes or removes its dictation, copies the transcript a rewrite replaced, and clears the whole
// history after a confirmation; the texts they copy and paste are decoded as they run, never when
// a row is selected. The list holds the store's entries, shared, and follows the store while it
// is open.
//
// GUI thread only.
#pragma once

#include "server/dictation/dictation_history.h"
#include "server/views/mono_list_view_host.h"

#include <QString>

#include <memory>
#include <optional>

class DictationHistory;

class DictationHistoryViewHost : public MonoListViewHost<DictationHistory::EntryPtr> {
public:
  // Longer titles are cut to kTitleLimit - 1 characters and an ellipsis.
  static constexpr qsizetype kTitleLimit = 80;

  void setupView() override;
  bool showsDetail() const override { return true; }
  std::optional<Detail> detailFor(const DictationHistory::EntryPtr &entry) const override;

  QString title(const DictationHistory::EntryPtr &entry) const override;
  QString id(const DictationHistory::EntryPtr &entry) const override;
  ImageURL icon(const DictationHistory::EntryPtr &entry) const override;
  std::unique_ptr<ActionPanelState> buildActionPanel(const DictationHistory::EntryPtr &entry) override;
  fuzzy::Match match(const DictationHistory::EntryPtr &entry, const fzf::Query &query,
                     fzf::Matcher &matcher) const override;

  // "mm:ss", minutes growing past two digits for very long dictations.
  static QString durationText(std::uint64_t durationMs);

private:
  struct Counts {
    qsizetype length = 0; // UTF-16 units
    qsizetype words = 0;
  };

  DictationHistory *history() const;
  void reload();
  // The counts of a dictation of megabytes take tens of milliseconds, and opening the list shows
  // the selected entry twice (the load, then the selection): the last entry counted is kept. Only
  // watched, so a removed entry's text goes, and one made later at its address is counted anew.
  Counts countsOf(const DictationHistory::EntryPtr &entry) const;

  mutable std::weak_ptr<const DictationHistory::Entry> m_countedEntry;
  mutable Counts m_counts;
};
