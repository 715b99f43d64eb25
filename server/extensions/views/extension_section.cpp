/*
 * Chooses and builds the action panels for items and for an empty selection, reports shortcuts the
 * launcher keeps for itself, and prepares metadata and drag data. An item's panel is built first
 * and then loses the keys that movesSelection names; forEachKeptShortcut walks a whole render and
 * asks the same function, so the report and the panels follow one rule for those keys. The
 * functions share no state between calls. A finished panel passes to the caller or to the
 * navigation controller.
 */
#include "server/extensions/views/extension_section.h"

#include "server/clipboard/clipboard_selection.h"
#include "server/core/application_context.h"
#include "server/core/text_preview.h"
#include "server/extensions/render/render_convert.h"
#include "server/extensions/views/extension_action_panel_builder.h"
#include "server/views/action_panel_state.h"
#include "server/views/item_source_model.h"
#include "server/views/navigation_controller.h"

#include <QMimeData>

namespace extension_views {

// The item's own panel wins even when it has no entries; the fallback counts only when the item
// has none at all. `fallback` may be null or point at an empty optional, and either way the result
// is then null.
std::unique_ptr<ActionPanelState> itemActionPanel(const std::optional<render::ActionPannelModel> &own,
                                                  const std::optional<render::ActionPannelModel> *fallback,
                                                  const HandlerSender &notify, bool inGrid) {
  const render::ActionPannelModel *panel = nullptr;
  if (own)
    panel = &*own;
  else if (fallback && *fallback)
    panel = &**fallback;
  if (!panel)
    return nullptr;
  std::unique_ptr<ActionPanelState> state =
      ExtensionActionPanelBuilder::build(*panel, notify, ActionPanelState::ReturnShortcutPreset, {});
  // An action that kept an arrow key would take it from the list or grid. Only the matching
  // shortcuts go; the action and its other shortcuts stay.
  const auto moves = [inGrid](const Keyboard::Shortcut &shortcut) { return movesSelection(shortcut, inGrid); };
  for (const auto &section : state->sections())
    for (const auto &action : section->actions())
      action->shortcuts.removeIf(moves);
  return state;
}

bool movesSelection(const Keyboard::Shortcut &shortcut, bool inGrid) {
  // The keypad flag is ignored, so Up on the keypad counts like the plain key, while Ctrl+Up does
  // not move the selection and stays free for actions.
  if ((shortcut.modifiers & ~Qt::KeypadModifier) != Qt::NoModifier)
    return false;
  return shortcut.key == Qt::Key_Up || shortcut.key == Qt::Key_Down ||
         (inGrid && (shortcut.key == Qt::Key_Left || shortcut.key == Qt::Key_Right));
}

namespace {

// What the launcher does with a key no action of this panel may take; empty for one it may.
QString keptFor(const Keyboard::Shortcut &shortcut, std::optional<bool> itemsInGrid) {
  switch (Keyboard::keptKey(shortcut)) {
  case Keyboard::KeptKey::Back:
    return QStringLiteral("it goes back");
  case Keyboard::KeptKey::ActionPanel:
    return QStringLiteral("it opens the action panel");
  case Keyboard::KeptKey::Navigation:
    return QStringLiteral("it is one of the launcher's navigation keys");
  case Keyboard::KeptKey::Typing:
    return QStringLiteral("the search field types or edits with it");
  case Keyboard::KeptKey::Editing:
    return QStringLiteral("the fields select, copy, paste or undo with it");
  case Keyboard::KeptKey::None:
    break;
  }
  // Tested after the launcher's general keys, whose reason wins where both apply. Left gives the
  // grid's reason when the flag is true, and nothing from this test when it is false or unset.
  if (itemsInGrid && movesSelection(shortcut, *itemsInGrid))
    return *itemsInGrid ? QStringLiteral("the grid moves its selection with it")
                        : QStringLiteral("the list moves its selection with it");
  return {};
}

// The walk of one panel. `itemsInGrid` is set for the panel of a list's (false) or a grid's (true)
// item, whose own entries the list's moves are kept from; a submenu's entries are not.
class KeptWalk {
public:
  explicit KeptWalk(const std::function<void(const KeptShortcut &)> &kept) : m_kept(kept) {}

  void panel(const std::optional<render::ActionPannelModel> &panel, std::optional<bool> itemsInGrid) {
    if (!panel)
      return;
    for (const render::ActionPannelEntry &entry : panel->children)
      std::visit([&](const auto &value) { take(value, itemsInGrid); }, entry);
  }

private:
  void check(const std::string &title, const std::optional<Keyboard::Shortcut> &shortcut,
             std::optional<bool> itemsInGrid) {
    // A shortcut that could not be read as a key cannot clash with one.
    if (!shortcut || !shortcut->valid)
      return;
    if (const QString why = keptFor(*shortcut, itemsInGrid); !why.isEmpty())
      m_kept(KeptShortcut{title, *shortcut, why});
  }
  void take(const render::ActionModel &action, std::optional<bool> itemsInGrid) {
    check(action.title, action.shortcut, itemsInGrid);
  }
  void take(const render::ActionPannelSectionPtr &section, std::optional<bool> itemsInGrid) {
    if (!section)
      return;
    for (const render::ActionPannelSectionEntry &entry : section->children)
      std::visit([&](const auto &value) { take(value, itemsInGrid); }, entry);
  }
  void take(const render::ActionPannelSubmenuPtr &submenu, std::optional<bool> itemsInGrid) {
    // Nested past any sane depth, a payload's submenus end the walk rather than the stack.
    if (!submenu || m_depth >= kMaxDepth)
      return;
    // The submenu's own shortcut belongs to the panel that lists it, so it is checked with that
    // panel's setting; only its children are taken without one.
    check(submenu->title, submenu->shortcut, itemsInGrid);
    // Measures nesting, not the number of submenus: it is taken back after the children, so
    // submenus side by side do not use up the limit.
    ++m_depth;
    for (const render::ActionPannelSubmenuEntry &entry : submenu->children)
      std::visit([&](const auto &value) { take(value, std::nullopt); }, entry);
    --m_depth;
  }

