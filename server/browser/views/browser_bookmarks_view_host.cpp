#include "server/browser/views/browser_bookmarks_view_host.h"

#include "server/commands/command_controller.h"
#include "server/core/local_storage_scope.h"
#include "server/views/completion_model.h"
#include "server/views/section_list_model.h"
#include "server/views/view_components.h"

#include <QDateTime>
#include <QJsonValue>
#include <QLocale>

#include <algorithm>

namespace {

const QString kBookmarkFolderKey = QStringLiteral("bookmarkFolder");
constexpr QChar kFolderSeparator(0x1F);

QString joinedFolder(const BookmarkFolderPath &path, const QString &separator) {
  QStringList names;
  for (const std::string &name : path)
    names.push_back(QString::fromStdString(name));
  return names.join(separator);
}

bool startsWith(const BookmarkFolderPath &path, const BookmarkFolderPath &prefix) {
  return prefix.size() <= path.size() && std::equal(prefix.begin(), prefix.end(), path.begin());
}

} // namespace

QString folderFilterId(const BookmarkFolderPath &path) {
  return QStringLiteral("folder:") + joinedFolder(path, QString(kFolderSeparator));
}

std::optional<BookmarkFolderPath> parseFolderFilterId(const QString &id) {
  if (!id.startsWith(QLatin1String("folder:")))
    return std::nullopt;
  BookmarkFolderPath path;
  for (const QString &name : id.mid(7).split(kFolderSeparator))
    path.push_back(name.toStdString());
  return path;
}

BrowserBookmarksViewHost::BrowserBookmarksViewHost()
    : BrowserAccessViewHost(
          "bookmarks",
          {tr("Bookmark access needed"),
           tr("Allow the Orvanta browser extension to read your bookmarks. Your browser will ask you to confirm."),
           tr("Update the Orvanta browser extension to search your bookmarks."), BuiltinIcon::Bookmark}),
      m_folderModel(new CompletionModel(this)) {}

BrowserBookmarksViewHost::~BrowserBookmarksViewHost() { listModel()->clearSources(); }

void BrowserBookmarksViewHost::initialize() {
  ListViewHost::initialize();
  attachRows(m_section, m_section);
  setSearchPlaceholderText(tr("Search bookmarks..."));
  if (const CommandController *controller = commandController()) {
    const QJsonValue folder = controller->storage().getItem(kBookmarkFolderKey);
    if (folder.isString())
      m_folderFilter = parseFolderFilterId(folder.toString());
  }
  m_section.selectionHandler = [this](const auto &bookmark) { selectBookmark(bookmark); };
  // Nothing is loaded yet, so a restored folder survives this first build.
  rebuildFolderList();
  if (BrowserExtensionService *browsers = service()) {
    connect(browsers, &BrowserExtensionService::bookmarksChanged, this, &BrowserBookmarksViewHost::rebuildFromService);
    connect(browsers, &BrowserExtensionService::browsersChanged, this, &BrowserBookmarksViewHost::refreshAccess);
  }
}

void BrowserBookmarksViewHost::pushed() { refreshAccess(); }

QUrl BrowserBookmarksViewHost::qmlComponentUrl() const {
  return orvantaComponentUrl(QStringLiteral("BrowserBookmarksView"));
}

QUrl BrowserBookmarksViewHost::searchAccessoryUrl() const {
  return orvantaComponentUrl(QStringLiteral("BookmarkFolderFilterAccessory"));
}

QString BrowserBookmarksViewHost::currentFolderFilter() const {
  return m_folderFilter ? folderFilterId(*m_folderFilter) : QStringLiteral("all");
}

QVariantList BrowserBookmarksViewHost::detailMetadata() const {
  if (!m_selected)
    return {};
  const QString url = QString::fromStdString(m_selected->url);
  QVariantList rows;
  rows.push_back(QVariantMap{{"label", tr("Title")}, {"value", QString::fromStdString(m_selected->title)}});
  rows.push_back(QVariantMap{{"label", tr("URL")}, {"value", url}, {"type", "link"}, {"url", url}});
  if (!m_selected->folder.empty())
    rows.push_back(QVariantMap{{"label", tr("Folder")}, {"value", joinedFolder(m_selected->folder, " / ")}});
  if (m_selected->dateAdded > 0)
    rows.push_back(QVariantMap{
        {"label", tr("Added")},
        {"value", QLocale().toString(QDateTime::fromMSecsSinceEpoch(qint64(m_selected->dateAdded)),
                                     QLocale::ShortFormat)}});
  return rows;
}

