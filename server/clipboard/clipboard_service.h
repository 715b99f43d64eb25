// The owner of the clipboard history. The clipboard server reports each change of the system
// clipboard; the service decides whether it is recorded, stores it in "clipboard.db" with one
// payload file per offer, keeps the history within the configured age, answers the history's
// queries and edits, exports a selection's data to a file that an outside application may change
// (and takes the changes back), and writes content back to the clipboard (concealed or not),
// including the user's own content after the program pasted something of its own.
//
// GUI thread for everything public and every signal. Stores run on the history's own thread
// under the write rule of core::DatabaseFile (one at a time, queued in arrival order; never waited
// for on the GUI thread); eviction runs and page queries on the global pool. Work off the GUI
// thread gets copies of the paths and keys; the destructor waits for the store and eviction runs,
// and gives the copies kept unsaved their last try.
//
// A database that does not open (its folder missing or no folder, a full disk, a file refused)
// records all the same: copies are kept as when their store fails, the history says why, and it
// opens by itself once it can.
#pragma once

#include "server/clipboard/abstract_clipboard_server.h"
#include "server/clipboard/clipboard_database.h"
#include "server/clipboard/offer_files.h"
#include "server/core/database_file.h"

#include <QFileSystemWatcher>
#include <QFuture>
#include <QFutureWatcher>
#include <QHash>
#include <QObject>
#include <QTimer>

#include <deque>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class DragAndDropSelectionMimeData;

// What the system clipboard holds now.
struct SystemClipboardContent {
  QString text; // empty when there is none
  std::optional<QString> html;
  QList<QUrl> urls;

  bool operator==(const SystemClipboardContent &) const = default;
};

// The system clipboard's current data, as the extension API reads it. GUI thread.
SystemClipboardContent readSystemClipboard();

class ClipboardService : public QObject {
  Q_OBJECT

public:
  // The id of the application known by this id, window class or executable; none when unknown.
  using AppLookup = std::function<std::optional<QString>(const QString &key)>;
  // The id of the application in front; none when there is none (or nobody can tell).
  using FrontmostApp = std::function<std::optional<QString>()>;

  struct Options {
    std::filesystem::path databasePath;
    std::optional<db::Key> databaseKey;
    // Where exported files go; runtimeDir/"clipboard-open" when empty.
    std::filesystem::path editDirectory;
    AppLookup findApp;
    FrontmostApp frontmostApp;
  };

  // Chooses the server with `servers`, makes the payload folder and migrates the database. A
  // folder that cannot be made, or a database that cannot be opened, leaves a service whose copies
  // are kept until it opens, which it does by itself (copying works either way). Monitoring is off.
  ClipboardService(Options options, const ClipboardServerFactory &servers);
  ~ClipboardService() override;

  void setEncryptionKey(const std::optional<PayloadKey> &key);
  bool hasEncryptionKey() const { return bool(m_payloadKey); }

  void setMonitoring(bool value);
  bool isMonitoring() const { return m_monitoring; }
  // False for the dummy server, which sees no change.
  bool isServerAvailable() const { return m_server->id() != QLatin1String("dummy"); }
  AbstractClipboardServer *server() const { return m_server.get(); }
  // Scratch files of opened entries; emptied at start and when the whole history goes.
  const std::filesystem::path &editDirectory() const { return m_editDir; }
  // Whether the history is open (payload folder and database usable); copies made while it is not
  // are kept and stored once it is.
  bool isRecording() const { return m_usable; }

  void setIgnorePasswords(bool value) { m_ignorePasswords = value; }
  void setIgnoredApps(const QList<QByteArray> &apps) { m_ignoredApps = apps; }
  void setEviction(std::optional<std::int64_t> thresholdSeconds, bool preserveTagged);
  std::optional<std::int64_t> evictionThreshold() const { return m_evictionThreshold; }
  bool preservesTagged() const { return m_preserveTagged; }
  bool ignoresPasswords() const { return m_ignorePasswords; }
  const QList<QByteArray> &ignoredApps() const { return m_ignoredApps; }
  // Held while a history view is open: eviction waits and runs once released.
  void holdEviction();
  void releaseEviction();

  // The handler of the server's reports; see the class comment for where the store runs.
  void saveSelection(ClipboardSelection selection);
  QFuture<ClipboardHistoryPage> listAll(std::int32_t limit, std::int32_t offset, const ClipboardListSettings &settings);
  // The history's edits count at once for every read of it (listAll, retrieveKeywords) and are
  // written on the store's thread under the rule of core::DatabaseFile, under the entry's id: one
  // the storage cannot take yet (a full disk, a database that does not open) is kept in the
  // entry's newest state, shown meanwhile, told once and written once it can, whatever is done
  // with the entry or the history's views meanwhile; one refused for what it holds is taken back
  // (selectionUpdated) and its future says why. An unknown id is removed as well as it can be.
  using WriteFuture = QFuture<core::WriteResult>;
  WriteFuture removeSelection(const QString &id);
  WriteFuture removeAllSelections();
  WriteFuture setPinned(const QString &id, bool pinned);
  WriteFuture setKeywords(const QString &id, const QString &keywords);
  std::optional<QString> retrieveKeywords(const QString &id);

