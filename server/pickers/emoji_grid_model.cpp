// The emoji picker's grid model, its sections and its view; see the header.
#include "server/pickers/emoji_grid_model.h"

#include "server/commands/abstract_cmd.h"
#include "server/commands/builtin_preferences.h"
#include "server/commands/command_controller.h"
#include "server/core/application_context.h"
#include "server/core/service_registry.h"
#include "server/pickers/emoji_actions.h"
#include "server/views/action_panel_state.h"
#include "server/views/action_panel_view.h"
#include "server/views/completion_model.h"
#include "server/views/navigation_controller.h"

#include <QJsonValue>

namespace {

// The length is passed along because a string_view need not be NUL-terminated.
QString utf8(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

} // namespace

// Hashes the bytes of the emoji's text with 64-bit FNV-1a, not the pointer, so two items with the
// same text get the same hash. A null item gives the start value.
std::size_t EmojiItemHash::operator()(const emoji::EmojiInfo *item) const noexcept {
  std::uint64_t hash = 14695981039346656037ull;
  if (item)
    for (const char byte : item->emoji) {
      // The cast keeps a negative char from being sign-extended, which would flip all the upper
      // bits of the hash.
      hash ^= std::uint8_t(byte);
      hash *= 1099511628211ull;
    }
  return std::size_t(hash);
}

// --- sources ---

QString EmojiSourceBase::cellTooltip(int item) const {
  const emoji::EmojiInfo *info = itemAt(item);
  return info ? utf8(info->name) : QString();
}

std::optional<ImageURL> EmojiSourceBase::cellIcon(int item) const {
  const emoji::EmojiInfo *info = itemAt(item);
  if (!info)
    return std::nullopt;
  if (info->kind == emoji::EmojiKind::Symbol)
    return ImageURL::symbol(utf8(info->emoji));
  if (!info->skinTones)
    return ImageURL::emoji(utf8(info->emoji));
  // Follows the same precedence as the action panel: a stored tone first, then the picker's
  // preference, then Default. The cell therefore shows what the panel's copy action yields.
  emoji::SkinTone tone = m_defaultTone.value_or(emoji::SkinTone::Default);
  if (m_metadata)
    if (const auto found = m_metadata->find(info); found != m_metadata->end() && found->second.skinTone)
      tone = *found->second.skinTone;
  return ImageURL::emoji(QString::fromStdString(emoji::applySkinTone(info->emoji, tone)));
}

std::unique_ptr<ActionPanelState> EmojiSourceBase::actionPanel(int item) {
  // Passes the preference and not the tone in effect, because the panel builder looks up the
  // stored tone itself and needs both to decide on the reset entry.
  return buildEmojiActionPanel(itemAt(item), m_defaultTone, applicationContext());
}

// Any index outside the list, negative ones included, gives null; the tooltip, icon, panel and
// title code rely on that instead of checking ranges.
const emoji::EmojiInfo *EmojiGridSource::itemAt(int item) const {
  return item >= 0 && item < count() ? m_items[std::size_t(item)] : nullptr;
}

void EmojiGridSource::setItems(QString title, std::vector<const emoji::EmojiInfo *> items) {
  m_title = std::move(title);
  m_items = std::move(items);
  notifyChanged();
}

QString SearchEmojiGridSource::title() const { return tr("Results (%1)").arg(count()); }

const emoji::EmojiInfo *SearchEmojiGridSource::itemAt(int item) const {
  return item >= 0 && item < count() ? m_results[std::size_t(item)].item : nullptr;
}

// Unlike setItems this announces nothing, so the caller has to rebuild afterwards, as both filter
// setters do.
void SearchEmojiGridSource::setResults(std::vector<GlyphService::Entry> results) { m_results = std::move(results); }

// --- model ---

EmojiGridModel::EmojiGridModel(QObject *parent) : SectionGridModel(parent) {
  m_metadata.max_load_factor(1.0f);
  m_metadata.rehash(8);
}

void EmojiGridModel::initialize() {
  ApplicationContext *ctx = context();
  // The model also works without the service: categories are still listed, while the pinned,
  // recent and search lists stay empty.
  m_glyphs = ctx && ctx->services ? ctx->services->glyphService() : nullptr;
  setInset(0.15);

  if (ctx && ctx->navigation)
    if (const NavigationController::ViewState *state = ctx->navigation->currentViewState();
        state && state->view && state->view->commandController())
      if (const auto tone = skinToneFromId(readEmojiPreferences(*state->view->commandController()).skinTone))
        m_defaultTone = *tone;

  // These sources keep a pointer to the map itself, so a later refill by reloadMetadata reaches
  // them without another call. Category sources get theirs in rebuild.
  for (EmojiSourceBase *source : std::initializer_list<EmojiSourceBase *>{&m_pinnedSource, &m_recentSource, &m_searchSource}) {
    source->setDefaultTone(m_defaultTone);
    source->setMetadata(&m_metadata);
  }
  connect(this, &SectionGridModel::selectionChanged, this, &EmojiGridModel::updateNavigationTitle);

  // Metadata and lists come first because rebuild reads from both.
  reloadMetadata();
  reloadLists();
  rebuild();

  if (!m_glyphs)
    return;
  const auto listsChanged = [this] {
    reloadLists();
    rebuildAndSelectFirst();
  };
  connect(m_glyphs, &GlyphService::pinned, this, listsChanged);
  connect(m_glyphs, &GlyphService::unpinned, this, listsChanged);
  connect(m_glyphs, &GlyphService::rankingReset, this, [this] {
    reloadMetadata();
    reloadLists();
    rebuildKeepingSelection();
  });
  connect(m_glyphs, &GlyphService::visited, this, [this] {
    reloadLists();
    rebuild();
  });
  // A tone change alters icons but not the pinned or recent lists, so only the metadata is read
  // again, and before the rebuild that draws from it.
  connect(m_glyphs, &GlyphService::skintoneChanged, this, [this] {
    reloadMetadata();
    rebuildKeepingSelection();
  });
}

void EmojiGridModel::setFilter(const QString &text) {
  m_searchMode = !text.isEmpty();
  if (m_searchMode && m_glyphs) {
    // The span does not own its entries, so they are copied and can be filtered again later
    // without a new search.
    const std::span<const GlyphService::Entry> found = m_glyphs->search(text.toStdString());
    m_results.assign(found.begin(), found.end());
  } else if (m_searchMode) {
    m_results.clear();
  }
  applySearchResults();
  rebuildAndSelectFirst();
}

void EmojiGridModel::setCategoryFilter(std::optional<emoji::EmojiGroup> group) {
  m_categoryFilter = group;
  // Results of another group than the one chosen would stay on screen otherwise.
  applySearchResults();
  rebuildAndSelectFirst();
}

void EmojiGridModel::applySearchResults() {
  // m_results stays complete and only the copy given to the source is narrowed. With ten hits,
  // three of them in the chosen group, three are shown, and dropping the filter brings back all
  // ten.
  if (!m_categoryFilter) {
    m_searchSource.setResults(m_results);
    return;
  }
  std::vector<GlyphService::Entry> filtered;
  for (const GlyphService::Entry &entry : m_results)
    if (entry.item->group == *m_categoryFilter)
      filtered.push_back(entry);
  m_searchSource.setResults(std::move(filtered));
}

void EmojiGridModel::reloadMetadata() {
  m_metadata.clear();
  if (!m_glyphs)
    return;
  std::vector<EmojiWithMetadata> entries = m_glyphs->pinnedAndVisitedEmojis();
  m_metadata.reserve(entries.size());
  // Entries with no catalogue item have no usable key and are left out.
  for (EmojiWithMetadata &entry : entries)
    if (entry.item)
      m_metadata.emplace(entry.item, std::move(entry));
}

void EmojiGridModel::reloadLists() {
  m_pinned.clear();
  m_recent.clear();
  if (!m_glyphs)
    return;
  // Each emoji lands in one list only: a pinned one that was also used appears under "Pinned" and
  // not under "Recently used". The service's order is kept within each list.
  for (const EmojiWithMetadata &entry : m_glyphs->pinnedAndVisitedEmojis()) {
    if (!entry.item)
      continue;
    (entry.pinnedAt ? m_pinned : m_recent).push_back(entry.item);
  }
}

void EmojiGridModel::rebuild() {
  // The sources must be taken out of the model before the next line destroys the category sources,
  // because the model was given raw pointers to them.
  clearSources();
  m_categorySources.clear();
  if (m_searchMode) {
    addSource(&m_searchSource);
  } else {
    // Pinned and recent emojis span several groups, so they are hidden while a category is chosen.
    if (!m_categoryFilter) {
      m_pinnedSource.setItems(tr("Pinned"), m_pinned);
      addSource(&m_pinnedSource);
      m_recentSource.setItems(tr("Recently used"), m_recent);
      addSource(&m_recentSource);
    }
    m_categorySources.reserve(emoji::emojiGroups().size());
    for (const emoji::EmojiGroupInfo &group : emoji::emojiGroups()) {
      if (m_categoryFilter && *m_categoryFilter != group.group)
        continue;
      auto source = std::make_unique<EmojiGridSource>(m_defaultTone, &m_metadata);
      std::vector<const emoji::EmojiInfo *> items;
      items.reserve(group.entries.size());
      // Must iterate by reference: the address stored is that of the catalogue entry, and a copy
      // would be gone after each round.
      for (const emoji::EmojiInfo &item : group.entries)
        items.push_back(&item);
      source->setItems(QCoreApplication::translate("emoji-categories", std::string(group.name).c_str()),
                       std::move(items));
      // The raw pointer has to be taken before the move, which leaves `source` empty.
      addSource(source.get());
      m_categorySources.push_back(std::move(source));
    }
  }
  reload();
}

void EmojiGridModel::rebuildAndSelectFirst() {
  // The flag is raised for this one rebuild and lowered again, so a plain rebuild, as after a
  // visit, does not inherit it.
  resetOnReload = true;
  rebuild();
  resetOnReload = false;
  selectFirst();
}

void EmojiGridModel::rebuildKeepingSelection() {
  // Read before the rebuild removes the sources. The position is restored, not the emoji: if the
  // lists changed order, the same cell may now hold another one.
  const int section = selectedSection();
  const int item = selectedItem();
  resetOnReload = true;
  rebuild();
  resetOnReload = false;
  if (section >= 0 && item >= 0)
    select(section, item);
  else
    selectFirst();
}

void EmojiGridModel::updateNavigationTitle() {
  titleBySelection([](const GridSource &section, int item) {
    // The cast gives null for a section that is not an emoji source, and the name is then empty.
    const auto *source = dynamic_cast<const EmojiSourceBase *>(&section);
    const emoji::EmojiInfo *info = source ? source->itemAt(item) : nullptr;
    return info ? utf8(info->name) : QString();
  });
}

// --- view ---

EmojiGridViewHost::EmojiGridViewHost()
    : CategoryGridViewHost(QStringLiteral("EmojiGridView"), QStringLiteral("EmojiCategoryFilterAccessory")),
      m_model(new EmojiGridModel(this)) {}

namespace {

const QString kEmojiCategoryKey = QStringLiteral("categoryFilter");
// Stored when no group is chosen. It must differ from every group name, or initialize would
// restore that group.
const QString kEmojiAllCategories = QStringLiteral("all");

} // namespace

void EmojiGridViewHost::initialize() {
  // The context must be set first, since the model's initialize reads the service and the
  // preferences from it.
  m_model->setContext(context(), this);
  m_model->initialize();
  setSearchPlaceholderText(QCoreApplication::translate("EmojiGridModel", "Search for emojis and symbols..."));
  // "All" takes index 0, which shifts each group up by one in the filter list.
  QStringList entries{tr("All")};
  for (const emoji::EmojiGroupInfo &group : emoji::emojiGroups())
    entries << QCoreApplication::translate("emoji-categories", std::string(group.name).c_str());
  categoryFilterModel()->setItemsFromStrings(entries);

  const CommandController *controller = commandController();
  if (!controller)
    return;
  const QJsonValue stored = controller->storage().getItem(kEmojiCategoryKey);
  if (stored.isUndefined() || stored.isNull())
    return;
  // The stored name is the untranslated one, so the choice is still found after a change of
  // language. A name that matches no group leaves the filter as it is.
  const QString name = stored.toVariant().toString();
  const auto groups = emoji::emojiGroups();
  for (std::size_t g = 0; g < groups.size(); ++g)
    if (QString::fromUtf8(groups[g].name.data(), qsizetype(groups[g].name.size())) == name) {
      // Makes up for the "All" entry: the third group has g = 2 and becomes index 3, which
      // categoryChosen turns back into 2.
      setCategoryFilter(int(g) + 1);
      return;
    }
}

void EmojiGridViewHost::textChanged(const QString &text) { m_model->setFilter(text); }

// Applies whatever is already in the search field; with empty text this shows the normal grid with
// its first cell selected.
void EmojiGridViewHost::pushed() { m_model->setFilter(searchText()); }

void EmojiGridViewHost::categoryChosen(int index) {
  const auto groups = emoji::emojiGroups();
  // Index 0 and anything past the last group mean no filter. The conversion below needs the enum
  // values to follow the order of emojiGroups().
  const bool inGroups = index >= 1 && std::size_t(index) <= groups.size();
  m_model->setCategoryFilter(inGroups ? std::optional(emoji::EmojiGroup(index - 1)) : std::nullopt);
  if (const CommandController *controller = commandController()) {
    const std::string_view name = inGroups ? groups[std::size_t(index - 1)].name : std::string_view();
    controller->storage().setItem(kEmojiCategoryKey, inGroups ? QString::fromUtf8(name.data(), qsizetype(name.size()))
                                                              : kEmojiAllCategories);
  }
  // Choosing a category also ends a running search; the check avoids a needless change when the
  // field is already empty.
  if (!searchText().isEmpty())
    setSearchText(QString());
}
