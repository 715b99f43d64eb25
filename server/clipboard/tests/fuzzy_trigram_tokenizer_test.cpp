// The "fuzzy_trigram" tokenizer as FTS5 sees it: created and called through the connection's
// fts5_api (xFindTokenizer), then inside a real FTS5 table. Its folding is compared, code point by
// code point, with the linked SQLite's own trigram tokenizer.
#include "server/clipboard/fuzzy_trigram_tokenizer.h"
#include "server/clipboard/unicode_fold.h"
#include "server/core/database.h"

#include <QList>
#include <QString>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

// What the tokenizer handed to its callback for one token. start and end are byte offsets into the
// UTF-8 input, end exclusive, so "é" counts for two. The defaulted equality compares all four
// fields, so a right text with a wrong offset still fails a case.
struct Token {
  std::string text;
  bool colocated = false;
  int start = 0;
  int end = 0;

  bool operator==(const Token &) const = default;
  // GoogleTest finds this operator when it prints a failed comparison, so a mismatch reads like
  // "to" colocated 2-5.
  friend std::ostream &operator<<(std::ostream &out, const Token &token) {
    return out << '"' << token.text << '"' << (token.colocated ? " colocated " : " ") << token.start << '-'
               << token.end;
  }
};

// tok expects a token that opens a new position, col one that shares the position of the token
// before it. The difference matters to phrases, which FTS5 matches by position.
Token tok(std::string text, int start, int end) { return {std::move(text), false, start, end}; }
Token col(std::string text, int start, int end) { return {std::move(text), true, start, end}; }

// tokenizeResult keeps its SQLITE_OK when creation fails, because tokenize() returns before it
// runs the tokenizer. A test therefore has to look at createResult as well.
struct Tokenized {
  int createResult = SQLITE_OK;
  int tokenizeResult = SQLITE_OK;
  std::vector<Token> tokens;
};

fts5_api *fts5Api(sqlite3 *connection) {
  fts5_api *api = nullptr;
  sqlite3_stmt *statement = nullptr;
  if (sqlite3_prepare_v2(connection, "SELECT fts5(?1)", -1, &statement, nullptr) == SQLITE_OK) {
    // FTS5 hands out its api through this pointer: the step below writes to the address bound
    // here. The type string has to be exactly "fts5_api_ptr", otherwise SQLite gives the function
    // a null pointer and api stays null.
    sqlite3_bind_pointer(statement, 1, static_cast<void *>(&api), "fts5_api_ptr", nullptr);
    sqlite3_step(statement);
  }
  // Also reached when the prepare failed; finalizing a null statement does nothing.
  sqlite3_finalize(statement);
  return api;
}

// The xToken callback. The token need not end in a zero byte, so the string is built from its
// length. Any result other than SQLITE_OK would end the tokenizing early.
int collect(void *context, int flags, const char *token, int length, int start, int end) {
  static_cast<std::vector<Token> *>(context)->push_back(
      {std::string(token, std::size_t(length)), (flags & FTS5_TOKEN_COLOCATED) != 0, start, end});
  return SQLITE_OK;
}

class FuzzyTrigramTokenizerTest : public testing::Test {
protected:
  // Gives each test its own in-memory database. A fatal failure here makes GoogleTest skip the
  // test body, so the tests can use connection and api without checking them.
  void SetUp() override {
    auto opened = db::open(":memory:");
    ASSERT_TRUE(opened) << opened.error();
    connection = std::move(*opened);
    // Has to come before any find(), which looks the name up on this connection. This one call
    // provides both "fuzzy_trigram" and "substring_gram"; 0 means success.
    ASSERT_EQ(registerFuzzyTrigramTokenizer(connection.get()), 0);
    api = fts5Api(connection.get());
    ASSERT_NE(api, nullptr);
  }

  // A named tokenizer of this connection, as FTS5 would find it.
  fts5_tokenizer find(const char *name, void **userData) {
    // userData receives the context registered with the tokenizer, which has to be passed back to
    // xCreate.
    fts5_tokenizer tokenizer{};
    EXPECT_EQ(api->xFindTokenizer(api, name, userData, &tokenizer), SQLITE_OK) << name;
    return tokenizer;
  }

