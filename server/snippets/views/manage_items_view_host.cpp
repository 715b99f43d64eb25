/*
 * Keeps the detail pane and the argument completer in step with the selected item. A selection
 * enters at showItem(), which stores the metadata, sets the completer or marks it stale for
 * reactivated(), and then rebuilds the preview. Typed values enter at updatePreview(), and a model
 * reset that leaves no rows ends in clearDetail(). The subclass hooks that read the current item
 * are called only after hasCurrentItem() has said there is one.
 */
#include "server/snippets/views/manage_items_view_host.h"

#include "server/views/navigation_controller.h"
#include "server/views/section_list_model.h"

#include <utility>

ManageItemsViewHost::ManageItemsViewHost(QObject *parent) : DetailListViewHost(parent) {}

void ManageItemsViewHost::attachItems(SectionSource &items, const QString &searchPlaceholder) {
  listModel()->addSource(&items);
  setSearchPlaceholderText(searchPlaceholder);
  if (NavigationController *nav = navigation())
    connect(nav, &NavigationController::completionValuesChanged, this, [this] {
      if (isCurrentView())
        updatePreview();
    });
  connect(listModel(), &QAbstractItemModel::modelReset, this, [this] {
    if (listModel()->rowCount() == 0)
      clearDetail();
  });
}

void ManageItemsViewHost::showItem(QVariantList metadata) {
  m_detailMetadata = std::move(metadata);
  if (isCurrentView())
    applyCompleter();
  else
    m_completerStale = true;
  updatePreview();
}

// The completer belongs to the view on top: one that is covered sets it when it is shown again.
void ManageItemsViewHost::applyCompleter() {
  NavigationController *nav = navigation();
  if (!nav)
    return;
  // No item and an item without arguments both give an empty list, so either one takes down the
  // completer left by the previous selection.
  const Completer completer = hasCurrentItem() ? currentCompleter() : Completer{};
  if (completer.arguments.empty())
    nav->destroyCompletion();
  else
    nav->createCompletion(completer.arguments, completer.icon);
}

void ManageItemsViewHost::reactivated() {
  DetailListViewHost::reactivated();
  if (!std::exchange(m_completerStale, false))
    return;
  applyCompleter();
  // The preview written while the view was covered was made with no values, so it is written again
  // once the completer is set.
  updatePreview();
}

void ManageItemsViewHost::updatePreview() {
  if (!hasCurrentItem())
    return;
  // Another view's completer is not this one's.
  const NavigationController *nav = navigation();
  Preview preview = currentPreview(nav && isCurrentView() ? nav->completionValues() : ArgumentValues());
  m_detailContent = std::move(preview.text);
  m_detailNote = std::move(preview.note);
  m_hasDetail = true;
  emit detailChanged();
}

ManageItemsViewHost::Preview ManageItemsViewHost::boundedPreview(const QString &preview, qsizetype shown,
                                                                 qsizetype total) {
  return {preview, tr("\u2026 The preview shows the first %L1 of %L2 characters.").arg(shown).arg(total)};
}

void ManageItemsViewHost::clearDetail() {
  // With nothing shown and nothing selected there is no change to tell, so a second call, as when
  // the list empties and the view is then popped, emits nothing.
  if (!m_hasDetail && !hasCurrentItem())
    return;
  forgetCurrentItem();
  m_hasDetail = false;
  m_detailContent.clear();
  m_detailNote.clear();
  m_detailMetadata.clear();
  if (isCurrentView())
    navigation()->destroyCompletion();
  else
    m_completerStale = true;
  emit detailChanged();
}
