// The view hosts of list views. ListViewHost owns one section list model and shows it with the
// list component: typed text goes to the model's filter, Control with a digit runs a quick-access
// row, and a view that becomes current again offers its selected item's actions anew.
// DetailListViewHost adds a detail pane beside the list: what the selected row shows in it and
// the empty state of a list without rows, which subclasses supply and which a filter that matches
// nothing replaces with the list's "No results".
//
// The model's sections are added in initialize(), after the base's: ListViewHost::initialize
// attaches the model to the view's context first, so overrides call it before anything else.
//
// GUI thread only.
#pragma once

#include "server/images/image_url.h"
#include "server/views/base_view.h"

#include <QString>
#include <QUrl>
#include <QVariantList>

#include <memory>

class ActionPanelState;
class SectionListModel;

class ListViewHost : public ViewHostBase {
  Q_OBJECT

public:
  explicit ListViewHost(QObject *parent = nullptr);

  // Attaches the model; overrides call it first.
  void initialize() override;
  void textChanged(const QString &text) override;
  // Control (keypad or not) with a digit, pressed once: the quick-access row of that digit
  // (1 to 9 the first nine item rows, 0 the tenth).
  bool inputFilter(QKeyEvent *event) override;
  // The same for any view over `model`; true when the key ran a row.
  static bool filterQuickAccess(QKeyEvent *event, SectionListModel *model);
  void deactivate() override {}
  QUrl qmlComponentUrl() const override;
  SectionListModel *listModel() const override { return m_model; }
  // "cmdModel": the model.
  QVariantMap qmlProperties() const override;
  void reactivated() override;

  // The panel shown while nothing is selected; none by default.
  virtual std::unique_ptr<ActionPanelState> emptyActionPanel();

protected:
  // For hosts whose model is a subclass of SectionListModel; the host takes the model over.
  ListViewHost(SectionListModel *model, QObject *parent);

  // Hands the model the view's context and installs the empty-selection panel. Runs once.
  void attachModel();

private:
  SectionListModel *m_model; // a child of the host
  bool m_attached = false;
};

class DetailListViewHost : public ListViewHost {
  Q_OBJECT
  Q_PROPERTY(bool hasDetail READ hasDetail NOTIFY detailChanged)
  Q_PROPERTY(QString detailContent READ detailContent NOTIFY detailChanged)
  Q_PROPERTY(QString detailNote READ detailNote NOTIFY detailChanged)
  Q_PROPERTY(QUrl detailContentUrl READ detailContentUrl NOTIFY detailChanged)
  Q_PROPERTY(QVariantList detailMetadata READ detailMetadata NOTIFY detailChanged)
  Q_PROPERTY(bool detailMarkdown READ detailMarkdown NOTIFY detailChanged)
  // The host's own empty state says there is nothing yet; while a search text filters the list
  // it gives way to the list's "No results" under the magnifying glass, as nothing matched.
  Q_PROPERTY(QString emptyTitle READ emptyTitle NOTIFY emptyStateChanged)
  Q_PROPERTY(QString emptyDescription READ emptyDescription NOTIFY emptyStateChanged)
  // The URL form of the empty state's icon; empty without one.
  Q_PROPERTY(QString emptyIcon READ emptyIconSource NOTIFY emptyStateChanged)

public:
  using ListViewHost::ListViewHost;

  // "DetailListView", with the host itself as "host".
  QUrl qmlComponentUrl() const override;
  QVariantMap qmlProperties() const override;
  // Filters the list, and tells QML when the empty state changes with it.
  void textChanged(const QString &text) override;

  // What the detail pane shows for the selected row; subclasses answer.
  virtual bool hasDetail() const { return false; }
  virtual QString detailContent() const { return {}; }
  // A line under a plain-text detail, apart from it: what a cut preview leaves out.
  virtual QString detailNote() const { return {}; }
  // A component shown in place of the text.
  virtual QUrl detailContentUrl() const { return {}; }
  // Maps with "label" and "value".
  virtual QVariantList detailMetadata() const { return {}; }
  virtual bool detailMarkdown() const { return false; }

  QString emptyTitle() const { return m_filtered ? QString() : m_emptyTitle; }
  QString emptyDescription() const { return m_filtered ? QString() : m_emptyDescription; }
  const ImageURL &emptyIcon() const;
  QString emptyIconSource() const { return emptyIcon().isValid() ? emptyIcon().toString() : QString(); }

signals:
  // After the detail was worked out for a newly selected row, or after the selection was cleared.
  void detailChanged();
  void emptyStateChanged();

protected:
  // Set while the host initialises, before QML reads them.
  void setEmptyState(const QString &title, const QString &description, const ImageURL &icon = {});

private:
  QString m_emptyTitle;
  QString m_emptyDescription;
  ImageURL m_emptyIcon;
  bool m_filtered = false; // the search text holds a word
};
