// The manage-shortcuts view: every saved link in one fuzzy-filtered section (by name), a detail
// pane for the selected one (its metadata and a live preview of the completed link) and the link's
// actions on each row. A link with arguments gets the argument completer, whose values fill the
// preview as they are typed; the preview leaves the selection placeholders empty.
//
// Rows are told apart by the link's id, so two links of the same name each show their own detail.
// A huge link is shown bounded: its row and name hold the start of its name, and its preview the
// start of the completed link with a last line that says how much is not shown; opening, copying
// and editing take the whole link.
// The list is read again after every creation, update and removal, wherever it was made.
//
// GUI thread only.
#pragma once

#include "server/snippets/shortcut_service.h"
#include "server/views/fuzzy_section.h"
#include "server/views/list_view_host.h"

#include <QCoreApplication>
#include <QString>
#include <QVariantList>

class ManageShortcutsSection : public FuzzySection<ShortcutPtr> {
  Q_DECLARE_TR_FUNCTIONS(ManageShortcutsSection)

public:
  using FuzzySection::title;
  QString title() const override { return tr("Shortcuts ({count})"); }
  QString title(const ShortcutPtr &item) const override;
  QString id(const ShortcutPtr &item) const override { return item->id(); }
  ImageURL icon(const ShortcutPtr &item) const override;
  std::unique_ptr<ActionPanelState> buildActionPanel(const ShortcutPtr &item) override;
  fuzzy::Match match(const ShortcutPtr &item, const fzf::Query &query, fzf::Matcher &matcher) const override;
};

class ManageShortcutsViewHost : public DetailListViewHost {
  Q_OBJECT

public:
  explicit ManageShortcutsViewHost(QObject *parent = nullptr);

  void initialize() override;
  // The page is in QML: the list is filled.
  void pushed() override;
  // Popped: the detail and the completer go.
  void deactivate() override;
  // Shown again after a view above it went: the completer follows a selection made meanwhile.
  void reactivated() override;

  bool hasDetail() const override { return m_hasDetail; }
  QString detailContent() const override { return m_detailContent; }
  QVariantList detailMetadata() const override { return m_detailMetadata; }
  bool detailMarkdown() const override { return false; }

  const ManageShortcutsSection &section() const { return m_section; }
  const ShortcutPtr &currentShortcut() const { return m_currentShortcut; }

private:
  void reload();
  void showShortcut(const ShortcutPtr &shortcut);
  void updateLinkPreview();
  void applyCompleter();
  void clearDetail();

  ManageShortcutsSection m_section;
  ShortcutService *m_shortcutService = nullptr;
  ShortcutPtr m_currentShortcut;
  bool m_hasDetail = false;
  bool m_completerStale = false; // the selection changed while another view was on top
  QString m_detailContent;
  QVariantList m_detailMetadata;
};
