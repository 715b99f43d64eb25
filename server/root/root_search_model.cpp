/*
 * Turns the typed text into the sections of the root list. setFilter() stores the query and calls
 * rebuild(), which fills the sections from the item manager, the link guess, the notices and the
 * calculator, then reloads the rows once. File hits come later: rebuild() starts a timer, the
 * timer starts the search, and its end fills the file section, provided the query is still the
 * same. Changes from outside go through refreshKeepingSelection(), which runs the same rebuild
 * without jumping to the first row. Selecting a row also opens or closes the completer for the
 * item's arguments.
 */
#include "server/root/root_search_model.h"

#include "server/apps/app_service.h"
#include "server/config/config_manager.h"
#include "server/core/application_context.h"
#include "server/core/service_registry.h"
#include "server/files/file_service.h"
#include "server/root/root_item_manager.h"
#include "server/themes/theme_service.h"
#include "server/views/navigation_controller.h"

#include <QUrl>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace {

// Thresholds in bytes of the UTF-8 query.
constexpr std::size_t kMinimumFileQueryBytes = 3;
// A leading '=' lifts this limit: "=5" is computed although it has two bytes, "1+" is not.
constexpr std::size_t kMinimumCalculatorBytes = 3;

// Accepts ASCII digits only, and is true for an empty label, so callers check the length
// themselves.
bool isDigits(const QString &label) {
  return std::ranges::all_of(label, [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// The length limit also protects the range check: toInt() returns 0 for a number that overflows,
// and 0 would pass as an address part.
bool isIpv4Label(const QString &label) {
  return label.size() >= 1 && label.size() <= 3 && isDigits(label) && label.toInt() <= 255;
}

// Letters and digits of any script pass, because the host is compared in its decoded form.
bool isDomainLabel(const QString &label) {
  if (label.isEmpty() || label.startsWith(u'-') || label.endsWith(u'-'))
    return false;
  return std::ranges::all_of(label, [](QChar c) { return c.isLetterOrNumber() || c == u'-'; });
}

// "/..." or a drive letter with its separator ("C:\", "c:/").
bool isPathLike(const QString &text) {
  if (text.startsWith(u'/'))
    return true;
  return text.size() >= 3 && text[0].isLetter() && text[1] == u':' && (text[2] == u'\\' || text[2] == u'/');
}

// A network path: probing it would connect to that host with the user's credentials and block
// the GUI thread while it answers.
bool isNetworkPath(const QString &text) { return text.startsWith(u"//") || text.startsWith(u"\\\\"); }

} // namespace

std::optional<QString> guessWebUrl(const QString &text) {
  if (text.isEmpty() || std::ranges::any_of(text, [](QChar c) { return c.isSpace(); }))
    return std::nullopt;
  const QUrl url(QStringLiteral("http://") + text, QUrl::StrictMode);
  if (!url.isValid() || !url.userInfo().isEmpty())
    return std::nullopt;
  const QString host = url.host(QUrl::FullyDecoded);
  const QStringList labels = host.split(u'.', Qt::KeepEmptyParts);

  if (labels.size() == 4 && std::ranges::all_of(labels, isIpv4Label) && text.startsWith(host))
    return QStringLiteral("http://") + text;
  // The last label needs two letters or more and nothing else, so "main.c" and "3.14" are no
  // addresses. A trailing dot leaves an empty last label and fails too.
  if (labels.size() >= 2 && std::ranges::all_of(labels, isDomainLabel)) {
    const QString &last = labels.back();
    if (last.size() >= 2 && std::ranges::all_of(last, [](QChar c) { return c.isLetter(); }))
      return QStringLiteral("https://") + text;
  }
  return std::nullopt;
}

namespace {

// The file service's hits as file rows, converted in whichever thread finishes the search.
RootSearchModel::FileSearch searchThrough(FileService &files) {
  // The function holds the service by reference, so the service must outlive every call of it.
  return [&files](const std::string &query, int limit) {
    return files.search(query, IndexerQueryParams{.limit = limit, .category = std::nullopt})
        .then(QtFuture::Launch::Sync, [](const std::vector<IndexerFileResult> &hits) {
          std::vector<RootFileEntry> entries;
          entries.reserve(hits.size());
          for (const IndexerFileResult &hit : hits)
            entries.push_back({hit.path, hit.score});
          return entries;
        });
  };
}

} // namespace

RootSearchModel::RootSearchModel(ApplicationContext *context, BaseView *owningView, QObject *parent)
    : SectionListModel(parent), m_fileSearchTimer(new QTimer(this)),
      m_fileSearchWatcher(new QFutureWatcher<std::vector<RootFileEntry>>(this)) {
  setContext(context, owningView);
  // Every keystroke restarts the list; its rows change in place so that its delegates stay.
  setRestartInPlace(true);
  // Each service may be missing. The sections are made all the same, with a null manager if need
  // be, and rebuild() skips the sources it lacks.
  ServiceRegistry *services = context ? context->services : nullptr;
  config::Manager *config = services ? services->config() : nullptr;
  if (services) {
    m_manager = services->rootItemManager();
    m_apps = services->appService();
    if (FileService *files = services->fileService())
      m_fileSearch = searchThrough(*files);
  }

  m_calculatorBackend = rootCalculator();

  m_update = std::make_unique<RootUpdateSection>();
  m_link = std::make_unique<RootLinkSection>();
  m_calculator = std::make_unique<RootCalculatorSection>();
  m_news = std::make_unique<RootNewsSection>();
  m_favorites = std::make_unique<RootFavoritesSection>(m_manager);
  m_results = std::make_unique<RootResultsSection>(m_manager);
  m_files = std::make_unique<RootFilesSection>();
  m_fallbacks = std::make_unique<RootFallbackSection>(m_manager);
  for (SectionSource *section : std::initializer_list<SectionSource *>{
           m_update.get(), m_link.get(), m_calculator.get(), m_news.get(), m_favorites.get(), m_results.get(),
           m_files.get(), m_fallbacks.get()})
    addSource(section);
  // The answer's copy actions record into the calculator the model holds, however it came.
  m_calculator->setCalculator(m_calculatorBackend);

  m_notices = rootNotices();
  m_config = config;
  if (m_notices) {
    connect(m_notices.get(), &AbstractRootNotices::newsChanged, this, &RootSearchModel::refreshKeepingSelection);
    connect(m_notices.get(), &AbstractRootNotices::updateChanged, this, &RootSearchModel::refreshKeepingSelection);
  }

  m_fileSearchTimer->setSingleShot(true);
  m_fileSearchTimer->setInterval(kFileSearchDelay);
  connect(m_fileSearchTimer, &QTimer::timeout, this, &RootSearchModel::startFileSearch);
  connect(m_fileSearchWatcher, &QFutureWatcherBase::finished, this, &RootSearchModel::onFileSearchFinished);
  if (config) {
    m_searchFilesInRoot = config->value().search_files_in_root;
    connect(config, &config::Manager::configChanged, this, &RootSearchModel::onConfigChanged);
  }
  if (m_manager) {
    connect(m_manager, &RootItemManager::itemsChanged, this, &RootSearchModel::refreshKeepingSelection);
    connect(m_manager, &RootItemManager::metadataChanged, this, &RootSearchModel::refreshKeepingSelection);
    // An item's subtitle changed (an inline script's result): its row shows the new one at once.
    connect(m_manager, &RootItemManager::subtitleChanged, this, &RootSearchModel::refreshKeepingSelection);
    connect(m_manager, &RootItemManager::rowsStale, this, &RootSearchModel::markRowsStale);
  }
  if (ThemeService *themes = services && services->themeService() ? services->themeService() : ThemeService::installed())
    connect(themes, &ThemeService::themeChanged, this, &RootSearchModel::onThemeChanged);

  // Fills the list for the empty query. setFilter() with an empty text would not do it, since it
  // returns early when the query is unchanged.
  rebuild();
}

RootSearchModel::~RootSearchModel() {
  // The watcher is a child object and lives until the QObject base is destroyed, after this
  // class's members. It is cut off first so that a search ending meanwhile cannot call into the
  // model.
  m_fileSearchWatcher->disconnect(this);
  m_fileSearchWatcher->cancel();
  // The sections go before the base; it must not reach them afterwards.
  clearSources();
}

// Does not compute again: the new calculator is first asked at the next rebuild().
void RootSearchModel::setCalculator(std::shared_ptr<AbstractRootCalculator> calculator) {
  m_calculatorBackend = std::move(calculator);
  m_calculator->setCalculator(m_calculatorBackend);
}

void RootSearchModel::setFileSearch(FileSearch search) { m_fileSearch = std::move(search); }

// An empty search function turns file search off just as the setting does.
bool RootSearchModel::fileSearchEnabled() const { return m_searchFilesInRoot && m_fileSearch; }

void RootSearchModel::setLoading(bool loading) {
  if (NavigationController *nav = context() ? context()->navigation : nullptr)
    nav->setLoading(loading, owningView());
}

// Text equal to the current query changes nothing, so the selection and the file rows stay.
void RootSearchModel::setFilter(const QString &text) {
  std::string next = text.toStdString();
  if (next == m_query)
    return;
  m_query = std::move(next);
  setSelectFirstOnReset(true);
  if (NavigationController *nav = context() ? context()->navigation : nullptr)
    nav->clearViewActions(owningView());
  m_calculator->setAnswer(std::nullopt);
  // From the minimum length on, the previous file rows stay until new hits replace them. The done
  // flag stays as well: "rep" holds the fallbacks back until its search ends, "repo" typed after
  // that shows them at once, and going back to "re" resets both.
  if (!fileSearchEnabled() || m_query.size() < kMinimumFileQueryBytes) {
    m_files->setFiles({});
    m_fileSearchDone = false;
  }
  // Must come before rebuild(), which may return early for an existing path; a timer left running
  // would then start a search whose hits replace the path's row.
  m_fileSearchTimer->stop();
  rebuild();
}

// Returns true when the text names an existing path. The list then holds that one file row and is
// already reloaded, so rebuild() must do nothing more.
bool RootSearchModel::showExistingPath(const QString &text) {
  // The network check must precede exists(): "//host/share" also starts with a slash and would
  // pass as path-like.
  if (isNetworkPath(text) || !isPathLike(text))
    return false;
  const std::filesystem::path path(text.toStdU16String());
  // With an error code, a path that cannot be examined counts as missing instead of throwing.
  std::error_code error;
  if (!std::filesystem::exists(path, error))
    return false;

  m_update->setUpdate(std::nullopt, m_notices);
  m_news->setItems({}, m_notices);
  m_link->setLink(std::nullopt);
  m_calculator->setAnswer(std::nullopt);
  m_favorites->setItems({});
  m_results->setResults({}, false);
  m_fallbacks->setItems({}, m_query);
  m_files->setFiles({RootFileEntry{path, 1.0}});
  setLoading(false);
  reload();
  return true;
}

// Refills the sections for the current query, whether it was typed or something outside changed.
// File rows are left to the file search, except when the text is an existing path.
void RootSearchModel::rebuild() {
  const QString text = QString::fromStdString(m_query);
  if (showExistingPath(text))
    return;

  std::optional<RootLink> link;
  if (m_apps) {
    const QUrl url(text, QUrl::TolerantMode);
    // One-letter schemes are drive letters.
    if (url.isValid() && url.scheme().size() >= 2)
      if (ApplicationPtr opener = m_apps->findDefaultOpener(text))
        link = RootLink{std::move(opener), text};
  }

  const bool emptyQuery = m_query.empty();
  std::vector<std::shared_ptr<RootItem>> favorites;
  std::vector<std::shared_ptr<RootItem>> fallbacks;
  // Cleared even without a manager, because the title check and the results loop below read it.
  m_scratch.clear();
  if (m_manager) {
    if (emptyQuery) {
      m_manager->searchRootItems(QString(), m_scratch, RootSearchOptions{});
      favorites = m_manager->favoriteItems();
    } else {
      // The favourites section is filled for the empty query only, so a typed query has to find
      // favourites among the results.
      RootSearchOptions options;
      options.includeFavorites = true;
      options.aliasPrefixFirst = true;
      m_manager->searchRootItems(text, m_scratch, options);
      // The first file search of a query shows its fallbacks with its results.
      const bool firstFileSearchPending =
          fileSearchEnabled() && m_query.size() >= kMinimumFileQueryBytes && !m_fileSearchDone;
      if (!firstFileSearchPending)
        fallbacks = m_manager->fallbackItems();
    }
  }

  // Needs the search above to have run: an item whose name equals the text, ignoring case, wins
  // over the guessed address. Text that already made a link is not guessed at.
  if (!link && m_apps) {
    if (const std::optional<QString> address = guessWebUrl(text)) {
      const bool titled = std::ranges::any_of(m_scratch, [&](const ScoredRootItem &scored) {
        return scored.entry->item->displayName().compare(text, Qt::CaseInsensitive) == 0;
      });
      if (!titled)
        if (ApplicationPtr opener = m_apps->findDefaultOpener(*address))
          link = RootLink{std::move(opener), *address};
    }
  }
  m_link->setLink(std::move(link));
  updateNotices(emptyQuery);

  std::vector<RootResultEntry> results;
  results.reserve(m_scratch.size());
  for (const ScoredRootItem &scored : m_scratch)
    results.push_back(RootResultEntry{scored.entry->item, *scored.metadata});
  m_results->setResults(std::move(results), emptyQuery);
  m_favorites->setItems(std::move(favorites));
  m_fallbacks->setItems(std::move(fallbacks), m_query);

  // Must follow setResults(), since the calculator stays silent for plain text that has results.
  updateCalculator();
  setLoading(fileSearchEnabled() && m_query.size() >= kMinimumFileQueryBytes);
  // Refreshes come through here too, so they search the files again for the same query; the end of
  // that search clears the loading flag set above.
  if (!emptyQuery)
    m_fileSearchTimer->start();
  reload();
}

// Any typed text empties both sections. The setting hides the update only, never the news; without
// a configuration the update is shown.
void RootSearchModel::updateNotices(bool emptyQuery) {
  std::optional<RootUpdateEntry> update;
  std::vector<RootNewsEntry> news;
  if (emptyQuery && m_notices) {
    if (!m_config || m_config->value().updates.show_notice)
      update = m_notices->availableUpdate();
    news = m_notices->newsItems();
  }
  m_update->setUpdate(std::move(update), m_notices);
  m_news->setItems(std::move(news), m_notices);
}

// "=2+2" is computed as "2+2" whatever else was found, while "2+2" is computed only if no item
// matched. The old answer goes first, so an early return leaves none behind.
void RootSearchModel::updateCalculator() {
  m_calculator->setAnswer(std::nullopt);
  if (m_query.empty() || !m_calculatorBackend)
    return;
  QString expression;
  if (m_query.front() == '=') {
    expression = QString::fromUtf8(m_query.data() + 1, qsizetype(m_query.size() - 1));
  } else {
    if (m_results->count() > 0 || m_query.size() < kMinimumCalculatorBytes)
      return;
    expression = QString::fromStdString(m_query);
  }
  // An error other than missing exchange rates shows nothing.
  std::expected<RootCalculatorAnswer, RootCalculatorError> answer = m_calculatorBackend->compute(expression);
  if (answer)
    m_calculator->setAnswer(std::move(*answer));
  else if (answer.error().needsExchangeRates)
    m_calculator->setNeedsExchangeRates();
}

void RootSearchModel::startFileSearch() {
  // Checked again because the setting may have changed while the timer ran.
  if (!fileSearchEnabled() || m_query.size() < kMinimumFileQueryBytes)
    return;
  if (m_fileSearchWatcher->isRunning())
    m_fileSearchWatcher->cancel();
  // Remembered so that the end of the search can tell whether its hits still belong to the current
  // query.
  m_fileSearchQuery = m_query;
  // Setting a new future drops whatever the old one would still deliver.
  m_fileSearchWatcher->setFuture(m_fileSearch(m_query, kFileSearchLimit));
}

void RootSearchModel::onFileSearchFinished() {
  // A cancelled search also reports that it finished; its hits are not used.
  const QFuture<std::vector<RootFileEntry>> future = m_fileSearchWatcher->future();
  if (!future.isFinished() || future.isCanceled())
    return;
  // Late results of an earlier query; the search of the current one clears the loading flag.
  if (m_fileSearchQuery != m_query)
    return;

  setLoading(false);
  // A future can finish without holding a result, and result() may not be called on it then.
  m_files->setFiles(future.resultCount() > 0 ? future.result() : std::vector<RootFileEntry>{});
  m_fileSearchQuery.clear();
  m_fileSearchDone = true;
  // Fills in the fallbacks that rebuild() held back while this query's first search was pending.
  m_fallbacks->setItems(m_manager ? m_manager->fallbackItems() : std::vector<std::shared_ptr<RootItem>>{}, m_query);

  // Read before the reload, which can shift the rows. A selection still on the first selectable
  // row moves to the new first row; one the user has moved elsewhere is put back.
  const int selected = selectedIndex();
  const bool atTop = selected < 0 || selected == nextSelectableIndex(-1, 1);
  reloadKeepingSelection();
  if (atTop)
    setSelectedIndex(nextSelectableIndex(-1, 1));
  else
    reapplySelection();
}

void RootSearchModel::restartSelection() {
  if (rowCount() > 0)
    emit selectionRestarted();
}

// Switches off the jump to the first row for this reload only. Placing the selection afterwards is
// up to the caller.
void RootSearchModel::reloadKeepingSelection() {
  const bool selectFirst = selectFirstOnReset();
  setSelectFirstOnReset(false);
  reload();
  setSelectFirstOnReset(selectFirst);
}

// Rebuilds after a change the user did not type. What holds the selection must be asked before
// rebuild() replaces the sections.
void RootSearchModel::refreshKeepingSelection() {
  // Results that arrive under a selection only a fallback held (an extension installed, a script
  // saved, while the text matched nothing) take it, as they do when the text is typed: Return
  // runs what matches, not the fallback it replaced at the top.
  const bool fallbackHeld = onlyFallbacksHoldSelection();
  const bool selectFirst = selectFirstOnReset();
  setSelectFirstOnReset(false);
  rebuild();
  setSelectFirstOnReset(selectFirst);
  // The index check covers a list left with no selectable row.
  if (fallbackHeld && !onlyFallbacksHoldSelection() && nextSelectableIndex(-1, 1) >= 0)
    setSelectedIndex(nextSelectableIndex(-1, 1));
  else
    reapplySelection();
}

// True when the selected row is a fallback and every other section is empty. A single file, link
// or news row is enough to make it false, as is having no item selected.
bool RootSearchModel::onlyFallbacksHoldSelection() const {
  int section = -1;
  int item = -1;
  if (!itemAtRow(selectedIndex(), section, item) || sources()[std::size_t(section)] != m_fallbacks.get())
    return false;
  return std::ranges::all_of(sources(), [this](const SectionSource *source) {
    return source == m_fallbacks.get() || source->count() == 0;
  });
}

// A change of the file search setting is only stored here and takes effect at the next rebuild; a
// change of the update notice shows at once.
void RootSearchModel::onConfigChanged(const config::ConfigValue &next, const config::ConfigValue &previous) {
  m_searchFilesInRoot = next.search_files_in_root;
  if (next.updates.show_notice != previous.updates.show_notice)
    refreshKeepingSelection();
}

// Announces new subtitles without rebuilding, so order and selection stay. The loop goes through
// all rows, so every row with a listed id is redrawn.
void RootSearchModel::markRowsStale(const QStringList &ids) {
  // Each row on its own: the list redraws what it shows of them and nothing else.
  for (int row = 0; row < rowCount(); ++row) {
    const ListRow entry = rowAt(row);
    if (entry.kind == ListRow::Item && ids.contains(sources()[std::size_t(entry.section)]->itemId(entry.item)))
      emit dataChanged(index(row), index(row), {SubtitleRole});
  }
}

// Only icons and accessory colours are redrawn. An empty list is skipped because it has no first
// or last row to name.
void RootSearchModel::onThemeChanged() {
  if (const int rows = rowCount(); rows > 0)
    emit dataChanged(index(0), index(rows - 1), {IconSourceRole, AccessoryColorRole});
}

// Keeps the argument completer in step with the selection. Items are compared by id, not by row:
// if a reload moves the selected item from row 2 to row 5, its completer and the typed values
// survive.
void RootSearchModel::setSelectedIndex(int index) {
  const QString kept = m_lastSelectedId;
  SectionListModel::setSelectedIndex(index);

  NavigationController *nav = context() ? context()->navigation : nullptr;
  int section = -1;
  int item = -1;
  // With no item at the row, the completer goes only if an item was selected before. Forgetting
  // the id makes the next selection of that item start afresh.
  if (!itemAtRow(index, section, item)) {
    if (!kept.isEmpty() && nav)
      nav->destroyCompletion();
    m_lastSelectedId.clear();
    return;
  }

  SectionSource *source = sources()[std::size_t(section)];
  QString id = source->itemId(item);
  // The same item again keeps its completer and the values typed into it.
  if (!id.isEmpty() && id == kept)
    return;
  m_lastSelectedId = std::move(id);

  // The cast below relies on this check, as other sections are not root item sections. Fallback
  // rows get no completer, although selectedRootItem() returns their items.
  if (source == m_results.get() || source == m_favorites.get()) {
    if (const std::shared_ptr<RootItem> root = static_cast<RootItemSection *>(source)->itemAt(item)) {
      if (const std::vector<CommandArgument> arguments = root->arguments(); !arguments.empty()) {
        if (nav) {
          // The completer must exist before the given values are put into it. Returning afterwards
          // skips the call below that would destroy it.
          nav->createCompletion(arguments, root->iconUrl());
          // An item launched from outside that waits here for an argument: what it was given.
          if (std::optional<ArgumentValues> given = nav->takeAwaitedArguments(root->uniqueId())) {
            nav->setCompletionValues(*given);
            nav->showMissingArguments();
          }
        }
        return;
      }
    }
  }
  if (nav)
    nav->destroyCompletion();
}

// Null when no item is selected or when the row is an update, link, calculator, news or file row.
std::shared_ptr<RootItem> RootSearchModel::selectedRootItem() const {
  int section = -1;
  int item = -1;
  if (!itemAtRow(selectedIndex(), section, item))
    return nullptr;
  SectionSource *source = sources()[std::size_t(section)];
  // Admits just the three sections that the cast below is valid for; a new section of root items
  // has to be added here.
  if (source != m_favorites.get() && source != m_results.get() && source != m_fallbacks.get())
    return nullptr;
  return static_cast<RootItemSection *>(source)->itemAt(item);
}
