// The fuzzy matcher's scoring: the bonus table of a scheme, the search for the window a pattern
// occurs in (one pass over a short text with SSE2 where there is SSE2, memchr over a long one),
// the matrices over that window with the greedy fallback past their budget, and the queries with
// their spellings scored over weighted fields. The rules and worked examples are in
// fuzzy_matcher.h; what texts are folded to is fuzzy_folding.cpp's, the signatures that rule items
// out before this runs fuzzy_signature.cpp's.
#include "server/search/fuzzy_matcher.h"

#include "server/search/fuzzy_folding.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#define ORVANTA_FUZZY_SSE2 1
#endif

namespace fzf {

namespace {

constexpr std::size_t npos = std::string_view::npos;

// Texts up to this length are searched in one pass of our own rather than with memchr per pattern byte.
constexpr std::size_t kShortText = 64;

// The largest pattern the matrices ever see, and so the largest score they hold.
constexpr std::size_t kMaxMatrixPattern = [] {
  std::size_t m = 1;
  while ((m + 1) * (m + 1) <= kMaxMatrixCells)
    ++m;
  return m;
}();
static_assert(kScoreMatch + 10 * kBonusFirstCharMultiplier + (kMaxMatrixPattern - 1) * (kScoreMatch + 10) < 32767,
              "matrix scores must fit 16 bits");

template <typename T>
void growTo(std::vector<T> &buffer, std::size_t size) {
  if (buffer.size() < size)
    buffer.resize(size);
}

void growTo(std::string &buffer, std::size_t size) {
  if (buffer.size() < size)
    buffer.resize(size);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Matcher set-up

Matcher::Matcher(Scheme scheme) : m_scheme(scheme) {
  switch (scheme) {
  case Scheme::Path:
    m_bonusBoundaryWhite = 8;
    m_bonusBoundaryDelimiter = 9;
    m_delimiters = "/";
    m_initialClass = CharClass::Delimiter;
    break;
  case Scheme::History:
    m_bonusBoundaryWhite = 8;
    m_bonusBoundaryDelimiter = 8;
    m_delimiters = "/,:;|";
    m_initialClass = CharClass::White;
    break;
  case Scheme::Default:
  default:
    m_bonusBoundaryWhite = 10;
    m_bonusBoundaryDelimiter = 9;
    m_delimiters = "/,:;|";
    m_initialClass = CharClass::White;
    break;
  }

  for (int b = 0; b < 256; ++b) {
    CharClass cls = CharClass::NonWord; // also every byte of 0x80 and above: no locale lookups
    if (b >= 'a' && b <= 'z')
      cls = CharClass::Lower;
    else if (b >= 'A' && b <= 'Z')
      cls = CharClass::Upper;
    else if (b >= '0' && b <= '9')
      cls = CharClass::Number;
    else if (b == ' ' || b == '\t' || b == '\n' || b == '\v' || b == '\f' || b == '\r')
      cls = CharClass::White;
    else if (b < 0x80 && m_delimiters.find(static_cast<char>(b)) != std::string::npos)
      cls = CharClass::Delimiter;
    m_classes[b] = cls;
  }

  std::memset(m_bonus, 0, sizeof m_bonus);
  constexpr CharClass all[] = {CharClass::White, CharClass::NonWord, CharClass::Delimiter, CharClass::Lower,
                               CharClass::Upper, CharClass::Letter,  CharClass::Number};
  for (CharClass p : all) {
    for (CharClass c : all) {
      int bonus = 0;
      // A word start: any class past NonWord, delimiters included, as the default matrix has it.
      if (c != CharClass::White && c != CharClass::NonWord && p == CharClass::White)
        bonus = m_bonusBoundaryWhite;
      else if (c != CharClass::White && c != CharClass::NonWord && p == CharClass::NonWord)
        bonus = kBonusBoundary;
      else if (c != CharClass::White && c != CharClass::NonWord && p == CharClass::Delimiter)
        bonus = m_bonusBoundaryDelimiter;
      else if ((p == CharClass::Lower && (c == CharClass::Upper || c == CharClass::Number)) ||
               (p != CharClass::Lower && p != CharClass::Number && c == CharClass::Number))
        bonus = kBonusCamel123;
      else if (c == CharClass::NonWord || c == CharClass::Delimiter)
        bonus = kBonusBoundary;
      else if (c == CharClass::White)
        bonus = m_bonusBoundaryWhite;
      m_bonus[static_cast<int>(p)][static_cast<int>(c)] = static_cast<std::int8_t>(bonus);
    }
  }
}

Matcher &Matcher::threadInstance() {
  thread_local Matcher instance(Scheme::Default);
  return instance;
}

std::size_t Matcher::scratchBytes() const {
  return (m_h0.capacity() + m_c0.capacity() + m_h.capacity() + m_c.capacity()) * sizeof(std::int16_t) +
         m_b.capacity() + m_f.capacity() * sizeof(std::int32_t) + m_t.capacity() + m_foldedText.capacity() +
         m_key.capacity();
}

std::string_view Matcher::normalizeText(std::string_view text) {
  if (!hasHighBytes(text))
    return text;
  foldInto(text, m_foldedText);
  return m_foldedText;
}

void Matcher::makeKey(std::string_view pattern, std::string &out) const {
  if (hasHighBytes(pattern))
    foldInto(pattern, out);
  else
    out.assign(pattern);
  for (char &c : out)
    c = static_cast<char>(asciiLower(static_cast<unsigned char>(c)));
}

// ---------------------------------------------------------------------------------------------
// Matching

Result Matcher::match(std::string_view text, std::string_view pattern, bool wantPositions) {
  makeKey(pattern, m_key);
  Result result;
  static_cast<Hit &>(result) = matchFolded(text, m_key, wantPositions ? &result.positions : nullptr);
  return result;
}

Result Matcher::fuzzyMatchV2(std::string_view text, std::string_view pattern, bool wantPositions) {
  m_key.assign(pattern);
  for (char &c : m_key)
    c = static_cast<char>(asciiLower(static_cast<unsigned char>(c)));
  Result result;
  static_cast<Hit &>(result) = matchKey(text, m_key, wantPositions ? &result.positions : nullptr);
  return result;
}

// Folding is needed only when the text has a byte of 0x80 or above (a folded pattern needs no
// more: folding ASCII changes nothing). A short text is searched before it is checked: the search
// sees every byte anyway, and most texts fail it.
[[gnu::always_inline]] inline Hit Matcher::matchFolded(std::string_view text, std::string_view key, std::vector<int> *positions) {
  if (key.empty() || text.size() < key.size())
    return matchKey(text, key, positions);
  Window window;
  if (text.size() <= kShortText) {
    unsigned char seen = 0;
    const bool found = findShort(text, key, window, seen);
    if (!(seen & 0x80))
      return found ? matchWindow(text, key, window, positions) : Hit{};
  } else if (!hasHighBytes(text)) {
    return matchKey(text, key, positions);
  }

  foldInto(text, m_foldedText);
  Hit hit = matchKey(m_foldedText, key, positions);
  if (hit.start >= 0) {
    OffsetMapper mapper(text);
    hit.start = mapper.map(hit.start);
    if (positions)
      for (int &position : *positions)
        position = mapper.map(position);
    hit.end = mapper.map(hit.end);
  }
  return hit;
}

bool Matcher::mayOccur(std::string_view text, std::string_view key) {
  // Folding never lengthens a text, and the key is folded already.
  if (key.empty())
    return true;
  if (text.size() < key.size())
    return false;
  Window window;
  if (text.size() <= kShortText) {
    unsigned char seen = 0;
    return findShort(text, key, window, seen) || (seen & 0x80);
  }
  return hasHighBytes(text) || findLong(text, key, window);
}

Hit Matcher::matchKey(std::string_view text, std::string_view key, std::vector<int> *positions) {
  if (key.empty())
    return {0, 0, 0, false};
  if (text.size() < key.size())
    return {};
  Window window;
  unsigned char seen = 0;
  const bool found = text.size() <= kShortText ? findShort(text, key, window, seen) : findLong(text, key, window);
  return found ? matchWindow(text, key, window, positions) : Hit{};
}

// The earliest complete match going forward, either case of each pattern byte. `seen` collects
// the top bits of every byte of the text, found or not, so that the caller knows whether the text
// needs folding without looking at it again.
#ifdef ORVANTA_FUZZY_SSE2
namespace {

// Up to 15 bytes into a zeroed block without a library call: two fixed-size copies that overlap.
void copySmall(unsigned char *to, const unsigned char *from, std::size_t n) {
  if (n >= 8) {
    std::memcpy(to, from, 8);
    std::memcpy(to + n - 8, from + n - 8, 8);
  } else if (n >= 4) {
    std::memcpy(to, from, 4);
    std::memcpy(to + n - 4, from + n - 4, 4);
  } else {
    for (std::size_t i = 0; i < n; ++i)
      to[i] = from[i];
  }
}

} // namespace

// The text is loaded once, as at most four blocks of sixteen bytes (the last overlapping the one
// before rather than reading past the text), and each pattern byte becomes one 64-bit mask of
// where it occurs: the subsequence is then a walk over the masks.
[[gnu::always_inline]] inline bool Matcher::findShort(std::string_view text, std::string_view key, Window &window, unsigned char &seen) {
  static_assert(kShortText <= 64, "one bit per byte of a short text");
  const unsigned char *p = bytesOf(text);
  const auto *k = bytesOf(key);
  const std::size_t N = text.size();
  const std::size_t M = key.size();
  __m128i blocks[4];
  unsigned shifts[4];
  int count = 0;
  if (N >= 16) {
    for (std::size_t at = 0;; at += 16) {
      const std::size_t from = std::min(at, N - 16);
      blocks[count] = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + from));
      shifts[count++] = static_cast<unsigned>(from);
      if (from + 16 >= N)
        break;
    }
  } else {
    alignas(16) unsigned char small[16] = {};
    copySmall(small, p, N);
    blocks[0] = _mm_load_si128(reinterpret_cast<const __m128i *>(small));
    shifts[0] = 0;
    count = 1;
  }
  const std::uint64_t inText = N >= 64 ? ~0ull : (1ull << N) - 1;
  unsigned high = 0;
  for (int b = 0; b < count; ++b)
    high |= static_cast<unsigned>(_mm_movemask_epi8(blocks[b]));
  seen = high ? 0x80 : 0;
  std::uint64_t allowed = inText;
  for (std::size_t pi = 0; pi < M; ++pi) {
    const unsigned char c = k[pi];
    const __m128i want = _mm_set1_epi8(static_cast<char>(c));
    const __m128i lower = _mm_set1_epi8(static_cast<char>(isAsciiLower(c) ? 0x20 : 0)); // 'A'-'Z' to 'a'-'z' only
    std::uint64_t hits = 0;
    for (int b = 0; b < count; ++b)
      hits |= std::uint64_t(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_or_si128(blocks[b], lower), want))))
              << shifts[b];
    hits &= allowed;
    if (!hits)
      return false;
    const unsigned at = static_cast<unsigned>(std::countr_zero(hits));
    if (pi == 0)
      window.firstHit = at;
    window.lastHit = at;
    allowed = at >= 63 ? 0 : allowed & (~0ull << (at + 1));
  }
  return true;
}
#else
[[gnu::always_inline]] inline bool Matcher::findShort(std::string_view text, std::string_view key, Window &window, unsigned char &seen) {
  const unsigned char *p = bytesOf(text);
  const auto *k = bytesOf(key);
  const std::size_t N = text.size();
  const std::size_t M = key.size();
  std::size_t i = 0;
  unsigned bits = 0;
  for (std::size_t pi = 0; pi < M; ++pi, ++i) {
    const unsigned char b = k[pi];
    const unsigned char fold = isAsciiLower(b) ? 0x20 : 0; // only 'A'-'Z' become 'a'-'z' by it
    while (i < N && static_cast<unsigned char>(p[i] | fold) != b)
      bits |= p[i++];
    if (i == N) {
      seen = static_cast<unsigned char>(bits & 0x80);
      return false;
    }
    bits |= p[i];
    if (pi == 0)
      window.firstHit = i;
  }
  window.lastHit = i - 1;
  for (; i < N; ++i)
    bits |= p[i];
  seen = static_cast<unsigned char>(bits & 0x80);
  return true;
}
#endif

