/*
 * Keeps the user's records about single emoji in memory and in a JSON file, and ranks the emoji
 * catalogue for a search with their help. Construction checks the file's place, creates or loads
 * the file, and turns to the database table only if no records came of it. The changing methods
 * alter the record in memory first, then call save(), and emit their signal only if that returns
 * true; where there is no record to clear, they signal without saving. Once m_hasFile is false,
 * save() refuses, but the records still serve lookups and searches.
 */
#include "server/pickers/glyph_service.h"

#include "server/core/database.h"
#include "server/core/main_database.h"
#include "server/search/frecency.h"

#include <QLoggingCategory>

#include <algorithm>
#include <cmath>
#include <format>
#include <system_error>
#include <tuple>

Q_LOGGING_CATEGORY(lcGlyph, "orvanta.glyph")

namespace fs = std::filesystem;

namespace {

// How much a match in each text counts. The user's own keywords outweigh everything else.
constexpr double kUserKeywordsWeight = 2.0;
constexpr double kNameWeight = 1.0;
constexpr double kGroupNameWeight = 0.5;
constexpr double kCatalogueKeywordWeight = 0.7;

// The frecency bonus: frecency scaled to 0..6. One use now gives 2.51 (3); 200 uses now the cap.
constexpr double kMaxBonus = 6.0;

std::uint64_t systemNow() { return static_cast<std::uint64_t>(QDateTime::currentSecsSinceEpoch()); }

} // namespace

// Rounded to whole points, so a frecency below 1/12 (a product under 0.5) adds nothing.
int glyphFrecencyBonus(std::uint32_t visitCount, std::optional<std::uint64_t> lastVisitedAt, std::uint64_t now) {
  const std::optional<double> last =
      lastVisitedAt ? std::optional<double>(static_cast<double>(*lastVisitedAt)) : std::nullopt;
  return static_cast<int>(std::lround(kMaxBonus * root::frecency(visitCount, last, static_cast<double>(now))));
}

// Without a clock the system time in whole seconds is used. A missing file is created at once with
// an empty list, then read back by load() like an existing one.
GlyphService::GlyphService(fs::path path, const core::MainDatabase *database, Clock clock)
    : m_file(std::move(path), {.category = &lcGlyph(), .component = "Emoji metadata", .what = QT_TRANSLATE_NOOP("StateFile", "your pinned and recent emoji")}),
      m_clock(clock ? std::move(clock) : Clock(&systemNow)) {
  const fs::path &file = m_file.path();
  // A path that cannot even be checked may still hold the user's file: nothing is written to it.
  std::error_code error;
  const fs::file_status status = fs::status(file, error);
  // status() can set the error for a file that is merely missing, so not_found is let through to
  // the branch that creates it.
  if (error && status.type() != fs::file_type::not_found) {
    qCWarning(lcGlyph, "Failed to check emoji metadata file %s: status: %s; pins, uses, tones and keywords are "
                       "kept in memory only",
              file.string().c_str(), error.message().c_str());
    m_hasFile = false;
    m_file.refuse();
  } else if (fs::exists(status) && !fs::is_regular_file(status)) {
    // A FIFO or a device in the file's place is the user's: neither read nor replaced.
    qCWarning(lcGlyph, "Failed to read emoji metadata: %s: not a regular file; pins, uses, tones and keywords are "
                       "kept in memory only",
              file.string().c_str());
    m_hasFile = false;
    m_file.refuse();
  } else if (!fs::is_regular_file(status)) {
    // A folder that already exists is no error here.
    fs::create_directories(file.parent_path(), error);
    if (error) {
      qCWarning(lcGlyph, "Failed to create the folder of %s: create_directories: %s; pins, uses, tones and keywords "
                         "are kept in memory only",
                file.string().c_str(), error.message().c_str());
      m_hasFile = false;
    } else {
      save();
    }
  }
  if (m_hasFile)
    load();
  // Last, because m_records shows only after load() whether the file held anything.
  if (database && *database && m_records.empty())
    migrateFromDatabase(*database);
}

