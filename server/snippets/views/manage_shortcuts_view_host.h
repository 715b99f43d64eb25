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
#include "server/snippets/views/manage_items_view_host.h"
#include "server/views/fuzzy_section.h"

#include <QCoreApplication>
#include <QString>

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

class ManageShortcutsViewHost : public ManageItemsViewHost {
  Q_OBJECT

public:
  explicit ManageShortcutsViewHost(QObject *parent = nullptr);

  void initialize() override;

  const ManageShortcutsSection &section() const { return m_section; }
  const ShortcutPtr &currentShortcut() const { return m_currentShortcut; }

protected:
  void reload() override;
  bool hasCurrentItem() const override { return m_currentShortcut != nullptr; }
  void forgetCurrentItem() override { m_currentShortcut.reset(); }
  Completer currentCompleter() const override;
  Preview currentPreview(const ArgumentValues &values) const override;

private:
  void showShortcut(const ShortcutPtr &shortcut);

  ManageShortcutsSection m_section;
  ShortcutService *m_shortcutService = nullptr;
  ShortcutPtr m_currentShortcut;
};