bool Matcher::findLong(std::string_view text, std::string_view key, Window &window) {
  const unsigned char *p = bytesOf(text);
  const auto *k = bytesOf(key);
  const std::size_t N = text.size();
  std::size_t from = 0;
  for (std::size_t pi = 0; pi < key.size(); ++pi) {
    const unsigned char b = k[pi];
    const void *hit = std::memchr(p + from, b, N - from);
    std::size_t idx = hit ? static_cast<std::size_t>(static_cast<const unsigned char *>(hit) - p) : N;
    if (isAsciiLower(b)) {
      if (const void *upper = std::memchr(p + from, b - 32, idx - from))
        idx = static_cast<std::size_t>(static_cast<const unsigned char *>(upper) - p);
    }
    if (idx >= N)
      return false;
    if (pi == 0)
      window.firstHit = idx;
    window.lastHit = idx;
    from = idx + 1;
  }
  return true;
}

Hit Matcher::matchWindow(std::string_view text, std::string_view key, const Window &window,
                                  std::vector<int> *positions) {
  const std::size_t M = key.size();
  const std::size_t N = text.size();
  const unsigned char *p = bytesOf(text);
  const auto *k = bytesOf(key);
  const std::size_t firstHit = window.firstHit;
  const std::size_t lastHit = window.lastHit;
  if (M == 1)
    return matchSingle(text, firstHit, k[0], positions);

  // The window runs on to the last occurrence of the last pattern byte, with one byte of context
  // before the first.
  const unsigned char last = k[M - 1];
  const unsigned char lastUpper = isAsciiLower(last) ? static_cast<unsigned char>(last - 32) : last;
  std::size_t windowEnd = lastHit + 1;
  for (std::size_t i = N; i-- > lastHit + 1;) {
    if (p[i] == last || p[i] == lastUpper) {
      windowEnd = i + 1;
      break;
    }
  }
  const std::size_t ws = firstHit > 0 ? firstHit - 1 : 0;
  const std::size_t W = windowEnd - ws;
  if (M * W > kMaxMatrixCells)
    return matchGreedy(text, key, firstHit, lastHit, positions);

  // First pass: lower-cased bytes, bonuses, first occurrences and the first row.
  growTo(m_t, W);
  growTo(m_b, W);
  growTo(m_h0, W);
  growTo(m_c0, W);
  growTo(m_f, M);
  char *T = m_t.data();
  std::int8_t *B = m_b.data();
  std::int16_t *H0 = m_h0.data();
  std::int16_t *C0 = m_c0.data();
  std::int32_t *F = m_f.data();

  const unsigned char first = k[0];
  std::size_t pidx = 0;
  unsigned char pchar = first;
  std::size_t lastIdx = 0;
  std::int32_t prevH0 = 0;
  bool inGap = false;
  CharClass prevClass = m_initialClass;
  for (std::size_t i = 0; i < W; ++i) {
    const unsigned char c = p[ws + i];
    const CharClass cls = m_classes[c];
    const unsigned char lc = asciiLower(c);
    const int bonus = bonusFor(prevClass, cls);
    prevClass = cls;
    T[i] = static_cast<char>(lc);
    B[i] = static_cast<std::int8_t>(bonus);
    if (lc == pchar) {
      if (pidx < M) {
        F[pidx] = static_cast<std::int32_t>(i);
        ++pidx;
        pchar = k[std::min(pidx, M - 1)];
      }
      lastIdx = i;
    }
    if (lc == first) {
      prevH0 = kScoreMatch + bonus * kBonusFirstCharMultiplier;
      C0[i] = 1;
      inGap = false;
    } else {
      prevH0 = std::max(prevH0 + (inGap ? kScoreGapExtension : kScoreGapStart), 0);
      C0[i] = 0;
      inGap = true;
    }
    H0[i] = static_cast<std::int16_t>(prevH0);
  }
  if (pidx != M)
    return {};

  // The matrices over [f0, lastIdx]; cells left of a row's first occurrence stay zero.
  const std::size_t f0 = static_cast<std::size_t>(F[0]);
  const std::size_t width = lastIdx - f0 + 1;
  growTo(m_h, M * width);
  growTo(m_c, M * width);
  std::int16_t *H = m_h.data();
  std::int16_t *C = m_c.data();
  std::copy(H0 + f0, H0 + lastIdx + 1, H);
  std::copy(C0 + f0, C0 + lastIdx + 1, C);

  std::int32_t best = 0;
  std::size_t bestCol = 0;
  for (std::size_t row = 1; row < M; ++row) {
    const unsigned char pc = k[row];
    const std::size_t f = static_cast<std::size_t>(F[row]);
    std::int16_t *Hrow = H + row * width;
    std::int16_t *Crow = C + row * width;
    const std::int16_t *Hup = Hrow - width;
    const std::int16_t *Cup = Crow - width;
    std::fill(Hrow, Hrow + (f - f0), std::int16_t{0});
    std::fill(Crow, Crow + (f - f0), std::int16_t{0});
    const bool lastRow = row == M - 1;
    bool gap = false;
    std::int32_t left = 0;
    for (std::size_t j = f; j <= lastIdx; ++j) {
      const std::size_t col = j - f0;
      const std::int32_t s2 = left + (gap ? kScoreGapExtension : kScoreGapStart);
      std::int32_t s1 = 0;
      std::int32_t run = 0;
      if (static_cast<unsigned char>(T[j]) == pc) {
        s1 = std::int32_t{Hup[col - 1]} + kScoreMatch;
        std::int32_t b = B[j];
        run = std::int32_t{Cup[col - 1]} + 1;
        if (run > 1) {
          const std::int32_t fb = B[j - static_cast<std::size_t>(run) + 1];
          if (b >= kBonusBoundary && b > fb)
            run = 1; // a new word starts inside the run: count from here
          else
            b = std::max({b, static_cast<std::int32_t>(kBonusConsecutive), fb});
        }
        if (s1 + b < s2) {
          s1 += B[j];
          run = 0;
        } else {
          s1 += b;
        }
      }
      Crow[col] = static_cast<std::int16_t>(run);
      gap = s1 < s2;
      const std::int32_t score = std::max({s1, s2, 0});
      Hrow[col] = static_cast<std::int16_t>(score);
      left = score;
      if (lastRow && score > best) {
        best = score;
        bestCol = col;
      }
    }
  }

  // Backtrace from the best cell: which bytes were matched, and whether the match is aligned.
  Hit hit;
  hit.start = static_cast<int>(ws + f0);
  hit.end = static_cast<int>(ws + f0 + bestCol + 1);
  hit.score = best;
  if (positions) {
    positions->clear();
    positions->reserve(M);
  }
  bool unalignedRun = false; // a run of matched bytes starts inside a word
  std::size_t laterMatch = npos;
  std::size_t i = M - 1;
  std::size_t j = f0 + bestCol;
  bool preferMatch = true;
  while (true) {
    const std::size_t row = i * width;
    const std::size_t col = j - f0;
    const std::size_t fi = static_cast<std::size_t>(F[i]);
    const std::int32_t s = H[row + col];
    const std::int32_t s1 = i > 0 && j >= fi ? H[row - width + col - 1] : 0;
    const std::int32_t s2 = j > fi ? H[row + col - 1] : 0;
    if (s > s1 && (s > s2 || (s == s2 && preferMatch))) {
      if (positions)
        positions->push_back(static_cast<int>(ws + j));
      if (laterMatch != npos && laterMatch != j + 1 && B[laterMatch] == 0)
        unalignedRun = true;
      laterMatch = j;
      if (i == 0)
        break;
      --i;
    }
    preferMatch = C[row + col] > 1 || (row + width + col + 1 < M * width && C[row + width + col + 1] > 0);
    --j;
  }
  if (B[laterMatch] == 0)
    unalignedRun = true;
  bool wordStartInside = false;
  for (std::size_t x = laterMatch + 1; x <= f0 + bestCol; ++x) {
    if (B[x] > 0) {
      wordStartInside = true;
      break;
    }
  }
  hit.aligned = !wordStartInside || !unalignedRun;
  if (positions)
    std::reverse(positions->begin(), positions->end());
  return hit;
}

