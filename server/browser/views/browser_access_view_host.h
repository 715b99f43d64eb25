// What the bookmarks and history views share: one section of browser rows, the empty page that
// says why the browsers' records cannot be shown (no browser, an extension to update, a permission
// to grant) with its way out, and the detail pane of the selected row, switched by the rows' Ctrl+I
// and remembered in the command's storage ("showDetail"). Each view names its permission and the
// texts and icon of its empty page, and fills its section as it likes.
//
// GUI thread only.
#pragma once

#include "server/browser/views/browser_access.h"
#include "server/browser/views/browser_rows_section.h"
#include "server/views/list_view_host.h"

#include <QString>
#include <QVariantList>

#include <string>

class BrowserAccessViewHost : public ListViewHost {
  Q_OBJECT
  Q_PROPERTY(QString emptyTitle READ emptyTitle NOTIFY accessChanged)
  Q_PROPERTY(QString emptyDescription READ emptyDescription NOTIFY accessChanged)
  // The URL form of the icon; empty while ready.
  Q_PROPERTY(QString emptyIcon READ emptyIconSource NOTIFY accessChanged)
  Q_PROPERTY(bool detailVisible READ detailVisible NOTIFY detailChanged)
  Q_PROPERTY(QVariantList detailMetadata READ detailMetadata NOTIFY detailChanged)

public:
  // What a view's empty page says while a permission is to grant or an extension to update.
  struct EmptyPage {
    QString accessNeededTitle;
    QString accessNeededDescription;
    QString updateNeededDescription;
    BuiltinIcon updateNeededIcon;
  };

  // The host itself as "host".
  QVariantMap qmlProperties() const override;
  std::unique_ptr<ActionPanelState> emptyActionPanel() override;

  QString emptyTitle() const;
  QString emptyDescription() const;
  ImageURL emptyIcon() const;
  QString emptyIconSource() const;
  bool detailVisible() const { return m_showDetail && hasSelection(); }
  virtual QVariantList detailMetadata() const = 0;

  BrowserAccess access() const { return m_access; }
  bool showDetail() const { return m_showDetail; }

signals:
  void accessChanged();
  void detailChanged();

protected:
  // `permission`: the browser permission the records need ("bookmarks", "history").
  BrowserAccessViewHost(std::string permission, EmptyPage page);

  BrowserExtensionService *service() const;
  // Attaches the model with `rows` as its section and gives `detail` the stored pane switch and
  // the toggle; part of initialize(), after the base's.
  void attachRows(SectionSource &rows, BrowserRowDetailSwitch &detail);
  // The access as the browser list has it now; accessChanged when it changed.
  void updateAccess();
  virtual bool hasSelection() const = 0;

private:
  void toggleDetail();
  void requestAccess(const std::string &browserId);

  std::string m_permission;
  EmptyPage m_page;
  BrowserRowDetailSwitch *m_detail = nullptr;
  BrowserAccess m_access = BrowserAccess::Ready;
  bool m_showDetail = false;
};
