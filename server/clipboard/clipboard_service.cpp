#include "server/clipboard/clipboard_service.h"

#include "server/clipboard/drag_and_drop_mime_data.h"
#include "server/core/directories.h"
#include "server/core/file_io.h"
#include "server/core/text_utils.h"
#include "server/search/fuzzy_matcher.h"

#include <QBuffer>
#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QLoggingCategory>
#include <QMimeData>
#include <QUrl>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <mutex>
#include <system_error>

Q_LOGGING_CATEGORY(lcClipboardService, "orvanta.clipboard.service")
// Each step of a store that failed, for whoever asks ("orvanta.clipboard.store.debug=true"): the
// store's rule logs the failure once for each reason, however often its tries fail.
Q_LOGGING_CATEGORY(lcClipboardStore, "orvanta.clipboard.store", QtInfoMsg)

namespace {

constexpr std::int64_t kMaxEvictionWaitSeconds = 21600;
constexpr int kFirstEvictionMs = 60000;
// Editors save in bursts (a temporary file, a rename, a touch): one check after the last change.
constexpr int kEditDebounceMs = 500;
// An edited export larger than this is not taken back (images are the large ones).
constexpr std::uintmax_t kMaxEditedFileSize = std::uintmax_t{512} * 1024 * 1024;

QString newId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

QString pathText(const std::filesystem::path &path) { return QString::fromStdU16String(path.u16string()); }

std::int64_t nowSeconds() { return QDateTime::currentSecsSinceEpoch(); }

bool isBlank(const QByteArray &bytes) { return bytes.trimmed().isEmpty(); }

// The text a file offer is found by: "file", then each listed path.
QString fileIndexText(const QByteArray &bytes) {
  QStringList parts{QStringLiteral("file")};
  for (const QByteArray &line : bytes.split('\n')) {
    const QByteArray trimmed = line.endsWith('\r') ? line.chopped(1) : line;
    if (trimmed.isEmpty())
      continue;
    const QUrl url(QString::fromUtf8(trimmed));
    parts.push_back(url.isLocalFile() ? url.toLocalFile() : QString::fromUtf8(trimmed));
  }
  return parts.join(QLatin1Char('\n'));
}

QString imageIndexText(const QByteArray &bytes) {
  QBuffer buffer;
  buffer.setData(bytes);
  QImageReader reader(&buffer);
  const QSize size = reader.size();
  if (!size.isValid())
    return QStringLiteral("image");
  return QStringLiteral("image %1x%2").arg(size.width()).arg(size.height());
}

struct IndexedOffer {
  QString md5;
  QString preview;
};

// Where the offers of one selection go.
struct OfferTarget {
  const std::filesystem::path &databasePath;
  const std::filesystem::path &payloadDir;
  const std::optional<PayloadKey> &payloadKey;
  const QString &preferredMimeType;
};

// One offer of a selection into the rows, the index and its payload file. Appends the file it
// wrote to `written`, so that a rolled-back transaction can take it away again. A failure is
// SQLite's or the system's, as data.
std::expected<IndexedOffer, core::WriteFailure> indexOffer(ClipboardDatabase &database, const OfferTarget &job,
                                                           const QString &selectionId, const ClipboardDataOffer &offer,
                                                           std::vector<std::filesystem::path> &written) {
  const ClipboardOfferKind kind = clipboard::offerKind(offer.mimeType, offer.data);
  const QString preview = clipboard::textPreview(kind, offer.data);
  const bool preferred = offer.mimeType == job.preferredMimeType;
  const auto failed = [&](const char *what) {
    core::WriteFailure failure = database.failure(job.databasePath);
    qCDebug(lcClipboardStore).noquote() << what << offer.mimeType << QString::fromStdString(core::describeFailure(failure));
    return std::unexpected(std::move(failure));
  };
  if ((kind == ClipboardOfferKind::Text || kind == ClipboardOfferKind::Link) && !offer.data.isEmpty()) {
    if (!database.indexText(selectionId, QString::fromUtf8(offer.data)))
      return failed("Failed to index selection content for offer");
  } else if (kind == ClipboardOfferKind::Image && preferred) {
    if (!database.indexText(selectionId, preview) || !database.indexText(selectionId, imageIndexText(offer.data)))
      return failed("Failed to index image offer");
  } else if (kind == ClipboardOfferKind::File && preferred) {
    if (!database.indexText(selectionId, fileIndexText(offer.data)))
      return failed("Failed to index file offer");
  }
  const QString md5 = clipboard::md5Hex(offer.data);
  ClipboardOfferRow row;
  row.id = newId();
  row.selectionId = selectionId;
  row.mimeType = offer.mimeType;
  row.textPreview = preview;
  row.contentMd5 = md5;
  row.encryption = job.payloadKey ? ClipboardEncryptionType::Encrypted : ClipboardEncryptionType::None;
  row.kind = kind;
  row.size = offer.data.size();
  row.urlHost = clipboard::urlHost(kind, offer.data);
  if (!database.insertOffer(row))
    return failed("Failed to insert offer");
  const std::filesystem::path path = clipboard::payloadPath(job.payloadDir, row.id);
  written.push_back(path);
  if (auto wrote = clipboard::writePayloadFile(path, offer.data, job.payloadKey); !wrote) {
    qCDebug(lcClipboardStore).noquote() << "Failed to write clipboard payload"
                                        << QString::fromStdString(core::describeFailure(wrote.error()));
    return std::unexpected(std::move(wrote.error()));
  }
  return IndexedOffer{md5, preview};
}

qint64 jobBytes(const ClipboardService::StoreJob &job) {
  qint64 bytes = 0;
  for (const ClipboardDataOffer &offer : job.selection.offers)
    bytes += offer.data.size();
  return bytes;
}

void removeFiles(const std::vector<std::filesystem::path> &paths) {
  for (const std::filesystem::path &path : paths) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
  }
}

