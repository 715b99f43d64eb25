/*
 * Supplies the QML side of a grid with a category choice and passes a changed choice on to the
 * derived view.
 */
#include "server/views/category_grid_view_host.h"

#include "server/views/completion_model.h"
#include "server/views/section_grid_model.h"
#include "server/views/view_components.h"

CategoryGridViewHost::CategoryGridViewHost(QString component, QString accessory)
    : m_component(std::move(component)), m_accessory(std::move(accessory)), m_categoryModel(new CompletionModel(this)) {}

QUrl CategoryGridViewHost::qmlComponentUrl() const { return orvantaComponentUrl(m_component); }

QVariantMap CategoryGridViewHost::qmlProperties() const {
  return {{QStringLiteral("cmdModel"), QVariant::fromValue(gridModel())}};
}

QUrl CategoryGridViewHost::searchAccessoryUrl() const { return orvantaComponentUrl(m_accessory); }

void CategoryGridViewHost::setCategoryFilter(int index) {
  if (index == m_category)
    return;
  // Stored before the signal, so listeners and categoryChosen() read the new index. The index
  // starts at 0, so choosing 0 on a fresh host tells nobody.
  m_category = index;
  emit currentCategoryFilterChanged();
  categoryChosen(index);
}
