// The fuzzy matcher behind every filtered list: it scores a typed pattern against short texts the
// way fzf's second algorithm does, and adds what the lists need on top (several words, folding of
// accents and of Greek and Cyrillic case, Latin spellings of Greek and Cyrillic words, weighted
// fields and a coverage figure that decides whether a row is shown). The folding is
// fuzzy_folding.h's, the signatures that rule items out before any is scored fuzzy_signature.h's.
//
// One pattern against one text (fuzzyMatchV2), on bytes, ASCII case ignored:
//   - every matched byte scores kScoreMatch (16) plus a bonus for where it sits: after white space
//     10, after a delimiter "/,:;|" 9, after other punctuation 8, a camel-case or letter-to-digit
//     hump 7; punctuation and white space themselves 8 and 10; inside a word 0;
//   - the pattern's first byte counts its bonus twice;
//   - a byte continuing a run of consecutive matches gets at least 4, or the bonus the run began
//     with when that is higher;
//   - a gap costs 3 for its first byte and 1 for each further byte;
//   - bytes of 0x80 and above (the parts of non-ASCII letters) count as punctuation, the same on
//     every machine rather than whatever a locale says of single bytes.
// The best alignment comes from a dynamic programme over the stretch between the first possible
// and the last possible match. Worked examples:
//   "ab" against "ab"               = 62: a 16 + 2*10, b 16 + 10 (run carries the start's 10)
//   "gc" against "google chrome"    = 37: the first row restarts at the second g (16, inside a
//                                      word), three gap bytes bring it to 11, then c 16 + 10
//   "fox" against "firefox"         = 56, matched at 0, 5 and 6, start 0, end 7
// A match is "aligned" when no word starts inside its stretch, or when every run of matched bytes
// starts on a word boundary; "gc" in "google chrome" is, "gr" is not.
//
// A query ("vsc code") is split at spaces into words that must all match somewhere; each word is
// tried in up to three spellings ("кот", "kot", "cot"), each normalised by its score against
// itself, so that a field scores as a percentage of a perfect match. The coverage of an item is
// its worst word's aligned percentage; lists keep items at coverage 60 or more and sort by score.
//
// Memory: the matrices take pattern length x window width cells. Past kMaxMatrixCells a text is
// matched greedily in linear time and constant space instead (the leftmost complete match, then
// the shortest stretch ending there, scored with the same rules), so a long clipboard entry or a
// long query never allocates more than a bounded amount. Ordinary titles never come near the bound.
#pragma once

#include "server/search/fuzzy_folding.h"
#include "server/search/fuzzy_signature.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace fuzzy {

// A parsed query against an item's weighted fields. Both 0 when a word matches no field.
struct Match {
  std::int32_t score = 0;    // percent of a perfect match, at most 100
  std::int32_t coverage = 0; // the smallest per-word aligned percentage, at most 100

  bool operator==(const Match &) const = default;
};

// The coverage a list requires to show an item.
inline constexpr std::int32_t kMinCoverage = 60;

} // namespace fuzzy

namespace fzf {

enum class CharClass : std::uint8_t {
  White = 0,
  NonWord = 1,
  Delimiter = 2,
  Lower = 3,
  Upper = 4,
  Letter = 5,
  Number = 6,
};

enum class Scheme : int { Default = 0, Path = 1, History = 2 };

inline constexpr int kScoreMatch = 16;
inline constexpr int kScoreGapStart = -3;
inline constexpr int kScoreGapExtension = -1;
inline constexpr int kBonusBoundary = kScoreMatch / 2;    // 8: after punctuation, and punctuation itself
inline constexpr int kBonusCamel123 = 7;                  // lower to upper, letter to digit
inline constexpr int kBonusConsecutive = 4;               // the least a run's continuation gets
inline constexpr int kBonusFirstCharMultiplier = 2;

// Past this many cells per matrix (pattern bytes x window bytes) a text is matched greedily.
inline constexpr std::size_t kMaxMatrixCells = 128 * 1024;

// One pattern against one text. Offsets are byte offsets in the text.
struct Hit {
  int start = -1;      // where the window's first occurrence of the pattern's first byte is; -1: no match
  int end = -1;        // one past the last matched byte; -1: no match
  int score = 0;       // 0 when there is no match
  bool aligned = true; // see the file comment; false for an empty pattern

  bool matched() const { return start >= 0; }
};

struct Result : Hit {
  std::vector<int> positions; // matched bytes, ascending; only when asked for
};

// A field of an item and how much its matches count.
struct WeightedField {
  std::string_view text; // UTF-8
  double weight = 1.0;
};

// Keywords count like fields of this weight.
inline constexpr double kKeywordWeight = 0.6;

// The texts of a root item as the root search scores them (matchRootItem). Empty texts match
// nothing; the views must outlive the call.
struct RootItemFields {
  std::string_view title = {};      // weight 1.0
  std::string_view secondName = {}; // weight 1.0
  std::string_view subtitle = {};   // weight 0.5
  std::string_view alias = {};      // weight 1.0
  std::span<const std::string> keywords = {}; // kKeywordWeight each
};

class Matcher;

// A parsed query. Immutable once built, so the workers of a parallel scoring run share one.
class Query {
public:
  struct Alternative {
    std::string text; // one spelling of the word, UTF-8
    int selfScore = 0; // the spelling matched against itself
    std::string key;  // the spelling folded and lower-cased, as the core compares it
    Signature signature = 0; // of the key
  };
  struct Word {
    std::string text;
    std::vector<Alternative> alternatives; // the word itself first, then up to two Latin spellings
  };

  // Splits at single spaces; empty stretches are skipped, so blanks alone give no words.
  Query(std::string_view text, Matcher &matcher);