// The keys of what the store keeps unsaved: each copy by its number, each entry's edits by its id,
// so that a view closed or opened again, or another entry's edit, replaces nothing of it.
std::string copyKey(std::uint64_t number) { return "copy:" + std::to_string(number); }
std::string entryKey(const QString &id) { return "entry:" + id.toStdString(); }
std::string contentKey(const QString &id) { return "content:" + id.toStdString(); }
std::string touchKey(const QString &id) { return "touch:" + id.toStdString(); }
const std::string kClearKey = "entry:*";

// The state a kept copy carries: only that it is one, for the count of copies not in the pages.
struct KeptCopy {};

// A name that stays inside the folder it is joined to.
bool isPlainFileName(const QString &name) {
  return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
         !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QLatin1Char(':')) &&
         !name.contains(QChar(0));
}

} // namespace

struct ClipboardService::SparedCopies {
  std::mutex mutex;
  QStringList hashes;
};

ClipboardService::ClipboardService(Options options, const ClipboardServerFactory &servers)
    : m_databasePath(options.databasePath), m_payloadDir(options.databasePath.parent_path() / "clipboard-data"),
      m_editDir(options.editDirectory.empty() ? core::runtimeDir() / "clipboard-open" : options.editDirectory),
      m_findApp(std::move(options.findApp)), m_frontmostApp(std::move(options.frontmostApp)),
      m_databaseKey(options.databaseKey) {
  registerClipboardMetaTypes();
  std::error_code ignored;
  std::filesystem::remove_all(m_editDir, ignored);

  m_server = servers.createServer();
  qCInfo(lcClipboardService).noquote() << "Activated clipboard server" << m_server->id();

  core::DatabaseFile::Options store;
  store.category = &lcClipboardService();
  store.component = "Clipboard";
  store.what = tr("your clipboard history");
  store.keptNote = tr("What is copied, pinned or changed meanwhile is kept and saved as soon as it can be written");
  store.closedNote = QStringLiteral("what is copied meanwhile is kept until it opens");
  store.threadName = QStringLiteral("ClipboardStore");
  store.maxKept = kMaxUnsavedCopies;
  store.maxKeptBytes = kMaxUnsavedBytes;
  m_database = std::make_unique<core::DatabaseFile>(
      m_databasePath,
      [path = m_databasePath, key = m_databaseKey, payloadDir = m_payloadDir](bool) {
        return openStore(path, key, payloadDir);
      },
      store, this);
  connect(m_database.get(), &core::DatabaseFile::unsavedChanged, this, &ClipboardService::unsavedChanged);
  connect(m_database.get(), &core::DatabaseFile::opened, this, &ClipboardService::becomeUsable);
  // Opened here for the history's pages; when it does not open, its store opens it by itself once
  // it can, and what is copied meanwhile is kept.
  if (auto opened = openStore(m_databasePath, m_databaseKey, m_payloadDir)) {
    m_sharedDatabase = std::make_shared<ClipboardDatabase>(std::move(*opened));
    m_usable = true;
  } else {
    (void)m_database->run<void>([](sqlite3 *) -> core::WriteResult { return {}; });
  }

  connect(m_server.get(), &AbstractClipboardServer::selectionAdded, this, [this](const ClipboardSelection &selection) {
    emit selectionObserved();
    saveSelection(selection);
  });
  connect(m_server.get(), &AbstractClipboardServer::selectionWritten, this, &ClipboardService::selectionObserved);
  connect(m_server.get(), &AbstractClipboardServer::primarySelectionChanged, this,
          &ClipboardService::primarySelectionChanged);

  m_restoreTimer.setSingleShot(true);
  connect(&m_restoreTimer, &QTimer::timeout, this, &ClipboardService::restore);
  m_evictionTimer.setSingleShot(true);
  m_evictionTimer.setTimerType(Qt::VeryCoarseTimer);
  connect(&m_evictionTimer, &QTimer::timeout, this, &ClipboardService::evictionTick);
  m_editTimer.setSingleShot(true);
  m_editTimer.setInterval(kEditDebounceMs);
  connect(&m_editTimer, &QTimer::timeout, this, &ClipboardService::applyEdits);
  // An exported file lives in a folder named after its selection.
  connect(&m_fileWatcher, &QFileSystemWatcher::fileChanged, this,
          [this](const QString &path) { noticeEdit(QFileInfo(path).dir().dirName()); });
  connect(&m_fileWatcher, &QFileSystemWatcher::directoryChanged, this,
          [this](const QString &path) { noticeEdit(QFileInfo(path).fileName()); });
  connect(&m_evictionWatcher, &QFutureWatcherBase::finished, this, &ClipboardService::evictionFinished);
}

