#include "server/clipboard/clipboard_database.h"

#include <QJsonArray>
#include <QJsonDocument>

#include "server/clipboard/fuzzy_trigram_tokenizer.h"
#include "server/core/migration_manager.h"

#include <QDateTime>
#include <QLoggingCategory>
#include <QScopeGuard>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <format>
#include <map>
#include <string>
#include <vector>

Q_LOGGING_CATEGORY(lcClipboardDatabase, "orvanta.clipboard.db")

namespace {

// The most UTF-16 code units one index row receives.
constexpr qsizetype kMaxIndexedLength = 65536;

// Prepares one statement; binds by name, skipping names the statement does not have; reads NULL
// texts as empty and NULL numbers as 0. Finalized when it goes.
class Query {
public:
  Query(sqlite3 *connection, std::string_view sql) : m_statement(db::prepare(connection, sql)) {}

  explicit operator bool() const { return bool(m_statement); }

  Query &bind(const char *name, const QString &value) {
    if (const int index = parameter(name)) {
      const QByteArray utf8 = value.toUtf8();
      sqlite3_bind_text(m_statement.get(), index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    }
    return *this;
  }
  Query &bind(const char *name, const QByteArray &utf8) {
    if (const int index = parameter(name))
      sqlite3_bind_text(m_statement.get(), index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Query &bind(const char *name, const std::optional<QString> &value) {
    if (value)
      return bind(name, *value);
    if (const int index = parameter(name))
      sqlite3_bind_null(m_statement.get(), index);
    return *this;
  }
  Query &bind(const char *name, std::int64_t value) {
    if (const int index = parameter(name))
      sqlite3_bind_int64(m_statement.get(), index, value);
    return *this;
  }
  Query &bind(const char *name, std::int32_t value) {
    if (const int index = parameter(name))
      sqlite3_bind_int(m_statement.get(), index, value);
    return *this;
  }

  // SQLITE_ROW, SQLITE_DONE or an error; SQLITE_MISUSE when preparing failed.
  int step() { return m_statement ? sqlite3_step(m_statement.get()) : SQLITE_MISUSE; }

  // Runs a writing statement once; true on a row or done. Then reset, bindings cleared.
  bool execute() {
    const int rc = step();
    if (m_statement) {
      sqlite3_reset(m_statement.get());
      sqlite3_clear_bindings(m_statement.get());
    }
    return rc == SQLITE_ROW || rc == SQLITE_DONE;
  }

  // Steps through every row; false when a step fails.
  bool forEachRow(const std::function<void()> &row) {
    int rc;
    while ((rc = step()) == SQLITE_ROW)
      row();
    return rc == SQLITE_DONE;
  }

  QString text(int column) const {
    const auto *value = reinterpret_cast<const char *>(sqlite3_column_text(m_statement.get(), column));
    return value ? QString::fromUtf8(value, sqlite3_column_bytes(m_statement.get(), column)) : QString();
  }
  std::optional<QString> optionalText(int column) const {
    if (sqlite3_column_type(m_statement.get(), column) == SQLITE_NULL)
      return std::nullopt;
    return text(column);
  }
  std::int64_t int64(int column) const { return sqlite3_column_int64(m_statement.get(), column); }
  QByteArray bytes(int column) const {
    const auto *value = static_cast<const char *>(sqlite3_column_blob(m_statement.get(), column));
    return QByteArray(value, value ? sqlite3_column_bytes(m_statement.get(), column) : 0);
  }
  bool isNull(int column) const { return sqlite3_column_type(m_statement.get(), column) == SQLITE_NULL; }

private:
  int parameter(const char *name) const {
    return m_statement ? sqlite3_bind_parameter_index(m_statement.get(), name) : 0;
  }

  db::Statement m_statement;
};

QString lastError(sqlite3 *connection) { return QString::fromStdString(db::errorMessage(connection)); }

// Offer ids, and the ids of their selections without repeats, from rows ordered by selection.
bool collectRemoved(Query &query, RemovedSelections &removed) {
  return query.forEachRow([&] {
    const QString selectionId = query.text(0);
    removed.offerIds.append(query.text(1));
    if (removed.selectionIds.isEmpty() || removed.selectionIds.last() != selectionId)
      removed.selectionIds.append(selectionId);
  });
}

constexpr const char *kTagCondition = " AND pinned_at IS NULL AND keywords == ''";

enum class TermClass { Fts, Substring };

// Terms with three word characters in a row (ASCII letters and digits, anything non-ASCII) have a
// trigram and go through the index; shorter ones have none and are matched as substrings.
TermClass classifyTerm(const QString &term) {
  int run = 0;
  for (const QChar unit : term) {
    const char16_t c = unit.unicode();
    const bool word = c >= 128 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    run = word ? run + 1 : 0;
    if (run >= 3)
      return TermClass::Fts;
  }
  return TermClass::Substring;
}

// Each term one FTS5 string, so a term is never read as an operator, column filter or prefix query.
QString ftsQuery(const QStringList &terms) {
  QStringList quoted;
  for (QString term : terms)
    quoted.append(u'"' + term.replace(u'"', QStringLiteral("\"\"")) + u'"');
  return quoted.join(QStringLiteral(" AND "));
}

// The most matches whose buffers a thread keeps between searches (about 10 MB).
constexpr std::size_t kKeptPlaces = 256 * 1024;

// A matched selection's place in the page order: pinned ones first, the latest pin first, then the
// most recently recorded, as SQLite orders pinned_at DESC (NULL last), updated_at DESC. The copy
// order, then the id, break ties; they are read only for places that tie.
struct PagePlace {
  std::int64_t row = 0;
  std::int64_t pinnedAt = 0;
  std::int64_t updatedAt = 0;
  bool pinned = false;
};

// Negative when `a` comes first by its times, 0 when only the ids can tell.
int compareTimes(const PagePlace &a, const PagePlace &b) {
  if (a.pinned != b.pinned)
    return a.pinned ? -1 : 1;
  if (a.pinned && a.pinnedAt != b.pinnedAt)
    return a.pinnedAt > b.pinnedAt ? -1 : 1;
  if (a.updatedAt != b.updatedAt)
    return a.updatedAt > b.updatedAt ? -1 : 1;
  return 0;
}

// contains_ascii_folded(text, term): whether the text holds the term with ASCII letters of either
// case, as instr(lower(text), lower(term)) > 0 tells, NULL for NULL as there. The substring terms
// read every indexed text; this looks for the term's first byte in both cases with memchr instead
// of lowering a copy of each text and comparing at every byte.
void containsAsciiFolded(sqlite3_context *context, int, sqlite3_value **values) {
  if (sqlite3_value_type(values[0]) == SQLITE_NULL || sqlite3_value_type(values[1]) == SQLITE_NULL) {
    sqlite3_result_null(context);
    return;
  }
  const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(values[0]));
  const std::size_t textLength = std::size_t(sqlite3_value_bytes(values[0]));
  const auto *term = reinterpret_cast<const char *>(sqlite3_value_text(values[1]));
  const std::size_t termLength = std::size_t(sqlite3_value_bytes(values[1]));
  if (!text || !term) {
    sqlite3_result_error_nomem(context);
    return;
  }
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c; };
  const auto sameFolded = [&](const char *at) {
    for (std::size_t i = 1; i < termLength; ++i) {
      if (lower(at[i]) != lower(term[i]))
        return false;
    }
    return true;
  };
  if (termLength == 0) {
    sqlite3_result_int(context, 1);
    return;
  }
  const char *end = text + textLength;
  const char first = lower(term[0]);
  const char other = first >= 'a' && first <= 'z' ? char(first - ('a' - 'A')) : first;
  const auto find = [end](const char *from, char c) {
    return static_cast<const char *>(std::memchr(from, c, std::size_t(end - from)));
  };
  const char *nextFirst = find(text, first);
  const char *nextOther = other != first ? find(text, other) : nullptr;
  while (nextFirst || nextOther) {
    const bool takeFirst = nextFirst && (!nextOther || nextFirst < nextOther);
    const char *at = takeFirst ? nextFirst : nextOther;
    if (std::size_t(end - at) < termLength)
      break;
    if (sameFolded(at)) {
      sqlite3_result_int(context, 1);
      return;
    }
    (takeFirst ? nextFirst : nextOther) = find(at + 1, takeFirst ? first : other);
  }
  sqlite3_result_int(context, 0);
}

} // namespace

QStringList splitSearchTerms(const QString &text) { return text.simplified().split(u' ', Qt::SkipEmptyParts); }

std::int64_t ClipboardDatabase::systemNow() { return QDateTime::currentSecsSinceEpoch(); }

std::expected<db::Connection, core::WriteFailure> ClipboardDatabase::openConnection(const std::filesystem::path &path,
                                                                                   const std::optional<db::Key> &key) {
  // A file that is not the user's regular file, does not unlock or is no database is left as it
  // is: the history goes without it rather than the server.
  auto opened = db::openChecked(path, key);
  if (!opened)
    return opened;
  sqlite3 *connection = opened->get();
  if (const int rc = registerFuzzyTrigramTokenizer(connection))
    qCCritical(lcClipboardDatabase) << "Failed to register fuzzy_trigram tokenizer:" << sqlite3_errstr(rc);
  if (const int rc = sqlite3_create_function_v2(connection, "contains_ascii_folded", 2,
                                                SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                                                containsAsciiFolded, nullptr, nullptr, nullptr))
    qCCritical(lcClipboardDatabase) << "Failed to register contains_ascii_folded:" << sqlite3_errstr(rc);
  // A cache of 64 MiB keeps the history's indexes decrypted between page queries; with the
  // default 2 MB SQLCipher decrypts them again on every page. Memory is taken only as pages are read.
  for (const char *pragma : {"PRAGMA journal_mode = WAL", "PRAGMA synchronous = normal",
                             "PRAGMA journal_size_limit = 6144000", "PRAGMA foreign_keys = ON",
                             "PRAGMA cache_size = -65536"}) {
    if (!db::exec(connection, pragma))
      qCCritical(lcClipboardDatabase) << "Failed to execute pragma" << pragma;
  }
  return opened;
}

ClipboardDatabase::ClipboardDatabase(const std::filesystem::path &path, const std::optional<db::Key> &key, Clock clock)
    : m_clock(std::move(clock)) {
  auto opened = openConnection(path, key);
  if (!opened) {
    qCCritical(lcClipboardDatabase).noquote() << "Failed to open clipboard database:"
                                              << QString::fromStdString(core::describeFailure(opened.error()));
    return;
  }
  m_owned = std::move(*opened);
  m_connection = m_owned.get();
}

ClipboardDatabase::ClipboardDatabase(sqlite3 *connection, Clock clock)
    : m_connection(connection), m_clock(std::move(clock)) {}

ClipboardDatabase::ClipboardDatabase(db::Connection connection, Clock clock)
    : m_owned(std::move(connection)), m_connection(m_owned.get()), m_clock(std::move(clock)) {}

ClipboardDatabase::~ClipboardDatabase() = default;

void ClipboardDatabase::runMigrations() {
  if (!m_connection)
    return; // the open already said why
  MigrationManager(m_connection, QStringLiteral("clipboard")).runMigrations();
}

bool ClipboardDatabase::insertSelection(const ClipboardSelectionRow &row) {
  Query query(m_connection,
              "INSERT INTO selection (id, kind, offer_count, hash_md5, preferred_mime_type, source, created_at, "
              "updated_at) VALUES (:id, :kind, :offer_count, :hash_md5, :preferred_mime_type, :source, :epoch, :epoch) "
              "RETURNING id, created_at");
  query.bind(":id", row.id)
      .bind(":kind", std::int32_t(row.kind))
      .bind(":offer_count", row.offerCount)
      .bind(":hash_md5", row.hash)
      .bind(":preferred_mime_type", row.preferredMimeType)
      .bind(":source", row.source)
      .bind(":epoch", m_clock());
  if (query.execute())
    return true;
  qCCritical(lcClipboardDatabase).noquote() << "Failed to insert selection" << lastError(m_connection);
  return false;
}

bool ClipboardDatabase::insertOffer(const ClipboardOfferRow &row) {
  Query query(m_connection,
              "INSERT INTO data_offer (id, selection_id, mime_type, text_preview, content_hash_md5, encryption_type, "
              "size, kind, url_host) VALUES (:id, :selection_id, :mime_type, :text_preview, :content_hash_md5, "
              ":encryption, :size, :kind, :url_host)");
  query.bind(":id", row.id)
      .bind(":selection_id", row.selectionId)
      .bind(":mime_type", row.mimeType)
      .bind(":text_preview", row.textPreview)
      .bind(":content_hash_md5", row.contentMd5)
      .bind(":encryption", std::int32_t(row.encryption))
      .bind(":size", row.size)
      .bind(":kind", std::int32_t(row.kind))
      .bind(":url_host", row.urlHost);
  if (query.execute())
    return true;
  qCCritical(lcClipboardDatabase).noquote() << "Failed to insert offer" << lastError(m_connection);
  return false;
}

bool ClipboardDatabase::indexText(const QString &selectionId, const QString &text) {
  // The index row and its owner go in together or not at all, also outside a transaction.
  sqlite3 *connection = m_connection;
  const bool saved = connection && db::exec(connection, "SAVEPOINT index_text");
  Query row(connection, "INSERT INTO selection_fts (selection_id, content) VALUES (:selection_id, :content)");
  row.bind(":selection_id", selectionId).bind(":content", text.left(kMaxIndexedLength));
  bool indexed = saved && row.execute();
  if (indexed) {
    // A stale owner of this row number, left by a deleted index row, is replaced.
    Query owner(connection, "INSERT OR REPLACE INTO selection_fts_owner (fts_rowid, selection_row) VALUES "
                            "(:fts_rowid, (SELECT rowid FROM selection WHERE id = :selection_id))");
    const std::int64_t ftsRow = sqlite3_last_insert_rowid(connection);
    indexed = owner.bind(":fts_rowid", ftsRow).bind(":selection_id", selectionId).execute();
    // Its substring row; one left by a deleted index row of the same number is replaced.
    Query substrings(connection, "INSERT OR REPLACE INTO selection_substring (rowid, content) VALUES (:rowid, :content)");
    indexed = indexed && substrings.bind(":rowid", ftsRow).bind(":content", text.left(kMaxIndexedLength)).execute();
  }
  if (!indexed)
    qCCritical(lcClipboardDatabase).noquote() << "failed to index text" << lastError(connection);
  if (saved) {
    if (!indexed)
      db::exec(connection, "ROLLBACK TO index_text");
    db::exec(connection, "RELEASE index_text");
  }
  return indexed;
}

bool ClipboardDatabase::touchSelection(const QString &idOrHash) {
  Query query(m_connection, "UPDATE selection SET updated_at = :updated_at WHERE hash_md5 = :id OR id = :id");
  query.bind(":updated_at", m_clock()).bind(":id", idOrHash);
  if (!query.execute()) {
    // The change count would still be the previous statement's.
    qCCritical(lcClipboardDatabase) << "Failed to execute clipboard update";
    return false;
  }
  return sqlite3_changes(m_connection) > 0;
}

std::optional<QStringList> ClipboardDatabase::clearSelectionContent(const QString &selectionId) {
  QStringList offerIds;
  Query offers(m_connection, "DELETE FROM data_offer WHERE selection_id = :selection_id RETURNING id");
  offers.bind(":selection_id", selectionId);
  bool cleared = offers.forEachRow([&] { offerIds.append(offers.text(0)); });
  for (const char *statement :
       {"DELETE FROM selection_substring WHERE rowid IN (SELECT rowid FROM selection_fts WHERE selection_id = "
        ":selection_id AND content != (SELECT keywords FROM selection WHERE id = :selection_id))",
        "DELETE FROM selection_fts WHERE selection_id = :selection_id AND content != "
        "(SELECT keywords FROM selection WHERE id = :selection_id)"}) {
    if (!cleared)
      break;
    Query index(m_connection, statement);
    index.bind(":selection_id", selectionId);
    cleared = index.execute();
  }
  if (cleared)
    return offerIds;
  qCWarning(lcClipboardDatabase).noquote() << "Failed to clear indexed content for selection" << selectionId
                                           << lastError(m_connection);
  return std::nullopt;
}

bool ClipboardDatabase::updateSelectionHash(const QString &selectionId, const QString &hash, std::int32_t offerCount) {
  Query query(m_connection, "UPDATE selection SET hash_md5 = :hash, offer_count = :offer_count WHERE id = :id");
  return query.bind(":hash", hash).bind(":offer_count", offerCount).bind(":id", selectionId).execute();
}

RemovedSelections ClipboardDatabase::evictSelections(std::int64_t thresholdSeconds, bool preserveTagged) {
  // One "now" for both statements: with two, a second passing between them would let the delete
  // take selections the listing did not return, and their payload files would stay behind.
  const std::int64_t now = m_clock();
  const std::string tag = preserveTagged ? kTagCondition : "";
  const auto failed = [this] {
    qCCritical(lcClipboardDatabase).noquote() << "Failed to evict older selections" << lastError(m_connection);
    return RemovedSelections{};
  };

  db::Transaction transaction(m_connection);
  if (!transaction.begun())
    return failed();
  RemovedSelections removed;
  Query listing(m_connection, std::string("SELECT o.selection_id, o.id FROM data_offer o JOIN selection s ON "
                                                "s.id = o.selection_id WHERE :now - s.updated_at > :threshold") +
                                        (preserveTagged ? " AND s.pinned_at IS NULL AND s.keywords == ''" : "") +
                                        " ORDER BY o.selection_id");
  listing.bind(":now", now).bind(":threshold", thresholdSeconds);
  if (!collectRemoved(listing, removed))
    return failed();
  if (removed.offerIds.isEmpty()) {
    transaction.rollback();
    return {};
  }
  Query deletion(m_connection, "DELETE FROM selection WHERE :now - updated_at > :threshold" + tag);
  deletion.bind(":now", now).bind(":threshold", thresholdSeconds);
  if (!deletion.execute() || transaction.commit() != SQLITE_OK)
    return failed();
  return removed;
}

std::optional<std::int64_t> ClipboardDatabase::oldestUpdatedAt(bool preserveTagged) {
  Query query(m_connection, std::string("SELECT MIN(updated_at) FROM selection") +
                                      (preserveTagged ? " WHERE pinned_at IS NULL AND keywords == ''" : ""));
  if (query.step() != SQLITE_ROW || query.isNull(0))
    return std::nullopt;
  return query.int64(0);
}

std::optional<ClipboardOfferInfo> ClipboardDatabase::preferredOffer(const QString &selectionId) {
  Query query(m_connection,
              "SELECT o.id, o.encryption_type, o.mime_type FROM data_offer o JOIN selection s ON s.id = o.selection_id "
              "WHERE o.mime_type = s.preferred_mime_type AND o.selection_id = :selection");
  query.bind(":selection", selectionId);
  if (query.step() != SQLITE_ROW) {
    qCCritical(lcClipboardDatabase) << "No match for default mime type";
    return std::nullopt;
  }
  return ClipboardOfferInfo{query.text(0), query.text(2), ClipboardEncryptionType(query.int64(1))};
}

std::optional<ClipboardSelectionOffers> ClipboardDatabase::selectionOffers(const QString &selectionId) {
  Query query(m_connection, "SELECT s.source, o.id, o.mime_type, o.encryption_type FROM selection s "
                                  "LEFT JOIN data_offer o ON o.selection_id = s.id WHERE s.id = :id");
  query.bind(":id", selectionId);
  std::optional<ClipboardSelectionOffers> result;
  query.forEachRow([&] {
    if (!result)
      result = ClipboardSelectionOffers{query.optionalText(0), {}};
    if (!query.isNull(1))
      result->offers.append({query.text(1), query.text(2), ClipboardEncryptionType(query.int64(3))});
  });
  return result;
}

ClipboardHistoryPage ClipboardDatabase::listSelections(std::int32_t limit, std::int32_t offset,
                                                       const ClipboardListSettings &settings) {
  ClipboardHistoryPage page;
  if (limit < 1) {
    qCWarning(lcClipboardDatabase) << "Clipboard: page size must be at least 1, not" << limit;
    return page;
  }
  QStringList ftsTerms;
  QStringList substringTerms;
  for (const QString &term : splitSearchTerms(settings.query))
    (classifyTerm(term) == TermClass::Fts ? ftsTerms : substringTerms).append(term);

  // The rows of a search's page, in page order, when the query searches; the total it counted.
  std::optional<QByteArray> searchedRows;
  std::int64_t searchedCount = 0;
  // A search reads its page in statements of its own; while this one is open, they all read the
  // file as it was when the search began, as one statement would.
  std::optional<Query> snapshot;
  if (!ftsTerms.isEmpty() || !substringTerms.isEmpty()) {
    snapshot.emplace(m_connection, "SELECT count(*) FROM sqlite_schema");
    snapshot->step();
    searchedRows = searchPage(limit, offset, ftsTerms, substringTerms, settings.kind, searchedCount);
    if (searchedRows->isNull()) {
      page.totalPages = 0;
      page.currentPage = std::int32_t(std::ceil(double(offset) / limit));
      return page;
    }
  }

  // Pages follow one total order: with a last key, entries of the same second keep their places.
  std::string sql;
  if (searchedRows) {
    // Only the page's entries read their selections and offers, in the order the search gave.
    sql = "SELECT s.id, o.mime_type, o.text_preview, s.pinned_at, o.content_hash_md5, s.updated_at, o.size, s.kind, "
          "o.url_host, o.encryption_type, :total_count, s.keywords FROM json_each(:rows) p JOIN selection s ON "
          "s.rowid = p.value JOIN data_offer o ON o.selection_id = s.id AND o.mime_type = s.preferred_mime_type "
          "GROUP BY p.key ORDER BY p.key";
  } else if (!settings.kind) {
    // Cuts the page out of the selections before joining offers, so a long history is not joined;
    // the page is read off idx_selection_pinned_updated in its order.
    // The total is counted on its own: as a window over the page query it would carry every row of
    // the history through a sort, four times slower on a long one.
    sql = std::format(
        "SELECT s.id, o.mime_type, o.text_preview, s.pinned_at, o.content_hash_md5, s.updated_at, o.size, s.kind, "
        "o.url_host, o.encryption_type, s.total_count, s.keywords FROM (SELECT id, pinned_at, updated_at, kind, "
        "preferred_mime_type, keywords, copy_order, (SELECT count(*) FROM selection) AS total_count FROM selection "
        "ORDER BY pinned_at DESC, updated_at DESC, copy_order DESC, id LIMIT {} OFFSET {}) s JOIN data_offer o ON "
        "o.selection_id = s.id AND o.mime_type = s.preferred_mime_type ORDER BY s.pinned_at DESC, s.updated_at DESC, "
        "s.copy_order DESC, s.id",
        limit, offset);
  } else {
    // A kind alone is read off its index: the matching selections are gathered once with only what
    // the order needs, counted, and cut to the page; only the page's entries read their offers.
    // Only selections whose preferred offer exists are listed and counted.
    sql = std::format(
        "WITH matched AS MATERIALIZED (SELECT s.rowid AS selection_row, s.pinned_at, s.updated_at, s.copy_order, s.id FROM "
        "selection s WHERE s.kind = :kind AND s.preferred_offer_count > 0) SELECT s.id, o.mime_type, o.text_preview, "
        "s.pinned_at, o.content_hash_md5, s.updated_at, o.size, s.kind, o.url_host, o.encryption_type, (SELECT "
        "count(*) FROM matched), s.keywords FROM (SELECT selection_row, pinned_at, updated_at, copy_order, id FROM "
        "matched ORDER BY pinned_at DESC, updated_at DESC, copy_order DESC, id LIMIT {} OFFSET {}) p JOIN selection s "
        "ON s.rowid = p.selection_row JOIN data_offer o ON o.selection_id = s.id AND o.mime_type = "
        "s.preferred_mime_type GROUP BY p.selection_row ORDER BY p.pinned_at DESC, p.updated_at DESC, p.copy_order "
        "DESC, p.id",
        limit, offset);
  }

  Query query(m_connection, sql);
  if (searchedRows)
    query.bind(":rows", QString::fromLatin1(*searchedRows)).bind(":total_count", searchedCount);
  else if (settings.kind)
    query.bind(":kind", std::int32_t(*settings.kind));
  const bool listed = query.forEachRow([&] {
    ClipboardHistoryEntry entry;
    entry.id = query.text(0);
    entry.mimeType = query.text(1);
    entry.textPreview = query.text(2);
    entry.pinnedAt = query.int64(3);
    entry.keywords = query.text(11);
    entry.md5sum = query.text(4);
    entry.updatedAt = query.int64(5);
    entry.size = query.int64(6);
    entry.kind = ClipboardOfferKind(query.int64(7));
    entry.urlHost = query.optionalText(8);
    entry.encryption = ClipboardEncryptionType(query.int64(9));
    page.totalCount = std::int32_t(query.int64(10));
    page.data.append(std::move(entry));
  });
  if (!listed) {
    if (query)
      qCWarning(lcClipboardDatabase).noquote() << "Clipboard: page query failed:" << lastError(m_connection);
    page.data.clear();
    page.totalCount = 0;
  }
  page.totalPages = std::int32_t(std::ceil(double(page.totalCount) / limit));
  page.currentPage = std::int32_t(std::ceil(double(offset) / limit));
  return page;
}

QByteArray ClipboardDatabase::searchPage(std::int32_t limit, std::int32_t offset, const QStringList &ftsTerms,
                                         const QStringList &substringTerms,
                                         const std::optional<ClipboardOfferKind> &kind, std::int64_t &count) {
  // The terms must all hold on one index row of a selection. The index rows are read with their
  // owners, which carry the selection's times and filters: a selection is looked up only to break
  // a tie. The total and the page come from this one pass; only the front of the places is sorted.
  // The index that narrows most is the outer loop (CROSS JOIN): the other way round the full-text
  // query would run once for every owner.
  //
  // Short terms go through selection_substring: one or two code points are found exactly by their
  // token, a longer term is read only in the rows that have all its pairs. A term holding a zero
  // character, which no query string can carry, is read in every row.
  QByteArray gramQuery;
  QList<QByteArray> readTerms;
  for (const QString &term : substringTerms) {
    const QByteArray utf8 = term.toUtf8();
    if (utf8.contains('\0')) {
      readTerms.append(utf8);
      continue;
    }
    // Code points as the tokenizer cuts them: a lead byte and the continuation bytes after it.
    QList<qsizetype> starts;
    for (qsizetype i = 0; i < utf8.size(); ++i) {
      if ((static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80 || i == 0)
        starts.append(i);
    }
    starts.append(utf8.size());
    const auto addToken = [&gramQuery](QByteArray token) {
      gramQuery += (gramQuery.isEmpty() ? "\"" : " AND \"") + token.replace('"', "\"\"") + '"';
    };
    if (starts.size() <= 3) {
      addToken(utf8);
      continue;
    }
    for (qsizetype i = 0; i + 2 < starts.size(); ++i)
      addToken(utf8.mid(starts[i], starts[i + 2] - starts[i]));
    readTerms.append(utf8);
  }

  std::string sql;
  std::string content = "selection_fts.content";
  if (!ftsTerms.isEmpty()) {
    sql = "SELECT w.selection_row, w.pinned_at, w.updated_at FROM selection_fts CROSS JOIN selection_fts_owner w ON "
          "w.fts_rowid = selection_fts.rowid WHERE w.listed AND selection_fts MATCH :fts_query";
    // The unary plus keeps the planner from running the full-text query once per substring row.
    if (!gramQuery.isEmpty())
      sql += " AND +selection_fts.rowid IN (SELECT rowid FROM selection_substring WHERE selection_substring MATCH "
             ":gram_query)";
  } else if (!gramQuery.isEmpty()) {
    sql = "SELECT w.selection_row, w.pinned_at, w.updated_at FROM selection_substring CROSS JOIN selection_fts_owner w "
          "ON w.fts_rowid = selection_substring.rowid WHERE w.listed AND selection_substring MATCH :gram_query";
    content = "(SELECT content FROM selection_fts f WHERE f.rowid = selection_substring.rowid)";
  } else {
    sql = "SELECT w.selection_row, w.pinned_at, w.updated_at FROM selection_fts CROSS JOIN selection_fts_owner w ON "
          "w.fts_rowid = selection_fts.rowid WHERE w.listed";
  }
  for (qsizetype i = 0; i < readTerms.size(); ++i)
    sql += std::format(" AND contains_ascii_folded({}, :term{})", content, i);
  if (kind)
    sql += " AND w.kind = :kind";

  Query query(m_connection, sql);
  if (kind)
    query.bind(":kind", std::int32_t(*kind));
  if (!ftsTerms.isEmpty())
    query.bind(":fts_query", ftsQuery(ftsTerms));
  if (!gramQuery.isEmpty())
    query.bind(":gram_query", gramQuery);
  for (qsizetype i = 0; i < readTerms.size(); ++i)
    query.bind(std::format(":term{}", i).c_str(), readTerms[i]);

  // Kept by the thread for its next search: fresh buffers of this size come from the system and
  // cost a page fault per page on every search. Buffers grown past kKeptPlaces are let go after it.
  thread_local std::vector<PagePlace> places;
  thread_local std::vector<std::int64_t> rows;
  places.clear();
  const auto release = qScopeGuard([] {
    if (places.capacity() > kKeptPlaces) {
      std::vector<PagePlace>().swap(places);
      std::vector<std::int64_t>().swap(rows);
    }
  });
  const bool read = query.forEachRow(
      [&] { places.push_back({query.int64(0), query.int64(1), query.int64(2), !query.isNull(1)}); });
  if (!read) {
    if (query)
      qCWarning(lcClipboardDatabase).noquote() << "Clipboard: page query failed:" << lastError(m_connection);
    return {};
  }

  // A selection with several matching rows has as many places, all alike: they count once, and
  // the front of the order holds enough places for the page even if every repeat lands there.
  rows.resize(places.size());
  std::transform(places.begin(), places.end(), rows.begin(), [](const PagePlace &place) { return place.row; });
  std::sort(rows.begin(), rows.end());
  count = std::unique(rows.begin(), rows.end()) - rows.begin();
  const std::size_t skipped = std::size_t(std::max(offset, 0));
  const std::size_t wanted = skipped + std::size_t(limit);
  std::size_t front = std::min(places.size(), wanted + (places.size() - std::size_t(count)));
  const auto byTimes = [](const PagePlace &a, const PagePlace &b) {
    const int order = compareTimes(a, b);
    return order != 0 ? order < 0 : a.row < b.row;
  };
  std::partial_sort(places.begin(), places.begin() + front, places.end(), byTimes);
  if (front > 0 && front < places.size()) {
    // Places tied with the last one in front may belong there instead, by their copy order.
    const PagePlace last = places[front - 1];
    front = std::partition(places.begin() + front, places.end(),
                           [&](const PagePlace &place) { return compareTimes(place, last) == 0; }) -
            places.begin();
  }

  // The copy order breaks the ties in front, the latest first, then the ids, compared as SQLite
  // compares text: byte by byte.
  QByteArray tiedRows;
  for (std::size_t i = 0; i + 1 < front; ++i) {
    if (compareTimes(places[i], places[i + 1]) == 0)
      tiedRows += ',' + QByteArray::number(places[i].row) + ',' + QByteArray::number(places[i + 1].row);
  }
  struct TieKey {
    std::int64_t copyOrder = 0;
    QByteArray id;
  };
  std::map<std::int64_t, TieKey> ids;
  if (!tiedRows.isEmpty()) {
    Query idQuery(m_connection,
                  "SELECT rowid, copy_order, id FROM selection WHERE rowid IN (SELECT value FROM json_each(:rows))");
    idQuery.bind(":rows", QString::fromLatin1('[' + tiedRows.mid(1) + ']'));
    if (!idQuery.forEachRow([&] { ids[idQuery.int64(0)] = {idQuery.int64(1), idQuery.bytes(2)}; })) {
      qCWarning(lcClipboardDatabase).noquote() << "Clipboard: page query failed:" << lastError(m_connection);
      return {};
    }
    const auto key = [&ids](std::int64_t row) {
      const auto found = ids.find(row);
      return found == ids.end() ? TieKey{} : found->second;
    };
    std::stable_sort(places.begin(), places.begin() + front, [&](const PagePlace &a, const PagePlace &b) {
      const int order = compareTimes(a, b);
      if (order != 0)
        return order < 0;
      if (a.row == b.row)
        return false;
      const TieKey first = key(a.row);
      const TieKey second = key(b.row);
      return first.copyOrder != second.copyOrder ? first.copyOrder > second.copyOrder : first.id < second.id;
    });
  }

  QByteArray page = "[";
  std::size_t listed = 0;
  for (std::size_t i = 0; i < front && listed < wanted; ++i) {
    if (i > 0 && places[i].row == places[i - 1].row)
      continue;
    if (listed++ < skipped)
      continue;
    page += (page.size() > 1 ? "," : "") + QByteArray::number(places[i].row);
  }
  return page + ']';
}

std::optional<RemovedSelections> ClipboardDatabase::removeAllSelections(bool preserveTagged,
                                                                       const QStringList &sparedHashes) {
  db::Transaction transaction(m_connection);
  if (!transaction.begun() && noteFailure(transaction.commit()))
    return std::nullopt;
  RemovedSelections removed;
  if (!sparedHashes.isEmpty()) {
    // Row by row, so that the index rows go through the triggers and only the removed offers' files
    // are named: the spared ones stay, with their files.
    const QByteArray spared = QJsonDocument(QJsonArray::fromStringList(sparedHashes)).toJson(QJsonDocument::Compact);
    const std::string condition = std::string("s.hash_md5 NOT IN (SELECT value FROM json_each(:spared))") +
                                  (preserveTagged ? " AND s.pinned_at IS NULL AND s.keywords == ''" : "");
    Query listing(m_connection, "SELECT o.selection_id, o.id FROM data_offer o JOIN selection s ON s.id = "
                                "o.selection_id WHERE " + condition + " ORDER BY o.selection_id");
    listing.bind(":spared", QString::fromUtf8(spared));
    if (!collectRemoved(listing, removed) && noteFailure())
      return std::nullopt;
    Query deletion(m_connection, "DELETE FROM selection AS s WHERE " + condition);
    if (!deletion.bind(":spared", QString::fromUtf8(spared)).execute() && noteFailure())
      return std::nullopt;
  } else if (preserveTagged) {
    // A failed listing ends the removal: deleting anyway would leave the offers' files behind.
    Query listing(m_connection, "SELECT o.selection_id, o.id FROM data_offer o JOIN selection s ON s.id = "
                                      "o.selection_id WHERE s.pinned_at IS NULL AND s.keywords == '' "
                                      "ORDER BY o.selection_id");
    if (!collectRemoved(listing, removed) && noteFailure())
      return std::nullopt;
    if (!Query(m_connection, "DELETE FROM selection WHERE pinned_at IS NULL AND keywords == ''").execute() &&
        noteFailure())
      return std::nullopt;
  } else {
    for (const char *statement :
         {"INSERT INTO selection_substring (selection_substring) VALUES ('delete-all')", "DELETE FROM selection_fts",
          "DELETE FROM data_offer", "DELETE FROM selection"}) {
      if (!Query(m_connection, statement).execute() && noteFailure())
        return std::nullopt;
    }
  }
  if (const int committed = transaction.commit(); committed != SQLITE_OK && noteFailure(committed))
    return std::nullopt;
  return removed;
}

std::optional<QStringList> ClipboardDatabase::removeSelection(const QString &selectionId) {
  db::Transaction transaction(m_connection);
  if (!transaction.begun() && noteFailure(transaction.commit()))
    return std::nullopt;
  QStringList offerIds;
  Query offers(m_connection, "DELETE FROM data_offer WHERE selection_id = :selection_id RETURNING id");
  offers.bind(":selection_id", selectionId);
  if (!offers.forEachRow([&] { offerIds.append(offers.text(0)); }) && noteFailure())
    return std::nullopt;
  Query selection(m_connection, "DELETE FROM selection WHERE id = :selection_id");
  if (!selection.bind(":selection_id", selectionId).execute() && noteFailure())
    return std::nullopt;
  if (const int committed = transaction.commit(); committed != SQLITE_OK && noteFailure(committed))
    return std::nullopt;
  return offerIds;
}

std::optional<QString> ClipboardDatabase::keywords(const QString &selectionId) {
  Query query(m_connection, "SELECT keywords FROM selection WHERE id = :id");
  query.bind(":id", selectionId);
  if (query.step() != SQLITE_ROW)
    return std::nullopt;
  return query.text(0);
}

bool ClipboardDatabase::setKeywords(const QString &selectionId, const QString &keywords) {
  db::Transaction transaction(m_connection);
  Query query(m_connection, "UPDATE selection SET keywords = :keywords WHERE id = :id");
  if (!transaction.begun() || !query.bind(":keywords", keywords).bind(":id", selectionId).execute()) {
    noteFailure(transaction.begun() ? SQLITE_OK : transaction.commit());
    qCWarning(lcClipboardDatabase).noquote() << "Failed to set keywords for id" << selectionId
                                             << lastError(m_connection);
    return false;
  }
  const int committed = transaction.commit();
  return committed == SQLITE_OK || !noteFailure(committed);
}

bool ClipboardDatabase::setPinned(const QString &selectionId, bool pinned) {
  Query query(m_connection, pinned ? "UPDATE selection SET pinned_at = :epoch WHERE id = :id"
                                         : "UPDATE selection SET pinned_at = NULL WHERE id = :id");
  return query.bind(":epoch", m_clock()).bind(":id", selectionId).execute();
}

bool ClipboardDatabase::transaction(const std::function<bool(ClipboardDatabase &)> &work) {
  db::Transaction transaction(m_connection);
  if (!transaction.begun()) {
    qCWarning(lcClipboardDatabase).noquote() << "Clipboard: cannot begin a transaction:"
                                             << QString::fromStdString(transaction.beginError());
    return false;
  }
  if (!work(*this)) {
    transaction.rollback();
    return false;
  }
  const int committed = transaction.commit();
  return committed == SQLITE_OK || !noteFailure(committed);
}

bool ClipboardDatabase::noteFailure(int code) {
  m_failedCode = code != SQLITE_OK ? code : sqlite3_extended_errcode(m_connection);
  if (m_failedCode == SQLITE_OK || m_failedCode == SQLITE_DONE || m_failedCode == SQLITE_ROW)
    m_failedCode = SQLITE_ERROR;
  m_failedMessage = db::errorMessage(m_connection);
  return true;
}
