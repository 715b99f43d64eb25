// The list model of the root view: it turns the search text into the rows of the root search list.
// For every text it decides, synchronously, what each of its eight sections holds (root_search_
// sections.h): a typed path that exists, a link for a typed web address, the ranked root items, the
// favourites for the empty text, a calculator answer and the fallback items. Files found by the
// file search arrive later: a 50 ms single-shot timer starts the search, and its results are shown
// only while they still belong to the current text.
//
// Length thresholds (3 bytes for the calculator and the file search) count the bytes of the UTF-8
// text, not characters.
//
// Invariant: `m_fileSearchQuery` is the query of the search the watcher holds, or empty when none
// runs; `m_fileSearchDone` turns false only when the files section is emptied by setFilter.
//
// GUI thread only; the file search runs elsewhere and reaches the model through its watcher.
#pragma once

#include "server/root/root_search_sections.h"
#include "server/views/section_list_model.h"

#include <QFuture>
#include <QFutureWatcher>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class AppService;
class RootItemManager;
namespace config {
class Manager;
struct ConfigValue;
}

// A web address for a bare host: "http://" + text for four numbers of 0 to 255 (a port and a path
// may follow), "https://" + text for a dotted domain whose last label is at least two letters;
// none for anything else, and for a text with white space or user information.
std::optional<QString> guessWebUrl(const QString &text);

class RootSearchModel : public SectionListModel {
  Q_OBJECT

public:
  // The file search: the files for a query, at most `limit` of them, on another thread.
  using FileSearch = std::function<QFuture<std::vector<RootFileEntry>>(const std::string &query, int limit)>;

  static constexpr std::chrono::milliseconds kFileSearchDelay{50};
  static constexpr int kFileSearchLimit = 100;

  // Takes the services of the context's registry, which outlive the model (the calculator
  // service answers through its current backend), and shows the empty-query state at once.
  RootSearchModel(ApplicationContext *context, BaseView *owningView, QObject *parent = nullptr);
  ~RootSearchModel() override;

  // The calculator that answers expressions; none leaves the calculator section empty.
  void setCalculator(std::shared_ptr<AbstractRootCalculator> calculator);
  // Without a file search, files are never searched, whatever the configuration says.
  void setFileSearch(FileSearch search);

  // Selects the row, then creates the argument completer of a result or favourite with arguments,
  // keeps it while the same item stays selected, and removes it otherwise.
  void setSelectedIndex(int index) override;
  // The root item of the selected row, when it is a favourite, a result or a fallback.
  std::shared_ptr<RootItem> selectedRootItem() const;

  // Back to the first row at the top of the list, as a new query starts; nothing is searched
  // again. Nothing happens without rows.
  void restartSelection();

  const std::string &query() const { return m_query; }
  RootUpdateSection &updateSection() const { return *m_update; }
  RootNewsSection &newsSection() const { return *m_news; }
  RootLinkSection &linkSection() const { return *m_link; }
  RootCalculatorSection &calculatorSection() const { return *m_calculator; }
  RootFavoritesSection &favoritesSection() const { return *m_favorites; }
  RootResultsSection &resultsSection() const { return *m_results; }
  RootFilesSection &filesSection() const { return *m_files; }
  RootFallbackSection &fallbackSection() const { return *m_fallbacks; }
  // For tests that fire the debounce rather than wait for it.
  QTimer *fileSearchTimer() const { return m_fileSearchTimer; }

public slots:
  // The one entry for search-text changes; the same text twice does nothing the second time.
  void setFilter(const QString &text);

private:
  void rebuild();
  void updateCalculator();
  // The update notice and the news, shown for the empty query only.
  void updateNotices(bool emptyQuery);
  void startFileSearch();
  void onFileSearchFinished();
  void refreshKeepingSelection();
  // The selection stands on a fallback and nothing but fallbacks is listed.
  bool onlyFallbacksHoldSelection() const;
  void onConfigChanged(const config::ConfigValue &next, const config::ConfigValue &previous);
  void onThemeChanged();
  // The rows of these items read their texts again (RootItemManager::rowsStale).
  void markRowsStale(const QStringList &ids);
  // Shows only the Files row of an existing path; false when the text is no such path.
  bool showExistingPath(const QString &text);
  bool fileSearchEnabled() const;
  void setLoading(bool loading);
  void reloadKeepingSelection();

  RootItemManager *m_manager = nullptr;
  AppService *m_apps = nullptr;
  std::shared_ptr<AbstractRootCalculator> m_calculatorBackend;
  FileSearch m_fileSearch;
  config::Manager *m_config = nullptr;
  std::shared_ptr<AbstractRootNotices> m_notices;

  std::unique_ptr<RootUpdateSection> m_update;
  std::unique_ptr<RootLinkSection> m_link;
  std::unique_ptr<RootCalculatorSection> m_calculator;
  std::unique_ptr<RootNewsSection> m_news;
  std::unique_ptr<RootFavoritesSection> m_favorites;
  std::unique_ptr<RootResultsSection> m_results;
  std::unique_ptr<RootFilesSection> m_files;
  std::unique_ptr<RootFallbackSection> m_fallbacks;

  std::string m_query;
  QString m_lastSelectedId;
  QTimer *m_fileSearchTimer;
  QFutureWatcher<std::vector<RootFileEntry>> *m_fileSearchWatcher;
  std::string m_fileSearchQuery;
  bool m_searchFilesInRoot = false;
  bool m_fileSearchDone = false;
  std::vector<ScoredRootItem> m_scratch; // reused by every search
};
