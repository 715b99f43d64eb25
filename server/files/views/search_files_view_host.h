// The file search view: a list of files with a detail pane, fed from three sources. An empty search
// text lists the files used lately (the recent-files provider); a text that names an existing file
// or folder shows just that path; any other text asks the file indexer. A category drop-down in the
// search bar narrows every source and is remembered under "fileCategory" in the command's storage.
//
// Staleness is handled without locks: every new request cancels the running one, the source mode
// says which source is current, and search results count only while the search text still equals
// the query they were made for.
//
// GUI thread only; listings and searches run on the services' workers and come back through the
// watchers.
#pragma once

#include "server/files/file_indexer.h"
#include "server/views/list_view_host.h"
#include "server/views/section_source.h"

#include <QCoreApplication>
#include <QFutureWatcher>
#include <QMimeDatabase>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

class CompletionModel;
class FileService;
class QTimer;

// Whether a search text is meant as a path: "/…", "~", "~/…", ".", "..", "./…", "../…", anything
// with a backslash, or a drive path such as "C:\" or "C:/".
bool looksLikePath(const QString &trimmedText);

class SearchFilesSection : public SectionSource {
public:
  using SelectionCallback = std::function<void(const std::filesystem::path &path)>;

  // Replaces the paths and the title and tells the model.
  void setItems(std::vector<std::filesystem::path> paths, QString title);
  void setSelectionCallback(SelectionCallback callback) { m_onSelected = std::move(callback); }
  const std::vector<std::filesystem::path> &items() const { return m_items; }

  QString title() const override { return m_title; }
  int count() const override { return int(m_items.size()); }
  // The path as UTF-8.
  QString itemId(int item) const override;
  QString itemTitle(int item) const override;
  std::optional<ImageURL> itemIcon(int item) const override;
  bool isDraggable(int item) const override { return has(item); }
  std::unique_ptr<QMimeData> createMimeData(int item) override;
  std::unique_ptr<ActionPanelState> actionPanel(int item) override;
  void onItemSelected(int item) override;

private:
  bool has(int item) const { return item >= 0 && item < count(); }

  std::vector<std::filesystem::path> m_items;
  QString m_title;
  SelectionCallback m_onSelected;
};

class SearchFilesViewHost : public ListViewHost {
  Q_OBJECT
  Q_MOC_INCLUDE("server/views/completion_model.h")
  Q_PROPERTY(bool hasDetail READ hasDetail NOTIFY detailChanged)
  Q_PROPERTY(QString detailName READ detailName NOTIFY detailChanged)
  Q_PROPERTY(QString detailPath READ detailPath NOTIFY detailChanged)
  Q_PROPERTY(QString detailMimeType READ detailMimeType NOTIFY detailChanged)
  Q_PROPERTY(QString detailLastModified READ detailLastModified NOTIFY detailChanged)
  Q_PROPERTY(QString detailImageSource READ detailImageSource NOTIFY detailChanged)
  Q_PROPERTY(QString detailTextContent READ detailTextContent NOTIFY detailChanged)
  Q_PROPERTY(CompletionModel *categoryFilterModel READ categoryFilterModel CONSTANT)
  Q_PROPERTY(int currentCategoryFilter READ currentCategoryFilter NOTIFY currentCategoryFilterChanged)
  // What the empty list says while no file index answers a search, or that nothing matched under
  // the chosen category (naming it, and Return's search of all files); empty otherwise (the
  // list's own "No results").
  Q_PROPERTY(QString emptyTitle READ emptyTitle NOTIFY emptyStateChanged)
  Q_PROPERTY(QString emptyDescription READ emptyDescription NOTIFY emptyStateChanged)
  Q_PROPERTY(bool indexUnavailable READ indexUnavailable NOTIFY emptyStateChanged)

public:
  enum class SourceMode { Recent = 0, DirectPath = 1, Search = 2 };

  static constexpr int kRecentLimit = 50;
  static constexpr int kSearchLimit = 100;

  SearchFilesViewHost();
  ~SearchFilesViewHost() override;

  // "All", "Other", "Directories", ... untranslated, as stored: index 0 is no filter, index i the
  // category i - 1.
  static const QStringList &storedCategoryNames();
  // The same, as the filter shows them.
  static QStringList categoryLabels();

  void initialize() override;
  void textChanged(const QString &text) override;
  // The component is loaded: list the recent files.
  void pushed() override;
  // "SearchFilesView", with the host itself as "host".
  QUrl qmlComponentUrl() const override;
  QVariantMap qmlProperties() const override;
  QUrl searchAccessoryUrl() const override;

  bool hasDetail() const { return m_hasDetail; }
  QString detailName() const { return m_detailName; }
  QString detailPath() const { return m_detailPath; }
  QString detailMimeType() const { return m_detailMimeType; }
  QString detailLastModified() const { return m_detailLastModified; }
  QString detailImageSource() const { return m_detailImageSource; }
  QString detailTextContent() const { return m_detailTextContent; }
  CompletionModel *categoryFilterModel() const { return m_categoryModel; }
  int currentCategoryFilter() const { return m_category; }
  QString emptyTitle() const;
  QString emptyDescription() const;
  // The last search found no file index to ask.
  bool indexUnavailable() const { return m_indexUnavailable; }
  // Under a category, an empty list offers the search of all files (Return).
  std::unique_ptr<ActionPanelState> emptyActionPanel() override;

  const SearchFilesSection &section() const { return m_section; }
  SourceMode sourceMode() const { return m_mode; }
  QTimer *debounceTimer() const { return m_debounce; }

public slots:
  // 0 is "All"; an index outside the list or the current one does nothing.
  void setCategoryFilter(int index);

signals:
  void detailChanged();
  void currentCategoryFilterChanged();
  void emptyStateChanged();

private:
  FileService *fileService() const;
  std::optional<FileCategory> categoryFilter() const;
  void onTimerFired();
  void loadRecent();
  void search(const QString &query);
  void onRecentFinished();
  void onSearchFinished();
  void showDetail(const std::filesystem::path &path);
  void setIndexUnavailable(bool unavailable);

  SearchFilesSection m_section;
  QTimer *m_debounce;
  QFutureWatcher<std::vector<IndexerFileResult>> m_searchWatcher;
  QFutureWatcher<std::vector<std::filesystem::path>> m_recentWatcher;
  QString m_lastQuery;
  SourceMode m_mode = SourceMode::Recent;
  QMimeDatabase m_mimeDatabase;
  bool m_hasDetail = false;
  QString m_detailName;
  QString m_detailPath;
  QString m_detailMimeType;
  QString m_detailLastModified;
  QString m_detailImageSource;
  QString m_detailTextContent;
  CompletionModel *m_categoryModel;
  int m_category = 0;
  bool m_indexUnavailable = false;
};