ClipboardService::~ClipboardService() {
  m_evictionWatcher.disconnect(this);
  m_evictionWatcher.waitForFinished();
  // The store that runs ends, and the copies kept unsaved get their last try as the store goes;
  // the copies still waiting are not worth holding the exit for.
  if (!m_storeQueue.empty())
    qCInfo(lcClipboardService) << "Clipboard: dropped" << m_storeQueue.size()
                               << "copies still waiting to be stored at exit";
  m_storeQueue.clear();
  m_database.reset();
}

std::expected<db::Connection, core::WriteFailure> ClipboardService::openStore(const std::filesystem::path &path,
                                                                             const std::optional<db::Key> &key,
                                                                             const std::filesystem::path &payloadDir) {
  std::error_code error;
  std::filesystem::create_directories(payloadDir, error);
  if (!error && !std::filesystem::is_directory(payloadDir, error))
    error = std::make_error_code(std::errc::not_a_directory);
  if (error)
    return std::unexpected(
        core::WriteFailure{.step = core::WriteFailure::Step::OpenStore, .path = payloadDir, .code = error, .detail = {}});
  auto opened = ClipboardDatabase::openConnection(path, key);
  if (opened)
    ClipboardDatabase(opened->get()).runMigrations();
  return opened;
}

void ClipboardService::becomeUsable() {
  if (m_usable)
    return;
  m_sharedDatabase = openDatabase();
  m_usable = m_sharedDatabase->isOpen();
  if (!m_usable)
    return;
  qCInfo(lcClipboardService) << "Clipboard: the history records again";
  emit selectionUpdated();
}

std::unique_ptr<ClipboardDatabase> ClipboardService::openDatabase() const {
  return std::make_unique<ClipboardDatabase>(m_databasePath, m_databaseKey);
}

void ClipboardService::setEncryptionKey(const std::optional<PayloadKey> &key) { m_payloadKey = key; }

void ClipboardService::setMonitoring(bool value) {
  if (value == m_monitoring)
    return;
  const QString id = m_server->id();
  if (value) {
    qCInfo(lcClipboardService).noquote() << "Starting clipboard server" << id;
    if (!m_server->start()) {
      qCWarning(lcClipboardService).noquote() << "Failed to start clipboard server" << id;
      return;
    }
    qCInfo(lcClipboardService).noquote() << "Clipboard server" << id << "started successfully.";
  } else {
    qCInfo(lcClipboardService).noquote() << "Stopping clipboard server" << id;
    if (!m_server->stop()) {
      qCWarning(lcClipboardService).noquote() << "Failed to stop clipboard server" << id;
      return;
    }
    qCInfo(lcClipboardService).noquote() << "Clipboard server" << id << "stopped successfully.";
  }
  m_monitoring = value;
  emit monitoringChanged(value);
}

void ClipboardService::saveSelection(ClipboardSelection selection) {
  if (!m_monitoring)
    return;

  if (!selection.source || selection.source->isEmpty()) {
    selection.source = m_frontmostApp ? m_frontmostApp() : std::nullopt;
  } else if (m_findApp) {
    if (std::optional<QString> app = m_findApp(*selection.source))
      selection.source = *app;
  }
  // While a paste runs, its own content coming back is not what the person had.
  if (!m_snapshotHeld)
    m_restoreSnapshot = selection;

  std::ranges::sort(selection.offers, [](const ClipboardDataOffer &a, const ClipboardDataOffer &b) {
    return QStringView(a.mimeType).compare(QStringView(b.mimeType), Qt::CaseSensitive) < 0;
  });
  const auto duplicates = std::ranges::unique(selection.offers, [](const auto &a, const auto &b) {
    return a.mimeType == b.mimeType;
  });
  selection.offers.erase(duplicates.begin(), duplicates.end());
  selection.offers.removeIf([](const ClipboardDataOffer &offer) {
    return offer.mimeType == QLatin1String("application/x-qt-image");
  });

  qCInfo(lcClipboardService).nospace() << "Received new clipboard selection with " << selection.offers.size()
                                       << " offers (password=" << selection.passwordHint << ")";
  for (const ClipboardDataOffer &offer : selection.offers)
    qCInfo(lcClipboardService).noquote().nospace()
        << offer.mimeType << " (size=" << core::formatSize(std::uint64_t(offer.data.size())) << ")";

  if (m_ignorePasswords && selection.passwordHint) {
    qCInfo(lcClipboardService) << "Ignored password clipboard selection";
    return;
  }
  if (selection.source && m_ignoredApps.contains(selection.source->toUtf8())) {
    qCInfo(lcClipboardService).noquote() << "Ignored clipboard selection from excluded app" << *selection.source;
    return;
  }
  qsizetype total = 0;
  for (const ClipboardDataOffer &offer : selection.offers)
    total += offer.data.size();
  if (selection.offers.isEmpty() || total == 0) {
    qCInfo(lcClipboardService) << "Ignored clipboard clear selection";
    return;
  }
  const QString preferred = clipboard::preferredMimeType(selection);
  const auto offer = std::ranges::find(selection.offers, preferred, &ClipboardDataOffer::mimeType);
  if (offer == selection.offers.end()) {
    qCCritical(lcClipboardService) << "preferredOfferIt is invalid, this should not be possible!";
    return;
  }
  // A kind the history has no view for is kept all the same, as its offered types: it can be
  // listed, copied and pasted back like any other.
  const ClipboardOfferKind kind = clipboard::offerKind(offer->mimeType, offer->data);
  if (kind == ClipboardOfferKind::Text && isBlank(offer->data)) {
    qCInfo(lcClipboardService) << "Ignored text selection with empty text";
    return;
  }
  // Kept while the history cannot be written, and stored once it can.
  StoreJob job{m_databasePath, m_payloadDir, m_payloadKey, std::move(selection), clipboard::md5Hex(offer->data), kind,
               preferred};
  // The newest copies win: the history shows the latest first anyway.
  if (m_storeQueue.size() >= kMaxQueuedStores) {
    m_storeQueue.pop_front();
    if (m_droppedStores++ == 0)
      qCWarning(lcClipboardService) << "Clipboard: copies arrive faster than they are stored; the oldest waiting"
                                    << "ones are dropped";
  }
  m_storeQueue.push_back(std::move(job));
  startNextStore();
}

