#include "server/search/fold_tables.h"
#include "server/search/fuzzy_matcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using fzf::CharClass;
using fzf::Matcher;
using fzf::Query;
using fzf::WeightedField;

namespace {

std::vector<std::string> alternativeTexts(const Query::Word &word) {
  std::vector<std::string> texts;
  for (const auto &alternative : word.alternatives)
    texts.push_back(alternative.text);
  return texts;
}

// The examples the scoring is built around, one pattern against one text.
TEST(FuzzyMatcher, WorkedExamples) {
  const struct {
    std::string text;
    std::string pattern;
    int score;
    int start;
    int end;
    bool aligned;
    std::optional<std::vector<int>> positions;
  } cases[] = {
      {"ab", "ab", 62, 0, 2, true, std::vector{0, 1}},
      {"gc", "gc", 62, 0, 2, true, {}},
      {"vsc", "vsc", 88, 0, 3, true, {}},
      // 37 of a perfect 62 is 59%: a list drops Google Chrome for "gc".
      {"google chrome", "gc", 37, 0, 8, true, std::vector{0, 7}},
      {"Visual Studio Code", "vsc", 72, 0, 15, true, std::vector{0, 7, 14}},
      {"Visual Studio Code", "VSC", 72, 0, 15, true, {}},
      {"google chrome", "gr", 25, 0, 10, false, std::vector{0, 9}},
      {"google chrome", "oo", 36, 1, 3, true, std::vector{1, 2}},
      // start is the window's first "f", not the start of the chosen alignment.
      {"firefox", "fox", 56, 0, 7, true, std::vector{0, 5, 6}},
      // One byte: the earliest of the best-placed occurrences, the capital after the space.
      {"abc Code", "c", 36, 4, 5, true, std::vector{4}},
      {"abc", "", 0, 0, 0, false, std::vector<int>{}},
      {"ab", "abc", 0, -1, -1, true, std::vector<int>{}},
      {"abc", "cb", 0, -1, -1, true, std::vector<int>{}},
      // Folding: positions are byte offsets of the unfolded text, é is two bytes.
      {"Café", "cafe", 114, 0, 5, true, std::vector{0, 1, 2, 3}},
      {"cafe", "CAFÉ", 114, 0, 4, true, std::vector{0, 1, 2, 3}},
      {"Ελλάδα", "ΕΛΛΆΔΑ", 296, 0, 12, true, {}},
      // Cyrillic capitals fold to small letters; every byte of 0x80 and above is punctuation to the
      // core, so each matched byte carries 8: 32 + 5 * 24.
      {"Кот Матроскин", "кот", 152, 0, 6, true, std::vector{0, 1, 2, 3, 4, 5}},
  };
  Matcher matcher;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.pattern + " in " + c.text);
    const fzf::Result r = matcher.match(c.text, c.pattern, true);
    EXPECT_EQ(r.score, c.score);
    EXPECT_EQ(r.start, c.start);
    EXPECT_EQ(r.end, c.end);
    EXPECT_EQ(r.aligned, c.aligned);
    if (c.positions) {
      EXPECT_EQ(r.positions, *c.positions);
    }
    // Positions cost nothing to leave out and change nothing else.
    const fzf::Result plain = matcher.match(c.text, c.pattern, false);
    EXPECT_TRUE(plain.positions.empty());
    EXPECT_EQ(plain.score, r.score);
    EXPECT_EQ(plain.aligned, r.aligned);
  }
}

