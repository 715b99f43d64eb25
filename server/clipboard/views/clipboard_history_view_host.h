// The clipboard history view: the stored selections (pinned first, then the latest), narrowed by
// the search text and a kind drop-down (remembered under "filter" in the command's storage), a
// detail pane for the selected entry (type, size, time, MD5, a text, image or file preview, or why
// the data cannot be read), the monitoring switch, and the action panel of every entry.
//
// Pages come from a ClipboardHistoryController; the view never queries the database itself.
// Image previews are written once per content hash into an owner-only folder of the runtime
// directory that the service empties at start and when the history is cleared: decrypted images
// of an encrypted history must not outlive the session.
//
// GUI thread only.
#pragma once

#include "server/clipboard/clipboard_selection.h"
#include "server/commands/builtin_preferences.h"
#include "server/views/list_view_host.h"
#include "server/views/section_source.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileSystemWatcher>
#include <QMimeDatabase>
#include <QStringList>

#include <filesystem>
#include <functional>
#include <optional>

class ClipboardHistoryController;
class ClipboardService;
class CompletionModel;
class QTimer;

// The drop-down's stored names, by index: "all", "text", "image", "link", "file".
const QStringList &clipboardFilterStorageNames();
// The kind of a stored name; none for "all" and names it does not know.
std::optional<ClipboardOfferKind> clipboardKindByFilterName(const QString &name);

class ClipboardHistorySection : public SectionSource {
  Q_DECLARE_TR_FUNCTIONS(ClipboardHistorySection)

public:
  enum Role : int {
    IsPinnedRole = Qt::UserRole + 100,
    IsTaggedRole,
  };

  using SelectionCallback = std::function<void(const ClipboardHistoryEntry &entry)>;

  void setItems(QList<ClipboardHistoryEntry> entries);
  const QList<ClipboardHistoryEntry> &entries() const { return m_entries; }
  void setSelectionCallback(SelectionCallback callback) { m_onSelected = std::move(callback); }
  void setDefaultAction(ClipboardDefaultAction action) { m_defaultAction = action; }
  ClipboardDefaultAction defaultAction() const { return m_defaultAction; }

  // No title: the list shows no header.
  QString title() const override { return {}; }
  int count() const override { return int(m_entries.size()); }
  QString itemId(int item) const override;
  QString itemTitle(int item) const override;
  // When it was copied, relative to now.
  QString itemSubtitle(int item) const override;
  std::optional<ImageURL> itemIcon(int item) const override;
  // "Not saved" on an entry whose edit is kept until the history can be written.
  std::vector<ListItemAccessory> itemAccessories(int item) const override;
  // What the history keeps unsaved changed: the rows' marks are read again.
  void unsavedChanged() const { notifyChanged(true); }
  bool isDraggable(int item) const override { return has(item); }
  // The stored selection as drag data; none when it cannot be loaded.
  std::unique_ptr<QMimeData> createMimeData(int item) override;
  QVariant data(int item, int role) const override;
  QHash<int, QByteArray> roleNames() const override;
  QHash<int, QVariant> defaultRoleValues() const override;
  std::unique_ptr<ActionPanelState> actionPanel(int item) override;
  void onItemSelected(int item) override;

private:
  bool has(int item) const { return item >= 0 && item < count(); }
  ClipboardService *service() const;

  QList<ClipboardHistoryEntry> m_entries;
  SelectionCallback m_onSelected;
  ClipboardDefaultAction m_defaultAction = ClipboardDefaultAction::Copy;
};

class ClipboardHistoryViewHost : public ListViewHost {
  Q_OBJECT
  Q_MOC_INCLUDE("server/views/completion_model.h")
  Q_PROPERTY(QString itemCountText READ itemCountText NOTIFY itemCountTextChanged)
  Q_PROPERTY(QString clipboardStatusText READ clipboardStatusText NOTIFY clipboardStatusChanged)
  Q_PROPERTY(QString clipboardStatusIcon READ clipboardStatusIcon NOTIFY clipboardStatusChanged)
  Q_PROPERTY(bool canToggleMonitoring READ canToggleMonitoring CONSTANT)
  Q_PROPERTY(CompletionModel *kindFilterModel READ kindFilterModel CONSTANT)
  Q_PROPERTY(int currentKindFilter READ currentKindFilter NOTIFY currentKindFilterChanged)
  Q_PROPERTY(bool hasDetail READ hasDetail NOTIFY detailChanged)
  Q_PROPERTY(bool hasDetailError READ hasDetailError NOTIFY detailChanged)
  Q_PROPERTY(QString detailType READ detailType NOTIFY detailChanged)
  Q_PROPERTY(QString detailTextContent READ detailTextContent NOTIFY detailChanged)
  Q_PROPERTY(QString detailImageSource READ detailImageSource NOTIFY detailChanged)
  Q_PROPERTY(QString detailSize READ detailSize NOTIFY detailChanged)
  Q_PROPERTY(QString detailCopiedAt READ detailCopiedAt NOTIFY detailChanged)
  Q_PROPERTY(QString detailMd5 READ detailMd5 NOTIFY detailChanged)
  Q_PROPERTY(QString detailEncryptionIcon READ detailEncryptionIcon NOTIFY detailChanged)
  Q_PROPERTY(QString detailErrorTitle READ detailErrorTitle NOTIFY detailChanged)
  Q_PROPERTY(QString detailErrorDescription READ detailErrorDescription NOTIFY detailChanged)
  Q_PROPERTY(QStringList searchTerms READ searchTerms NOTIFY searchTermsChanged)
  // An empty list under a chosen kind names it, and Return shows all kinds: the kind is
  // remembered, and may hide what is kept. Empty under "All".
  Q_PROPERTY(QString emptyTitle READ emptyTitle NOTIFY currentKindFilterChanged)
  Q_PROPERTY(QString emptyDescription READ emptyDescription NOTIFY currentKindFilterChanged)

public:
  static constexpr std::chrono::milliseconds kFileCheckDelay{300};

