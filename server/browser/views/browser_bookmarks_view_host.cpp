#include "server/browser/views/browser_bookmarks_view_host.h"

#include "server/commands/command_controller.h"
#include "server/core/application_context.h"
#include "server/core/local_storage_scope.h"
#include "server/core/service_registry.h"
#include "server/core/toast_service.h"
#include "server/views/action_panel_state.h"
#include "server/views/action_panel_view.h"
#include "server/views/completion_model.h"
#include "server/views/navigation_controller.h"
#include "server/views/section_list_model.h"
#include "server/views/view_components.h"

#include <QDateTime>
#include <QJsonValue>
#include <QLocale>
#include <QPointer>

#include <algorithm>

namespace {

const QString kBookmarkFolderKey = QStringLiteral("bookmarkFolder");
const QString kBookmarkDetailKey = QStringLiteral("showDetail");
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

BrowserBookmarksViewHost::BrowserBookmarksViewHost() : m_folderModel(new CompletionModel(this)) {}

BrowserBookmarksViewHost::~BrowserBookmarksViewHost() { listModel()->clearSources(); }

BrowserExtensionService *BrowserBookmarksViewHost::service() const {
  const ApplicationContext *application = context();
  return application && application->services ? application->services->browserExtension() : nullptr;
}

void BrowserBookmarksViewHost::initialize() {
  ListViewHost::initialize();
  listModel()->addSource(&m_section);
  setSearchPlaceholderText(tr("Search bookmarks..."));
  if (const CommandController *controller = commandController()) {
    const LocalStorageScope storage = controller->storage();
    const QJsonValue detail = storage.getItem(kBookmarkDetailKey);
    m_showDetail = detail.isBool() && detail.toBool();
    const QJsonValue folder = storage.getItem(kBookmarkFolderKey);
    if (folder.isString())
      m_folderFilter = parseFolderFilterId(folder.toString());
  }
  m_section.detailShown = m_showDetail;
  m_section.detailToggleHandler = [this] { toggleDetail(); };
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

QVariantMap BrowserBookmarksViewHost::qmlProperties() const {
  return {{QStringLiteral("host"),
           QVariant::fromValue(static_cast<QObject *>(const_cast<BrowserBookmarksViewHost *>(this)))}};
}

QUrl BrowserBookmarksViewHost::searchAccessoryUrl() const {
  return orvantaComponentUrl(QStringLiteral("BookmarkFolderFilterAccessory"));
}

QString BrowserBookmarksViewHost::currentFolderFilter() const {
  return m_folderFilter ? folderFilterId(*m_folderFilter) : QStringLiteral("all");
}

QString BrowserBookmarksViewHost::emptyTitle() const {
  switch (m_access) {
  case BrowserAccess::AccessNeeded:
    return tr("Bookmark access needed");
  case BrowserAccess::UpdateNeeded:
    return tr("Browser extension update needed");
  case BrowserAccess::NoBrowser:
    return tr("No browser connected");
  default:
    return {};
  }
}

QString BrowserBookmarksViewHost::emptyDescription() const {
  switch (m_access) {
  case BrowserAccess::AccessNeeded:
    return tr("Allow the Orvanta browser extension to read your bookmarks. Your browser will ask you to confirm.");
  case BrowserAccess::UpdateNeeded:
    return tr("Update the Orvanta browser extension to search your bookmarks.");
  case BrowserAccess::NoBrowser:
    return tr("You need to connect at least one browser to Orvanta using the browser extension in order to use "
              "this command.");
  default:
    return {};
  }
}

ImageURL BrowserBookmarksViewHost::emptyIcon() const {
  switch (m_access) {
  case BrowserAccess::AccessNeeded:
    return ImageURL::builtin(BuiltinIcon::Lock).setFill(ColorLike(ThemeColorRole::AccentOrange));
  case BrowserAccess::UpdateNeeded:
    return ImageURL::builtin(BuiltinIcon::Bookmark).setFill(ColorLike(ThemeColorRole::AccentOrange));
  case BrowserAccess::NoBrowser:
    return ImageURL::builtin(BuiltinIcon::Link).setFill(ColorLike(ThemeColorRole::AccentRed));
  default:
    return {};
  }
}

QString BrowserBookmarksViewHost::emptyIconSource() const {
  const ImageURL icon = emptyIcon();
  return icon.isValid() ? icon.toString() : QString();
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

std::unique_ptr<ActionPanelState> BrowserBookmarksViewHost::emptyActionPanel() {
  const BrowserExtensionService *browsers = service();
  if (!browsers)
    return nullptr;
  return browserAccessPanel(m_access, browsers->browsers(), "bookmarks", tr("Allow in %1"),
                            tr("Open documentation"),
                            [self = QPointer(this)](const std::string &id) {
                              if (self)
                                self->requestAccess(id);
                            });
}

void BrowserBookmarksViewHost::refreshAccess() {
  BrowserExtensionService *browsers = service();
  const BrowserAccess access =
      browsers ? browserAccess(browsers->browsers(), "bookmarks") : BrowserAccess::NoBrowser;
  if (access != m_access) {
    m_access = access;
    emit accessChanged();
  }
  if (m_access == BrowserAccess::Ready && browsers)
    browsers->fetchBookmarks();
  rebuildFromService();
}

void BrowserBookmarksViewHost::rebuildFromService() {
  const BrowserExtensionService *browsers = service();
  const bool loading = browsers && std::ranges::any_of(browsers->browsers(), [](const auto &browser) {
                         return browser.pendingBookmarksRequest.has_value();
                       });
  setLoading(loading);
  if (m_access != BrowserAccess::Ready) {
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
  if (m_access != BrowserAccess::Ready)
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

void BrowserBookmarksViewHost::toggleDetail() {
  m_showDetail = !m_showDetail;
  m_section.detailShown = m_showDetail;
  if (const CommandController *controller = commandController())
    controller->storage().setItem(kBookmarkDetailKey, m_showDetail);
  listModel()->reapplySelection();
  emit detailChanged();
}

void BrowserBookmarksViewHost::requestAccess(const std::string &browserId) {
  BrowserExtensionService *browsers = service();
  ApplicationContext *application = context();
  if (!browsers || !application)
    return;
  NavigationController *navigation = application->navigation;
  ToastService *toasts = application->services ? application->services->toastService() : nullptr;
  if (!navigation)
    return;
  browsers->requestPermission(browserId, "bookmarks").then(navigation, [navigation, toasts](const ipc::Result<void> &result) {
    if (result)
      navigation->showHud(tr("Check your browser to allow access"));
    else if (toasts)
      toasts->setToast(tr("Failed to request access: %1").arg(QString::fromStdString(result.error())),
                       ToastStyle::danger, {}, 2000);
  });
}