  // Runs one whole life of a tokenizer: find, create, tokenize, delete. options alternates names
  // and values as FTS5 would pass them, and query chooses between the flags for a MATCH term and
  // for stored text, which give different tokens for skip-grams, five-grams and substring grams.
  Tokenized tokenize(const std::vector<const char *> &options, bool query, const std::string &text,
                     const char *name = "fuzzy_trigram") {
    void *userData = nullptr;
    const fts5_tokenizer tokenizer = find(name, &userData);
    Tokenized result;
    Fts5Tokenizer *instance = nullptr;
    // xCreate takes a pointer to non-const elements, which the const options cannot give, hence
    // the copy.
    std::vector<const char *> arguments = options;
    result.createResult = tokenizer.xCreate(userData, arguments.data(), int(arguments.size()), &instance);
    if (result.createResult != SQLITE_OK) {
      // A refused creation has to leave no instance behind, since nothing is deleted on this path.
      EXPECT_EQ(instance, nullptr);
      return result;
    }
    // The length is passed apart from the text so that a zero byte inside it reaches the
    // tokenizer, which the zero byte cases depend on.
    result.tokenizeResult =
        tokenizer.xTokenize(instance, &result.tokens, query ? FTS5_TOKENIZE_QUERY : FTS5_TOKENIZE_DOCUMENT,
                            text.c_str(), int(text.size()), collect);
    tokenizer.xDelete(instance);
    return result;
  }

  db::Connection connection;
  // Belongs to the connection above and is valid only while that is open.
  fts5_api *api = nullptr;
};

struct TokenizeCase {
  const char *name;
  std::vector<const char *> options;
  bool query;
  std::string text;
  std::vector<Token> tokens;
};

// The same options the table in the full-text test below is created with.
const std::vector<const char *> kIndexOptions = {"remove_diacritics", "2"};
const std::vector<const char *> kFiveOptions = {"remove_diacritics", "2", "fivegrams", "1"};