TEST(FuzzyMatcher, WeightedExamples) {
  Matcher matcher;
  const struct {
    std::string query;
    std::vector<WeightedField> fields;
    fuzzy::Match expected;
  } cases[] = {
      {"gc", {{"Google Chrome", 1.0}}, {59, 59}},
      {"vsc", {{"Visual Studio Code", 1.0}}, {81, 81}},
      {"VSC", {{"Visual Studio Code", 1.0}}, {81, 81}},
      // The field's weight scales the score but not the coverage: 166 * 0.5 = 83 of 166.
      {"screen", {{"Color Picker", 1.0}, {"Pick colors from the screen", 0.5}}, {50, 100}},
      {"pick", {{"Color Picker", 1.0}, {"Pick colors from the screen", 0.5}}, {100, 100}},
      // Both words must match somewhere; the item scores as the sum over the sum of self-scores.
      {"code vis", {{"Visual Studio Code", 1.0}}, {100, 100}},
      {"code xyz", {{"Visual Studio Code", 1.0}}, {0, 0}},
      // The worse word decides the coverage: "gr" is not aligned in "google chrome".
      {"chrome gr", {{"google chrome", 1.0}}, {}},
      // Never above 100, whatever the weights.
      {"chrome", {{"Chrome", 2.5}}, {100, 100}},
      // Cyrillic and Greek words also match their Latin spellings, and the other way round.
      {"кот", {{"Kot", 1.0}}, {100, 100}},
      {"кот", {{"Cot", 1.0}}, {100, 100}},
      {"КОТ", {{"кот", 1.0}}, {100, 100}},
      {"θέμα", {{"Thema", 1.0}}, {100, 100}},
      {"cafe", {{"Café de Flore", 1.0}}, {100, 100}},
      {"   ", {{"anything", 1.0}}, {0, 0}},
      {"", {{"anything", 1.0}}, {0, 0}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.query);
    const Query query(c.query, matcher);
    fuzzy::Match expected = c.expected;
    if (c.query == "chrome gr") {
      // "gr": raw 25 of self 62 gives 40% but it is not aligned, so coverage 0.
      const int chromeSelf = matcher.match("chrome", "chrome").score;
      const int grSelf = matcher.match("gr", "gr").score;
      const int chrome = matcher.match("google chrome", "chrome").score;
      expected = {(chrome + 25) * 100 / (chromeSelf + grSelf), 0};
    }
    EXPECT_EQ(matcher.matchWeighted(c.fields, query), expected);
  }
}

TEST(FuzzyMatcher, KeywordsCountAsFieldsOfWeightPointSix) {
  Matcher matcher;
  const Query query("math", matcher);
  const WeightedField fields[] = {{"Calculator", 1.0}};
  const std::vector<std::string> keywords = {"numbers", "math"};
  const int self = matcher.match("math", "math").score;
  const fuzzy::Match m = matcher.matchWeighted(fields, keywords, query);
  EXPECT_EQ(m.score, static_cast<int>(static_cast<float>(self) * 0.6f) * 100 / self);
  EXPECT_EQ(m.coverage, 100);
  const std::vector<std::string_view> views = {"numbers", "math"};
  EXPECT_EQ(matcher.matchWeighted(fields, views, query), m);
  EXPECT_EQ(matcher.matchWeighted(fields, std::vector<std::string_view>{"numbers"}, query), fuzzy::Match{});
}

// The root search's fields: each weight as a float, each product and quotient truncated.
TEST(FuzzyMatcher, RootItemFieldsAndTheirWeights) {
  Matcher matcher;
  const Query query("terminal", matcher);
  const int self = matcher.match("terminal", "terminal").score; // 218
  const auto percent = [self](float weight) { return static_cast<int>(static_cast<float>(self) * weight) * 100 / self; };
  const std::vector<std::string> keyword = {"terminal"};
  const struct {
    const char *name;
    fzf::RootItemFields item;
    int score;
  } cases[] = {
      {"title", {.title = "Terminal"}, 100},
      {"second name", {.title = "Console", .secondName = "Terminal"}, 100},
      {"subtitle", {.title = "Console", .subtitle = "Terminal"}, percent(0.5f)},
      {"alias", {.title = "Console", .alias = "terminal"}, 100},
      {"keyword", {.title = "Console", .keywords = keyword}, percent(0.6f)},
      {"the best field counts", {.title = "Terminal", .subtitle = "Terminal", .keywords = keyword}, 100},
      {"nowhere", {.title = "Console", .subtitle = "shell"}, 0},
  };
  for (const auto &c : cases)
    EXPECT_EQ(matcher.matchRootItem(c.item, query).score, c.score) << c.name;
  EXPECT_EQ(percent(0.6f), 59);

  // Every word must match some field: one found only in a keyword is enough, one found nowhere
  // voids the match.
  const std::vector<std::string> code = {"code"};
  const fuzzy::Match both = matcher.matchRootItem({.title = "Visual", .keywords = code}, Query("visual code", matcher));
  EXPECT_GT(both.score, 0);
  EXPECT_EQ(both.coverage, 100);
  EXPECT_EQ(matcher.matchRootItem({.title = "Visual"}, Query("visual code", matcher)), fuzzy::Match{});
}