// One store at a time through the store's own thread: a flood of copies waits here, where the
// oldest go first, not in that thread's queue.
void ClipboardService::startNextStore() {
  if (m_storing || m_storeQueue.empty())
    return;
  auto job = std::make_shared<const StoreJob>(std::move(m_storeQueue.front()));
  m_storeQueue.pop_front();
  m_storing = true;
  auto entry = std::make_shared<ClipboardHistoryEntry>();
  const std::uint64_t number = ++m_copies;
  m_database
      ->write(
          copyKey(number),
          // A copy asked while a removal of all waits, stored before that removal's try, is left
          // by it: said here, on the store's thread, before that try can run.
          [job, entry, spared = m_spared](sqlite3 *connection) {
            ClipboardDatabase database(connection);
            core::WriteResult stored = store(database, *job, *entry);
            if (stored && spared) {
              const std::lock_guard lock(spared->mutex);
              spared->hashes.push_back(job->hash);
            }
            return stored;
          },
          jobBytes(*job),
          // A copy kept unsaved that lands later is announced then.
          [this, entry] {
            emit itemInserted(*entry);
            if (m_evictionThreshold && !m_evictionTimer.isActive())
              armEvictionTimer(*m_evictionThreshold + 1);
          },
          KeptCopy{})
      .then(this, [this](const core::WriteResult &result) {
        m_storing = false;
        if (!result && !core::DatabaseFile::keeps(result.error()))
          qCWarning(lcClipboardService).noquote()
              << "Clipboard: a copy could not be stored:" << QString::fromStdString(core::failureReason(result.error()));
        startNextStore();
      });
}

core::WriteResult ClipboardService::store(ClipboardDatabase &database, const StoreJob &job,
                                          ClipboardHistoryEntry &entry) {
  entry = {};
  std::vector<std::filesystem::path> written;
  std::optional<core::WriteFailure> failure;
  const bool committed = database.transaction([&](ClipboardDatabase &db) {
    if (db.touchSelection(job.hash)) {
      qCInfo(lcClipboardService)
          << "A similar clipboard selection is already indexed: moving it on top of the history";
      return true;
    }
    const QString selectionId = newId();
    ClipboardSelectionRow row{selectionId, std::int32_t(job.selection.offers.size()), job.hash,
                              job.preferredMimeType, job.kind, job.selection.source};
    if (!db.insertSelection(row)) {
      failure = db.failure(job.databasePath);
      qCDebug(lcClipboardStore).noquote() << "failed to insert selection"
                                          << QString::fromStdString(core::describeFailure(*failure));
      return false;
    }
    for (const ClipboardDataOffer &offer : job.selection.offers) {
      auto indexed = indexOffer(db, {job.databasePath, job.payloadDir, job.payloadKey, job.preferredMimeType},
                                selectionId, offer, written);
      if (!indexed) {
        failure = std::move(indexed.error());
        return false;
      }
      if (offer.mimeType == job.preferredMimeType) {
        entry.id = selectionId;
        entry.mimeType = offer.mimeType;
        entry.textPreview = indexed->preview;
        entry.md5sum = indexed->md5;
      }
    }
    return true;
  });
  if (!committed) {
    // The rows are gone; so go the files that would have been theirs.
    removeFiles(written);
    // No step said why: the transaction itself did not begin or commit.
    return std::unexpected(failure ? *failure : database.failure(job.databasePath));
  }
  return {};
}

void ClipboardService::armEvictionTimer(std::int64_t seconds) {
  m_evictionTimer.start(int(std::clamp<std::int64_t>(seconds, 1, kMaxEvictionWaitSeconds) * 1000));
}

