// "clipboard.db": the clipboard history's metadata, apart from the main database. One row per
// recorded clipboard change (selection), one per stored format of it (data_offer), and a full-text
// index (selection_fts, tokenizer fuzzy_trigram) over the text of each selection and its keywords.
// Payload bytes live in one file per offer beside the database; the operations that delete offers
// return their ids so that the caller removes those files.
//
// ClipboardDatabase is a thin class over one connection, and every statement run on the file is
// one of its operations. The service opens one per unit of work (store, evict, pin, remove ...) on
// whichever thread does it; page queries share one, held by a shared pointer, from several pool
// threads at once, which the connection's serialized mode allows. Statements are prepared per call.
//
// Invariants kept here: deleting a selection deletes its offers (foreign-key cascade, switched on
// for every connection) and its index rows (trigger selection_ad); changing keywords replaces the
// keyword index row (trigger selection_auk). Every index row has a row of the same number in
// selection_substring (the code points and pairs of its text, for short terms), added and deleted
// with it by indexText, clearSelectionContent, removeAllSelections and both triggers. Every index row has an owner row naming its selection
// (indexText and selection_auk add it) and carrying copies of its times, kind and whether it is
// listed (triggers keep them), and preferred_offer_count is the number of the selection's
// offers of its preferred type (triggers on both tables): the page queries rely on both. Operations
// that begin their own transaction leave the file as it was when they fail.
#pragma once

#include "server/clipboard/clipboard_selection.h"
#include "server/core/database.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>

// A new selection row.
struct ClipboardSelectionRow {
  QString id;
  std::int32_t offerCount = 0;
  QString hash;
  QString preferredMimeType;
  ClipboardOfferKind kind = ClipboardOfferKind::Unknown;
  std::optional<QString> source;
};

// A new offer row.
struct ClipboardOfferRow {
  QString id;
  QString selectionId;
  QString mimeType;
  QString textPreview;
  QString contentMd5;
  ClipboardEncryptionType encryption = ClipboardEncryptionType::None;
  ClipboardOfferKind kind = ClipboardOfferKind::Unknown;
  std::int64_t size = 0;
  std::optional<QString> urlHost;
};

struct ClipboardOfferInfo {
  QString id;
  QString mimeType;
  ClipboardEncryptionType encryption = ClipboardEncryptionType::None;

  bool operator==(const ClipboardOfferInfo &) const = default;
};

struct ClipboardSelectionOffers {
  std::optional<QString> source;
  QList<ClipboardOfferInfo> offers;

  bool operator==(const ClipboardSelectionOffers &) const = default;
};

// What a removal deleted; the caller deletes the payload files of the offer ids.
struct RemovedSelections {
  QStringList selectionIds;
  QStringList offerIds;

  bool operator==(const RemovedSelections &) const = default;
};

// The search text with white space simplified, split at spaces. The history view highlights the
// same terms.
QStringList splitSearchTerms(const QString &text);

class ClipboardDatabase {
public:
  // Unix time in whole seconds.
  using Clock = std::function<std::int64_t()>;
  static std::int64_t systemNow();

  // Opens (creating it when missing) and prepares the connection: the key when one is given, the
  // fuzzy_trigram tokenizer, write-ahead logging and foreign keys. A path that is not absent or a
  // regular file of the user's (db::openChecked), a key that does not unlock the file and a file
  // that is no database are logged and leave the file untouched and the object usable: isOpen()
  // is false and every operation fails and reports it. `clock` gives "now" for inserting,
  // pinning, touching and evicting.
  ClipboardDatabase(const std::filesystem::path &path, const std::optional<db::Key> &key, Clock clock = systemNow);
  // Over a connection openConnection made, which stays its owner's.
  explicit ClipboardDatabase(sqlite3 *connection, Clock clock = systemNow);
  // Over a connection openConnection made, which becomes this one's own.
  explicit ClipboardDatabase(db::Connection connection, Clock clock = systemNow);
  ~ClipboardDatabase();
  // The connection the constructor makes: the path's checks, the key, the tokenizer and the
  // pragmas; the failure as data, nothing logged.
  static std::expected<db::Connection, core::WriteFailure> openConnection(const std::filesystem::path &path,
                                                                         const std::optional<db::Key> &key);
  ClipboardDatabase(const ClipboardDatabase &) = delete;
  ClipboardDatabase &operator=(const ClipboardDatabase &) = delete;