// Letters of neighbouring words form one run, with punctuation and spaces left out. A token ends
// where the next letter of the run starts, or at the end of the text: in "Hello, World!" the "llo"
// starts at byte 2 and ends at 7, where the W is, and "rld" ends at 13, behind the exclamation
// mark. Words under three letters follow the run's trigrams as colocated tokens, unless such a
// word is the whole run, as "ab" is.
TEST_F(FuzzyTrigramTokenizerTest, TokensWithPositionsAndOffsets) {
  // The skeleton cases drop repeated letters and vowels, except a vowel that starts a word:
  // "bookkeeper" becomes b, k, p, r at bytes 0, 3, 7 and 9, so "bkp" spans 0 to 9, and "ai" leaves
  // "a". Malformed UTF-8 is not an error: a bad lead byte, a cut sequence and a surrogate become
  // U+FFFD, while a stray 0x80 is taken as U+0080.
  const std::vector<TokenizeCase> cases = {
      {"words across punctuation",
       kIndexOptions,
       false,
       "Hello, World!",
       {tok("hel", 0, 3), tok("ell", 1, 4), tok("llo", 2, 7), tok("low", 3, 8), tok("owo", 4, 9), tok("wor", 7, 10),
        tok("orl", 8, 11), tok("rld", 9, 13)}},
      {"short words colocated after the run",
       kIndexOptions,
       false,
       "a to be",
       {tok("ato", 0, 5), tok("tob", 2, 6), tok("obe", 3, 7), col("a", 0, 2), col("to", 2, 5), col("be", 5, 7)}},
      {"empty text", kIndexOptions, false, "", {}},
      {"separators only", kIndexOptions, false, " ,.;-\t\n", {}},
      {"one short word is the run", kIndexOptions, false, "ab", {tok("ab", 0, 2)}},
      {"two one-letter words", kIndexOptions, false, "a b", {tok("ab", 0, 3), col("a", 0, 2), col("b", 2, 3)}},
      {"two two-letter words",
       kIndexOptions,
       false,
       "ab cd",
       {tok("abc", 0, 4), tok("bcd", 1, 5), col("ab", 0, 3), col("cd", 3, 5)}},
      {"multi-byte offsets, diacritics removed",
       kIndexOptions,
       false,
       "Ünïcödé",
       {tok("uni", 0, 5), tok("nic", 2, 6), tok("ico", 3, 8), tok("cod", 5, 9), tok("ode", 6, 11)}},
      {"diacritics kept by default", {}, false, "ÉtÉ", {tok("été", 0, 5)}},
      {"remove_diacritics 1 is 2", {"remove_diacritics", "1"}, false, "Crème", {tok("cre", 0, 4), tok("rem", 1, 5), tok("eme", 2, 6)}},
      {"combining mark dropped", kIndexOptions, false, "e\xCC\x81t\xC3\xA9", {tok("ete", 0, 6)}},
      {"case kept", {"case_sensitive", "1"}, false, "AbC d", {tok("AbC", 0, 4), tok("bCd", 1, 5), col("d", 4, 5)}},
      {"option names without case", {"CASE_SENSITIVE", "0", "Remove_Diacritics", "2"}, false, "ÀB", {tok("ab", 0, 3)}},
      {"CJK flushes the run", kIndexOptions, false, "ab東cd", {tok("ab", 0, 2), tok("東", 2, 5), tok("cd", 5, 7)}},
      {"three CJK characters",
       kIndexOptions,
       false,
       "東京都",
       {tok("東", 0, 3), tok("京", 3, 6), tok("都", 6, 9)}},
      {"full-width forms stand alone", kIndexOptions, false, "Ａb", {tok("ａ", 0, 3), tok("b", 3, 4)}},
      {"skip-grams in documents",
       {"skipgrams", "1"},
       false,
       "abcd",
       {tok("abc", 0, 3), col("abd", 0, 4), col("acd", 0, 4), tok("bcd", 1, 4)}},
      {"no skip-grams in queries", {"skipgrams", "1"}, true, "abcd", {tok("abc", 0, 3), tok("bcd", 1, 4)}},
      {"skeleton", {"skeleton", "1"}, false, "bookkeeper", {tok("bkp", 0, 9), tok("kpr", 3, 10)}},
      {"skeleton short word", {"skeleton", "1"}, false, "ai xyz", {tok("axy", 0, 5), tok("xyz", 3, 6), col("a", 0, 3)}},
      {"text ends at a zero byte", kIndexOptions, false, std::string("ab\0cd", 5), {tok("ab", 0, 3)}},
      {"invalid lead byte", kIndexOptions, false, "a\xFF" "b", {tok("a\xEF\xBF\xBD" "b", 0, 3)}},
      {"truncated sequence", kIndexOptions, false, "ab\xC3", {tok("ab\xEF\xBF\xBD", 0, 3)}},
      {"stray continuation byte", kIndexOptions, false, "a\x80" "b", {tok("a\xC2\x80" "b", 0, 3)}},
      {"surrogate", kIndexOptions, false, "\xED\xA0\x80", {tok("\xEF\xBF\xBD", 0, 3)}},
      // Five-grams: colocated with the trigram where they start in documents; a plain query run of
      // five or more asks for them alone, anything else keeps its trigrams and short words.
      {"five-grams in documents",
       kFiveOptions,
       false,
       "Ab-cdef",
       {tok("abc", 0, 4), col("abcde", 0, 6), tok("bcd", 1, 5), col("bcdef", 1, 7), tok("cde", 3, 6),
        tok("def", 4, 7), col("ab", 0, 3)}},
      {"five-grams of a query", kFiveOptions, true, "abc-déf", {tok("abcde", 0, 7), tok("bcdef", 1, 8)}},
      {"a five-letter query is one five-gram", kFiveOptions, true, "notes", {tok("notes", 0, 5)}},
      {"a four-letter query keeps its trigrams", kFiveOptions, true, "note", {tok("not", 0, 3), tok("ote", 1, 4)}},
      {"a query with a short word keeps its trigrams",
       kFiveOptions,
       true,
       "ab cdefg",
       {tok("abc", 0, 4), tok("bcd", 1, 5), tok("cde", 3, 6), tok("def", 4, 7), tok("efg", 5, 8), col("ab", 0, 3)}},
      {"a query with CJK keeps its trigrams",
       kFiveOptions,
       true,
       "abcdef東",
       {tok("abc", 0, 3), tok("bcd", 1, 4), tok("cde", 2, 5), tok("def", 3, 6), tok("東", 6, 9)}},
  };
  // The token lists are compared whole and in order, so an extra, missing or moved token fails.
  // The checks do not abort, and each further case still runs.
  for (const TokenizeCase &c : cases) {
    SCOPED_TRACE(c.name);
    const Tokenized result = tokenize(c.options, c.query, c.text);
    EXPECT_EQ(result.createResult, SQLITE_OK);
    EXPECT_EQ(result.tokenizeResult, SQLITE_OK);
    EXPECT_EQ(result.tokens, c.tokens);
  }
}