void ClipboardService::setEviction(std::optional<std::int64_t> thresholdSeconds, bool preserveTagged) {
  if (thresholdSeconds == m_evictionThreshold && preserveTagged == m_preserveTagged)
    return;
  m_evictionThreshold = thresholdSeconds;
  m_preserveTagged = preserveTagged;
  m_evictionTimer.stop();
  if (m_evictionThreshold)
    m_evictionTimer.start(kFirstEvictionMs);
}

void ClipboardService::holdEviction() { m_evictionHeld = true; }

void ClipboardService::releaseEviction() {
  m_evictionHeld = false;
  if (m_evictionPending) {
    m_evictionPending = false;
    evictionTick();
  }
}

void ClipboardService::evictionTick() {
  if (!m_evictionThreshold || !m_usable)
    return;
  if (m_evictionHeld) {
    m_evictionPending = true;
    m_evictionTimer.stop();
    return;
  }
  if (m_evictionWatcher.isRunning())
    return; // its follow-up re-arms the timer
  m_evictionWatcher.setFuture(QtConcurrent::run(
      [path = m_databasePath, key = m_databaseKey, payloadDir = m_payloadDir, threshold = *m_evictionThreshold,
       preserve = m_preserveTagged] {
        ClipboardDatabase database(path, key);
        const RemovedSelections removed = database.evictSelections(threshold, preserve);
        EvictionResult result{removed.selectionIds, database.oldestUpdatedAt(preserve)};
        const QStringList kept = clipboard::deletePayloadFiles(payloadDir, removed.offerIds);
        for (const QString &file : kept)
          qCWarning(lcClipboardService).noquote() << "failed to remove clipboard offer at" << file;
        if (const qsizetype count = removed.offerIds.size() - kept.size(); count > 0)
          qCInfo(lcClipboardService) << "evicted" << count << "clipboard offers";
        return result;
      }));
}

void ClipboardService::evictionFinished() {
  const EvictionResult result = m_evictionWatcher.result();
  for (const QString &id : result.selectionIds)
    forgetOpenedFile(id);
  if (m_evictionThreshold && result.oldestUpdatedAt)
    armEvictionTimer(*result.oldestUpdatedAt + *m_evictionThreshold - nowSeconds() + 1);
}

QFuture<ClipboardHistoryPage> ClipboardService::listAll(std::int32_t limit, std::int32_t offset,
                                                        const ClipboardListSettings &settings) {
  // The edits not landed yet count for the page as they do for the person.
  Overlay overlay;
  for (const auto &[id, pending] : m_changes)
    overlay.entries.emplace(id, pending.change);
  if (m_cleared)
    overlay.cleared = m_cleared->change;
  if (m_spared) {
    const std::lock_guard lock(m_spared->mutex);
    overlay.spared = m_spared->hashes;
  }
  return QtConcurrent::run([database = m_sharedDatabase, limit = std::max(limit, 1), offset, settings,
                            overlay = std::move(overlay)] {
    if (!database)
      return ClipboardHistoryPage{};
    ClipboardHistoryPage page = database->listSelections(limit, offset, settings);
    applyOverlay(overlay, page);
    fzf::Matcher &matcher = fzf::Matcher::threadInstance();
    const std::string text = settings.query.toStdString();
    const fzf::Query query(text, matcher);
    if (!query.hasWords())
      return page;
    std::vector<std::pair<int, ClipboardHistoryEntry>> scored;
    scored.reserve(std::size_t(page.data.size()));
    for (ClipboardHistoryEntry &entry : page.data) {
      const std::string preview = entry.textPreview.toStdString();
      const fuzzy::Match match = matcher.matchWeighted({fzf::WeightedField{preview, 1.0}}, query);
      scored.emplace_back(match.coverage < fuzzy::kMinCoverage ? -1 : match.score, std::move(entry));
    }
    std::ranges::stable_sort(scored, [](const auto &a, const auto &b) { return a.first > b.first; });
    page.data.clear();
    for (auto &[score, entry] : scored)
      page.data.push_back(std::move(entry));
    return page;
  });
}

void ClipboardService::applyOverlay(const Overlay &overlay, ClipboardHistoryPage &page) {
  if (overlay.entries.empty() && !overlay.cleared)
    return;
  const qsizetype before = page.data.size();
  for (ClipboardHistoryEntry &entry : page.data)
    if (const auto found = overlay.entries.find(entry.id); found != overlay.entries.end()) {
      const EntryChange &change = found->second;
      if (change.pinned)
        entry.pinnedAt = *change.pinned ? std::max<std::int64_t>(change.pinnedAt, 1) : 0;
      if (change.keywords)
        entry.keywords = *change.keywords;
    }
  page.data.removeIf([&](const ClipboardHistoryEntry &entry) {
    if (const auto found = overlay.entries.find(entry.id); found != overlay.entries.end() && found->second.removed)
      return true;
    // A removal of all of them takes what was there when it was asked, the tagged ones spared.
    return overlay.cleared && entry.updatedAt <= overlay.cleared->at && !overlay.spared.contains(entry.md5sum) &&
           !(overlay.cleared->preserveTagged && (entry.pinnedAt != 0 || !entry.keywords.isEmpty()));
  });
  page.totalCount = std::max<std::int32_t>(0, page.totalCount - std::int32_t(before - page.data.size()));
  // Pinned ones first, as the database lists them.
  std::ranges::stable_sort(page.data, [](const ClipboardHistoryEntry &a, const ClipboardHistoryEntry &b) {
    return (a.pinnedAt != 0) > (b.pinnedAt != 0);
  });
}

