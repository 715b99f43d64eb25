// Splitting and decoding "data:" URLs: where the media type ends, when the payload is Base64,
// and what a text without the prefix or without a comma gives.
#include "server/core/data_url.h"

#include <QString>

#include <gtest/gtest.h>

namespace {

TEST(DataUrlTest, SplitsAndDecodes) {
  const struct {
    const char *text;
    const char *mediaType;
    bool base64;
    QByteArray decoded;
  } cases[] = {
      {"data:,hello%20world", "", false, "hello world"},
      {"data:text/plain;BASE64,aGk=", "text/plain", true, "hi"},
      // Parameters on either side of the marker.
      {"data:text/plain;charset=utf-8;base64,aGk=", "text/plain", true, "hi"},
      {"data:image/png;base64;name=a.png,aGk=", "image/png", true, "hi"},
      {"data:text/plain;charset=utf-8,%41", "text/plain", false, "A"},
      // A semicolon after the comma belongs to the payload.
      {"data:text/plain,a;base64", "text/plain", false, "a;base64"},
      // Characters outside the Base64 alphabet are skipped.
      {"data:;base64,a G\nk=", "", true, "hi"},
      {"data:text/plain,%e2%82%ac%41%4a", "text/plain", false, "\xe2\x82\xac" "AJ"},
      // Without the prefix the whole text is parsed; the prefix is matched exactly.
      {"image/svg+xml,%3Csvg%3E", "image/svg+xml", false, "<svg>"},
      {"DATA:text/plain,x", "DATA:text/plain", false, "x"},
      // No comma: no payload.
      {"data:image/png;base64", "image/png", true, ""},
      {"data:text/plain", "", false, ""},
      {"", "", false, ""},
  };
  for (const auto &c : cases) {
    const QString text = QString::fromUtf8(c.text);
    const core::DataUrl url = core::DataUrl::parse(text);
    EXPECT_EQ(url.mediaType(), QString::fromUtf8(c.mediaType)) << c.text;
    EXPECT_EQ(url.isBase64(), c.base64) << c.text;
    EXPECT_EQ(url.decode(), c.decoded) << c.text;
  }
}

} // namespace