void BrowserBookmarksViewHost::refreshAccess() {
  updateAccess();
  if (BrowserExtensionService *browsers = service(); browsers && access() == BrowserAccess::Ready)
    browsers->fetchBookmarks();
  rebuildFromService();
}

void BrowserBookmarksViewHost::rebuildFromService() {
  const BrowserExtensionService *browsers = service();
  const bool loading = browsers && std::ranges::any_of(browsers->browsers(), [](const auto &browser) {
                         return browser.pendingBookmarksRequest.has_value();
                       });
  setLoading(loading);
  if (access() != BrowserAccess::Ready) {
    m_bookmarks.clear();
  } else {
    std::vector<BrowserExtensionService::BrowserBookmark> gathered;
    if (browsers)
      for (const BrowserExtensionService::Browser &browser : browsers->browsers())
        if (browser.bookmarks)
          gathered.insert(gathered.end(), browser.bookmarks->begin(), browser.bookmarks->end());
    // While the first answers are on their way, what is shown stays.
    if (loading && gathered.empty())
      return;
    m_bookmarks = std::move(gathered);
  }
  rebuildFolderList();
  refillSection();
  if (access() != BrowserAccess::Ready)
    setActions(emptyActionPanel());
}

void BrowserBookmarksViewHost::rebuildFolderList() {
  std::vector<BookmarkFolderPath> prefixes;
  for (const BrowserExtensionService::BrowserBookmark &bookmark : m_bookmarks)
    for (std::size_t length = 1; length <= bookmark.folder.size(); ++length) {
      BookmarkFolderPath prefix(bookmark.folder.begin(), bookmark.folder.begin() + std::ptrdiff_t(length));
      if (std::ranges::find(prefixes, prefix) == prefixes.end())
        prefixes.push_back(std::move(prefix));
    }
  QVariantList entries;
  entries.push_back(QVariantMap{{"id", "all"},
                                {"displayName", tr("All Bookmarks")},
                                {"iconSource", ImageURL::builtin(BuiltinIcon::Bookmark).toString()}});
  for (const BookmarkFolderPath &prefix : prefixes)
    entries.push_back(QVariantMap{{"id", folderFilterId(prefix)},
                                  {"displayName", joinedFolder(prefix, " / ")},
                                  {"iconSource", ImageURL::builtin(BuiltinIcon::Folder).toString()}});
  m_folderModel->setItems(entries);
  // A folder gone from the browser is dropped; the stored id stays until the user picks another.
  if (m_folderFilter && !m_bookmarks.empty() && std::ranges::find(prefixes, *m_folderFilter) == prefixes.end())
    m_folderFilter.reset();
  emit currentFolderFilterChanged();
}

void BrowserBookmarksViewHost::refillSection() {
  std::vector<BrowserExtensionService::BrowserBookmark> shown;
  for (const BrowserExtensionService::BrowserBookmark &bookmark : m_bookmarks)
    if (!m_folderFilter || startsWith(bookmark.folder, *m_folderFilter))
      shown.push_back(bookmark);
  m_section.setItems(std::move(shown));
}

void BrowserBookmarksViewHost::setFolderFilter(const QString &id) {
  const std::optional<BookmarkFolderPath> path = parseFolderFilterId(id);
  if (path == m_folderFilter)
    return;
  m_folderFilter = path;
  if (const CommandController *controller = commandController())
    controller->storage().setItem(kBookmarkFolderKey, id);
  emit currentFolderFilterChanged();
  refillSection();
}

void BrowserBookmarksViewHost::selectBookmark(const std::optional<BrowserExtensionService::BrowserBookmark> &bookmark) {
  m_selected = bookmark;
  emit detailChanged();
}