ClipboardService::WriteFuture ClipboardService::settled(WriteFuture written, std::function<void()> forget,
                                                        const char *what) {
  return written.then(this, [this, forget = std::move(forget), what](core::WriteResult result) {
    if (!result && !core::DatabaseFile::keeps(result.error())) {
      qCWarning(lcClipboardService).noquote()
          << "Clipboard:" << what << QString::fromStdString(core::describeFailure(result.error()));
      if (forget)
        forget();
      emit selectionUpdated();
    }
    return result;
  });
}

ClipboardService::WriteFuture ClipboardService::writeChange(const QString &id, EntryChange change) {
  Pending<EntryChange> &pending = m_changes[id];
  if (change.removed) {
    pending.change = change;
  } else {
    if (change.pinned) {
      pending.change.pinned = change.pinned;
      pending.change.pinnedAt = change.pinnedAt;
    }
    if (change.keywords)
      pending.change.keywords = change.keywords;
  }
  const std::uint64_t number = ++pending.number;
  const EntryChange state = pending.change;
  core::DatabaseFile::Write write = [id, state, path = m_databasePath,
                                     payloadDir = m_payloadDir](sqlite3 *connection) -> core::WriteResult {
    ClipboardDatabase database(connection);
    if (state.removed) {
      const std::optional<QStringList> offers = database.removeSelection(id);
      if (!offers)
        return std::unexpected(database.failure(path));
      clipboard::deletePayloadFiles(payloadDir, *offers);
      return {};
    }
    // Each is the entry's whole value: one that landed before a failure lands again alike.
    if (state.pinned && !database.setPinned(id, *state.pinned))
      return std::unexpected(database.failure(path));
    if (state.keywords && !database.setKeywords(id, *state.keywords))
      return std::unexpected(database.failure(path));
    return {};
  };
  const auto forget = [this, id, number] {
    const auto found = m_changes.find(id);
    if (found != m_changes.end() && found->second.number == number)
      m_changes.erase(found);
  };
  return settled(m_database->write(entryKey(id), std::move(write), 0, forget, state), forget,
                 "an edit of an entry could not be stored:");
}

std::size_t ClipboardService::unsavedCopies() const { return m_database->unsavedStates<KeptCopy>().size(); }

std::optional<QString> ClipboardService::unsavedReason(const QString &id) const {
  // The rows a removal of all leaves are not its; only the entry's own edits mark it.
  if (!m_database->unsaved(entryKey(id)) && !m_database->unsaved(contentKey(id)))
    return std::nullopt;
  return m_database->unsavedReason();
}

ClipboardService::WriteFuture ClipboardService::removeSelection(const QString &id) {
  // What was kept of its content or its place goes with it.
  m_database->forgetUnsaved([content = contentKey(id), touch = touchKey(id)](const std::string &key) {
    return key == content || key == touch;
  });
  WriteFuture written = writeChange(id, EntryChange{.removed = true, .pinned = {}, .pinnedAt = 0, .keywords = {}});
  forgetOpenedFile(id);
  emit selectionRemoved(id);
  return written;
}

ClipboardService::WriteFuture ClipboardService::removeAllSelections() {
  const bool preserve = m_preserveTagged;
  if (preserve) {
    // The newest removal of all goes after what was kept before it.
    m_database->forgetUnsaved([](const std::string &key) { return key == kClearKey; });
  } else {
    // Nothing kept of any entry or copy outlives the removal of all of them.
    m_database->forgetUnsaved();
    m_changes.clear();
  }
  if (!m_cleared)
    m_cleared.emplace();
  m_cleared->change = ClearChange{.preserveTagged = preserve, .at = nowSeconds()};
  const std::uint64_t number = ++m_cleared->number;
  m_spared = std::make_shared<SparedCopies>();
  core::DatabaseFile::Write write = [preserve, path = m_databasePath, payloadDir = m_payloadDir,
                                     spared = m_spared](sqlite3 *connection) -> core::WriteResult {
    QStringList sparedHashes;
    {
      const std::lock_guard lock(spared->mutex);
      sparedHashes = spared->hashes;
    }
    ClipboardDatabase database(connection);
    const std::optional<RemovedSelections> removed = database.removeAllSelections(preserve, sparedHashes);
    if (!removed)
      return std::unexpected(database.failure(path));
    if (preserve || !sparedHashes.isEmpty()) {
      clipboard::deletePayloadFiles(payloadDir, removed->offerIds);
    } else {
      std::error_code ignored;
      std::filesystem::remove_all(payloadDir, ignored);
      std::filesystem::create_directories(payloadDir, ignored);
    }
    return {};
  };
  const auto forget = [this, number] {
    if (m_cleared && m_cleared->number == number) {
      m_cleared.reset();
      m_spared.reset();
    }
  };
  WriteFuture written = settled(m_database->write(kClearKey, std::move(write), 0, forget, m_cleared->change), forget,
                                "the history could not be cleared:");
  std::error_code ignored;
  if (preserve) {
    // Previews are named by content, not by entry: all go, the kept ones are written again.
    std::filesystem::remove_all(m_editDir / "previews", ignored);
  } else {
    stopWatchingAll();
    m_openedFiles.clear();
    std::filesystem::remove_all(m_editDir, ignored);
  }
  emit allSelectionsRemoved();
  return written;
}