  std::expected<QByteArray, OfferDataError> readPreferredOffer(const QString &id);
  // All offers of a stored selection whose files can be read, decoded; none for an unknown id
  // or a file that cannot be decoded.
  std::optional<ClipboardSelection> findSelection(const QString &id);
  // Writes the decoded data of the selection's preferred offer to `fileName` in a folder of the
  // selection's own in the edit folder, and watches it: when the user changes that file, the
  // selection takes its content, 500 ms after the last change. The path of the file. A name
  // that is not a plain file name ("..", separators) is refused.
  std::expected<QString, OfferDataError> exportOffer(const QString &id, const QString &fileName);
  // Makes `data` the selection's only offer, of its preferred type, indexed and stored anew; id,
  // pin, keywords and times stay. Written as the edits above are; refused (WriterRefusal::Invalid)
  // when the selection is unknown.
  WriteFuture replaceMainOfferData(const QString &id, const QByteArray &data);

  bool copyText(const QString &text, const ClipboardCopyOptions &options = {});
  bool copyFile(const QString &path, const ClipboardCopyOptions &options = {});
  bool copyMimeData(QMimeData *data, const ClipboardCopyOptions &options = {});
  bool copyContent(const ClipboardContent &content, const ClipboardCopyOptions &options = {});
  bool copySelectionRecord(const QString &id, const ClipboardCopyOptions &options = {});
  bool clear();
  // Writes the last content seen while monitoring back after `delayMs`; a later call restarts
  // the wait.
  void scheduleRestore(int delayMs);
  // A paste holds the snapshot from its start to its restore, so that its own content, when it is
  // recorded, is not what the restore writes back; a paste that is dropped releases it.
  void holdRestoreSnapshot();
  void releaseRestoreSnapshot();
  // The data of a drag of a stored selection (see findSelection), owned by the caller; an image
  // is handed over as runtimeDir/"orvanta-drag-image" with its suffix.
  std::unique_ptr<DragAndDropSelectionMimeData> createDragMimeData(const ClipboardSelection &selection) const;

  // For tests: the timers as they are armed.
  const QTimer &evictionTimer() const { return m_evictionTimer; }
  const QTimer &restoreTimer() const { return m_restoreTimer; }
  const QTimer &editTimer() const { return m_editTimer; }
  // The exported file that is watched for edits of a selection; empty when none.
  QString openedFile(const QString &id) const { return m_openedFiles.value(id); }
  QStringList watchedFiles() const { return m_fileWatcher.files(); }
  // Whether a store runs, or its end is not taken in yet, or one waits, or a try of the kept ones.
  bool isStoring() const { return m_storing || !m_storeQueue.empty() || m_database->busy(); }
  // The most copies that wait for their store; past it the oldest waiting one is dropped, so a
  // flood of copies costs neither memory nor a long wait at exit.
  static constexpr std::size_t kMaxQueuedStores = 32;
  // How many copies were dropped that way, or for newer ones kept unsaved, since the service was
  // made.
  std::size_t droppedStores() const { return m_droppedStores + m_database->droppedCount(); }

  // Copies whose store failed for want of room or rights (a full disk, a folder made read-only, a
  // database that does not open) are kept by the store, the newest up to kMaxUnsavedCopies and
  // kMaxUnsavedBytes, and stored again once the data folder changes, after a while or with the
  // next copy that lands; the person is told once, and the history says so meanwhile.
  static constexpr std::size_t kMaxUnsavedCopies = 32;
  static constexpr qint64 kMaxUnsavedBytes = 8 * 1024 * 1024;
  // Everything kept unsaved: copies and edits of entries.
  std::size_t unsavedCount() const { return m_database->unsavedCount(); }
  // The copies among them, which are not in the history's pages yet.
  std::size_t unsavedCopies() const;
  // Why they are not stored, in words ("No space left on device").
  QString unsavedReason() const { return m_database->unsavedReason(); }
  // Why the entry's edit is not saved yet, while it is kept; none when nothing of it waits.
  std::optional<QString> unsavedReason(const QString &id) const;
  const core::DatabaseFile *database() const { return m_database.get(); }