  const std::string &text() const { return m_text; }
  std::span<const Word> words() const { return m_words; }
  bool hasWords() const { return !m_words.empty(); }

  // False when an item whose texts together have this signature cannot match: some word has no
  // spelling whose bytes all occur in them. An item it rules out scores nothing, as it would have.
  bool mayMatch(Signature item) const {
    if (!fzf::mayMatch(m_required, item))
      return false;
    for (const std::size_t index : m_spelledWords) {
      const std::vector<Alternative> &spellings = m_words[index].alternatives;
      const bool possible = std::any_of(spellings.begin(), spellings.end(),
                                        [item](const Alternative &a) { return fzf::mayMatch(a.signature, item); });
      if (!possible)
        return false;
    }
    return true;
  }

private:
  std::string m_text;
  std::vector<Word> m_words;
  // For mayMatch: the bytes of every word of one spelling together, and the words of several.
  Signature m_required = 0;
  std::vector<std::size_t> m_spelledWords; // indices into m_words
};

// Scratch memory for matching: one per thread, never shared. The buffers only ever grow.
class Matcher {
public:
  explicit Matcher(Scheme scheme = Scheme::Default);
  Matcher(const Matcher &) = delete;
  Matcher &operator=(const Matcher &) = delete;

  // The calling thread's matcher, made with the default scheme on first use, gone with the thread.
  static Matcher &threadInstance();

  Scheme scheme() const { return m_scheme; }
  // The bonus of a byte of class `current` after one of class `previous`.
  int bonusFor(CharClass previous, CharClass current) const {
    return m_bonus[static_cast<int>(previous)][static_cast<int>(current)];
  }

  // Folds accents and Greek and Cyrillic case when either side has a byte of 0x80 or above; the
  // result's offsets are those of the unfolded text.
  Result match(std::string_view text, std::string_view pattern, bool wantPositions = false);
  // The byte-wise core, without folding.
  Result fuzzyMatchV2(std::string_view text, std::string_view pattern, bool wantPositions = false);

  fuzzy::Match matchWeighted(std::span<const WeightedField> fields, const Query &query);
  fuzzy::Match matchWeighted(std::initializer_list<WeightedField> fields, const Query &query) {
    return matchWeighted(std::span<const WeightedField>(fields.begin(), fields.size()), query);
  }
  // Root items: the fields plus keywords, each scored like a field of kKeywordWeight.
  fuzzy::Match matchWeighted(std::span<const WeightedField> fields, std::span<const std::string_view> keywords,
                             const Query &query);
  fuzzy::Match matchWeighted(std::span<const WeightedField> fields, std::span<const std::string> keywords,
                             const Query &query);
  // The root search's score of one item: the keyword form of matchWeighted over the item's four
  // fields. Every weight is a single-precision number and every product and quotient is truncated
  // toward zero, so a score is the same integer on every machine.
  fuzzy::Match matchRootItem(const RootItemFields &item, const Query &query);

  // The text with accented Latin letters folded to ASCII and Greek and Cyrillic capitals to small
  // letters. The view points into the matcher and lasts until its next call.
  std::string_view normalizeText(std::string_view text);

  // Bytes held by the scratch buffers, for tests of the memory bound.
  std::size_t scratchBytes() const;

private:
  friend class Query;

  // `key` is a pattern already folded and lower-cased (ASCII letters only); positions are written
  // only when asked for.
  struct Window {
    std::size_t firstHit = 0; // first byte of the earliest complete match
    std::size_t lastHit = 0;  // its last byte
  };
  Hit matchFolded(std::string_view text, std::string_view key, std::vector<int> *positions);
  // Whether `key` may occur in the text as a subsequence, without scoring it: false only when
  // matchFolded would find nothing.
  bool mayOccur(std::string_view text, std::string_view key);
  Hit matchKey(std::string_view text, std::string_view key, std::vector<int> *positions);
  static bool findShort(std::string_view text, std::string_view key, Window &window, unsigned char &seen);
  static bool findLong(std::string_view text, std::string_view key, Window &window);
  Hit matchWindow(std::string_view text, std::string_view key, const Window &window, std::vector<int> *positions);
  Hit matchSingle(std::string_view text, std::size_t firstHit, unsigned char key, std::vector<int> *positions) const;
  Hit matchGreedy(std::string_view text, std::string_view key, std::size_t firstHit, std::size_t lastHit,
                  std::vector<int> *positions) const;
  template <typename Keywords>
  fuzzy::Match matchWeightedImpl(std::span<const WeightedField> fields, const Keywords &keywords, const Query &query);
  // The pattern as the core compares it: folded when it has non-ASCII bytes, ASCII lower-cased.
  void makeKey(std::string_view pattern, std::string &out) const;


  Scheme m_scheme;
  int m_bonusBoundaryWhite;
  int m_bonusBoundaryDelimiter;
  std::string m_delimiters;
  CharClass m_initialClass;
  CharClass m_classes[256]; // bytes of 0x80 and above are NonWord
  std::int8_t m_bonus[8][8];

  // Scratch, per window byte unless said otherwise. Within the budget a pattern has at most
  // sqrt(kMaxMatrixCells) bytes, so scores and run lengths fit 16 bits.
  std::vector<std::int16_t> m_h0; // first-row scores
  std::vector<std::int16_t> m_c0; // first-row run lengths
  std::vector<std::int8_t> m_b;   // bonus
  std::vector<std::int32_t> m_f;  // per pattern byte: its first occurrence
  std::string m_t;                // lower-cased window bytes
  std::vector<std::int16_t> m_h;  // pattern x width scores
  std::vector<std::int16_t> m_c;  // pattern x width run lengths
  std::string m_foldedText;
  std::string m_key; // the pattern folded and lower-cased
};

} // namespace fzf
