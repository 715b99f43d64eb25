// A grid view with a category choice beside its search field (the emoji picker, the font
// browser): the grid's model handed to QML as "cmdModel", the choice's entries, and the index
// chosen, which the view narrows its grid by and keeps where it likes.
//
// GUI thread only.
#pragma once

#include "server/views/base_view.h"

class CompletionModel;
class SectionGridModel;

class CategoryGridViewHost : public ViewHostBase {
  Q_OBJECT
  Q_MOC_INCLUDE("server/views/completion_model.h")
  Q_PROPERTY(CompletionModel *categoryFilterModel READ categoryFilterModel CONSTANT)
  Q_PROPERTY(int currentCategoryFilter READ currentCategoryFilter NOTIFY currentCategoryFilterChanged)

public:
  // `component` shows the grid, `accessory` the choice beside the search field.
  CategoryGridViewHost(QString component, QString accessory);

  // The component, with the grid's model as "cmdModel".
  QUrl qmlComponentUrl() const override;
  QVariantMap qmlProperties() const override;
  QUrl searchAccessoryUrl() const override;

  // The choice's entries, which the view fills: "All" first, so 0 chooses every category.
  CompletionModel *categoryFilterModel() const { return m_categoryModel; }
  int currentCategoryFilter() const { return m_category; }

public slots:
  // A new index is told, then handed to categoryChosen().
  void setCategoryFilter(int index);

signals:
  void currentCategoryFilterChanged();

protected:
  virtual SectionGridModel *gridModel() const = 0;
  virtual void categoryChosen(int index) = 0;

private:
  QString m_component;
  QString m_accessory;
  CompletionModel *m_categoryModel;
  int m_category = 0;
};
