#include "server/views/item_source_model.h"

#include "server/core/application_context.h"
#include "server/images/image_url.h"
#include "server/themes/theme_service.h"
#include "server/views/action_panel_state.h"
#include "server/views/drag_utils.h"
#include "server/views/item_source.h"
#include "server/views/navigation_controller.h"

#include <QMimeData>

#include <utility>

ItemSourceModel::ItemSourceModel(int themedRole, QObject *parent) : QAbstractListModel(parent) {
  if (ThemeService *themes = ThemeService::installed())
    connect(themes, &ThemeService::themeChanged, this, [this, themedRole] {
      if (const int rows = rowCount(); rows > 0)
        emit dataChanged(index(0), index(rows - 1), {themedRole});
    });
}

void ItemSourceModel::setContext(ApplicationContext *context, BaseView *owningView) {
  m_context = context;
  m_owningView = owningView;
}

void ItemSourceModel::attach(ItemSource &source) const {
  source.m_context = m_context;
  source.m_owningView = m_owningView;
}

void ItemSourceModel::detachContext() {
  m_context = nullptr;
  m_owningView = nullptr;
}

void ItemSourceModel::dataArrived() {
  if (!m_awaitingData)
    return;
  m_awaitingData = false;
  emit awaitingDataChanged();
}

void ItemSourceModel::handOverPanel(ItemSource &source, int item) const {
  NavigationController *nav = m_context ? m_context->navigation : nullptr;
  if (!nav || !m_owningView)
    return;
  if (std::unique_ptr<ActionPanelState> panel = source.actionPanel(item))
    nav->setActions(std::move(panel), m_owningView);
  else
    nav->clearViewActions(m_owningView);
}

void ItemSourceModel::clearViewActions() const {
  if (NavigationController *nav = m_context ? m_context->navigation : nullptr; nav && m_owningView)
    nav->clearViewActions(m_owningView);
}

void ItemSourceModel::startItemDrag(ItemSource &source, int item, const std::optional<ImageURL> &icon,
                                    QObject *dragSource) {
  if (std::unique_ptr<QMimeData> mime = source.createMimeData(item))
    DragUtils::startDrag(dragSource, std::move(mime), icon);
}

void ItemSourceModel::activateSelected() {
  if (NavigationController *nav = m_context ? m_context->navigation : nullptr)
    nav->executePrimaryAction();
}
