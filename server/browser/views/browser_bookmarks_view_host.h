// The bookmarks of every connected browser in one searchable list, narrowed by a folder drop-down
// to one folder and its subfolders, with a detail pane of the selected bookmark; when bookmarks
// cannot be read, an empty page that says why and offers the way out. The folder and the pane are
// remembered in the command's storage ("bookmarkFolder", "showDetail").
//
// The view holds no browser state: it reads the service when shown and on each of its signals.
//
// Folder filter ids: "all", or "folder:" and the folder names joined by U+001F, so that a name
// holding " / " cannot pass for two levels.
//
// GUI thread only.
#pragma once

#include "server/browser/views/browser_access.h"
#include "server/browser/views/browser_bookmarks_section.h"
#include "server/views/list_view_host.h"

#include <QStringList>
#include <QVariantList>

#include <optional>
#include <string>
#include <vector>

class CompletionModel;

using BookmarkFolderPath = std::vector<std::string>;

QString folderFilterId(const BookmarkFolderPath &path);
// None for "all" and for every text that does not begin with "folder:".
std::optional<BookmarkFolderPath> parseFolderFilterId(const QString &id);

class BrowserBookmarksViewHost : public ListViewHost {
  Q_OBJECT
  Q_MOC_INCLUDE("server/views/completion_model.h")
  Q_PROPERTY(CompletionModel *folderFilterModel READ folderFilterModel CONSTANT)
  Q_PROPERTY(QString currentFolderFilter READ currentFolderFilter NOTIFY currentFolderFilterChanged)
  Q_PROPERTY(QString emptyTitle READ emptyTitle NOTIFY accessChanged)
  Q_PROPERTY(QString emptyDescription READ emptyDescription NOTIFY accessChanged)
  // The URL form of the icon; empty while ready.
  Q_PROPERTY(QString emptyIcon READ emptyIconSource NOTIFY accessChanged)
  Q_PROPERTY(bool detailVisible READ detailVisible NOTIFY detailChanged)
  Q_PROPERTY(QVariantList detailMetadata READ detailMetadata NOTIFY detailChanged)

public:
  BrowserBookmarksViewHost();
  ~BrowserBookmarksViewHost() override;

  void initialize() override;
  // The access check and the first load, once the window shows the view.
  void pushed() override;
  // "BrowserBookmarksView", with the host itself as "host".
  QUrl qmlComponentUrl() const override;
  QVariantMap qmlProperties() const override;
  QUrl searchAccessoryUrl() const override;
  std::unique_ptr<ActionPanelState> emptyActionPanel() override;

  CompletionModel *folderFilterModel() const { return m_folderModel; }
  QString currentFolderFilter() const;
  QString emptyTitle() const;
  QString emptyDescription() const;
  ImageURL emptyIcon() const;
  QString emptyIconSource() const;
  bool detailVisible() const { return m_showDetail && m_selected.has_value(); }
  QVariantList detailMetadata() const;

  BrowserAccess access() const { return m_access; }
  const BrowserBookmarksSection &section() const { return m_section; }
  BrowserBookmarksSection &section() { return m_section; }
  const std::vector<BrowserExtensionService::BrowserBookmark> &bookmarks() const { return m_bookmarks; }
  bool showDetail() const { return m_showDetail; }

  Q_INVOKABLE void setFolderFilter(const QString &id);

signals:
  void currentFolderFilterChanged();
  void accessChanged();
  void detailChanged();

private:
  BrowserExtensionService *service() const;
  void refreshAccess();
  void rebuildFromService();
  void rebuildFolderList();
  void refillSection();
  void selectBookmark(const std::optional<BrowserExtensionService::BrowserBookmark> &bookmark);
  void toggleDetail();
  void requestAccess(const std::string &browserId);

  BrowserBookmarksSection m_section;
  CompletionModel *m_folderModel;
  std::vector<BrowserExtensionService::BrowserBookmark> m_bookmarks;
  std::optional<BookmarkFolderPath> m_folderFilter;
  BrowserAccess m_access = BrowserAccess::Ready;
  std::optional<BrowserExtensionService::BrowserBookmark> m_selected;
  bool m_showDetail = false;
};