// A file that does not load stays as it is until the next save, which first keeps it aside
// (core::StateFile): every pin, use, tone and keyword in it stays for the user to mend.
bool GlyphService::load() {
  core::ReadFailure failure;
  std::string error;
  switch (m_file.read(m_buffer, failure)) {
  case core::StateFileRead::Missing: // its first save failed: nothing there yet
    return true;
  case core::StateFileRead::Read:
    if (auto read = readEmojiMetadata(m_buffer, m_records); read)
      return true;
    else
      error = read.error();
    m_file.reject();
    break;
  case core::StateFileRead::Failed:
    error = core::failureLogText(failure);
    break;
  }
  qCWarning(lcGlyph, "Failed to read emoji metadata: %s", error.c_str());
  // A failed read leaves the list in an unspecified state, so whatever was half read is dropped.
  m_records.clear();
  return false;
}

// True means that the change counts, not that it is on disk: a write that failed but is kept by
// the state file for later also gives true. m_unsaved then holds the failure until a later save
// succeeds.
bool GlyphService::save() {
  if (!m_hasFile) {
    qCCritical(lcGlyph, "Failed to save emoji metadata: no file");
    return false;
  }
  if (auto written = writeEmojiMetadata(m_records, m_buffer); !written) {
    qCCritical(lcGlyph, "Failed to save emoji metadata: %s", written.error().c_str());
    return false;
  }
  if (auto replaced = m_file.write(m_buffer); !replaced) {
    qCCritical(lcGlyph, "Failed to save emoji metadata: %s", core::describeFailure(replaced.error()).c_str());
    // Kept by the file's rule and written once it can (a full disk): the change counts, as the
    // rule tells the person.
    if (m_file.unsaved()) {
      m_unsaved = replaced.error();
      return true;
    }
    return false;
  }
  m_unsaved.reset();
  return true;
}

// The table stays as it is, so this runs again at every start while the list is empty.
void GlyphService::migrateFromDatabase(const core::MainDatabase &database) {
  sqlite3 *connection = database.connection();
  // Looked up first, so a database without the table ends the migration quietly instead of failing
  // in the query below.
  const db::Statement table =
      db::prepare(connection, "SELECT name FROM sqlite_master WHERE type='table' AND name='visited_emoji'");
  if (!table || sqlite3_step(table.get()) != SQLITE_ROW)
    return;
  const db::Statement rows = db::prepare(connection, "SELECT emoji, visit_count, pinned_at, last_visited_at\n"
                                                     "FROM visited_emoji");
  if (!rows)
    return;

  // SQLite reads a NULL integer as 0, which would turn an emoji that was never pinned into one
  // pinned at the epoch, so NULL is told apart first.
  const auto optionalTime = [&rows](int column) -> std::optional<std::uint64_t> {
    if (sqlite3_column_type(rows.get(), column) == SQLITE_NULL)
      return std::nullopt;
    return static_cast<std::uint64_t>(sqlite3_column_int64(rows.get(), column));
  };
  std::vector<EmojiMetadata> migrated;
  int step = SQLITE_ROW;
  while ((step = sqlite3_step(rows.get())) == SQLITE_ROW) {
    EmojiMetadata record;
    // A NULL column gives a null pointer, which must not reach assign(). The text is fetched
    // before its byte count, since fetching may convert the value and change its length.
    if (const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(rows.get(), 0)))
      record.emoji.assign(text, static_cast<std::size_t>(sqlite3_column_bytes(rows.get(), 0)));
    record.visitCount = static_cast<std::uint32_t>(sqlite3_column_int(rows.get(), 1));
    record.pinnedAt = optionalTime(2);
    record.lastVisitedAt = optionalTime(3);
    migrated.push_back(std::move(record));
  }
  // Half the rows would end the migration for good: the list would no longer be empty.
  if (step != SQLITE_DONE) {
    qCWarning(lcGlyph, "Failed to read visited_emoji: %s; nothing migrated", db::errorMessage(connection).c_str());
    return;
  }
  if (migrated.empty())
    return;
  // Set before save(), which writes m_records. If saving fails, the migrated records still serve
  // this session.
  m_records = std::move(migrated);
  if (save())
    qCInfo(lcGlyph, "Migrated %zu emoji metadata entries from database to JSON file", m_records.size());
}