  ClipboardHistoryViewHost();
  // Lets the service run the evictions it held back.
  ~ClipboardHistoryViewHost() override;

  // Where image previews are written: "previews" below the service's folder of opened entries.
  static std::filesystem::path previewDirectory(const ClipboardService &service);

  void initialize() override;
  void textChanged(const QString &text) override;
  // The first load, with the search text the view opened with.
  void pushed() override;
  // "ClipboardHistoryView", with the host itself as "host".
  QUrl qmlComponentUrl() const override;
  QVariantMap qmlProperties() const override;
  QUrl searchAccessoryUrl() const override;

  QString itemCountText() const { return m_itemCountText; }
  QString clipboardStatusText() const { return m_statusText; }
  QString clipboardStatusIcon() const { return m_statusIcon; }
  bool canToggleMonitoring() const { return m_canToggleMonitoring; }
  CompletionModel *kindFilterModel() const { return m_kindModel; }
  int currentKindFilter() const { return m_kind; }
  bool hasDetail() const { return m_hasDetail; }
  bool hasDetailError() const { return m_hasDetailError; }
  QString detailType() const { return m_detailType; }
  QString detailTextContent() const { return m_detailText; }
  QString detailImageSource() const { return m_detailImage; }
  QString detailSize() const { return m_detailSize; }
  QString detailCopiedAt() const { return m_detailCopiedAt; }
  QString detailMd5() const { return m_detailMd5; }
  QString detailEncryptionIcon() const { return m_detailEncryptionIcon; }
  QString detailErrorTitle() const { return m_detailErrorTitle; }
  QString detailErrorDescription() const { return m_detailErrorDescription; }
  QStringList searchTerms() const { return m_searchTerms; }
  QString emptyTitle() const;
  QString emptyDescription() const;

  const ClipboardHistorySection &section() const { return m_section; }
  QTimer *fileCheckTimer() const { return m_fileTimer; }
  // The local file a previewed uri-list points at; empty when none is watched.
  const QString &watchedFile() const { return m_watchedPath; }

  // Writes {"monitoring": the opposite of now} as the command's values; the extension then
  // starts or stops the clipboard server.
  Q_INVOKABLE void toggleMonitoring();
  // The drop-down's index: 0 all, 1 text, 2 images, 3 links, 4 files.
  Q_INVOKABLE void setKindFilter(int kind);

signals:
  void itemCountTextChanged();
  void clipboardStatusChanged();
  void currentKindFilterChanged();
  void detailChanged();
  void searchTermsChanged();

protected:
  // Under a chosen kind, an empty list offers all kinds (Return).
  std::unique_ptr<ActionPanelState> emptyActionPanel() override;

private:
  void updateMonitoringStatus(bool monitoring);
  void updateItemCountText();
  void updateSearchTerms(const QString &text);
  void onDataRetrieved(const ClipboardHistoryPage &page);
  void loadDetail(const ClipboardHistoryEntry &entry);
  void reloadDetail();
  void stopWatching();
  void watchFile(const QString &path);
  void checkWatchedFile();
  // Writes the bytes once per hash; the path either way.
  QString previewFile(const ClipboardHistoryEntry &entry, const QByteArray &bytes) const;

  CompletionModel *m_kindModel;
  ClipboardHistorySection m_section;
  ClipboardHistoryController *m_controller = nullptr;
  ClipboardService *m_service = nullptr;
  QMimeDatabase m_mimeDatabase;

  QString m_itemCountText;
  int m_totalCount = -1; // none until the first page
  QString m_statusText;
  QString m_statusIcon;
  bool m_canToggleMonitoring = false;
  int m_kind = 0;
  QStringList m_searchTerms;
  bool m_hasDetail = false;
  bool m_hasDetailError = false;
  QString m_detailType;
  QString m_detailText;
  QString m_detailImage;
  QString m_detailSize;
  QString m_detailCopiedAt;
  QString m_detailMd5;
  QString m_detailEncryptionIcon;
  QString m_detailErrorTitle;
  QString m_detailErrorDescription;

  QString m_shownId;
  bool m_detailStale = false;
  QString m_watchedPath;
  QDateTime m_watchedModified;
  QFileSystemWatcher m_watcher;
  QTimer *m_fileTimer;
};
