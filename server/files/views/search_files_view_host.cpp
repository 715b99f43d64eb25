/*
 * Runs the file search view by turning each change of text or category into one of three outcomes:
 * a recent listing, a single existing path, or an indexer query. The mode is set when a source
 * takes over, and the two finish handlers compare it and the search text with what they were
 * started for before they touch the section. A recent listing that comes back empty goes on to a
 * search with an empty query. Selecting a row fills the detail fields, and the chosen category is
 * applied to every request and written to the command's storage.
 */
#include "server/files/views/search_files_view_host.h"

#include "server/commands/command_controller.h"
#include "server/core/application_context.h"
#include "server/core/local_storage_scope.h"
#include "server/core/service_registry.h"
#include "server/core/text_utils.h"
#include "server/files/file_service.h"
#include "server/files/views/file_actions.h"
#include "server/views/action_panel_state.h"
#include "server/views/action_panel_view.h"
#include "server/views/completion_model.h"
#include "server/views/file_detail.h"
#include "server/views/section_list_model.h"

#include <QDateTime>
#include <QFileInfo>
#include <QJsonValue>
#include <QMimeData>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <system_error>
#include <utility>

namespace {

const QString kFileCategoryKey = QStringLiteral("fileCategory");

// Goes through UTF-16, so names outside ASCII do not depend on the narrow encoding of the
// platform.
std::filesystem::path filePathFromText(const QString &text) { return std::filesystem::path(text.toStdU16String()); }

QString filePathUtf8(const std::filesystem::path &path) {
  // In C++20 u8string() holds char8_t, hence the cast to the char pointer that fromUtf8 takes.
  const std::u8string bytes = path.u8string();
  return QString::fromUtf8(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size()));
}

// Following links; a status that cannot be read counts as not there.
bool filePathExists(const std::filesystem::path &path) {
  // With an error_code the call reports an unreadable folder through `error` instead of throwing
  // out of a text change.
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(path, error);
  return !error && std::filesystem::exists(status);
}

bool filePathIsDirectory(const std::filesystem::path &path) {
  std::error_code error;
  return std::filesystem::is_directory(path, error);
}

} // namespace

bool looksLikePath(const QString &text) {
  if (text.isEmpty())
    return false;
  // A leading dot or tilde alone is not enough: ".bashrc" and "~ada" match nothing here and are
  // searched as ordinary text.
  if (text.front() == u'/' || text == u"~" || text.startsWith(u"~/") || text == u"." || text == u".." ||
      text.startsWith(u"./") || text.startsWith(u"../") || text.contains(u'\\'))
    return true;
  // "C:" has two characters and is no path yet; "C:/" is one. "C:\" has already matched above on
  // its backslash.
  return text.size() >= 3 && text[1] == u':' && (text[2] == u'/' || text[2] == u'\\');
}

// --- SearchFilesSection ---

void SearchFilesSection::setItems(std::vector<std::filesystem::path> paths, QString title) {
  m_items = std::move(paths);
  m_title = std::move(title);
  // Comes after both assignments, so the model reads the new rows and the new title together.
  notifyChanged();
}

QString SearchFilesSection::itemId(int item) const { return has(item) ? filePathUtf8(m_items[std::size_t(item)]) : QString(); }

QString SearchFilesSection::itemTitle(int item) const {
  return has(item) ? QString::fromStdString(core::lastPathComponent(m_items[std::size_t(item)])) : QString();
}

std::optional<ImageURL> SearchFilesSection::itemIcon(int item) const {
  if (!has(item))
    return std::nullopt;
  return ImageURL::fileIcon(m_items[std::size_t(item)]);
}

std::unique_ptr<QMimeData> SearchFilesSection::createMimeData(int item) {
  if (!has(item))
    return nullptr;
  const QString path = core::pathText(m_items[std::size_t(item)]);
  auto data = std::make_unique<QMimeData>();
  // Carries the file as a URL and as plain text, so a drop target that takes only text still gets
  // the path.
  data->setUrls({QUrl::fromLocalFile(path)});
  data->setText(path);
  return data;
}

std::unique_ptr<ActionPanelState> SearchFilesSection::actionPanel(int item) {
  if (!has(item))
    return nullptr;
  return fileItemActionPanel(m_items[std::size_t(item)], applicationContext());
}

