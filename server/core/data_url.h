// "data:" URLs as images and other payloads arrive in them: "data:<media type>[;params],<payload>".
// The parser is lenient, as the image loader needs it: a missing "data:" prefix is tolerated and
// a text without a comma simply has no payload. Nothing here fails; bad input decodes to
// whatever the decoders make of it.
#pragma once

#include <QByteArray>
#include <QStringView>

namespace core {

// A view into the text it was parsed from, which must outlive it.
class DataUrl {
public:
  static DataUrl parse(QStringView text);

  // The payload's bytes: Base64 (characters outside the alphabet skipped) when the parameters
  // carry ";base64" in any case, percent-decoded otherwise.
  QByteArray decode() const;

  QStringView mediaType() const { return m_mediaType; }
  QStringView payload() const { return m_payload; }
  bool isBase64() const { return m_base64; }

private:
  QStringView m_mediaType;
  QStringView m_payload;
  bool m_base64 = false;
};

} // namespace core