// The span belongs to m_scorer and lasts only until the next search, so a caller that keeps
// results must copy them.
std::span<const GlyphService::Entry> GlyphService::search(std::string_view query) const {
  // Read once: every item of one search is ranked against the same moment.
  const std::uint64_t now = m_clock();
  // Reads m_records without a lock, perhaps from several pool threads, so the records must not
  // change while score() runs.
  const auto scoreItem = [this, now](const emoji::EmojiInfo &item, const fzf::Query &parsed) {
    const EmojiMetadata *record = findRecord(item.emoji);
    // Per pool thread, so the fields of one item never allocate once the first item is done.
    thread_local std::vector<fzf::WeightedField> fields;
    fields.clear();
    fields.push_back({record && record->keyword ? std::string_view(*record->keyword) : std::string_view(),
                      kUserKeywordsWeight});
    fields.push_back({item.name, kNameWeight});
    fields.push_back({emoji::emojiGroupName(item.group), kGroupNameWeight});
    for (const std::string_view keyword : item.keywords)
      fields.push_back({keyword, kCatalogueKeywordWeight});
    fuzzy::Match match = fzf::Matcher::threadInstance().matchWeighted(fields, parsed);
    // Added on top of the weighted text score, so between two nearly equal matches the one used
    // more or more recently comes first.
    if (record)
      match.score += glyphFrecencyBonus(record->visitCount, record->lastVisitedAt, now);
    return match;
  };
  return m_scorer.score(emoji::allEmojis(), query, scoreItem);
}

// Lists records with a pin or at least one use; one that holds only a tone or keywords is left
// out.
std::vector<EmojiWithMetadata> GlyphService::pinnedAndVisitedEmojis() const {
  std::vector<const EmojiMetadata *> used;
  for (const EmojiMetadata &record : m_records)
    if (record.pinnedAt || record.visitCount > 0)
      used.push_back(&record);
  // Sorted from high to low by pin time, then uses, then last use, with absent times as 0. Pins at
  // 200 and 100 come first in that order, then unpinned emoji with 9 and 3 uses. Full ties keep
  // the order of the records.
  std::ranges::stable_sort(used, [](const EmojiMetadata *a, const EmojiMetadata *b) {
    const auto key = [](const EmojiMetadata *r) {
      return std::tuple(r->pinnedAt.value_or(0), r->visitCount, r->lastVisitedAt.value_or(0));
    };
    return key(a) > key(b);
  });
  std::vector<EmojiWithMetadata> result;
  result.reserve(used.size());
  // A record whose text is not in the catalogue is passed over here but stays in the file.
  for (const EmojiMetadata *record : used)
    if (const emoji::EmojiInfo *item = emoji::findEmoji(record->emoji))
      result.push_back(join(item, record));
  return result;
}

// Text outside the catalogue gives a result with a null item, even if a record for it exists.
EmojiWithMetadata GlyphService::findMetadata(std::string_view emoji) const {
  const emoji::EmojiInfo *item = emoji::findEmoji(emoji);
  if (!item)
    return {};
  return join(item, findRecord(emoji));
}

EmojiWithMetadata GlyphService::join(const emoji::EmojiInfo *item, const EmojiMetadata *record) const {
  EmojiWithMetadata joined{.item = item};
  if (!record)
    return joined;
  joined.visitCount = record->visitCount;
  if (record->pinnedAt)
    joined.pinnedAt = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(*record->pinnedAt));
  if (record->skinTone) {
    // The tone is stored as an id; one that matches no known tone leaves skinTone unset.
    for (const emoji::SkinToneInfo &tone : emoji::skinTones())
      if (tone.id == *record->skinTone)
        joined.skinTone = tone.tone;
  }
  joined.customKeywords = record->keyword.value_or(std::string());
  return joined;
}

