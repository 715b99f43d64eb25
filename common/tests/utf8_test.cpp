// UTF-8 turned into UTF-16 for the platform's calls: every character whole, surrogate pairs
// above the basic plane, and one replacement character for each byte that is out of place.
#include "common/utf8.h"

#include <gtest/gtest.h>

namespace {

TEST(Utf8ToUtf16, KeepsEveryCharacterAndReplacesEachStrayByte) {
  const struct {
    const char *name;
    std::string_view bytes;
    std::u16string expected;
  } cases[] = {
      {"empty", "", u""},
      {"ASCII", "The server is busy", u"The server is busy"},
      {"two, three and four bytes", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", u"caf\u00e9 \u20ac \U0001F600"},
      {"a lone continuation byte", "a\x80z", u"a\uFFFDz"},
      {"a sequence cut short at the end", "ok\xe2\x82", u"ok\uFFFD\uFFFD"},
      {"an overlong form", "\xc0\xaf", u"\uFFFD\uFFFD"},
      {"a surrogate written as UTF-8", "\xed\xa0\x80", u"\uFFFD\uFFFD\uFFFD"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(utf8::toUtf16(c.bytes), c.expected) << c.name;
}

} // namespace