// One byte: the earliest of its occurrences with the highest bonus. No buffers, so any length.
Hit Matcher::matchSingle(std::string_view text, std::size_t firstHit, unsigned char key,
                                  std::vector<int> *positions) const {
  const unsigned char *p = bytesOf(text);
  const std::size_t n = text.size();
  const unsigned char upper = isAsciiLower(key) ? static_cast<unsigned char>(key - 32) : key;
  int best = 0;
  std::size_t bestAt = firstHit;
  for (std::size_t i = firstHit; i < n; ++i) {
    if (p[i] != key && p[i] != upper)
      continue;
    const CharClass previous = i > 0 ? m_classes[p[i - 1]] : m_initialClass;
    const int score = kScoreMatch + bonusFor(previous, m_classes[p[i]]) * kBonusFirstCharMultiplier;
    if (score > best) {
      best = score;
      bestAt = i;
    }
  }
  if (positions)
    positions->assign(1, static_cast<int>(bestAt));
  return {static_cast<int>(bestAt), static_cast<int>(bestAt + 1), best, true};
}

// Past the matrix budget: the leftmost complete match, narrowed from its end back to the latest
// start, scored along that one alignment with the same rules as the matrices. The running score
// never drops below zero, as a matrix cell never does, so the two kinds of result compare.
Hit Matcher::matchGreedy(std::string_view text, std::string_view key, std::size_t firstHit,
                                  std::size_t lastHit, std::vector<int> *positions) const {
  const unsigned char *p = bytesOf(text);
  const auto *k = bytesOf(key);
  const std::size_t M = key.size();

  std::size_t start = firstHit;
  std::size_t pidx = M - 1;
  for (std::size_t i = lastHit + 1; i-- > firstHit;) {
    if (asciiLower(p[i]) == k[pidx]) {
      if (pidx == 0) {
        start = i;
        break;
      }
      --pidx;
    }
  }

  if (positions) {
    positions->clear();
    positions->reserve(M);
  }
  int score = 0;
  bool inGap = false;
  int run = 0;
  int runBonus = 0;
  bool wordStartInside = false;
  bool unalignedRun = false;
  std::size_t previousMatch = npos;
  CharClass prevClass = start > 0 ? m_classes[p[start - 1]] : m_initialClass;
  pidx = 0;
  for (std::size_t i = start; i <= lastHit && pidx < M; ++i) {
    const CharClass cls = m_classes[p[i]];
    const int bonus = bonusFor(prevClass, cls);
    prevClass = cls;
    if (previousMatch != npos && bonus > 0)
      wordStartInside = true;
    if (asciiLower(p[i]) != k[pidx]) {
      score = std::max(score + (inGap ? kScoreGapExtension : kScoreGapStart), 0);
      inGap = true;
      run = 0;
      runBonus = 0;
      continue;
    }
    if (bonus == 0 && (previousMatch == npos || previousMatch + 1 != i))
      unalignedRun = true;
    int b = bonus;
    if (run == 0) {
      runBonus = bonus;
    } else if (bonus >= kBonusBoundary && bonus > runBonus) {
      runBonus = bonus; // a new word starts inside the run
    } else {
      b = std::max({bonus, kBonusConsecutive, runBonus});
    }
    score += kScoreMatch + (pidx == 0 ? b * kBonusFirstCharMultiplier : b);
    inGap = false;
    ++run;
    ++pidx;
    previousMatch = i;
    if (positions)
      positions->push_back(static_cast<int>(i));
  }
  // `start` means what it means for the matrices: the first occurrence of the first pattern byte.
  return {static_cast<int>(firstHit), static_cast<int>(lastHit + 1), score, !wordStartInside || !unalignedRun};
}

