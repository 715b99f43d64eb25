// What the section list model and the section grid model share: the application context and
// owning view they hand their sections, the hand-over of the selected item's action panel to that
// view, the primary action of the selection, the drag of an item out of the window, the rows read
// again when the theme changes (their icons carry its colours), and the flag that the model has
// not been filled yet.
//
// GUI thread only.
#pragma once

#include "server/images/image_url.h"

#include <QAbstractListModel>

#include <optional>

class ApplicationContext;
class BaseView;
class ItemSource;

class ItemSourceModel : public QAbstractListModel {
  Q_OBJECT
  Q_PROPERTY(bool awaitingData READ awaitingData NOTIFY awaitingDataChanged)

public:
  // Set by the owning view host; sections added later receive both.
  void setContext(ApplicationContext *context, BaseView *owningView);
  ApplicationContext *context() const { return m_context; }
  BaseView *owningView() const { return m_owningView; }
  // True until the first reload.
  bool awaitingData() const { return m_awaitingData; }

  Q_INVOKABLE void activateSelected();

signals:
  void awaitingDataChanged();

protected:
  // `themedRole`: the role whose data the theme colours.
  ItemSourceModel(int themedRole, QObject *parent);

  // Hands a newly listed section the context and owning view.
  void attach(ItemSource &source) const;
  // Forgets the context and the owning view, as a model whose sections are gone.
  void detachContext();
  // The model was filled; awaitingDataChanged the first time.
  void dataArrived();
  // The item's panel to the owning view, or the view's actions cleared when it has none.
  void handOverPanel(ItemSource &source, int item) const;
  void clearViewActions() const;
  // Starts dragging the item from the QML item `dragSource` when the item gives drag data.
  static void startItemDrag(ItemSource &source, int item, const std::optional<ImageURL> &icon, QObject *dragSource);

private:
  ApplicationContext *m_context = nullptr;
  BaseView *m_owningView = nullptr;
  bool m_awaitingData = true;
};