  // Whether the file was opened; the history is off without it.
  bool isOpen() const { return m_connection != nullptr; }
  // The last statement that failed here, as data (SQLite's code and words, SQLITE_CANTOPEN when
  // the file did not open), at `path`.
  // The operations that roll their own transaction back keep the code they failed with, which the
  // rollback would clear.
  core::WriteFailure failure(const std::filesystem::path &path) const {
    const int last = m_connection ? sqlite3_extended_errcode(m_connection) : SQLITE_CANTOPEN;
    const bool lastFailed = last != SQLITE_OK && last != SQLITE_DONE && last != SQLITE_ROW;
    if (!lastFailed && m_failedCode != SQLITE_OK)
      return db::failure(m_failedCode, path, core::WriteFailure::Step::Write, m_failedMessage);
    return db::failure(m_connection, path);
  }

  // Applies the "clipboard" migration set; the runner logs its own failures.
  void runMigrations();

  bool insertSelection(const ClipboardSelectionRow &row);
  bool insertOffer(const ClipboardOfferRow &row);
  // Adds one index row with the first 65536 UTF-16 code units of the text.
  bool indexText(const QString &selectionId, const QString &text);
  // Moves every selection with this id or this content hash to the top; whether one moved.
  bool touchSelection(const QString &idOrHash);
  // Removes the offers and the non-keyword index rows of a selection, keeping the selection row;
  // the removed offers' ids, none on failure. Runs inside the caller's transaction.
  std::optional<QStringList> clearSelectionContent(const QString &selectionId);
  bool updateSelectionHash(const QString &selectionId, const QString &hash, std::int32_t offerCount);
  // Deletes the selections not recorded for more than `thresholdSeconds`; with `preserveTagged`,
  // pinned selections and those with keywords stay whatever their age. When no old selection has
  // an offer nothing is deleted.
  RemovedSelections evictSelections(std::int64_t thresholdSeconds, bool preserveTagged);
  // The oldest updated_at among the selections eviction may take.
  std::optional<std::int64_t> oldestUpdatedAt(bool preserveTagged);
  std::optional<ClipboardOfferInfo> preferredOffer(const QString &selectionId);
  // The source and offers of a selection; none when the selection does not exist.
  std::optional<ClipboardSelectionOffers> selectionOffers(const QString &selectionId);
  // A page of the history, pinned selections first, then the most recently recorded (within one
  // second, the one copied last first: copy_order, which triggers advance on every insert and
  // touch). The query
  // is split into terms that all must match one index row of a selection: terms with three word
  // characters in a row go through the full-text index as phrases, shorter ones are substrings,
  // found through selection_substring.
  // `limit` is at least 1. A failure gives an empty page.
  ClipboardHistoryPage listSelections(std::int32_t limit, std::int32_t offset, const ClipboardListSettings &settings);
  // Everything, or with `preserveTagged` all but pinned selections and those with keywords, and in
  // both cases none whose content hash is among `sparedHashes` (copies made after the removal was
  // asked). Without preserving and with nothing spared, both lists are empty: the caller removes
  // every payload file. None on failure.
  std::optional<RemovedSelections> removeAllSelections(bool preserveTagged, const QStringList &sparedHashes = {});
  // The removed offers' ids (empty for an unknown id); none on failure.
  std::optional<QStringList> removeSelection(const QString &selectionId);
  std::optional<QString> keywords(const QString &selectionId);
  bool setKeywords(const QString &selectionId, const QString &keywords);
  bool setPinned(const QString &selectionId, bool pinned);
  // Runs `work` in a transaction, committed when it returns true and rolled back otherwise.
  bool transaction(const std::function<bool(ClipboardDatabase &)> &work);

private:
  // A search's page as a JSON array of selection row numbers in page order, and in `count` the
  // number of selections matched; a null array when the search failed.
  QByteArray searchPage(std::int32_t limit, std::int32_t offset, const QStringList &ftsTerms,
                        const QStringList &substringTerms, const std::optional<ClipboardOfferKind> &kind,
                        std::int64_t &count);

  // The code and words of the statement an operation failed on, before its rollback; with a
  // code, the commit's result.
  bool noteFailure(int code = SQLITE_OK);
  int m_failedCode = SQLITE_OK;
  std::string m_failedMessage;
  // Set when the connection is this object's own.
  db::Connection m_owned;
  sqlite3 *m_connection = nullptr;
  Clock m_clock;
};
