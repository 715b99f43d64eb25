// The base of the built-in views that show one fuzzy-filtered list of records of a single type,
// optionally with a detail pane for the selected record: the view host is itself the only section
// of its list model. A subclass reads its records (setItems, with the change told to the model),
// says how a record reads and what its actions are (FuzzySection), and, with showsDetail(), what
// the pane shows for a record (detailFor()).
//
// The selected row is the model's; the host keeps its index within the filtered rows and works
// the detail out again whenever the selection changes. A stale index (the records shrank) gives no
// detail rather than a read past the rows.
//
// GUI thread only.
#pragma once

#include "server/views/fuzzy_section.h"
#include "server/views/list_view_host.h"
#include "server/views/section_list_model.h"

#include <QString>
#include <QVariantList>

#include <optional>

template <typename T>
class MonoListViewHost : public DetailListViewHost, public FuzzySection<T> {
public:
  struct Detail {
    QString content; // markdown
    QVariantList metadata;
  };

  using DetailListViewHost::DetailListViewHost;

  void initialize() override {
    DetailListViewHost::initialize();
    SectionListModel *model = listModel();
    model->addSource(this);
    QObject::connect(model, &SectionListModel::itemSelected, this, [this](SectionSource *source, int item) {
      if (source != static_cast<SectionSource *>(this))
        return;
      m_selectedIndex = item;
      updateDetail();
    });
    QObject::connect(model, &SectionListModel::selectionCleared, this, [this] {
      m_selectedIndex.reset();
      updateDetail();
    });
    setupView();
  }

  // Once, last in initialize(): placeholder, empty state, the data source's change signal, the
  // first load.
  virtual void setupView() {}
  virtual bool showsDetail() const { return false; }
  virtual std::optional<Detail> detailFor(const T &item) const {
    static_cast<void>(item);
    return std::nullopt;
  }

  // One section without a header.
  QString title() const override { return {}; }
  using FuzzySection<T>::title;

  QUrl qmlComponentUrl() const override {
    return showsDetail() ? DetailListViewHost::qmlComponentUrl() : listModel()->qmlComponentUrl();
  }
  QVariantMap qmlProperties() const override {
    return showsDetail() ? DetailListViewHost::qmlProperties() : ListViewHost::qmlProperties();
  }

  bool hasDetail() const override { return m_detail.has_value(); }
  QString detailContent() const override { return m_detail ? m_detail->content : QString(); }
  QVariantList detailMetadata() const override { return m_detail ? m_detail->metadata : QVariantList(); }
  bool detailMarkdown() const override { return true; }

  std::optional<int> selectedIndex() const { return m_selectedIndex; }

protected:
  void updateDetail() {
    if (!showsDetail())
      return;
    if (m_selectedIndex && *m_selectedIndex >= 0 && *m_selectedIndex < this->count())
      m_detail = detailFor(this->itemAt(*m_selectedIndex));
    else
      m_detail.reset();
    emit detailChanged();
  }

private:
  std::optional<int> m_selectedIndex;
  std::optional<Detail> m_detail;
};