  // What a store gets to work with, copied so that the service may go away meanwhile.
  struct StoreJob {
    std::filesystem::path databasePath;
    std::filesystem::path payloadDir;
    std::optional<PayloadKey> payloadKey;
    ClipboardSelection selection;
    QString hash;
    ClipboardOfferKind kind = ClipboardOfferKind::Unknown;
    QString preferredMimeType;
  };
  // Stores one copy in one transaction with its payload files; `entry` says what was listed, empty
  // when an equal copy moved up. A failure is SQLite's or the system's as data. On the store's
  // thread.
  static core::WriteResult store(ClipboardDatabase &database, const StoreJob &job, ClipboardHistoryEntry &entry);
  // The store's opening: the payload folder, the database's connection and its migrations.
  static std::expected<db::Connection, core::WriteFailure> openStore(const std::filesystem::path &path,
                                                                    const std::optional<db::Key> &key,
                                                                    const std::filesystem::path &payloadDir);

signals:
  void allSelectionsRemoved();
  void itemInserted(const ClipboardHistoryEntry &entry);
  void selectionPinStatusChanged(const QString &id, bool pinned);
  void selectionKeywordsChanged(const QString &id, const QString &keywords);
  void selectionRemoved(const QString &id);
  void selectionContentChanged(const QString &id);
  void selectionUpdated();
  void monitoringChanged(bool value);
  void primarySelectionChanged(const QString &text);
  void selectionObserved();
  // unsavedCount() or unsavedReason() changed.
  void unsavedChanged();

private:
  // An entry's newest state as its edits left it, what a write of them carries: a removal, or
  // the pin and the keywords as last set (none where no edit set them).
  struct EntryChange {
    bool removed = false;
    std::optional<bool> pinned;
    std::int64_t pinnedAt = 0; // when it was pinned, for the pages' order meanwhile
    std::optional<QString> keywords;
  };
  // A removal of every entry, or of the untagged ones, asked at `at` (Unix seconds).
  struct ClearChange {
    bool preserveTagged = true;
    std::int64_t at = 0;
  };
  // An edit written or kept and not landed yet, with the number of its newest write.
  template <typename Change> struct Pending {
    Change change;
    std::uint64_t number = 0;
  };
  // What a page read lays over what the database gives.
  struct Overlay {
    std::map<QString, EntryChange> entries;
    std::optional<ClearChange> cleared;
    QStringList spared; // content hashes the removal of all leaves
  };

  WriteFuture writeChange(const QString &id, EntryChange change);
  // After a write under `key` came back: a refusal takes its change back.
  WriteFuture settled(WriteFuture written, std::function<void()> forget, const char *what);
  static void applyOverlay(const Overlay &overlay, ClipboardHistoryPage &page);

  struct EvictionResult {
    QStringList selectionIds;
    std::optional<std::int64_t> oldestUpdatedAt;
  };

  std::unique_ptr<ClipboardDatabase> openDatabase() const;
  void startNextStore();
  // The store opened after it did not: the history's pages can be read.
  void becomeUsable();
  void evictionTick();
  void evictionFinished();
  void armEvictionTimer(std::int64_t seconds);
  bool writeToServer(QMimeData *data, const ClipboardCopyOptions &options);
  void restore();
  void watchOpenedFile(const QString &id, const QString &path);
  void forgetOpenedFile(const QString &id);
  void stopWatchingAll();
  void noticeEdit(const QString &id);
  void applyEdits();

  std::optional<PayloadKey> m_payloadKey;
  std::filesystem::path m_databasePath;
  std::filesystem::path m_payloadDir;
  std::filesystem::path m_editDir;
  // Selection id to its most recently exported file; edits noticed and not yet applied.
  QHash<QString, QString> m_openedFiles;
  QStringList m_pendingEdits;
  QFileSystemWatcher m_fileWatcher;
  QTimer m_editTimer;
  AppLookup m_findApp;
  FrontmostApp m_frontmostApp;
  std::optional<db::Key> m_databaseKey;
  bool m_usable = false;
  std::shared_ptr<ClipboardDatabase> m_sharedDatabase;
  std::unique_ptr<AbstractClipboardServer> m_server;
  bool m_monitoring = false;
  bool m_ignorePasswords = true;
  QList<QByteArray> m_ignoredApps;
  std::optional<ClipboardSelection> m_restoreSnapshot;
  QTimer m_restoreTimer;
  std::deque<StoreJob> m_storeQueue;
  std::size_t m_droppedStores = 0;
  // A store runs on the store's thread, or its end is not taken in yet.
  bool m_storing = false;
  std::uint64_t m_copies = 0;
  // The edits not landed yet, by entry, and a removal of all of them; what every read shows.
  std::map<QString, Pending<EntryChange>> m_changes;
  std::optional<Pending<ClearChange>> m_cleared;
  // The copies made after a removal of all that waits and stored before it: it spares them when
  // it lands. Shared with that removal's write on the store's thread.
  struct SparedCopies;
  std::shared_ptr<SparedCopies> m_spared;
  std::unique_ptr<core::DatabaseFile> m_database;
  // Set from the start of a paste to its restore: the selections seen meanwhile (the paste's own
  // content, when it is recorded) do not replace the snapshot of what the person had.
  bool m_snapshotHeld = false;
  std::optional<std::int64_t> m_evictionThreshold;
  bool m_preserveTagged = true;
  bool m_evictionHeld = false;
  bool m_evictionPending = false;
  QFutureWatcher<EvictionResult> m_evictionWatcher;
  QTimer m_evictionTimer;
};