void SearchFilesSection::onItemSelected(int item) {
  if (has(item) && m_onSelected)
    m_onSelected(m_items[std::size_t(item)]);
}

// --- SearchFilesViewHost ---

SearchFilesViewHost::SearchFilesViewHost() : m_debounce(new QTimer(this)), m_categoryModel(new CompletionModel(this)) {}

// The order matters for the recent listing: disconnecting first means its cancellation cannot call
// back into a view that is being destroyed.
SearchFilesViewHost::~SearchFilesViewHost() {
  // A listing or search still running ends on its worker; nothing of it reaches this view. The
  // walk of the Recent folder is told to stop: no one wants its list any more.
  m_searchWatcher.disconnect(this);
  m_recentWatcher.disconnect(this);
  m_recentWatcher.cancel();
  // The model was given a plain pointer to m_section, and members go before the base class does,
  // so the pointer must be dropped here.
  listModel()->clearSources();
}

// Stored names stay the same when the interface language changes. The order has to match
// categoryLabels() and, shifted by one, FileCategory: index 3, "Images", becomes FileCategory(2),
// which is Image.
const QStringList &SearchFilesViewHost::storedCategoryNames() {
  static const QStringList names{QStringLiteral("All"),       QStringLiteral("Other"),     QStringLiteral("Directories"),
                                 QStringLiteral("Images"),    QStringLiteral("Videos"),    QStringLiteral("Audio"),
                                 QStringLiteral("Documents"), QStringLiteral("Archives"), QStringLiteral("Applications")};
  return names;
}

void SearchFilesViewHost::initialize() {
  ListViewHost::initialize();
  m_section.setSelectionCallback([this](const std::filesystem::path &path) { showDetail(path); });
  listModel()->addSource(&m_section);
  setSearchPlaceholderText(tr("Search for files..."));
  m_categoryModel->setItemsFromStrings(categoryLabels());

  if (const CommandController *controller = commandController()) {
    // Only a known name other than "All" sets a filter: an unknown one gives -1 and "All" gives 0.
    // The field is set directly because setCategoryFilter() would write the value back and start a
    // listing before pushed() does.
    const QJsonValue stored = controller->storage().getItem(kFileCategoryKey);
    if (stored.isString())
      if (const int index = int(storedCategoryNames().indexOf(stored.toString())); index > 0) {
        m_category = index;
        emit currentCategoryFilterChanged();
        emit emptyStateChanged();
      }
  }

  m_debounce->setSingleShot(true);
  connect(m_debounce, &QTimer::timeout, this, &SearchFilesViewHost::onTimerFired);
  connect(&m_searchWatcher, &QFutureWatcherBase::finished, this, &SearchFilesViewHost::onSearchFinished);
  connect(&m_recentWatcher, &QFutureWatcherBase::finished, this, &SearchFilesViewHost::onRecentFinished);
}

QStringList SearchFilesViewHost::categoryLabels() {
  return {tr("All"),    tr("Other"),     tr("Directories"), tr("Images"),      tr("Videos"),
          tr("Audio"),  tr("Documents"), tr("Archives"),    tr("Applications")};
}

void SearchFilesViewHost::pushed() { loadRecent(); }

QUrl SearchFilesViewHost::qmlComponentUrl() const { return orvantaComponentUrl(QStringLiteral("SearchFilesView")); }

QVariantMap SearchFilesViewHost::qmlProperties() const {
  // The variant needs a non-const QObject pointer, while this getter is const.
  return {{QStringLiteral("host"), QVariant::fromValue(static_cast<QObject *>(const_cast<SearchFilesViewHost *>(this)))}};
}

QUrl SearchFilesViewHost::searchAccessoryUrl() const {
  return orvantaComponentUrl(QStringLiteral("CategoryFilterAccessory"));
}

FileService *SearchFilesViewHost::fileService() const {
  const ApplicationContext *application = context();
  return application && application->services ? application->services->fileService() : nullptr;
}

std::optional<FileCategory> SearchFilesViewHost::categoryFilter() const {
  return m_category > 0 ? std::optional(FileCategory(m_category - 1)) : std::nullopt;
}