// ---------------------------------------------------------------------------------------------
// Queries and weighted fields

Query::Query(std::string_view text, Matcher &matcher) : m_text(text) {
  std::size_t pos = 0;
  while (pos <= text.size()) {
    std::size_t end = text.find(' ', pos);
    if (end == std::string_view::npos)
      end = text.size();
    if (end > pos) {
      const std::string_view token = text.substr(pos, end - pos);
      Word word;
      word.text.assign(token);
      auto addAlternative = [&](std::string spelling) {
        Alternative alternative;
        alternative.selfScore = matcher.match(spelling, spelling).score;
        matcher.makeKey(spelling, alternative.key);
        alternative.signature = signatureOf(alternative.key);
        alternative.text = std::move(spelling);
        word.alternatives.push_back(std::move(alternative));
      };
      addAlternative(word.text);

      if (hasTransliteration(token)) {
        for (int variant = 0; variant < 2; ++variant) {
          std::string spelling;
          if (!transliterate(token, variant, spelling))
            continue;
          const bool known = std::any_of(word.alternatives.begin(), word.alternatives.end(),
                                         [&](const Alternative &a) { return a.text == spelling; });
          if (!known)
            addAlternative(std::move(spelling));
        }
      }
      m_words.push_back(std::move(word));
    }
    pos = end + 1;
  }
  for (std::size_t i = 0; i < m_words.size(); ++i) {
    if (m_words[i].alternatives.size() == 1)
      m_required |= m_words[i].alternatives.front().signature;
    else
      m_spelledWords.push_back(i);
  }
}