// Pinning again renews the time, which moves the emoji to the front of the pinned ones.
bool GlyphService::pin(std::string_view emoji) {
  recordFor(emoji).pinnedAt = m_clock();
  if (!save())
    return false;
  emit pinned(emoji);
  return true;
}

// Clears the pin alone; uses, tone and keywords stay in the record. Without a record there is
// nothing to save, yet the call succeeds and signals.
bool GlyphService::unpin(std::string_view emoji) {
  if (EmojiMetadata *record = findRecord(emoji)) {
    record->pinnedAt.reset();
    if (!save())
      return false;
  }
  emit unpinned(emoji);
  return true;
}

bool GlyphService::registerVisit(std::string_view emoji) {
  EmojiMetadata &record = recordFor(emoji);
  ++record.visitCount;
  record.lastVisitedAt = m_clock();
  if (!save())
    return false;
  emit visited(emoji);
  return true;
}

// Clears count and time together, so the frecency starts afresh. A pinned emoji stays listed, an
// unpinned one drops out of pinnedAndVisitedEmojis().
bool GlyphService::resetRanking(std::string_view emoji) {
  if (EmojiMetadata *record = findRecord(emoji)) {
    record->visitCount = 0;
    record->lastVisitedAt.reset();
    if (!save())
      return false;
  }
  emit rankingReset(emoji);
  return true;
}

bool GlyphService::setSkinTone(std::string_view emoji, emoji::SkinTone tone) {
  // Checked before recordFor(), so an unknown tone does not leave an empty record behind.
  const emoji::SkinToneInfo *info = emoji::skinTone(tone);
  if (!info) {
    qCWarning(lcGlyph, "GlyphService: no skin tone %d", static_cast<int>(tone));
    return false;
  }
  recordFor(emoji).skinTone = std::string(info->id);
  if (!save())
    return false;
  emit skintoneChanged(emoji);
  return true;
}

// Removes the tone instead of storing the default one, so the picker's preference applies to this
// emoji again.
bool GlyphService::resetSkinTone(std::string_view emoji) {
  if (EmojiMetadata *record = findRecord(emoji)) {
    record->skinTone.reset();
    if (!save())
      return false;
  }
  emit skintoneChanged(emoji);
  return true;
}

bool GlyphService::setKeywords(std::string_view emoji, std::string_view keywords) {
  EmojiMetadata &record = recordFor(emoji);
  // Empty text removes the field, so it is left out of the file; the record itself stays.
  if (keywords.empty())
    record.keyword.reset();
  else
    record.keyword = std::string(keywords);
  if (!save()) {
    qCWarning(lcGlyph, "Failed to save");
    return false;
  }
  emit keywordsChanged(emoji);
  return true;
}

// A linear search by exact bytes. The pointer leads into m_records and may dangle once a record is
// appended.
EmojiMetadata *GlyphService::findRecord(std::string_view emoji) {
  const auto found = std::ranges::find(m_records, emoji, &EmojiMetadata::emoji);
  return found == m_records.end() ? nullptr : &*found;
}

const EmojiMetadata *GlyphService::findRecord(std::string_view emoji) const {
  const auto found = std::ranges::find(m_records, emoji, &EmojiMetadata::emoji);
  return found == m_records.end() ? nullptr : &*found;
}

// Returns the existing record or appends one with no uses and no optional fields. The reference
// holds only until the next append, so callers fill it in at once.
EmojiMetadata &GlyphService::recordFor(std::string_view emoji) {
  if (EmojiMetadata *record = findRecord(emoji))
    return *record;
  m_records.push_back({.emoji = std::string(emoji)});
  return m_records.back();
}