// Keeping case and removing diacritics exclude each other in either order. The other rows are a
// name without a value, values outside the accepted ones and an unknown name. "10" shows that a
// value is not judged by its first digit alone.
TEST_F(FuzzyTrigramTokenizerTest, BadOptionsRefuseCreation) {
  const std::vector<std::vector<const char *>> refused = {
      {"case_sensitive", "1", "remove_diacritics", "1"},
      {"remove_diacritics", "2", "case_sensitive", "1"},
      {"remove_diacritics"},
      {"case_sensitive", "2"},
      {"remove_diacritics", "3"},
      {"skipgrams", "yes"},
      {"skeleton", "10"},
      {"skeleton", ""},
      {"tokenchars", "-"},
      {"fivegrams", "2"},
  };
  for (const auto &options : refused) {
    SCOPED_TRACE(testing::PrintToString(options));
    EXPECT_EQ(tokenize(options, false, "abc").createResult, SQLITE_ERROR);
  }
}

// A run of n letters gives n - 2 trigrams. The 1500 letters are split into 1024 and 476, which
// gives 1022 and 474 tokens; an uncut run would give 1498.
TEST_F(FuzzyTrigramTokenizerTest, RunsAreCutAt1024CodePoints) {
  std::string text;
  for (int i = 0; i < 1500; ++i)
    text += char('a' + i % 26);
  const Tokenized result = tokenize(kIndexOptions, false, text);
  ASSERT_EQ(result.tokens.size(), std::size_t(1022 + 474));
  // The last trigram of the first run starts at 1021, and the next token already starts at 1024.
  // No trigram starts at 1022 or 1023, as it would need letters from both sides of the cut.
  EXPECT_EQ(result.tokens[1021], tok(text.substr(1021, 3), 1021, 1024));
  EXPECT_EQ(result.tokens[1022], tok(text.substr(1024, 3), 1024, 1027));
  for (const Token &token : result.tokens)
    EXPECT_FALSE(token.start < 1024 && token.end > 1024) << token;
  EXPECT_EQ(result.tokens.back(), tok(text.substr(1497, 3), 1497, 1500));
}

// Seventy one-letter words form one run of 70 letters, so 68 trigrams are expected whatever the
// limit on short words is.
TEST_F(FuzzyTrigramTokenizerTest, OnlyTheFirst64ShortWordsAreIndexedWhole) {
  std::string text;
  for (int i = 0; i < 70; ++i)
    text += std::string(1, char('a' + i % 26)) + ' ';
  const Tokenized result = tokenize(kIndexOptions, false, text);
  std::vector<Token> colocated;
  for (const Token &token : result.tokens) {
    if (token.colocated)
      colocated.push_back(token);
  }
  EXPECT_EQ(result.tokens.size() - colocated.size(), std::size_t(68)); // every letter still in a trigram
  ASSERT_EQ(colocated.size(), std::size_t(64));
  EXPECT_EQ(colocated.front(), col("a", 0, 2));
  EXPECT_EQ(colocated.back(), col("l", 126, 128)); // word 64 is the 12th letter of the third round
}

