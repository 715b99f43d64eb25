// "fuzzy_trigram", the FTS5 tokenizer of the clipboard history's full-text index.
//
// A text becomes overlapping trigrams of its word characters (ASCII letters and digits and every
// non-ASCII character), folded like SQLite's unicode61 tokenizer, with the ASCII separators between
// words left out. A query term is therefore found wherever its word characters stand in sequence,
// also across spaces and punctuation: "lowo" matches "hello world". CJK characters are tokens of
// their own, and words of one or two characters are also indexed whole (colocated), so that short
// terms still find them.
//
// Options, in name/value pairs (names without regard to ASCII case, values one character):
//   case_sensitive 0|1        default 0
//   remove_diacritics 0|1|2   default 0; 1 and 2 both remove them; needs case folding
//   skipgrams 0|1             documents also get the two trigrams that skip one character
//   skeleton 0|1              words are first reduced to their consonant skeleton
//   fivegrams 0|1             documents also get the five-gram starting at every trigram (colocated),
//                             and a query of one plain run of five or more characters asks for its
//                             five-grams instead of its trigrams
//
// Each tokenize call keeps its whole state in fixed buffers of its own, so one instance serves
// several calls at once and nothing is allocated per call. Runs of word characters are cut at
// 1024 code points; no trigram spans a cut.
#pragma once

#include <sqlite3.h>

// Also here: "substring_gram", the tokenizer of the index for short search terms, which are
// matched as plain substrings (ASCII case ignored): every code point and every pair of neighbouring
// code points of a text, ASCII letters lowered. It takes no options.
//
// Registers both tokenizers on the connection: 0 on success, 1 when the connection has no FTS5 API
// or a tokenizer cannot be created.
int registerFuzzyTrigramTokenizer(sqlite3 *connection);