  // The outermost submenu is taken at depth 0, so 32 levels are walked and a 33rd is passed over
  // together with its own shortcut.
  static constexpr int kMaxDepth = 32;
  // Held by reference: the function must outlive the walk, as it does in forEachKeptShortcut,
  // where the walk is a local.
  const std::function<void(const KeptShortcut &)> &m_kept;
  int m_depth = 0;
};

// Items without a panel of their own add nothing. The default panel is walked once by the caller,
// so its shortcuts are not reported again for each item that falls back on it.
template <typename Item, typename Section>
void walkItems(KeptWalk &walk, const std::vector<std::variant<Item, Section>> &entries, bool inGrid) {
  for (const auto &entry : entries) {
    if (const Item *item = std::get_if<Item>(&entry))
      walk.panel(item->actions, inGrid);
    else
      for (const Item &item : std::get<Section>(entry).items)
        walk.panel(item.actions, inGrid);
  }
}

} // namespace

void forEachKeptShortcut(const render::RenderModel &model, const std::function<void(const KeptShortcut &)> &kept) {
  KeptWalk walk(kept);
  if (const auto *list = std::get_if<render::ListModel>(&model)) {
    walk.panel(list->actions, false);
    walkItems<render::ListItemViewModel, render::ListSectionModel>(walk, list->items, false);
    // An empty view has no items to move through, so the arrow keys are not held back from its
    // actions.
    if (list->emptyView)
      walk.panel(list->emptyView->actions, std::nullopt);
  } else if (const auto *grid = std::get_if<render::GridModel>(&model)) {
    walk.panel(grid->actions, true);
    walkItems<render::GridItemViewModel, render::GridSectionModel>(walk, grid->items, true);
    if (grid->emptyView)
      walk.panel(grid->emptyView->actions, std::nullopt);
  } else if (const auto *form = std::get_if<render::FormModel>(&model)) {
    walk.panel(form->actions, std::nullopt);
  } else if (const auto *detail = std::get_if<render::RootDetailModel>(&model)) {
    walk.panel(detail->actions, std::nullopt);
  }
}

// All three texts go in with one call to arg, so a title that itself contains %3 is shown as it is
// instead of being replaced by the reason.
QString keptShortcutWarning(const KeptShortcut &kept) {
  return QStringLiteral("Orvanta keeps the shortcut %1 of the action \"%2\" for itself (%3): its action panel shows "
                        "the key as the launcher's, and the key does not run the action.")
      .arg(kept.shortcut.sequenceText(), core::shownLine(kept.title), kept.why);
}

QVariantList shownMetadata(QVariantList rows) {
  // A missing key is not added, and a value that is not a string keeps its type: a number 42 stays
  // a number.
  const auto cut = [](QVariantMap &map, const QString &key) {
    const auto found = map.find(key);
    if (found != map.end() && found->typeId() == QMetaType::QString)
      *found = core::shownLine(found->toString());
  };
  for (QVariant &row : rows) {
    // toMap gives a copy, so the cuts reach the row only through the assignment at the end of the
    // loop; the chips below are written back the same way.
    QVariantMap map = row.toMap();
    cut(map, QStringLiteral("label"));
    cut(map, QStringLiteral("value"));
    if (const auto tags = map.find(QStringLiteral("tags")); tags != map.end()) {
      QVariantList chips = tags->toList();
      for (QVariant &chip : chips) {
        QVariantMap chipMap = chip.toMap();
        cut(chipMap, QStringLiteral("text"));
        chip = std::move(chipMap);
      }
      *tags = std::move(chips);
    }
    row = std::move(map);
  }
  return rows;
}

std::unique_ptr<QMimeData> itemDragData(const render::DragContentModel &content) {
  // Null means there is nothing to drag, either because the item offers no content or because its
  // content does not convert.
  if (!content)
    return nullptr;
  const std::optional<ClipboardContent> offered = render::toClipboardContent(*content);
  return offered ? contentToMimeData(*offered) : nullptr;
}

bool showEmptySelectionPanel(ItemSourceModel &model, const std::optional<render::EmptyViewModel> &emptyView,
                             const std::optional<render::ActionPannelModel> &actions, const HandlerSender &notify) {
  const render::ActionPannelModel *source = nullptr;
  // The empty view's panel comes first even without entries; the view's general actions serve only
  // when it has none.
  if (emptyView && emptyView->actions)
    source = &*emptyView->actions;
  else if (actions)
    source = &*actions;
  std::unique_ptr<ActionPanelState> panel =
      source ? ExtensionActionPanelBuilder::build(*source, notify, ActionPanelState::ReturnShortcutPreset, {})
             : nullptr;
  NavigationController *nav = model.context() ? model.context()->navigation : nullptr;
  // Returning false leaves the navigation controller untouched, so that the caller can run its
  // base handler instead.
  if (!panel || !nav || !model.owningView())
    return false;
  // Has to come before the move below, after which `panel` is null.
  panel->prepare();
  nav->setActions(std::move(panel), model.owningView());
  return true;
}

} // namespace extension_views