TEST(FuzzyMatcher, QueryWordsAndAlternatives) {
  Matcher matcher;
  const Query spaced("  a  b ", matcher);
  ASSERT_EQ(spaced.words().size(), 2u);
  EXPECT_EQ(spaced.words()[0].text, "a");
  EXPECT_EQ(spaced.words()[1].text, "b");
  EXPECT_EQ(spaced.text(), "  a  b ");
  EXPECT_FALSE(Query("   ", matcher).hasWords());
  EXPECT_FALSE(Query("", matcher).hasWords());

  const struct {
    std::string word;
    std::vector<std::string> alternatives;
  } cases[] = {
      {"кот", {"кот", "kot", "cot"}},
      {"Кот", {"Кот", "kot", "cot"}},
      {"щука", {"щука", "shuka", "shuca"}},
      {"ъ", {"ъ"}}, // the hard sign alone spells nothing
      {"Αθήνα", {"Αθήνα", "athina"}},
      {"café", {"café"}},
      {"plain", {"plain"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.word);
    const Query query(c.word, matcher);
    ASSERT_EQ(query.words().size(), 1u);
    EXPECT_EQ(alternativeTexts(query.words()[0]), c.alternatives);
    for (const auto &alternative : query.words()[0].alternatives)
      EXPECT_EQ(alternative.selfScore, matcher.match(alternative.text, alternative.text).score);
  }
}

TEST(FuzzyMatcher, DefaultBonusMatrix) {
  // Rows: previous class; columns: class, both in the order White, NonWord, Delimiter, Lower,
  // Upper, Letter, Number.
  const int expected[7][7] = {
      {10, 8, 10, 10, 10, 10, 10}, {10, 8, 8, 8, 8, 8, 8}, {10, 8, 9, 9, 9, 9, 9}, {10, 8, 8, 0, 7, 0, 7},
      {10, 8, 8, 0, 0, 0, 7},      {10, 8, 8, 0, 0, 0, 7}, {10, 8, 8, 0, 0, 0, 0},
  };
  Matcher matcher;
  for (int p = 0; p < 7; ++p)
    for (int c = 0; c < 7; ++c)
      EXPECT_EQ(matcher.bonusFor(static_cast<CharClass>(p), static_cast<CharClass>(c)), expected[p][c])
          << "previous " << p << ", class " << c;

  Matcher path(fzf::Scheme::Path);
  Matcher history(fzf::Scheme::History);
  EXPECT_EQ(path.bonusFor(CharClass::White, CharClass::Lower), 8);
  EXPECT_EQ(path.bonusFor(CharClass::Delimiter, CharClass::Lower), 9);
  EXPECT_EQ(history.bonusFor(CharClass::Delimiter, CharClass::Lower), 8);
  // Only "/" delimits paths, and a path's first byte counts as following one.
  EXPECT_EQ(path.match("a,b", "b").score, 16 + 2 * 8); // "," is mere punctuation there
  EXPECT_EQ(path.match("abc", "a").score, 16 + 2 * 9);
  EXPECT_EQ(matcher.match("abc", "a").score, 16 + 2 * 10);
}

TEST(FuzzyMatcher, DelimitersAndHumps) {
  Matcher matcher;
  // After a delimiter 9, after other punctuation 8, a camel hump 7, inside a word nothing.
  EXPECT_EQ(matcher.match("x/b", "b").score, 16 + 2 * 9);
  EXPECT_EQ(matcher.match("x-b", "b").score, 16 + 2 * 8);
  EXPECT_EQ(matcher.match("xB", "b").score, 16 + 2 * 7);
  EXPECT_EQ(matcher.match("x9", "9").score, 16 + 2 * 7);
  EXPECT_EQ(matcher.match("xb", "b").score, 16);
}

TEST(FoldTables, CountsOrderAndSamples) {
  const auto latin = fzf::tables::latinFolds();
  const auto translit = fzf::tables::transliterations();
  EXPECT_EQ(latin.size(), 690u);
  EXPECT_EQ(translit.size(), 92u);
  EXPECT_TRUE(std::is_sorted(latin.begin(), latin.end(), [](auto &a, auto &b) { return a.key <= b.key; }));
  EXPECT_TRUE(std::is_sorted(translit.begin(), translit.end(), [](auto &a, auto &b) { return a.key <= b.key; }));
  for (const auto &entry : latin) {
    EXPECT_GE(entry.key, 0xC0u);
    EXPECT_LE(entry.key, 0xFF61u);
    EXPECT_GT(entry.value, ' ');
    EXPECT_LT(static_cast<unsigned char>(entry.value), 0x7Fu);
  }
  const auto value = [&](char32_t key) {
    const auto it = std::find_if(latin.begin(), latin.end(), [&](auto &e) { return e.key == key; });
    return it == latin.end() ? '\0' : it->value;
  };
  EXPECT_EQ(value(U'À'), 'A');
  EXPECT_EQ(value(U'é'), 'e');
  EXPECT_EQ(value(U'Ｋ'), 'K');
  EXPECT_EQ(value(U'ß'), 's');
  EXPECT_EQ(value(U'Ø'), 'O');
  EXPECT_EQ(value(U'ł'), 'l');
  EXPECT_EQ(value(0xFF61), '.');
  EXPECT_EQ(value(U'×'), '\0'); // the multiplication sign is no letter
  EXPECT_EQ(value(U'Æ'), '\0');
}

TEST(FoldTables, CaseFoldingAndTransliteration) {
  const struct {
    char32_t from;
    char32_t to;
  } folds[] = {{U'Α', U'α'}, {U'Ω', U'ω'}, {U'Я', U'я'}, {U'Ё', U'ё'}, {U'Ђ', U'ђ'}, {U'ς', U'σ'},
               {U'Ґ', U'ґ'}, {U'Ά', U'ά'}, {U'Ώ', U'ώ'}, {U'Ϊ', U'ϊ'}, {U'A', U'A'}, {U'é', U'é'}};
  for (const auto &f : folds)
    EXPECT_EQ(fzf::foldCase(f.from), f.to) << static_cast<unsigned>(f.from);

  std::string out = "stale";
  EXPECT_TRUE(fzf::transliterate("кот", 0, out));
  EXPECT_EQ(out, "kot");
  EXPECT_TRUE(fzf::transliterate("кот", 1, out));
  EXPECT_EQ(out, "cot");
  EXPECT_TRUE(fzf::transliterate("ЖУК-42", 0, out)); // capitals through their small forms, the rest kept
  EXPECT_EQ(out, "zhuk-42");
  EXPECT_FALSE(fzf::transliterate("ъ", 0, out));
  EXPECT_EQ(out, "");
  EXPECT_FALSE(fzf::transliterate("abc", 0, out));
  EXPECT_EQ(out, "");

  Matcher matcher;
  EXPECT_EQ(matcher.normalizeText("Ελλάδα Ёлка Ǆ ＡＢＣ"), "ελλάδα ёлка Ǆ ABC");
  EXPECT_EQ(matcher.normalizeText("plain"), "plain");
}

TEST(FuzzyMatcher, BrokenUtf8StaysInsideTheText) {
  Matcher matcher;
  // A lead byte without its continuation is one byte on its own; offsets still map into the text.
  const std::string text = "caf\xC3(e \xE2\x82 x\xF0";
  for (std::string_view pattern : {"e", "cx", "(e", "fa"}) {
    const fzf::Result r = matcher.match(text, pattern, true);
    if (!r.matched())
      continue;
    EXPECT_GE(r.start, 0);
    EXPECT_LE(r.end, static_cast<int>(text.size()));
    for (int p : r.positions)
      EXPECT_LT(p, static_cast<int>(text.size()));
  }
  // A Latin-1 "é" is not valid UTF-8 but still folds to "e".
  EXPECT_TRUE(matcher.match("caf\xE9", "cafe").matched());
}

TEST(FuzzyMatcher, FindsEverySubsequenceAndNothingElse) {
  // Random texts around the lengths where the search changes method, against a plain check.
  Matcher matcher;
  std::uint32_t state = 12345;
  const auto next = [&] { return state = state * 1664525u + 1013904223u; };
  const std::string alphabet = "abcABC xyz-/\xC3\xA9";
  for (int round = 0; round < 20000; ++round) {
    std::string text(next() % 90, ' ');
    for (char &c : text)
      c = alphabet[next() % alphabet.size()];
    std::string pattern(1 + next() % 4, ' ');
    for (char &c : pattern)
      c = "abcxyz-"[next() % 7];
    // Lone bytes of "é" are broken UTF-8; a lone 0xC3 folds like U+00C3 to "A".
    const std::string folded(matcher.normalizeText(text));
    std::size_t at = 0;
    for (char c : folded)
      if (at < pattern.size() && (c == pattern[at] || c == pattern[at] - 32))
        ++at;
    const bool expected = at == pattern.size();
    const fzf::Result r = matcher.match(text, pattern, true);
    ASSERT_EQ(r.matched(), expected) << pattern << " in " << text;
    if (r.matched()) {
      ASSERT_EQ(r.positions.size(), pattern.size());
      ASSERT_TRUE(std::is_sorted(r.positions.begin(), r.positions.end()));
      ASSERT_LE(r.end, static_cast<int>(text.size()));
    }
    // A text's signature never rules out a text that matches.
    if (r.matched())
      ASSERT_TRUE(Query(pattern, matcher).mayMatch(fzf::signatureOf(text))) << pattern << " in " << text;
    // Past 64 bytes the search takes its other method; trailing blanks that the pattern does not
    // hold change nothing in where and how well it matches.
    const fzf::Result longer = matcher.match(text + std::string(70, ' '), pattern, true);
    ASSERT_EQ(longer.matched(), r.matched()) << pattern << " in " << text;
    ASSERT_EQ(longer.start, r.start) << pattern << " in " << text;
    ASSERT_EQ(longer.end, r.end) << pattern << " in " << text;
    ASSERT_EQ(longer.score, r.score) << pattern << " in " << text;
    ASSERT_EQ(longer.aligned, r.aligned) << pattern << " in " << text;
    ASSERT_EQ(longer.positions, r.positions) << pattern << " in " << text;
  }
}

TEST(FuzzyMatcher, SignaturesRuleOutOnlyTextsThatCannotMatch) {
  Matcher matcher;
  struct Case {
    const char *query;
    const char *text;
    bool possible;
  };
  const std::vector<Case> cases = {
      {"vsc", "Visual Studio Code", true},
      {"VSC", "visual studio code", true},
      {"vsc", "Notepad", false},
      {"sys set", "System Settings", true},
      {"sys set", "Sound Settings", false}, // no "y"
      {"c++", "Notepad++ (C)", true},
      {"c++", "Notepad (C)", false},
      {"2024", "report-2024-03.pdf", true},
      {"2025", "report-2024-03.pdf", false},
      {"cafe", "Café", true},              // folding may make any letter of a byte past ASCII
      {"кот", "kot", true},                // its Latin spelling
      {"кот", "cat", false},
      {"кот", "Кот", true},
      {"", "anything", true},              // no words: nothing to rule out
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.query) + " in " + c.text);
    const Query query(c.query, matcher);
    EXPECT_EQ(query.mayMatch(fzf::signatureOf(c.text)), c.possible);
    // Where it says a text cannot match, the matcher agrees.
    if (!c.possible) {
      const WeightedField fields[] = {{c.text, 1.0}};
      EXPECT_EQ(matcher.matchWeighted(fields, query).score, 0);
    }
  }
}