TEST_F(FuzzyTrigramTokenizerTest, CallbackErrorStopsTokenizing) {
  void *userData = nullptr;
  const fts5_tokenizer tokenizer = find("fuzzy_trigram", &userData);
  Fts5Tokenizer *instance = nullptr;
  ASSERT_EQ(tokenizer.xCreate(userData, nullptr, 0, &instance), SQLITE_OK);
  int calls = 0;
  // A lambda without captures converts to the plain function pointer xTokenize needs, so the
  // counter travels through the context argument.
  const auto refuse = [](void *context, int, const char *, int, int, int) {
    ++*static_cast<int *>(context);
    return SQLITE_ABORT;
  };
  // The callback's own code has to come back unchanged. The text holds more tokens after "abc", so
  // a tokenizer that carried on would raise the count above one.
  EXPECT_EQ(tokenizer.xTokenize(instance, &calls, 0, "abcdef 東", 10, refuse), SQLITE_ABORT);
  EXPECT_EQ(calls, 1);
  tokenizer.xDelete(instance);
}

// The linked SQLite's own folding, read through its trigram tokenizer: "xy" followed by the code
// point gives one trigram whose third character is the folded code point, or none when it folds
// to nothing.
TEST_F(FuzzyTrigramTokenizerTest, FoldingEqualsTheLinkedSqlite) {
  void *userData = nullptr;
  const fts5_tokenizer trigram = find("trigram", &userData);
  // Both settings are compared, since removing diacritics changes what a code point folds to.
  for (const bool removeDiacritics : {false, true}) {
    const char *options[] = {"remove_diacritics", removeDiacritics ? "2" : "0"};
    Fts5Tokenizer *instance = nullptr;
    ASSERT_EQ(trigram.xCreate(userData, options, 2, &instance), SQLITE_OK);
    int mismatches = 0;
    // Zero is left out, being the value that stands for "folds to nothing" below. The count of
    // mismatches starts again for each setting and ends the pass at ten, so a wrong table does not
    // print a failure for every code point.
    for (std::uint32_t c = 1; c <= 0x10FFFF && mismatches < 10; ++c) {
      if ((c >= 0xD800 && c <= 0xDFFF) || c == 0xFFFE || c == 0xFFFF)
        continue; // the reader turns these into U+FFFD before folding
      std::vector<Token> tokens;
      const std::string text = "xy" + QString(QChar::fromUcs4(char32_t(c))).toStdString();
      ASSERT_EQ(trigram.xTokenize(instance, &tokens, 0, text.c_str(), int(text.size()), collect), SQLITE_OK);
      // Stays 0 when no token came: with the third character folded away only "xy" is left, too
      // short for a trigram. For U+0041 the text "xyA" gives "xya", and the expected value is
      // U+0061.
      std::uint32_t expected = 0;
      if (!tokens.empty()) {
        // Counted in code points rather than UTF-16 units, so a character beyond U+FFFF is still
        // one element and the folded one is at index 2.
        const QList<uint> folded = QString::fromStdString(tokens.front().text).toUcs4();
        ASSERT_EQ(folded.size(), 3) << std::hex << c;
        expected = folded[2];
      }
      const std::uint32_t actual = fts5fold::fold(c, removeDiacritics);
      if (actual != expected) {
        ++mismatches;
        ADD_FAILURE() << std::hex << "U+" << c << " folds to " << actual << ", SQLite gives " << expected
                      << (removeDiacritics ? " (diacritics removed)" : "");
      }
    }
    trigram.xDelete(instance);
  }
}

