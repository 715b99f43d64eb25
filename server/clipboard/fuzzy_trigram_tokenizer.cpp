#include "server/clipboard/fuzzy_trigram_tokenizer.h"

#include "server/clipboard/unicode_fold.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>

namespace {

struct FuzzyTrigramTokenizer {
  int fold;        // 1: fold case
  int diacritics;  // 0: keep, 2: remove
  int skipGrams;   // 1: documents also get the skip-grams
  int skeleton;    // 1: words become their consonant skeleton
  int fivegrams;   // 1: documents also get the five-gram at every trigram's place; see queryFivegrams
};

using TokenCallback = int (*)(void *, int, const char *, int, int, int);

constexpr int kMaxRun = 1024;
constexpr int kMaxShortWords = 64;

// The value bits of a UTF-8 lead byte from 0xC0 on, as SQLite's reader takes them.
constexpr unsigned char kLeadBits[64] = {
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f,
    0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x1b, 0x1c, 0x1d, 0x1e, 0x1f,
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f,
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x00, 0x01, 0x02, 0x03, 0x00, 0x01, 0x00, 0x00,
};

bool isAsciiWordCharacter(std::uint32_t c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// CJK scripts have no spaces between words, so their characters are indexed one by one.
bool standsAlone(std::uint32_t c) {
  return (c >= 0x3000 && c <= 0x30FF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) ||
         (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x2EBEF) ||
         (c >= 0x2F800 && c <= 0x2FA1F) || (c >= 0x30000 && c <= 0x3134F);
}

bool isSkeletonVowel(std::uint32_t c) { return c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u'; }

// SQLite's encoder: four bytes for anything past the basic plane, whatever its size.
char *writeUtf8(char *out, std::uint32_t c) {
  if (c < 0x80) {
    *out++ = char(c);
  } else if (c < 0x800) {
    *out++ = char(0xC0 | ((c >> 6) & 0x1F));
    *out++ = char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    *out++ = char(0xE0 | ((c >> 12) & 0x0F));
    *out++ = char(0x80 | ((c >> 6) & 0x3F));
    *out++ = char(0x80 | (c & 0x3F));
  } else {
    *out++ = char(0xF0 | ((c >> 18) & 0x07));
    *out++ = char(0x80 | ((c >> 12) & 0x3F));
    *out++ = char(0x80 | ((c >> 6) & 0x3F));
    *out++ = char(0x80 | (c & 0x3F));
  }
  return out;
}

// One tokenize call. The run holds the word characters read since the last flush, separators left
// out; words are its stretches between separators, and short words (one or two code points) are
// remembered to be emitted whole after the run's trigrams.
class Tokenizing {
public:
  Tokenizing(void *context, TokenCallback callback, bool skipGrams, bool skeleton, bool fivegrams)
      : m_context(context), m_callback(callback), m_skipGrams(skipGrams), m_skeleton(skeleton),
        m_fivegrams(fivegrams) {}

  bool full() const { return m_count == kMaxRun; }

  void append(std::uint32_t c, int offset) {
    m_run[m_count] = c;
    m_offsets[m_count] = offset;
    ++m_count;
  }

  void finishWord() {
    if (m_count == m_wordStart)
      return;
    if (m_skeleton) {
      // "bookkeeper" -> "bkpr": the first code point, then no vowel and no repeat of the last kept.
      int kept = m_wordStart + 1;
      std::uint32_t last = m_run[m_wordStart];
      for (int i = m_wordStart + 1; i < m_count; ++i) {
        if (isSkeletonVowel(m_run[i]) || m_run[i] == last)
          continue;
        last = m_run[i];
        m_run[kept] = m_run[i];
        m_offsets[kept] = m_offsets[i];
        ++kept;
      }
      m_count = kept;
    }
    const int length = m_count - m_wordStart;
    if (length <= 2 && m_shortWordCount < kMaxShortWords)
      m_shortWords[m_shortWordCount++] = {m_wordStart, length};
    m_wordStart = m_count;
  }

  // Emits the run's tokens and empties it; `end` is the end offset of its last code point.
  int flush(int end) {
    const int n = m_count;
    const int shortWords = m_shortWordCount;
    m_count = 0;
    m_wordStart = 0;
    m_shortWordCount = 0;
    m_flushCount = n;
    m_flushEnd = end;
    if (n == 0)
      return SQLITE_OK;
    if (n <= 2) {
      if (int rc = emitToken(0, {0, 1}, n, n))
        return rc;
    } else {
      for (int i = 0; i + 3 <= n; ++i) {
        if (int rc = emitToken(0, {i, i + 1, i + 2}, 3, i + 3))
          return rc;
        if (m_fivegrams && i + 5 <= n) {
          if (int rc = emitToken(FTS5_TOKEN_COLOCATED, {i, i + 1, i + 2, i + 3, i + 4}, 5, i + 5))
            return rc;
        }
        if (m_skipGrams && i + 3 < n) {
          if (int rc = emitToken(FTS5_TOKEN_COLOCATED, {i, i + 1, i + 3}, 3, i + 4))
            return rc;
          if (int rc = emitToken(FTS5_TOKEN_COLOCATED, {i, i + 2, i + 3}, 3, i + 4))
            return rc;
        }
      }
    }
    for (int w = 0; w < shortWords; ++w) {
      const ShortWord word = m_shortWords[w];
      if (n <= 2 && word.length == n)
        continue; // the run itself is that word
      if (int rc = emitToken(FTS5_TOKEN_COLOCATED, {word.start, word.start + 1}, word.length, word.start + word.length))
        return rc;
    }
    return SQLITE_OK;
  }

  int emitAlone(std::uint32_t c, int start, int end) {
    char token[4];
    const char *tokenEnd = writeUtf8(token, c);
    return m_callback(m_context, 0, token, int(tokenEnd - token), start, end);
  }

private:
  struct ShortWord {
    int start;
    int length;
  };

  // A token of the first `count` of these run indexes, starting where the first one starts and
  // ending where the code point at `endIndex` starts (or at the end of the run).
  int emitToken(int flags, std::array<int, 5> indexes, int count, int endIndex) {
    char token[20];
    char *out = token;
    for (int i = 0; i < count; ++i)
      out = writeUtf8(out, m_run[indexes[i]]);
    const int endOffset = endIndex < m_flushCount ? m_offsets[endIndex] : m_flushEnd;
    return m_callback(m_context, flags, token, int(out - token), m_offsets[indexes[0]], endOffset);
  }

  void *m_context;
  TokenCallback m_callback;
  bool m_skipGrams;
  bool m_skeleton;
  bool m_fivegrams;
  std::uint32_t m_run[kMaxRun];
  int m_offsets[kMaxRun];
  int m_count = 0;
  int m_wordStart = 0;
  ShortWord m_shortWords[kMaxShortWords];
  int m_shortWordCount = 0;
  // The run being flushed: its length and end offset.
  int m_flushCount = 0;
  int m_flushEnd = 0;
};

int createTokenizer(void *, const char **options, int count, Fts5Tokenizer **out) {
  *out = nullptr;
  auto *tokenizer = static_cast<FuzzyTrigramTokenizer *>(sqlite3_malloc(sizeof(FuzzyTrigramTokenizer)));
  if (!tokenizer)
    return SQLITE_NOMEM;
  *tokenizer = {1, 0, 0, 0, 0};
  int rc = SQLITE_OK;
  for (int i = 0; rc == SQLITE_OK && i < count; i += 2) {
    if (i + 1 >= count) {
      rc = SQLITE_ERROR;
      break;
    }
    const char *name = options[i];
    const char *value = options[i + 1];
    // The value as its one character when it is exactly one of `accepted`, else 0.
    const auto single = [value](const char *accepted) -> char {
      return value[0] != 0 && value[1] == 0 && std::strchr(accepted, value[0]) ? value[0] : 0;
    };
    if (sqlite3_stricmp(name, "case_sensitive") == 0) {
      const char v = single("01");
      v ? void(tokenizer->fold = v == '0') : void(rc = SQLITE_ERROR);
    } else if (sqlite3_stricmp(name, "remove_diacritics") == 0) {
      const char v = single("012");
      v ? void(tokenizer->diacritics = v == '0' ? 0 : 2) : void(rc = SQLITE_ERROR);
    } else if (sqlite3_stricmp(name, "skipgrams") == 0) {
      const char v = single("01");
      v ? void(tokenizer->skipGrams = v == '1') : void(rc = SQLITE_ERROR);
    } else if (sqlite3_stricmp(name, "fivegrams") == 0) {
      const char v = single("01");
      v ? void(tokenizer->fivegrams = v == '1') : void(rc = SQLITE_ERROR);
    } else if (sqlite3_stricmp(name, "skeleton") == 0) {
      const char v = single("01");
      v ? void(tokenizer->skeleton = v == '1') : void(rc = SQLITE_ERROR);
    } else {
      rc = SQLITE_ERROR;
    }
    // Diacritics are removed from folded code points only.
    if (rc == SQLITE_OK && tokenizer->diacritics != 0 && tokenizer->fold == 0)
      rc = SQLITE_ERROR;
  }
  if (rc != SQLITE_OK) {
    sqlite3_free(tokenizer);
    return rc;
  }
  *out = reinterpret_cast<Fts5Tokenizer *>(tokenizer);
  return SQLITE_OK;
}

void deleteTokenizer(Fts5Tokenizer *instance) { sqlite3_free(instance); }

int tokenizeRuns(const FuzzyTrigramTokenizer &tokenizer, void *context, int flags, const char *text, int length,
                 TokenCallback callback) {
  // Skip-grams help documents meet mistyped queries; a query made of them would match too much.
  const bool skipGrams = tokenizer.skipGrams && !(flags & FTS5_TOKENIZE_QUERY);
  const bool fivegrams = tokenizer.fivegrams && !(flags & FTS5_TOKENIZE_QUERY);
  Tokenizing state(context, callback, skipGrams, tokenizer.skeleton, fivegrams);

  const auto *bytes = reinterpret_cast<const unsigned char *>(text);
  const unsigned char *p = bytes;
  const unsigned char *end = bytes + (length > 0 ? length : 0);
  int lastRead = 0;
  while (p < end) {
    const int start = int(p - bytes);
    std::uint32_t c = *p++;
    if (c == 0) {
      // Text ends at a zero byte, which still counts as read.
      lastRead = start + 1;
      break;
    }
    // Read as SQLite reads: never fails, stray continuation bytes stand for themselves.
    if (c >= 0xC0) {
      c = kLeadBits[c - 0xC0];
      while (p < end && (*p & 0xC0) == 0x80)
        c = (c << 6) + (0x3F & *p++);
      if (c < 0x80 || (c & 0xFFFFF800) == 0xD800 || (c & 0xFFFFFFFE) == 0xFFFE)
        c = 0xFFFD;
    }
    lastRead = int(p - bytes);
    if (tokenizer.fold) {
      c = fts5fold::fold(c, tokenizer.diacritics != 0);
      if (c == 0)
        continue;
    }
    if (c < 0x80 && !isAsciiWordCharacter(c)) {
      state.finishWord();
      continue;
    }
    if (standsAlone(c)) {
      state.finishWord();
      if (int rc = state.flush(start))
        return rc;
      if (int rc = state.emitAlone(c, start, lastRead))
        return rc;
      continue;
    }
    if (state.full()) {
      state.finishWord();
      if (int rc = state.flush(start))
        return rc;
    }
    state.append(c, start);
  }
  state.finishWord();
  return state.flush(lastRead);
}

// The tokens of a query that is one plain phrase of trigrams: a single run with no short word and
// no CJK character, as long as no cut can fall inside it.
struct TrigramPhrase {
  static constexpr int kMaxTokens = kMaxRun - 2;
  char bytes[kMaxTokens][12];
  int lengths[kMaxTokens];
  int starts[kMaxTokens];
  int ends[kMaxTokens];
  int count = 0;
  bool plain = true;
};

int countCodePoints(const char *bytes, int length) {
  int count = 0;
  for (int i = 0; i < length; ++i)
    count += (static_cast<unsigned char>(bytes[i]) & 0xC0) != 0x80;
  return count;
}

// Where the last code point of a token starts.
int lastCodePoint(const char *bytes, int length) {
  int at = length - 1;
  while (at > 0 && (static_cast<unsigned char>(bytes[at]) & 0xC0) == 0x80)
    --at;
  return at;
}

int recordTrigram(void *context, int flags, const char *token, int length, int start, int end) {
  auto &phrase = *static_cast<TrigramPhrase *>(context);
  if (!phrase.plain)
    return SQLITE_OK;
  if (flags != 0 || phrase.count == TrigramPhrase::kMaxTokens || length > 12 || countCodePoints(token, length) != 3) {
    phrase.plain = false;
    return SQLITE_OK;
  }
  std::memcpy(phrase.bytes[phrase.count], token, std::size_t(length));
  phrase.lengths[phrase.count] = length;
  phrase.starts[phrase.count] = start;
  phrase.ends[phrase.count] = end;
  ++phrase.count;
  return SQLITE_OK;
}

// A query of five or more word characters in one plain run asks for its five-grams instead of its
// trigrams: the same characters in sequence, found through far rarer tokens, so a common word no
// longer walks the long position lists of trigrams like "ing". Five-grams at neighbouring places
// always lie in one run, so they only match where the text holds the term. Any other query keeps
// its trigrams, short words and CJK tokens exactly as before.
int tokenize(Fts5Tokenizer *instance, void *context, int flags, const char *text, int length,
             TokenCallback callback) {
  const auto &tokenizer = *reinterpret_cast<const FuzzyTrigramTokenizer *>(instance);
  if (!tokenizer.fivegrams || !(flags & FTS5_TOKENIZE_QUERY))
    return tokenizeRuns(tokenizer, context, flags, text, length, callback);
  // On the heap, made by the first query on a thread: inline, its kilobytes would be static TLS of
  // every thread of the program.
  thread_local const std::unique_ptr<TrigramPhrase> scratch = std::make_unique<TrigramPhrase>();
  TrigramPhrase &phrase = *scratch;
  phrase.count = 0;
  phrase.plain = true;
  if (int rc = tokenizeRuns(tokenizer, &phrase, flags, text, length, recordTrigram))
    return rc;
  if (!phrase.plain || phrase.count < 3)
    return tokenizeRuns(tokenizer, context, flags, text, length, callback);
  for (int i = 0; i + 2 < phrase.count; ++i) {
    char token[20];
    std::memcpy(token, phrase.bytes[i], std::size_t(phrase.lengths[i]));
    int tokenLength = phrase.lengths[i];
    for (int next : {i + 1, i + 2}) {
      const int from = lastCodePoint(phrase.bytes[next], phrase.lengths[next]);
      std::memcpy(token + tokenLength, phrase.bytes[next] + from, std::size_t(phrase.lengths[next] - from));
      tokenLength += phrase.lengths[next] - from;
    }
    if (int rc = callback(context, 0, token, tokenLength, phrase.starts[i], phrase.ends[i + 2]))
      return rc;
  }
  return SQLITE_OK;
}

// "substring_gram": every code point of a text and every pair of neighbouring ones, ASCII letters
// lowered and nothing else changed, for an index with no positions (detail=none). A short search
// term is a substring of a text exactly when its one or two code points are among the text's
// tokens, and a longer one only where all its pairs are. A query is taken as one term: up to two
// code points become one token, a longer one its pairs.
int createSubstringGram(void *, const char **, int count, Fts5Tokenizer **out) {
  *out = nullptr;
  if (count != 0)
    return SQLITE_ERROR;
  // FTS5 wants an instance; this tokenizer has no state.
  static int instance = 0;
  *out = reinterpret_cast<Fts5Tokenizer *>(&instance);
  return SQLITE_OK;
}

void deleteSubstringGram(Fts5Tokenizer *) {}

int tokenizeSubstringGrams(Fts5Tokenizer *, void *context, int flags, const char *text, int length,
                           TokenCallback callback) {
  const auto *bytes = reinterpret_cast<const unsigned char *>(text);
  const int end = length > 0 ? length : 0;
  // The code point at `at`: its bytes as they stand, a lead byte and the continuation bytes after it.
  const auto next = [&](int at) {
    int stop = at + 1;
    while (stop < end && (bytes[stop] & 0xC0) == 0x80)
      ++stop;
    return stop;
  };
  const auto lowered = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : char(c); };
  const bool query = flags & FTS5_TOKENIZE_QUERY;
  char token[16];
  const auto sendToken = [&](int from, int to) {
    // A code point is at most 4 bytes long in valid text; stray continuation bytes make it longer.
    int length = 0;
    for (int i = from; i < to && length < int(sizeof token); ++i)
      token[length++] = lowered(bytes[i]);
    return callback(context, 0, token, length, from, to);
  };
  if (query) {
    const int second = end > 0 ? next(0) : 0;
    if (end == 0 || second == end || next(second) == end)
      return end == 0 ? SQLITE_OK : sendToken(0, end);
  }
  for (int at = 0; at < end;) {
    const int after = next(at);
    if (!query) {
      if (int rc = sendToken(at, after))
        return rc;
    }
    if (after < end) {
      if (int rc = sendToken(at, next(after)))
        return rc;
    }
    at = after;
  }
  return SQLITE_OK;
}

} // namespace

int registerFuzzyTrigramTokenizer(sqlite3 *connection) {
  fts5_api *api = nullptr;
  sqlite3_stmt *statement = nullptr;
  if (sqlite3_libversion_number() >= 3020000) {
    if (sqlite3_prepare_v2(connection, "SELECT fts5(?1)", -1, &statement, nullptr) == SQLITE_OK) {
      sqlite3_bind_pointer(statement, 1, static_cast<void *>(&api), "fts5_api_ptr", nullptr);
      sqlite3_step(statement);
    }
  } else {
    // Libraries before 3.20 hand the pointer out as a blob. None that old is linked here, so this
    // path is never run by the tests.
    if (sqlite3_prepare_v2(connection, "SELECT fts5()", -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_bytes(statement, 0) == int(sizeof(api)))
      std::memcpy(static_cast<void *>(&api), sqlite3_column_blob(statement, 0), sizeof(api));
  }
  sqlite3_finalize(statement);
  if (!api)
    return 1;
  fts5_tokenizer callbacks{createTokenizer, deleteTokenizer, tokenize};
  fts5_tokenizer substringCallbacks{createSubstringGram, deleteSubstringGram, tokenizeSubstringGrams};
  return api->xCreateTokenizer(api, "fuzzy_trigram", api, &callbacks, nullptr) == SQLITE_OK &&
                 api->xCreateTokenizer(api, "substring_gram", api, &substringCallbacks, nullptr) == SQLITE_OK
             ? 0
             : 1;
}