TEST(FuzzyMatcher, GreedyPastTheMatrixBudget) {
  Matcher matcher;
  // The same word at the end of a short and of a very long text scores the same, though the long
  // one is matched greedily.
  const std::string near = "a" + std::string(100, '.') + " abc";
  const std::string far = "a" + std::string(200'000, '.') + " abc";
  ASSERT_GT(3 * far.size(), fzf::kMaxMatrixCells);
  const fzf::Result exact = matcher.match(near, "abc", true);
  const fzf::Result greedy = matcher.match(far, "abc", true);
  EXPECT_EQ(exact.score, 16 + 2 * 10 + 2 * (16 + 10));
  EXPECT_EQ(greedy.score, exact.score);
  EXPECT_TRUE(greedy.aligned);
  const int offset = static_cast<int>(far.size() - near.size());
  EXPECT_EQ(greedy.positions, (std::vector<int>{offset + 102, offset + 103, offset + 104}));
  EXPECT_EQ(greedy.start, 0); // as with the matrices: where the pattern's first byte first occurs
  EXPECT_EQ(greedy.end, static_cast<int>(far.size()));

  // The greedy alignment obeys the same bonus rules: a run inside a word is not aligned.
  const std::string inside = "a" + std::string(200'000, ' ') + "xabc";
  const fzf::Result r = matcher.match(inside, "abc");
  EXPECT_EQ(r.score, 16 + 2 * 0 + 2 * (16 + 4));
  EXPECT_TRUE(r.aligned); // one run, no word start inside it
  EXPECT_FALSE(matcher.match("a" + std::string(200'000, ' ') + "xb x c", "abc").aligned);
}

TEST(FuzzyMatcher, OneMatcherPerThread) {
  Matcher *mine = &Matcher::threadInstance();
  EXPECT_EQ(&Matcher::threadInstance(), mine);
  EXPECT_EQ(mine->scheme(), fzf::Scheme::Default);
  Matcher *other = nullptr;
  std::thread([&] { other = &Matcher::threadInstance(); }).join();
  EXPECT_NE(other, mine);
}

} // namespace