// What the clipboard index is for: terms found across word boundaries, short words, folding.
TEST_F(FuzzyTrigramTokenizerTest, FullTextTableMatchesLikeTheClipboardIndex) {
  ASSERT_TRUE(db::exec(connection.get(),
                       "CREATE VIRTUAL TABLE t USING fts5(content, tokenize='fuzzy_trigram remove_diacritics 2');"
                       "INSERT INTO t(content) VALUES ('hello world'), ('go to it'), ('Crème Brûlée'), "
                       "('東京タワー'), ('Straße 12');"));
  struct Case {
    const char *match;
    std::vector<std::string> rows;
  };
  // The double quotes make each term an FTS5 string, whose tokens have to stand at consecutive
  // positions. "lowo" needs "low" then "owo", which exist because the run crosses the space. "to"
  // is found through the colocated short word. "worlds" fails on "lds" and "hellx" on "llx", so
  // one missing trigram is enough to reject a row.
  const std::vector<Case> cases = {
      {"\"lowo\"", {"hello world"}},
      {"\"hello world\"", {"hello world"}},
      {"\"to\"", {"go to it"}},
      {"\"it\"", {"go to it"}},
      {"\"CREME\"", {"Crème Brûlée"}},
      {"\"brulee\"", {"Crème Brûlée"}},
      {"\"京タ\"", {"東京タワー"}},
      {"\"worlds\"", {}},
      {"\"hellx\"", {}},
      {"\"e12\"", {"Straße 12"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.match);
    db::Statement statement = db::prepare(connection.get(), "SELECT content FROM t WHERE t MATCH ?1 ORDER BY rowid");
    ASSERT_TRUE(statement);
    // SQLITE_STATIC makes SQLite keep the pointer without copying; the terms are string literals
    // and outlive the statement.
    sqlite3_bind_text(statement.get(), 1, c.match, -1, SQLITE_STATIC);
    std::vector<std::string> rows;
    int rc;
    while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW)
      rows.emplace_back(reinterpret_cast<const char *>(sqlite3_column_text(statement.get(), 0)));
    // The last result tells the end of the rows from an error. Without this check a failing query
    // would pass the cases that expect no rows.
    EXPECT_EQ(rc, SQLITE_DONE) << db::errorMessage(connection.get());
    EXPECT_EQ(rows, c.rows);
  }
}

TEST(FuzzyTrigramRegistrationTest, ConnectionWithoutFts5ApiFails) {
  // A null connection has to be answered with the failure code instead of being used.
  EXPECT_EQ(registerFuzzyTrigramTokenizer(nullptr), 1);
}

} // namespace

// "substring_gram": every code point and neighbouring pair, only ASCII letters lowered, in
// documents; a query of up to two code points is one token, a longer one its pairs.
TEST_F(FuzzyTrigramTokenizerTest, SubstringGrams) {
  // Spaces and punctuation count as text here, and no token is colocated. Each code point of a
  // document is followed by the pair that starts at it, with offsets ending exactly where the text
  // does: "Ab é" gives "a" 0-1, "ab" 0-2, "b" 1-2 and so on. In a query "a-B" gives just "a-" and
  // "-b", which a document containing it holds as pairs.
  const std::vector<TokenizeCase> cases = {
      {"document", {}, false, "Ab é", {tok("a", 0, 1), tok("ab", 0, 2), tok("b", 1, 2), tok("b ", 1, 3),
                                      tok(" ", 2, 3), tok(" é", 2, 5), tok("é", 3, 5)}},
      {"only ASCII lowered", {}, false, "ÉQ", {tok("É", 0, 2), tok("Éq", 0, 3), tok("q", 2, 3)}},
      {"zero bytes are text", {}, false, std::string("a\0", 2), {tok("a", 0, 1), tok(std::string("a\0", 2), 0, 2),
                                                                  tok(std::string("\0", 1), 1, 2)}},
      {"empty document", {}, false, "", {}},
      {"one code point query", {}, true, "Q", {tok("q", 0, 1)}},
      {"two code point query", {}, true, "Qé", {tok("qé", 0, 3)}},
      {"longer query", {}, true, "a-B", {tok("a-", 0, 2), tok("-b", 1, 3)}},
  };
  for (const TokenizeCase &c : cases) {
    SCOPED_TRACE(c.name);
    const Tokenized result = tokenize(c.options, c.query, c.text, "substring_gram");
    EXPECT_EQ(result.createResult, SQLITE_OK);
    EXPECT_EQ(result.tokenizeResult, SQLITE_OK);
    EXPECT_EQ(result.tokens, c.tokens);
  }
  // An option pair the tokenizer does not take refuses creation, as with "fuzzy_trigram".
  EXPECT_EQ(tokenize({"detail", "none"}, false, "a", "substring_gram").createResult, SQLITE_ERROR);
}
