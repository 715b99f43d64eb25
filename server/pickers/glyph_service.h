// The model behind the emoji picker. GlyphService searches the built-in catalogue of emoji and
// symbols for a filter text, ranking hits by fuzzy match and by how often and how lately the user
// picked each emoji; it keeps the user's data about single emoji (uses, pins, a skin tone,
// additional keywords) in "emojis.json" and saves the whole list after every change; and while
// that list is empty at start-up it fills it from the main database's older `visited_emoji`
// table, which it only reads.
//
// Invariant: the file holds the list as of the last successful save. Records are found by their
// text, byte for byte, first match; one is appended when an operation needs it, and none is ever
// removed. Any text gets a record, whether or not the catalogue knows it.
//
// Lives on the GUI thread; every member is called there. search() alone lets pool threads in,
// and only to read, while the GUI thread waits for them.
#pragma once

#include "server/core/state_file.h"
#include "server/emoji/emoji.h"
#include "server/pickers/emoji_metadata.h"
#include "server/search/fuzzy_scorer.h"

#include <QDateTime>
#include <QObject>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace core {
class MainDatabase;
}

// A catalogue item joined with the user's record of it.
struct EmojiWithMetadata {
  const emoji::EmojiInfo *item = nullptr; // null when the text is no catalogue emoji
  std::uint32_t visitCount = 0;
  std::optional<QDateTime> pinnedAt{}; // local time
  std::optional<emoji::SkinTone> skinTone{}; // absent too when the stored id is none of the six
  std::string customKeywords{};
};

// The bonus that use adds to an emoji's match percent: 0 to 6, growing with the use count and
// fading over about a month since the last use. Times are seconds since the epoch.
int glyphFrecencyBonus(std::uint32_t visitCount, std::optional<std::uint64_t> lastVisitedAt, std::uint64_t now);

class GlyphService : public QObject {
  Q_OBJECT

public:
  using Entry = Scored<const emoji::EmojiInfo *>;
  // "Now" in whole seconds since the epoch; tests pass a clock they control.
  using Clock = std::function<std::uint64_t()>;

  // Checks the file, creates it holding "[]" when missing, loads it and, while the list is empty,
  // migrates the database's rows. `database` may be null or hold no connection. A path that
  // cannot be checked or whose folder cannot be made is logged, and the service then keeps its
  // records in memory only.
  GlyphService(std::filesystem::path path, const core::MainDatabase *database, Clock clock = {});

  // The catalogue items that match `query`, best first, equal scores in catalogue order. The span
  // lasts until the next search or the service's end. A blank query finds nothing.
  std::span<const Entry> search(std::string_view query) const;
  // Pinned records first (latest pin first), then by uses and last use; records that hold only a
  // tone or keywords, and records of texts outside the catalogue, are left out.
  std::vector<EmojiWithMetadata> pinnedAndVisitedEmojis() const;
  EmojiWithMetadata findMetadata(std::string_view emoji) const;

  // Each saves the whole list when it changed a record and returns false when that save failed;
  // the signal follows a successful save, or comes at once when nothing had to be saved. A
  // failed save keeps the change in memory for the next save to write.
  bool pin(std::string_view emoji);
  bool unpin(std::string_view emoji);
  bool registerVisit(std::string_view emoji);
  bool resetRanking(std::string_view emoji);
  bool setSkinTone(std::string_view emoji, emoji::SkinTone tone);
  bool resetSkinTone(std::string_view emoji);
  bool setKeywords(std::string_view emoji, std::string_view keywords);
  // Why the changes made are kept and not saved yet, while the file waits to be written (a
  // full disk); the changes above count all the same and give true.
  std::optional<core::WriteFailure> unsavedFailure() const {
    return m_file.unsaved() ? m_unsaved : std::nullopt;
  }

signals:
  void pinned(std::string_view emoji);
  void unpinned(std::string_view emoji);
  void visited(std::string_view emoji);
  void rankingReset(std::string_view emoji);
  void skintoneChanged(std::string_view emoji);
  void keywordsChanged(std::string_view emoji);

private:
  bool load();
  bool save();
  void migrateFromDatabase(const core::MainDatabase &database);

  EmojiMetadata *findRecord(std::string_view emoji);
  const EmojiMetadata *findRecord(std::string_view emoji) const;
  EmojiMetadata &recordFor(std::string_view emoji);
  EmojiWithMetadata join(const emoji::EmojiInfo *item, const EmojiMetadata *record) const;

  core::StateFile m_file;
  std::optional<core::WriteFailure> m_unsaved;
  bool m_hasFile = true; // off when the file could not be set up: nothing is written
  Clock m_clock;
  std::vector<EmojiMetadata> m_records;
  std::string m_buffer; // the file text, reused for every save
  FuzzyScorer<emoji::EmojiInfo> m_scorer;
};
