// What a section of a launcher list and a section of a launcher grid share: a titled group of
// items the model lists, read by index (0 to count() - 1, after the section's own filtering),
// with the action panel of an item built on demand, an item's drag data, the selection and the
// search text told to it, and the application context and owning view the model hands it.
// SectionSource and GridSource add how their items read and how a change reaches the model.
//
// GUI thread only.
#pragma once

#include <QString>

#include <memory>
#include <string_view>

class ActionPanelState;
class ApplicationContext;
class BaseView;
class QMimeData;

class ItemSource {
public:
  ItemSource() = default;
  ItemSource(const ItemSource &) = delete;
  ItemSource &operator=(const ItemSource &) = delete;
  virtual ~ItemSource() = default;

  virtual QString title() const = 0;
  virtual int count() const = 0;
  virtual bool isDraggable(int item) const {
    static_cast<void>(item);
    return false;
  }
  // Null when the item cannot be dragged.
  virtual std::unique_ptr<QMimeData> createMimeData(int item);
  // Null when the item has no actions.
  virtual std::unique_ptr<ActionPanelState> actionPanel(int item) = 0;
  virtual void onItemSelected(int item) { static_cast<void>(item); }
  virtual void onSelectionCleared() {}
  // The search text in UTF-8; the view is valid only during the call.
  virtual void setFilter(std::string_view text) { static_cast<void>(text); }

  // Null until a model lists the section. (Not context(): view hosts are sections too.)
  ApplicationContext *applicationContext() const { return m_context; }
  BaseView *owningView() const { return m_owningView; }

private:
  friend class ItemSourceModel;

  ApplicationContext *m_context = nullptr;
  BaseView *m_owningView = nullptr;
};
