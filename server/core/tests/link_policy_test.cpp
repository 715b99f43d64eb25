/*
 * Checks by table which texts the link policy opens and in what form: an accepted text must come
 * back as exactly the listed string, a refused one as nullopt. The scheme check is tested on its
 * own.
 */
#include "server/core/link_policy.h"

#include <gtest/gtest.h>

namespace {

TEST(LinkPolicyTest, OnlyWebMailAndDeepLinksOpen) {
  struct Case {
    const char *text;
    const char *opened; // null: refused
  };
  // Scheme and host come back in lower case, and blanks around the text are dropped. Drive paths
  // are listed with both slashes because "C:/Windows" also reads as a URL with the scheme "c".
  const Case cases[] = {
      {"https://example.org/a?b=c", "https://example.org/a?b=c"},
      {"HTTP://Example.org", "http://example.org"},
      {"http://example.org/a b", "http://example.org/a%20b"}, // handed over as checked, encoded
      {"mailto:someone@example.org", "mailto:someone@example.org"},
      {"orvanta://toggle", "orvanta://toggle"},
      {"raycast://extensions/a/b", "raycast://extensions/a/b"},
      {"com.raycast://x", "com.raycast://x"},
      {"  https://example.org  ", "https://example.org"},
      {"file:///C:/Windows/System32/calc.exe", nullptr},
      {"C:\\Windows\\System32\\calc.exe", nullptr},
      {"C:/Windows/System32/calc.exe", nullptr},
      {"\\\\server\\share\\tool.exe", nullptr},
      {"/usr/bin/xcalc", nullptr},
      {"calc.exe", nullptr},
      {"docs/readme.md", nullptr},
      {"ms-settings:privacy", nullptr},
      {"javascript:alert(1)", nullptr},
      {"search-ms:query=x", nullptr},
      {"", nullptr},
  };
  for (const Case &c : cases) {
    const std::optional<QString> opened = core::openableLink(QString::fromUtf8(c.text));
    if (c.opened)
      EXPECT_EQ(opened, QString::fromUtf8(c.opened)) << c.text;
    else
      EXPECT_EQ(opened, std::nullopt) << c.text;
  }
}

TEST(LinkPolicyTest, DeepLinkSchemesAreTheRoutersThree) {
  for (const char *scheme : {"orvanta", "raycast", "com.raycast"})
    EXPECT_TRUE(core::isDeeplinkScheme(QString::fromUtf8(scheme))) << scheme;
  // Near misses: a longer name, swapped parts and the empty scheme, so matching by prefix would
  // fail here.
  for (const char *scheme : {"http", "mailto", "orvanta2", "com.raycastx", "raycast.com", ""})
    EXPECT_FALSE(core::isDeeplinkScheme(QString::fromUtf8(scheme))) << scheme;
}

} // namespace
