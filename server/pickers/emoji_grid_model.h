// The data side of the emoji picker: the glyph catalogue laid out as grid sections ("Pinned",
// "Recently used", one per catalogue group), or one section of search results while the user
// types, with a category filter over both. Cells draw the emoji with the user's tone for it, else
// the picker's preference tone; symbols never take one.
//
// Invariant: the search section holds its own copy of the results it shows, so a search run
// elsewhere on the shared GlyphService (whose result span it frees) never reaches the grid.
//
// GUI thread only.
#pragma once

#include "server/pickers/glyph_service.h"
#include "server/views/category_grid_view_host.h"
#include "server/views/section_grid_model.h"

#include <QCoreApplication>

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

// 64-bit FNV-1a over the emoji's text; items are compared by identity.
struct EmojiItemHash {
  std::size_t operator()(const emoji::EmojiInfo *item) const noexcept;
};
using EmojiMetadataMap = std::unordered_map<const emoji::EmojiInfo *, EmojiWithMetadata, EmojiItemHash>;


class EmojiSourceBase : public GridSource {
public:
  EmojiSourceBase() = default;
  EmojiSourceBase(std::optional<emoji::SkinTone> tone, const EmojiMetadataMap *metadata)
      : m_defaultTone(tone), m_metadata(metadata) {}

  void setDefaultTone(std::optional<emoji::SkinTone> tone) { m_defaultTone = tone; }
  void setMetadata(const EmojiMetadataMap *metadata) { m_metadata = metadata; }

  QString cellTooltip(int item) const override;
  std::optional<ImageURL> cellIcon(int item) const override;
  std::unique_ptr<ActionPanelState> actionPanel(int item) override;

  // Null for an index outside 0 to count() - 1.
  virtual const emoji::EmojiInfo *itemAt(int item) const = 0;

private:
  std::optional<emoji::SkinTone> m_defaultTone;
  const EmojiMetadataMap *m_metadata = nullptr; // the model's, never owned
};

class EmojiGridSource : public EmojiSourceBase {
public:
  using EmojiSourceBase::EmojiSourceBase;

  QString title() const override { return m_title; }
  int count() const override { return int(m_items.size()); }
  const emoji::EmojiInfo *itemAt(int item) const override;

  // Replaces both and tells the model listing it, if any.
  void setItems(QString title, std::vector<const emoji::EmojiInfo *> items);

private:
  QString m_title;
  std::vector<const emoji::EmojiInfo *> m_items;
};

class SearchEmojiGridSource : public EmojiSourceBase {
  Q_DECLARE_TR_FUNCTIONS(SearchEmojiGridSource)

public:
  QString title() const override;
  int count() const override { return int(m_results.size()); }
  const emoji::EmojiInfo *itemAt(int item) const override;

  // Copied in; the caller's list may go at once.
  void setResults(std::vector<GlyphService::Entry> results);

private:
  std::vector<GlyphService::Entry> m_results;
};

class EmojiGridModel : public SectionGridModel {
  Q_OBJECT

public:
  explicit EmojiGridModel(QObject *parent = nullptr);

  // Once, after setContext().
  void initialize();
  void setFilter(const QString &text);
  // A group id, or none for all groups. Re-filters the shown results when searching.
  void setCategoryFilter(std::optional<emoji::EmojiGroup> group);

  emoji::SkinTone defaultTone() const { return m_defaultTone; }

private:
  void reloadMetadata();
  void reloadLists();
  void applySearchResults();
  void rebuild();
  void rebuildAndSelectFirst();
  void rebuildKeepingSelection();
  void updateNavigationTitle();

  GlyphService *m_glyphs = nullptr;
  emoji::SkinTone m_defaultTone = emoji::SkinTone::Default;
  bool m_searchMode = false;
  std::optional<emoji::EmojiGroup> m_categoryFilter;
  EmojiGridSource m_pinnedSource;
  EmojiGridSource m_recentSource;
  std::vector<std::unique_ptr<EmojiGridSource>> m_categorySources;
  SearchEmojiGridSource m_searchSource;
  std::vector<const emoji::EmojiInfo *> m_pinned;
  std::vector<const emoji::EmojiInfo *> m_recent;
  EmojiMetadataMap m_metadata;
  // The last search's results, all groups; the category filter narrows them into the section.
  std::vector<GlyphService::Entry> m_results;
};

// The search-emojis view: the model above, the search text and a category choice over it. The
// choice is kept under "categoryFilter" in the command's storage ("all", or the group's English
// name), so the picker reopens on the category last chosen. "EmojiGridView", with the choice
// "EmojiCategoryFilterAccessory": "All" and the eighteen translated group names, so that an index
// is 0 for all groups, else a group id + 1.
class EmojiGridViewHost : public CategoryGridViewHost {
  Q_OBJECT

public:
  EmojiGridViewHost();

  // Restores the stored category; a name that matches no group exactly leaves "All".
  void initialize() override;
  void textChanged(const QString &text) override;
  // A view opened with text already typed starts filtered.
  void pushed() override;

  EmojiGridModel *model() const { return m_model; }

protected:
  SectionGridModel *gridModel() const override { return m_model; }
  // Stores the choice; a change clears the search text, which then shows the chosen groups.
  void categoryChosen(int index) override;

private:
  EmojiGridModel *m_model;
};
