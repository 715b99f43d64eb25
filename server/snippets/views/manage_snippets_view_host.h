// The manage-snippets view: every stored snippet in one fuzzy-filtered section (name, and with a
// lower weight the keyword), a detail pane for the selected one (its metadata and, for a text
// snippet, a live preview of its expansion), and copy, edit, duplicate and remove on each row.
// A text snippet that asks for arguments gets the argument completer, whose values fill the
// preview as they are typed and the text that "Copy to clipboard" copies. The preview never runs
// shell placeholders; the copy does.
//
// Rows are told apart by the snippet's id, so two snippets of the same name each show their own
// detail. A huge snippet is shown bounded: its row holds the start of each of its texts, and its
// preview the expansion of the text's start with a last line that says how much is not shown;
// copy, edit and duplicate take the whole snippet from the store as they run. The list is read
// again after every change of the snippets, wherever it was made.
//
// GUI thread only.
#pragma once

#include "server/snippets/snippet_database.h"
#include "server/snippets/views/manage_items_view_host.h"
#include "server/views/fuzzy_section.h"

#include <QCoreApplication>
#include <QString>

#include <optional>
#include <string>

class ManageSnippetsViewHost;
class SnippetService;

class ManageSnippetsSection : public FuzzySection<snippet::SerializedSnippet> {
  Q_DECLARE_TR_FUNCTIONS(ManageSnippetsSection)

public:
  explicit ManageSnippetsSection(ManageSnippetsViewHost &view) : m_view(view) {}

  using FuzzySection::title;
  QString title() const override { return tr("Snippets ({count})"); }
  QString title(const snippet::SerializedSnippet &item) const override;
  QString id(const snippet::SerializedSnippet &item) const override { return QString::fromStdString(item.id); }
  ImageURL icon(const snippet::SerializedSnippet &item) const override;
  std::vector<ListItemAccessory> accessories(const snippet::SerializedSnippet &item) const override;
  std::unique_ptr<ActionPanelState> buildActionPanel(const snippet::SerializedSnippet &item) override;
  fuzzy::Match match(const snippet::SerializedSnippet &item, const fzf::Query &query,
                     fzf::Matcher &matcher) const override;

private:
  ManageSnippetsViewHost &m_view;
};

class ManageSnippetsViewHost : public ManageItemsViewHost {
  Q_OBJECT

public:
  explicit ManageSnippetsViewHost(QObject *parent = nullptr);

  void initialize() override;
  std::unique_ptr<ActionPanelState> emptyActionPanel() override;

  // Opens an empty snippet form.
  Q_INVOKABLE void createSnippet();

  const ManageSnippetsSection &section() const { return m_section; }
  const std::optional<snippet::SerializedSnippet> &currentSnippet() const { return m_currentSnippet; }

  // A row: the snippet with each of its texts cut to what the list and the detail show.
  static snippet::SerializedSnippet rowOf(const snippet::SerializedSnippet &stored);
  // The whole snippet with this id, as stored; nothing when there is none.
  std::optional<snippet::SerializedSnippet> storedSnippet(const std::string &id) const;

  // Whether the snippet's last change may be missing from the file: its write failed.
  bool unsaved(const std::string &id) const;

  // The row actions.
  void copySnippet(const snippet::SerializedSnippet &snippet);
  // Writes the snippets again at once, after a write that failed.
  void saveAgain();
  void editSnippet(snippet::SerializedSnippet snippet, bool duplicate);
  // Asks first.
  void removeSnippet(const snippet::SerializedSnippet &snippet);

protected:
  void reload() override;
  bool hasCurrentItem() const override { return m_currentSnippet.has_value(); }
  void forgetCurrentItem() override {
    m_currentSnippet.reset();
    m_currentCompleter.reset();
  }
  Completer currentCompleter() const override;
  // A text snippet's expansion without shell placeholders; nothing for a file.
  Preview currentPreview(const ArgumentValues &values) const override;

private:
  void showSnippet(const snippet::SerializedSnippet &snippet);

  ManageSnippetsSection m_section{*this};
  SnippetService *m_snippetService = nullptr;
  std::optional<snippet::SerializedSnippet> m_currentSnippet; // its row
  qsizetype m_currentLength = 0; // of its whole text, in UTF-16 units
  mutable std::optional<Completer> m_currentCompleter;
};
