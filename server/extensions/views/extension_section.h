// What a section of an extension's list and a section of its grid share: its own copy of the
// rendered items behind the extension's local filter (which the extension may switch off), its
// title, the drag data and action panel of an item (the item's panel, else the view's, Return
// then Shift+Return for the first two actions) and the selection callback; and, for the models,
// what of a render they keep beside the sections, how loose items between the payload's sections
// gather into untitled sections, and the panel shown while nothing is selected. The list and grid sections add how their items read.
//
// GUI thread only.
#pragma once

#include "server/core/text_preview.h"
#include "server/extensions/render/render_models.h"
#include "server/extensions/views/extension_actions.h"
#include "server/extensions/views/extension_item_filter.h"

#include <QString>
#include <QVariantList>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

class ActionPanelState;
class GridSource;
class ItemSourceModel;
class QMimeData;

namespace extension_views {

// The item's own panel, else `fallback` (the view's); null when neither has one. The arrows its
// list moves with (Up and Down, in a grid all four) are no action's: an action declared on one
// shows it as the launcher's key, and is not bound to it.
std::unique_ptr<ActionPanelState> itemActionPanel(const std::optional<render::ActionPannelModel> &own,
                                                  const std::optional<render::ActionPannelModel> *fallback,
                                                  const HandlerSender &notify, bool inGrid);
// Whether the list (`inGrid`: the grid) moves its selection with the key: no item's action has it.
bool movesSelection(const Keyboard::Shortcut &shortcut, bool inGrid);

// An action or submenu of a render declared on a key the launcher keeps for itself: the panel
// shows the key as the launcher's, and the key does not run it. `why` says what the key does.
struct KeptShortcut {
  std::string_view title; // into the render, valid while it is
  Keyboard::Shortcut shortcut;
  QString why;
};
// Calls `kept` for each such key of the render's panels, in payload order: the view's own, its
// items' (where the list's moves are the launcher's too) and their submenus'.
void forEachKeptShortcut(const render::RenderModel &model, const std::function<void(const KeptShortcut &)> &kept);
// The line the extension's log gets for one.
QString keptShortcutWarning(const KeptShortcut &kept);
// Null without drag content.
std::unique_ptr<QMimeData> itemDragData(const render::DragContentModel &content);

// A detail's metadata rows (render::metadataToVariant) with every text they show cut to what one
// row shows: labels, values and tag texts; link targets stay whole.
QVariantList shownMetadata(QVariantList rows);

// Nothing selected: the empty view's actions, else the view's, go to the model's owning view.
// False when neither gives a panel or the model has no view to give it to: the caller then runs
// its base handler.
bool showEmptySelectionPanel(ItemSourceModel &model, const std::optional<render::EmptyViewModel> &emptyView,
                             const std::optional<render::ActionPannelModel> &actions, const HandlerSender &notify);

// The entries of a render as sections, in payload order: `addLoose(items)` for each run of loose
// items before, between and after the payload's sections, `addSection(section)` for each of those.
// The items are moved out of `entries`, not copied: a render may hold a hundred thousand.
template <typename Item, typename Section, typename AddLoose, typename AddSection>
void forEachSection(std::vector<std::variant<Item, Section>> &&entries, AddLoose addLoose, AddSection addSection) {
  // Each run goes into a list made to its size at once, not grown item by item.
  std::size_t runStart = 0;
  const auto flush = [&](std::size_t runEnd) {
    if (runEnd == runStart)
      return;
    std::vector<Item> run;
    run.reserve(runEnd - runStart);
    for (std::size_t i = runStart; i < runEnd; ++i)
      run.push_back(std::move(std::get<Item>(entries[i])));
    addLoose(std::move(run));
  };
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (std::holds_alternative<Item>(entries[i]))
      continue;
    flush(i);
    runStart = i + 1;
    addSection(std::move(std::get<Section>(entries[i])));
  }
  flush(entries.size());
}

// A section's header, in a list as in a grid: its title and, after a dot, its subtitle; either
// alone when the other is empty. No header row when both are.
inline std::string sectionHeader(const std::string &title, const std::string &subtitle) {
  if (subtitle.empty())
    return title;
  if (title.empty())
    return subtitle;
  return title + " \u00b7 " + subtitle;
}

// Copies what every list or grid render has besides its items into `kept`; the items go straight
// into the sections, so a long list is copied once per render, not twice.
template <typename Model> void keepRenderFields(const Model &model, Model &kept) {
  kept.isLoading = model.isLoading;
  kept.filtering = model.filtering;
  kept.throttle = model.throttle;
  kept.dirty = model.dirty;
  kept.navigationTitle = model.navigationTitle;
  kept.searchBarPlaceholder = model.searchBarPlaceholder;
  kept.onSelectionChange = model.onSelectionChange;
  kept.onSearchTextChange = model.onSearchTextChange;
  kept.searchText = model.searchText;
  kept.actions = model.actions;
  kept.emptyView = model.emptyView;
  kept.pagination = model.pagination;
  kept.searchBarAccessory = model.searchBarAccessory;
}

template <typename Source, typename Item>
class ExtensionSection : public Source {
public:
  using SelectionCallback = std::function<void(const Item *item)>;

  // `defaultActions`: the view's own panel, for items without one; it belongs to the model.
  ExtensionSection(std::string title, std::vector<Item> items, bool filtering, HandlerSender notify,
                   const std::optional<render::ActionPannelModel> *defaultActions)
      : m_title(std::move(title)), m_filter(std::move(items), filtering), m_notify(std::move(notify)),
        m_defaultActions(defaultActions) {}

  QString title() const override { return core::shownLine(m_title); }
  int count() const override { return m_filter.count(); }
  bool isDraggable(int item) const override {
    const Item *found = itemAt(item);
    return found && found->dragContent.has_value();
  }
  std::unique_ptr<QMimeData> createMimeData(int item) override {
    const Item *found = itemAt(item);
    return found ? itemDragData(found->dragContent) : nullptr;
  }
  std::unique_ptr<ActionPanelState> actionPanel(int item) override {
    const Item *found = itemAt(item);
    return found ? itemActionPanel(found->actions, m_defaultActions, m_notify, std::is_same_v<Source, GridSource>)
                 : nullptr;
  }
  void onItemSelected(int item) override {
    if (m_onItemSelected)
      m_onItemSelected(itemAt(item));
  }
  void setFilter(std::string_view text) override {
    m_filter.setText(text, [](const Item &entry, const fzf::Query &query, fzf::Matcher &matcher) {
      return scoreItemFields(entry.title, entry.subtitle, entry.keywords, query, matcher);
    });
  }

  // Null for a position out of range.
  const Item *itemAt(int item) const { return m_filter.at(item); }
  void setSelectionCallback(SelectionCallback callback) { m_onItemSelected = std::move(callback); }

private:
  std::string m_title;
  ItemFilter<Item> m_filter;
  HandlerSender m_notify;
  const std::optional<render::ActionPannelModel> *m_defaultActions; // never owned
  SelectionCallback m_onItemSelected;
};

} // namespace extension_views
