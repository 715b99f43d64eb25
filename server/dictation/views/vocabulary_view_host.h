// The dictation vocabulary as a launcher list: one row per word, newest first, with its hint and
// when it was added. Each row copies, edits or removes its word, adds another, and clears the
// whole vocabulary after a confirmation; with nothing selected the panel only adds. The list
// follows the vocabulary store while it is open; searching matches the words only.
//
// GUI thread only.
#pragma once

#include "server/dictation/dictation_vocabulary.h"
#include "server/views/mono_list_view_host.h"

#include <QString>

#include <memory>

class StaticAction;

// The vocabulary's icon: the antique book on a blue tint.
ImageURL vocabularyIcon();

class VocabularyViewHost : public MonoListViewHost<DictationVocabulary::Entry> {
public:
  // "Add Word" under the "new" keybind: an empty form in add mode.
  static std::shared_ptr<StaticAction> createAddAction();

  void setupView() override;
  // The detail list's page, for its empty state; no row ever has a detail.
  QUrl qmlComponentUrl() const override { return DetailListViewHost::qmlComponentUrl(); }
  QVariantMap qmlProperties() const override { return DetailListViewHost::qmlProperties(); }
  std::unique_ptr<ActionPanelState> emptyActionPanel() override;

  // "Words ({count})", the count being the rows the search leaves.
  QString title() const override;
  QString title(const DictationVocabulary::Entry &entry) const override;
  QString subtitle(const DictationVocabulary::Entry &entry) const override;
  QString id(const DictationVocabulary::Entry &entry) const override;
  ImageURL icon(const DictationVocabulary::Entry &entry) const override;
  std::vector<ListItemAccessory> accessories(const DictationVocabulary::Entry &entry) const override;
  std::unique_ptr<ActionPanelState> buildActionPanel(const DictationVocabulary::Entry &entry) override;
  fuzzy::Match match(const DictationVocabulary::Entry &entry, const fzf::Query &query,
                     fzf::Matcher &matcher) const override;

private:
  DictationVocabulary *vocabulary() const;
  void reload();
};
