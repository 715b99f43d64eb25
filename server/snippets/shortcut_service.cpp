/*
 * Keeps a Shortcut object for each stored record and turns changes of the store into changes of
 * these objects and signals. A change goes to the store first; only when that succeeds is the
 * object list touched and the signal sent, so receivers already see the new state. At construction
 * the old table may be copied into the store before the objects are built from its records. A
 * separate function at the end picks the application that opens a link.
 */
#include "server/snippets/shortcut_service.h"

#include "server/apps/app_service.h"
#include "server/core/database.h"
#include "server/core/main_database.h"
#include "server/snippets/snippet_logging.h"

#include <sqlite3.h>

#include <algorithm>

namespace {

QDateTime localTime(std::uint64_t seconds) { return QDateTime::fromSecsSinceEpoch(qint64(seconds)); }

// The text is fetched before its length: sqlite3_column_text may convert the value to UTF-8, and
// sqlite3_column_bytes then counts the bytes of that form. Taking the length from SQLite keeps
// text after an embedded zero byte. NULL becomes an empty string.
std::string columnText(sqlite3_stmt *statement, int column) {
  const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
  return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, column))) : std::string();
}

} // namespace

// --- Shortcut ---

const QStringList &Shortcut::knownNames() {
  static const QStringList names{QStringLiteral("clipboard"), QStringLiteral("selection"), QStringLiteral("selected"),
                                 QStringLiteral("uuid"), QStringLiteral("date")};
  return names;
}

std::shared_ptr<Shortcut> Shortcut::fromRecord(const ShortcutRecord &record) {
  auto shortcut = std::make_shared<Shortcut>();
  shortcut->setId(QString::fromStdString(record.id));
  shortcut->setName(QString::fromStdString(record.name));
  shortcut->setIcon(QString::fromStdString(record.icon));
  // This also parses the link, so arguments() is ready once the object is made.
  shortcut->setUrl(QString::fromStdString(record.url));
  shortcut->setApp(QString::fromStdString(record.app));
  shortcut->setOpenCount(record.openCount);
  shortcut->setCreatedAt(localTime(record.createdAt));
  shortcut->setUpdatedAt(localTime(record.updatedAt));
  if (record.lastUsedAt)
    shortcut->setLastUsedAt(localTime(*record.lastUsedAt));
  return shortcut;
}

// --- ShortcutService ---

ShortcutService::ShortcutService(std::filesystem::path path, const core::MainDatabase *database, QObject *parent)
    : QObject(parent), m_store(std::move(path)) {
  // Only a file made just now may take the old links: an existing one, even an empty or an
  // unreadable one, is the user's.
  if (database && *database && m_store.createdFile())
    migrateFromDatabase(*database);
  // Must come after the migration, since the objects are built from whatever records the store
  // holds at this moment.
  loadShortcuts();
}

ShortcutService::~ShortcutService() = default;

void ShortcutService::migrateFromDatabase(const core::MainDatabase &database) {
  sqlite3 *connection = database.connection();
  // Ask for the table by name first: a database without it is an ordinary case, and preparing the
  // query below would fail there.
  const db::Statement table =
      db::prepare(connection, "SELECT name FROM sqlite_master WHERE type='table' AND name='shortcut'");
  if (!table || sqlite3_step(table.get()) != SQLITE_ROW)
    return;
  const db::Statement rows = db::prepare(connection, "SELECT id, name, icon, url, app, open_count, created_at, "
                                                     "updated_at, last_used_at FROM shortcut");
  if (!rows)
    return;
  std::vector<ShortcutRecord> migrated;
  // Declared outside the loop because its last value tells a complete read (SQLITE_DONE) from one
  // broken off by an error.
  int step = SQLITE_ROW;
  while ((step = sqlite3_step(rows.get())) == SQLITE_ROW) {
    ShortcutRecord record;
    record.id = columnText(rows.get(), 0);
    record.name = columnText(rows.get(), 1);
    record.icon = columnText(rows.get(), 2);
    record.url = columnText(rows.get(), 3);
    record.app = columnText(rows.get(), 4);
    record.openCount = sqlite3_column_int(rows.get(), 5);
    record.createdAt = static_cast<std::uint64_t>(sqlite3_column_int64(rows.get(), 6));
    record.updatedAt = static_cast<std::uint64_t>(sqlite3_column_int64(rows.get(), 7));
    // sqlite3_column_int64 gives 0 for NULL, which would turn a link that was never opened into
    // one last opened in 1970.
    if (sqlite3_column_type(rows.get(), 8) != SQLITE_NULL)
      record.lastUsedAt = static_cast<std::uint64_t>(sqlite3_column_int64(rows.get(), 8));
    migrated.push_back(std::move(record));
  }
  // Half the rows would be the end of the others: the file exists from now on.
  if (step != SQLITE_DONE) {
    qCWarning(lcSnippets).noquote() << "Failed to read the shortcut table:"
                                    << QString::fromStdString(db::errorMessage(connection)) << "; nothing migrated";
    return;
  }
  if (migrated.empty())
    return;
  if (auto saved = m_store.save(migrated); !saved) {
    qCCritical(lcSnippets).noquote() << "Failed to migrate shortcuts to JSON:" << saved.error();
    return;
  }
  // save() wrote the list it was given but did not make it the store's own, so the store has to
  // read the file back to hold the migrated records.
  m_store.reload();
  qCInfo(lcSnippets).noquote() << "Migrated" << migrated.size() << "shortcuts from database to JSON file";
}