ClipboardService::WriteFuture ClipboardService::setPinned(const QString &id, bool pinned) {
  WriteFuture written =
      writeChange(id, EntryChange{.removed = false, .pinned = pinned, .pinnedAt = nowSeconds(), .keywords = {}});
  emit selectionPinStatusChanged(id, pinned);
  return written;
}

ClipboardService::WriteFuture ClipboardService::setKeywords(const QString &id, const QString &keywords) {
  WriteFuture written = writeChange(id, EntryChange{.removed = false, .pinned = {}, .pinnedAt = 0, .keywords = keywords});
  emit selectionKeywordsChanged(id, keywords);
  return written;
}

std::optional<QString> ClipboardService::retrieveKeywords(const QString &id) {
  if (const auto found = m_changes.find(id); found != m_changes.end()) {
    if (found->second.change.removed)
      return std::nullopt;
    if (found->second.change.keywords)
      return found->second.change.keywords;
  }
  return openDatabase()->keywords(id);
}

std::expected<QByteArray, OfferDataError> ClipboardService::readPreferredOffer(const QString &id) {
  const std::optional<ClipboardOfferInfo> offer = openDatabase()->preferredOffer(id);
  if (!offer) {
    qCWarning(lcClipboardService).noquote() << "Can't find preferred offer for selection" << id;
    return std::unexpected(OfferDataError::DataUnavailable);
  }
  const std::filesystem::path path = clipboard::payloadPath(m_payloadDir, offer->id);
  const std::optional<QByteArray> stored = clipboard::readPayloadFile(path);
  if (!stored) {
    qCWarning(lcClipboardService).noquote() << "Failed to open file at" << pathText(path);
    return std::unexpected(OfferDataError::DataUnavailable);
  }
  return clipboard::decodeOfferData(*stored, offer->encryption, m_payloadKey);
}

std::optional<ClipboardSelection> ClipboardService::findSelection(const QString &id) {
  const std::optional<ClipboardSelectionOffers> stored = openDatabase()->selectionOffers(id);
  if (!stored)
    return std::nullopt;
  ClipboardSelection selection;
  selection.source = stored->source;
  for (const ClipboardOfferInfo &offer : stored->offers) {
    const std::optional<QByteArray> bytes = clipboard::readPayloadFile(clipboard::payloadPath(m_payloadDir, offer.id));
    if (!bytes)
      continue;
    auto data = clipboard::decodeOfferData(*bytes, offer.encryption, m_payloadKey);
    if (!data)
      return std::nullopt;
    selection.offers.push_back({offer.mimeType, *data});
  }
  return selection;
}

std::expected<QString, OfferDataError> ClipboardService::exportOffer(const QString &id, const QString &fileName) {
  const std::expected<QByteArray, OfferDataError> data = readPreferredOffer(id);
  if (!data)
    return std::unexpected(data.error());
  // The name is the caller's and the folder the id's: neither may lead out of the edit folder.
  if (!isPlainFileName(fileName) || !isPlainFileName(id)) {
    qCWarning(lcClipboardService).noquote() << "Refused to export clipboard offer under the name" << fileName;
    return std::unexpected(OfferDataError::DataUnavailable);
  }
  const QString editDir = pathText(m_editDir);
  const QString folder = editDir + QLatin1Char('/') + id;
  QDir().mkpath(folder);
  QFile::setPermissions(editDir, QFile::permissions(editDir) | QFileDevice::WriteOwner);

  const QString path = folder + QLatin1Char('/') + fileName;
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
      !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) || file.write(*data) != data->size() ||
      !file.flush()) {
    qCWarning(lcClipboardService).noquote() << "Failed to export clipboard offer to" << path << ":"
                                            << file.errorString();
    return std::unexpected(OfferDataError::DataUnavailable);
  }
  file.close();
  watchOpenedFile(id, path);
  return path;
}

