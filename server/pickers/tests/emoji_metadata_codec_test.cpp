// The emoji metadata file as text: what the writer puts out and what the reader takes or refuses.
#include "server/pickers/emoji_metadata.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Records = std::vector<EmojiMetadata>;

// Runs the emoji metadata writer and reader against two tables of named cases. A writer case pairs
// records with their exact text, and its test feeds the text it got back through the reader, so
// the two directions must agree. A reader case gives a text and either the records it yields or
// the beginning of its error. Case names become test names, so within a table they must be unique
// and hold only letters, digits and underscores.
struct WriteCase {
  const char *name;
  Records records;
  std::string text;
};

class EmojiMetadataWriter : public testing::TestWithParam<WriteCase> {};

// Compact, keys in field order, absent fields left out; and what is written reads back the same.
TEST_P(EmojiMetadataWriter, WritesTheFileTextAndReadsItBack) {
  // Starts non-empty so that a writer which appends to the string instead of replacing it fails
  // the comparison.
  std::string text = "left over from an earlier save";
  ASSERT_TRUE(writeEmojiMetadata(GetParam().records, text));
  EXPECT_EQ(text, GetParam().text);

  // The stale record must be gone after the read; if the reader appended, the Empty case would
  // come back with one record instead of none.
  Records back{{.emoji = "stale"}};
  ASSERT_TRUE(readEmojiMetadata(text, back));
  EXPECT_EQ(back, GetParam().records);
}

// visitCount is written even when it is 0, while the four fields after it appear only when set.
// AllFields is initialised by position and so depends on the order of the struct's fields.
// WidestNumbers holds 2^32-1 and 2^64-1; a detour through a double would round the second.
INSTANTIATE_TEST_SUITE_P(
    Cases, EmojiMetadataWriter,
    testing::Values(
        WriteCase{"Empty", {}, "[]"},
        WriteCase{"OnlyRequired", {{.emoji = "😀"}}, R"([{"emoji":"😀","visitCount":0}])"},
        WriteCase{"AllFields",
                  {{"😀", 7, 1700000000, 1700000100, "medium-dark", "party celebrate"}},
                  R"([{"emoji":"😀","visitCount":7,"pinnedAt":1700000000,"lastVisitedAt":1700000100,)"
                  R"("skinTone":"medium-dark","keyword":"party celebrate"}])"},
        WriteCase{"SomeLeftOut",
                  {{.emoji = "👍", .lastVisitedAt = 5, .keyword = "ok"}, {.emoji = "❤️", .pinnedAt = 9}},
                  R"([{"emoji":"👍","visitCount":0,"lastVisitedAt":5,"keyword":"ok"},)"
                  R"({"emoji":"❤️","visitCount":0,"pinnedAt":9}])"},
        WriteCase{"WidestNumbers",
                  {{.emoji = "a", .visitCount = 4294967295u, .pinnedAt = 18446744073709551615ull}},
                  R"([{"emoji":"a","visitCount":4294967295,"pinnedAt":18446744073709551615}])"},
        WriteCase{"Escapes", {{.emoji = "\"\\", .keyword = "line\nbreak"}},
                  R"([{"emoji":"\"\\","visitCount":0,"keyword":"line\nbreak"}])"}),
    [](const auto &info) { return std::string(info.param.name); });

struct CodecCase {
  const char *name;
  std::string text;
  Records records; // when the text reads
  // Null, the default, means the text must read. Any other pointer means it must fail, and then
  // records is not looked at.
  const char *error = nullptr; // the error name it fails with
};

class EmojiMetadataReader : public testing::TestWithParam<CodecCase> {};

TEST_P(EmojiMetadataReader, ReadsOrNamesTheError) {
  Records records;
  const auto result = readEmojiMetadata(GetParam().text, records);
  if (GetParam().error) {
    ASSERT_FALSE(result);
    // Only the beginning is compared, so the message may go on after the error's name.
    EXPECT_THAT(result.error(), testing::StartsWith(GetParam().error));
  } else {
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(records, GetParam().records);
  }
}

// Signs and fractions are refused, even the whole 2.0, and 4294967296 is one past the 32-bit
// maximum. null is taken for the four optional keys but not for the text or the count, though both
// may be missing altogether.
INSTANTIATE_TEST_SUITE_P(
    Cases, EmojiMetadataReader,
    testing::Values(
        CodecCase{"EmptyList", "[]", {}},
        CodecCase{"SpacesAndAnyKeyOrder", " [\n { \"visitCount\" : 2 ,\t\"emoji\" : \"a\" } ] ", {{.emoji = "a", .visitCount = 2}}},
        CodecCase{"Comments", "// pins\n[/* one */{\"emoji\":\"a\"}]", {{.emoji = "a"}}},
        CodecCase{"MissingKeysTakeDefaults", "[{}]", {{}}},
        CodecCase{"NullForTheOptionalKeys",
                 R"([{"emoji":"a","visitCount":1,"pinnedAt":null,"lastVisitedAt":null,"skinTone":null,"keyword":null}])",
                 {{.emoji = "a", .visitCount = 1}}},
        CodecCase{"KeywordsInThePlural", R"([{"emoji":"a","visitCount":1,"keywords":"x"}])", {}, "unknown_key"},
        CodecCase{"AnyOtherKey", R"([{"emoji":"a"},{"emoji":"b","tone":"dark"}])", {}, "unknown_key"},
        CodecCase{"NegativeCount", R"([{"emoji":"a","visitCount":-1}])", {}, "parse_number_failure"},
        CodecCase{"NegativeTime", R"([{"emoji":"a","pinnedAt":-5}])", {}, "parse_number_failure"},
        CodecCase{"FractionalCount", R"([{"emoji":"a","visitCount":1.5}])", {}, "parse_number_failure"},
        CodecCase{"FractionalTime", R"([{"emoji":"a","lastVisitedAt":2.0}])", {}, "parse_number_failure"},
        CodecCase{"SignedCount", R"([{"emoji":"a","visitCount":+1}])", {}, "parse_number_failure"},
        CodecCase{"CountPastItsWidth", R"([{"emoji":"a","visitCount":4294967296}])", {}, "parse_number_failure"},
        CodecCase{"NullText", R"([{"emoji":null}])", {}, "expected_quote"},
        CodecCase{"NullCount", R"([{"emoji":"a","visitCount":null}])", {}, ""},
        CodecCase{"ObjectNotList", R"({"emoji":"a"})", {}, "expected_bracket"},
        CodecCase{"Cut", R"([{"emoji":"a","visitCount":1)", {}, ""},
        CodecCase{"Empty", "", {}, "no_read_input"}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