// Makes new objects in the order of the records. Objects handed out earlier would live on with
// their holders but no longer be the ones found here.
void ShortcutService::loadShortcuts() {
  m_shortcuts.clear();
  m_shortcuts.reserve(m_store.records().size());
  for (const ShortcutRecord &record : m_store.records())
    m_shortcuts.push_back(Shortcut::fromRecord(record));
}

std::expected<void, QString> ShortcutService::createShortcut(const QString &name, const QString &icon,
                                                             const QString &url, const QString &app) {
  auto created = m_store.create(name.toStdString(), icon.toStdString(), url.toStdString(), app.toStdString());
  if (!created) {
    qCWarning(lcSnippets).noquote() << "Failed to save shortcut:" << created.error();
    return std::unexpected(m_store.writeFailure().isEmpty() ? created.error() : m_store.writeFailure());
  }
  // Built from the record the store returns, not from the arguments, because the store has added
  // the id and the times.
  ShortcutPtr shortcut = Shortcut::fromRecord(*created);
  // Added before the signal, so that a receiver can already find the link by its id.
  m_shortcuts.push_back(shortcut);
  emit shortcutSaved(shortcut);
  return {};
}

std::expected<void, QString> ShortcutService::updateShortcut(const QString &id, const QString &name,
                                                             const QString &icon, const QString &url,
                                                             const QString &app) {
  if (auto updated =
          m_store.update(id.toStdString(), name.toStdString(), icon.toStdString(), url.toStdString(), app.toStdString());
      !updated) {
    qCCritical(lcSnippets).noquote() << "Failed to update shortcut:" << updated.error();
    return std::unexpected(m_store.writeFailure().isEmpty() ? updated.error() : m_store.writeFailure());
  }
  // The store has saved the change by now. If no object carries the id, there is nothing to show
  // it on: the caller gets an error with an empty text and no signal is sent.
  Shortcut *shortcut = findById(id);
  if (!shortcut)
    return std::unexpected(QString());
  shortcut->setName(name);
  shortcut->setIcon(icon);
  // Parses the new link, so the arguments change together with the address.
  shortcut->setUrl(url);
  shortcut->setApp(app);
  emit shortcutUpdated(id);
  return {};
}

bool ShortcutService::removeShortcut(const QString &id) {
  // A failed save has put the record back: the object stays with it.
  if (auto removed = m_store.remove(id.toStdString()); !removed) {
    qCCritical(lcSnippets).noquote() << "Failed to remove shortcut:" << removed.error();
    return false;
  }
  // Drops only the service's share of the object. This happens before the signal, so a receiver
  // that looks through the list no longer meets the link.
  std::erase_if(m_shortcuts, [&id](const ShortcutPtr &shortcut) { return shortcut->id() == id; });
  emit shortcutRemoved(id);
  return true;
}

bool ShortcutService::registerVisit(const QString &id) {
  const std::string key = id.toStdString();
  if (auto visited = m_store.registerVisit(key); !visited) {
    qCWarning(lcSnippets).noquote() << "Failed to register shortcut visit:" << visited.error();
    return false;
  }
  Shortcut *shortcut = findById(id);
  // Looked up after the visit was stored, so the count and time copied below are the store's own
  // and are not worked out a second time here.
  const ShortcutRecord *record = m_store.findById(key);
  if (!shortcut || !record)
    return false;
  shortcut->setOpenCount(record->openCount);
  if (record->lastUsedAt)
    shortcut->setLastUsedAt(localTime(*record->lastUsedAt));
  emit shortcutVisited(id);
  return true;
}

Shortcut *ShortcutService::findById(const QString &id) const {
  // The projection calls id() through each shared pointer. The search is linear and gives the
  // first match.
  const auto found = std::ranges::find(m_shortcuts, id, &Shortcut::id);
  return found == m_shortcuts.end() ? nullptr : found->get();
}

ApplicationPtr findShortcutApp(const AppService *apps, const QString &appId, const QString &link) {
  if (!apps)
    return nullptr;
  // "default" is a reserved word here and is not looked up as an application id. The steps below
  // go from the most to the least specific choice, and each is tried only when the one before gave
  // nothing.
  if (appId == u"default") {
    if (ApplicationPtr opener = apps->findDefaultOpener(link))
      return opener;
    if (ApplicationPtr browser = apps->webBrowser())
      return browser;
    // Where the system names neither, the first of "Open with" still opens the link: the form
    // offers "Default application" exactly there, and a link saved on it must open.
    const std::vector<ApplicationPtr> openers = apps->findOpeners(link);
    return openers.empty() ? nullptr : openers.front();
  }
  // A chosen application that is not found gives null; there is no falling back to the default
  // opener, unlike above.
  return apps->findById(appId);
}