void SearchFilesViewHost::textChanged(const QString &text) {
  // Cancelled before anything else, so that whichever branch follows starts with no request of the
  // previous text running.
  if (m_searchWatcher.isRunning())
    m_searchWatcher.cancel();
  if (m_recentWatcher.isRunning())
    m_recentWatcher.cancel();
  if (text.isEmpty()) {
    // A timer left over from the deleted text would otherwise start a second listing.
    m_debounce->stop();
    loadRecent();
    return;
  }

  // Only the path test uses the trimmed text. A text of blanks alone is not empty above, is no
  // path below, and is searched as typed.
  const QString trimmed = text.trimmed();
  const std::filesystem::path expanded = core::expandPath(filePathFromText(trimmed));
  // "/" exists on Unix but is only the start of a longer path, so it is left to the search.
  // looksLikePath() comes first, so an ordinary word never costs a look at the disk.
  if (looksLikePath(trimmed) && expanded != std::filesystem::path("/") && filePathExists(expanded)) {
    // A pending timer would run a search for this same text and replace the path row.
    m_debounce->stop();
    m_mode = SourceMode::DirectPath;
    setLoading(false);
    setIndexUnavailable(false);
    const std::optional<FileCategory> filter = categoryFilter();
    std::vector<std::filesystem::path> items;
    // The filter holds for a typed path too: a folder under "Images" leaves the section with its
    // title and no row.
    if (!filter || fileCategory(expanded, filePathIsDirectory(expanded)) == *filter)
      items.push_back(expanded);
    m_section.setItems(std::move(items), tr("Direct file path"));
    return;
  }

  FileService *files = fileService();
  // Without a file service the interval is zero, so search() runs at once and shows the empty
  // section.
  const std::chrono::milliseconds interval =
      files ? files->indexer()->debounceInterval() : std::chrono::milliseconds(0);
  // Starting a running timer restarts it, so during quick typing only the last text is searched.
  if (interval.count() > 0)
    m_debounce->start(interval);
  else
    onTimerFired();
}

void SearchFilesViewHost::onTimerFired() {
  // Read when the timer fires, so the query is the text of that moment.
  const QString text = searchText();
  if (text.isEmpty())
    loadRecent();
  else
    search(text);
}

void SearchFilesViewHost::loadRecent() {
  FileService *files = fileService();
  AbstractRecentFilesProvider *recent = files ? files->recentFilesProvider() : nullptr;
  // Without a usable provider the empty query stands in, shown under "Recently Modified".
  if (!recent || !recent->isAvailable()) {
    search(QString());
    return;
  }
  if (m_recentWatcher.isRunning())
    m_recentWatcher.cancel();
  m_mode = SourceMode::Recent;
  setLoading(true);
  m_recentWatcher.setFuture(recent->listAsync(RecentFilesParams{.limit = kRecentLimit, .category = categoryFilter()}));
}

void SearchFilesViewHost::search(const QString &query) {
  if (m_searchWatcher.isRunning())
    m_searchWatcher.cancel();
  // onSearchFinished() compares this with the search text, so it must hold the query exactly as
  // given, blanks included.
  m_lastQuery = query;
  m_mode = SourceMode::Search;
  setLoading(true);
  FileService *files = fileService();
  // True only when a service exists but has no index. With no service at all the list is empty and
  // no reason is shown.
  const bool unavailable = files && !files->isIndexerAvailable();
  if (!files || unavailable) {
    // Nothing to ask: the section shows empty under its title, and says why when an index is
    // missing rather than looking like a search that matched nothing.
    setLoading(false);
    setIndexUnavailable(unavailable);
    m_section.setItems({}, query.isEmpty() ? tr("Recently Modified") : tr("Results"));
    return;
  }
  setIndexUnavailable(false);
  m_searchWatcher.setFuture(
      files->search(query.toStdString(), IndexerQueryParams{.limit = kSearchLimit, .category = categoryFilter()}));
}

void SearchFilesViewHost::onRecentFinished() {
  // Text typed since the listing began makes it stale, even while the mode is still Recent because
  // the debounce has not fired.
  if (m_mode != SourceMode::Recent || !searchText().isEmpty())
    return;
  const QFuture<std::vector<std::filesystem::path>> future = m_recentWatcher.future();
  if (future.isCanceled() || future.resultCount() == 0) {
    // A listing that failed on its own (our own cancellations never reach here while the list is
    // still wanted): the section stays as it was, but the view must not stay loading for ever.
    setLoading(false);
    return;
  }
  std::vector<std::filesystem::path> paths = future.result();
  // An empty list is an answer, unlike the failure above, and falls back to the newest files;
  // loading stays on for that search.
  if (paths.empty()) {
    search(QString());
    return;
  }
  setLoading(false);
  setIndexUnavailable(false);
  m_section.setItems(std::move(paths), tr("Recently Accessed"));
}

