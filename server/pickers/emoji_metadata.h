// The user's data about single emoji (uses, pin, skin tone, extra keywords) as GlyphService keeps
// it, and the codec of its file "emojis.json": one compact JSON array of objects, keys in the
// order of the record's fields, absent optional fields left out, "[]" for no records.
//
// Reading is strict about keys: any key other than the six fails the whole file ("unknown_key"),
// so a file written by something else is never half taken. null stands for an absent optional
// field; integers take no sign or fraction and must fit their field. Comments and white space
// between tokens are skipped.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

struct EmojiMetadata {
  std::string emoji{}; // the text as the caller gave it, compared byte for byte
  std::uint32_t visitCount = 0;
  std::optional<std::uint64_t> pinnedAt{};    // seconds since the epoch
  std::optional<std::uint64_t> lastVisitedAt{}; // seconds since the epoch
  std::optional<std::string> skinTone{};      // a skin tone id, "default" included
  std::optional<std::string> keyword{};       // free text as typed

  bool operator==(const EmojiMetadata &) const = default;
};

// Replaces `out` by the records of `text`. The error is the reader's error name, followed by a
// blank and its context text when it gives one ("unknown_key", "parse_number_failure"); `out`
// is then unspecified.
std::expected<void, std::string> readEmojiMetadata(const std::string &text, std::vector<EmojiMetadata> &out);

// Replaces `out` by the file text of `records`; the error is the writer's error name.
std::expected<void, std::string> writeEmojiMetadata(const std::vector<EmojiMetadata> &records, std::string &out);
