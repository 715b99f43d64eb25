// The bookmarks of every connected browser in one searchable list, narrowed by a folder drop-down
// to one folder and its subfolders, with a detail pane of the selected bookmark; when bookmarks
// cannot be read, an empty page that says why and offers the way out. The folder is remembered in
// the command's storage ("bookmarkFolder"), as the pane is ("showDetail").
//
// The view holds no browser state: it reads the service when shown and on each of its signals.
//
// Folder filter ids: "all", or "folder:" and the folder names joined by U+001F, so that a name
// holding " / " cannot pass for two levels.
//
// GUI thread only.
#pragma once

#include "server/browser/views/browser_access_view_host.h"
#include "server/browser/views/browser_bookmarks_section.h"

#include <QStringList>

#include <optional>
#include <string>
#include <vector>

class CompletionModel;

using BookmarkFolderPath = std::vector<std::string>;

QString folderFilterId(const BookmarkFolderPath &path);
// None for "all" and for every text that does not begin with "folder:".
std::optional<BookmarkFolderPath> parseFolderFilterId(const QString &id);

class BrowserBookmarksViewHost : public BrowserAccessViewHost {
  Q_OBJECT
  Q_MOC_INCLUDE("server/views/completion_model.h")
  Q_PROPERTY(CompletionModel *folderFilterModel READ folderFilterModel CONSTANT)
  Q_PROPERTY(QString currentFolderFilter READ currentFolderFilter NOTIFY currentFolderFilterChanged)

public:
  BrowserBookmarksViewHost();
  ~BrowserBookmarksViewHost() override;

  void initialize() override;
  // The access check and the first load, once the window shows the view.
  void pushed() override;
  // "BrowserBookmarksView", with the host itself as "host".
  QUrl qmlComponentUrl() const override;
  QUrl searchAccessoryUrl() const override;

  CompletionModel *folderFilterModel() const { return m_folderModel; }
  QString currentFolderFilter() const;
  QVariantList detailMetadata() const override;

  const BrowserBookmarksSection &section() const { return m_section; }
  BrowserBookmarksSection &section() { return m_section; }
  const std::vector<BrowserExtensionService::BrowserBookmark> &bookmarks() const { return m_bookmarks; }

  Q_INVOKABLE void setFolderFilter(const QString &id);

signals:
  void currentFolderFilterChanged();

protected:
  bool hasSelection() const override { return m_selected.has_value(); }

private:
  void refreshAccess();
  void rebuildFromService();
  void rebuildFolderList();
  void refillSection();
  void selectBookmark(const std::optional<BrowserExtensionService::BrowserBookmark> &bookmark);

  BrowserBookmarksSection m_section;
  CompletionModel *m_folderModel;
  std::vector<BrowserExtensionService::BrowserBookmark> m_bookmarks;
  std::optional<BookmarkFolderPath> m_folderFilter;
  std::optional<BrowserExtensionService::BrowserBookmark> m_selected;
};