void SearchFilesViewHost::onSearchFinished() {
  const QFuture<std::vector<IndexerFileResult>> future = m_searchWatcher.future();
  // If "rep" finishes after the text became "repo", its rows are dropped and loading stays on for
  // the search still to come.
  if (future.isCanceled() || m_mode != SourceMode::Search || searchText() != m_lastQuery)
    return;
  std::vector<std::filesystem::path> paths;
  // result() needs a result to return. A search that finished without one shows an empty section.
  if (future.resultCount() > 0)
    for (const IndexerFileResult &result : future.result())
      paths.push_back(result.path);
  setLoading(false);
  m_section.setItems(std::move(paths), m_lastQuery.isEmpty() ? tr("Recently Modified") : tr("Results"));
}

void SearchFilesViewHost::showDetail(const std::filesystem::path &path) {
  m_hasDetail = true;
  m_detailName = QString::fromStdString(core::lastPathComponent(path));
  m_detailPath = core::pathText(core::compressPath(path));
  // A file that has gone since it was listed gives an invalid time, shown as an empty string.
  const QDateTime modified = QFileInfo(core::pathText(path)).lastModified();
  m_detailLastModified = modified.isValid() ? modified.toString(Qt::TextDate) : QString();
  FileDetail detail = describeFile(path, m_mimeDatabase);
  m_detailMimeType = std::move(detail.mimeType);
  m_detailImageSource = std::move(detail.imageSource);
  m_detailTextContent = std::move(detail.textContent);
  // Sent once, after every field is set, because all detail properties share this signal and QML
  // would otherwise read a mix of two files.
  emit detailChanged();
}

// The category is remembered on purpose, so a search may run under one chosen long ago: an
// empty list names it, lest the person take the file for gone, and Return searches everything.
QString SearchFilesViewHost::emptyTitle() const {
  // The missing index comes before the category: without an index, searching all files would find
  // nothing either.
  if (m_indexUnavailable)
    return FileService::unavailableReason();
  return m_category > 0 ? tr("No results in %1").arg(categoryLabels().value(m_category)) : QString();
}

QString SearchFilesViewHost::emptyDescription() const {
  if (m_indexUnavailable)
    return FileService::unavailableAdvice();
  return m_category > 0 ? tr("Press Return to search all files.") : QString();
}

std::unique_ptr<ActionPanelState> SearchFilesViewHost::emptyActionPanel() {
  // No panel when there is no category to lift, or when no index could answer the wider search.
  if (m_category == 0 || m_indexUnavailable)
    return nullptr;
  auto panel = std::make_unique<ActionPanelState>();
  panel->setShortcutPreset(ActionPanelState::ReturnShortcutPreset);
  // The action is shared and may outlive the view, hence the guarded pointer. Setting category 0
  // also stores "All" and repeats the search for the current text.
  panel->addSection()->addAction(std::make_shared<StaticAction>(
      tr("Search All Files"), ImageURL(BuiltinIcon::MagnifyingGlass), [self = QPointer(this)] {
        if (self)
          self->setCategoryFilter(0);
      }));
  return panel;
}

void SearchFilesViewHost::setIndexUnavailable(bool unavailable) {
  // Every search reports its state here, so an unchanged one must not signal again.
  if (unavailable == m_indexUnavailable)
    return;
  m_indexUnavailable = unavailable;
  emit emptyStateChanged();
}

void SearchFilesViewHost::setCategoryFilter(int index) {
  if (index < 0 || index >= storedCategoryNames().size() || index == m_category)
    return;
  m_category = index;
  emit currentCategoryFilterChanged();
  emit emptyStateChanged();
  // Without a controller the filter still applies but is not remembered.
  if (const CommandController *controller = commandController())
    controller->storage().setItem(kFileCategoryKey, storedCategoryNames()[index]);
  const QString text = searchText();
  // Goes through textChanged() rather than search(), so a typed path is checked against the new
  // category as well.
  if (text.isEmpty())
    loadRecent();
  else
    textChanged(text);
}