fuzzy::Match Matcher::matchWeighted(std::span<const WeightedField> fields, const Query &query) {
  return matchWeightedImpl(fields, std::span<const std::string_view>(), query);
}

fuzzy::Match Matcher::matchWeighted(std::span<const WeightedField> fields, std::span<const std::string_view> keywords,
                                    const Query &query) {
  return matchWeightedImpl(fields, keywords, query);
}

fuzzy::Match Matcher::matchWeighted(std::span<const WeightedField> fields, std::span<const std::string> keywords,
                                    const Query &query) {
  return matchWeightedImpl(fields, keywords, query);
}

fuzzy::Match Matcher::matchRootItem(const RootItemFields &item, const Query &query) {
  const WeightedField fields[] = {{item.title, 1.0}, {item.secondName, 1.0}, {item.subtitle, 0.5}, {item.alias, 1.0}};
  return matchWeightedImpl(std::span<const WeightedField>(fields), item.keywords, query);
}

template <typename Keywords>
[[gnu::always_inline]] inline fuzzy::Match Matcher::matchWeightedImpl(std::span<const WeightedField> fields, const Keywords &keywords,
                                        const Query &query) {
  if (!query.hasWords())
    return {};
  // With several words, one that occurs nowhere rules the item out before any is scored: the
  // scoring of the others (their matrices) would be spent for nothing.
  if (query.words().size() > 1) {
    for (const Query::Word &word : query.words()) {
      const bool occurs = std::any_of(word.alternatives.begin(), word.alternatives.end(), [&](const Query::Alternative &a) {
        if (a.selfScore <= 0)
          return false;
        for (const WeightedField &field : fields)
          if (mayOccur(field.text, a.key))
            return true;
        for (const auto &keyword : keywords)
          if (mayOccur(keyword, a.key))
            return true;
        return false;
      });
      if (!occurs)
        return {};
    }
  }
  const float keywordWeight = static_cast<float>(kKeywordWeight);
  std::int64_t total = 0;
  std::int64_t selfTotal = 0;
  std::int32_t coverage = 100;
  for (const Query::Word &word : query.words()) {
    bool found = false;
    int chosen = 0;
    int chosenSelf = 0;
    int chosenPercent = 0;
    int alignedPercent = 0;
    for (const Query::Alternative &alternative : word.alternatives) {
      if (alternative.selfScore <= 0)
        continue;
      int best = 0;        // the best weighted score over the fields
      int bestAligned = 0; // the best raw score among aligned results
      auto score = [&](std::string_view text, float weight) {
        const Hit r = matchFolded(text, alternative.key, nullptr);
        if (r.score <= 0)
          return;
        best = std::max(best, static_cast<int>(static_cast<float>(r.score) * weight));
        if (r.aligned)
          bestAligned = std::max(bestAligned, r.score);
      };
      for (const WeightedField &field : fields)
        score(field.text, static_cast<float>(field.weight));
      for (const auto &keyword : keywords)
        score(keyword, keywordWeight);

      if (best > 0) {
        const int percent = best * 100 / alternative.selfScore;
        if (!found || percent > chosenPercent) {
          found = true;
          chosen = best;
          chosenSelf = alternative.selfScore;
          chosenPercent = percent;
        }
      }
      // Most texts match no spelling: they are rejected without a division.
      if (bestAligned > 0)
        alignedPercent = std::max(alignedPercent, bestAligned * 100 / alternative.selfScore);
    }
    if (!found)
      return {};
    total += chosen;
    selfTotal += chosenSelf;
    coverage = std::min(coverage, alignedPercent);
  }
  if (selfTotal == 0)
    return {};
  return {static_cast<std::int32_t>(std::min<std::int64_t>(total * 100 / selfTotal, 100)), coverage};
}

} // namespace fzf
