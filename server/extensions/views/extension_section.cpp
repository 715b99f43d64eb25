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
  const auto moves = [inGrid](const Keyboard::Shortcut &shortcut) {
    if ((shortcut.modifiers & ~Qt::KeypadModifier) != Qt::NoModifier)
      return false;
    return shortcut.key == Qt::Key_Up || shortcut.key == Qt::Key_Down ||
           (inGrid && (shortcut.key == Qt::Key_Left || shortcut.key == Qt::Key_Right));
  };
  for (const auto &section : state->sections())
    for (const auto &action : section->actions())
      action->shortcuts.removeIf(moves);
  return state;
}

QVariantList shownMetadata(QVariantList rows) {
  const auto cut = [](QVariantMap &map, const QString &key) {
    const auto found = map.find(key);
    if (found != map.end() && found->typeId() == QMetaType::QString)
      *found = core::shownLine(found->toString());
  };
  for (QVariant &row : rows) {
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
  if (!content)
    return nullptr;
  const std::optional<ClipboardContent> offered = render::toClipboardContent(*content);
  return offered ? contentToMimeData(*offered) : nullptr;
}

bool showEmptySelectionPanel(ItemSourceModel &model, const std::optional<render::EmptyViewModel> &emptyView,
                             const std::optional<render::ActionPannelModel> &actions, const HandlerSender &notify) {
  const render::ActionPannelModel *source = nullptr;
  if (emptyView && emptyView->actions)
    source = &*emptyView->actions;
  else if (actions)
    source = &*actions;
  std::unique_ptr<ActionPanelState> panel =
      source ? ExtensionActionPanelBuilder::build(*source, notify, ActionPanelState::ReturnShortcutPreset, {})
             : nullptr;
  NavigationController *nav = model.context() ? model.context()->navigation : nullptr;
  if (!panel || !nav || !model.owningView())
    return false;
  panel->prepare();
  nav->setActions(std::move(panel), model.owningView());
  return true;
}

} // namespace extension_views