ClipboardService::WriteFuture ClipboardService::replaceMainOfferData(const QString &id, const QByteArray &data) {
  core::DatabaseFile::Write write = [id, data, path = m_databasePath, payloadDir = m_payloadDir,
                                     payloadKey = m_payloadKey](sqlite3 *connection) -> core::WriteResult {
    ClipboardDatabase database(connection);
    const std::optional<ClipboardOfferInfo> preferred = database.preferredOffer(id);
    if (!preferred)
      return std::unexpected(core::madeNoText(core::WriterRefusal::Invalid, "no entry " + id.toStdString()));
    QStringList oldOffers;
    std::vector<std::filesystem::path> written;
    std::optional<core::WriteFailure> failure;
    const bool replaced = database.transaction([&](ClipboardDatabase &db) {
      std::optional<QStringList> cleared = db.clearSelectionContent(id);
      if (!cleared) {
        failure = db.failure(path);
        return false;
      }
      oldOffers = *cleared;
      const auto indexed = indexOffer(db, {path, payloadDir, payloadKey, preferred->mimeType}, id,
                                      ClipboardDataOffer{preferred->mimeType, data}, written);
      if (!indexed) {
        failure = indexed.error();
        return false;
      }
      if (!db.updateSelectionHash(id, indexed->md5, 1)) {
        failure = db.failure(path);
        return false;
      }
      return true;
    });
    if (!replaced) {
      removeFiles(written);
      return std::unexpected(failure ? *failure : database.failure(path));
    }
    clipboard::deletePayloadFiles(payloadDir, oldOffers);
    return {};
  };
  return settled(m_database->write(contentKey(id), std::move(write), data.size(),
                                   [this, id] {
                                     emit selectionContentChanged(id);
                                     emit selectionUpdated();
                                   }),
                 {}, "the content of an entry could not be replaced:");
}

void ClipboardService::watchOpenedFile(const QString &id, const QString &path) {
  m_openedFiles.insert(id, path);
  const QString folder = QFileInfo(path).absolutePath();
  if (!m_fileWatcher.directories().contains(folder))
    m_fileWatcher.addPath(folder);
  if (!m_fileWatcher.files().contains(path))
    m_fileWatcher.addPath(path);
}

void ClipboardService::forgetOpenedFile(const QString &id) {
  const auto opened = m_openedFiles.constFind(id);
  if (opened == m_openedFiles.cend())
    return;
  const QString folder = QFileInfo(*opened).absolutePath();
  m_openedFiles.erase(opened);
  // Earlier exports of the selection under other names live in the same folder.
  QStringList watched;
  for (const QString &file : m_fileWatcher.files())
    if (QFileInfo(file).absolutePath() == folder)
      watched.push_back(file);
  if (m_fileWatcher.directories().contains(folder))
    watched.push_back(folder);
  if (!watched.isEmpty())
    m_fileWatcher.removePaths(watched);
  QDir(folder).removeRecursively();
}

void ClipboardService::stopWatchingAll() {
  const QStringList watched = m_fileWatcher.files() + m_fileWatcher.directories();
  if (!watched.isEmpty())
    m_fileWatcher.removePaths(watched);
}

void ClipboardService::noticeEdit(const QString &id) {
  if (!m_pendingEdits.contains(id))
    m_pendingEdits.push_back(id);
  m_editTimer.start();
}

void ClipboardService::applyEdits() {
  const QStringList pending = std::exchange(m_pendingEdits, {});
  for (const QString &id : pending) {
    const auto opened = m_openedFiles.constFind(id);
    if (opened == m_openedFiles.cend())
      continue;
    const QString path = *opened;
    // An editor that saves by renaming a new file over the old one leaves the watch on the old
    // file, or ends it: watch whatever file the path names now, before reading it.
    if (m_fileWatcher.files().contains(path))
      m_fileWatcher.removePath(path);
    if (QFileInfo::exists(path))
      m_fileWatcher.addPath(path);
    // The user's folder may hold anything by now: a FIFO is refused, never waited on.
    const auto read = core::readRegularFile(path.toStdU16String(), kMaxEditedFileSize);
    if (!read)
      continue;
    const QByteArray bytes(read->data(), qsizetype(read->size()));
    // An emptied file never replaces the data.
    if (isBlank(bytes))
      continue;
    const std::expected<QByteArray, OfferDataError> stored = readPreferredOffer(id);
    if (stored && *stored != bytes)
      replaceMainOfferData(id, bytes);
  }
}

bool ClipboardService::copySelectionRecord(const QString &id, const ClipboardCopyOptions &options) {
  const std::optional<ClipboardSelection> selection = findSelection(id);
  if (!selection) {
    qCWarning(lcClipboardService).noquote() << "copySelectionRecord: could not get selection for ID" << id;
    return false;
  }
  // Up to the top of the history once its store takes it; kept like any edit meanwhile.
  (void)m_database->write(
      touchKey(id),
      [id, path = m_databasePath](sqlite3 *connection) -> core::WriteResult {
        ClipboardDatabase database(connection);
        if (database.touchSelection(id))
          return {};
        // Nothing moved: the entry went meanwhile, which is no failure.
        const int code = sqlite3_errcode(connection);
        if (code == SQLITE_OK || code == SQLITE_DONE || code == SQLITE_ROW)
          return {};
        return std::unexpected(database.failure(path));
      },
      0, [this] { emit selectionUpdated(); });
  if (selection->offers.isEmpty()) {
    qCWarning(lcClipboardService) << "Not copying selection with no offers";
    return false;
  }
  ClipboardCopyOptions copyOptions = options;
  if (!copyOptions.sourceApp)
    copyOptions.sourceApp = selection->source;
  return writeToServer(selectionToMimeData(*selection).release(), copyOptions);
}
