#include "server/core/data_url.h"

namespace core {

DataUrl DataUrl::parse(QStringView text) {
  QStringView rest = text;
  if (rest.startsWith(u"data:"))
    rest = rest.sliced(5);
  const qsizetype comma = rest.indexOf(u',');
  const qsizetype semicolon = rest.indexOf(u';');

  DataUrl url;
  // Without a comma the header runs to the end: a semicolon anywhere still starts the parameters.
  const qsizetype headerEnd = comma < 0 ? rest.size() : comma;
  if (semicolon >= 0 && semicolon < headerEnd) {
    url.m_mediaType = rest.first(semicolon);
    url.m_base64 = rest.sliced(semicolon, headerEnd - semicolon).contains(u";base64", Qt::CaseInsensitive);
  } else if (comma >= 0) {
    url.m_mediaType = rest.first(comma);
  }
  if (comma >= 0)
    url.m_payload = rest.sliced(comma + 1);
  return url;
}

QByteArray DataUrl::decode() const {
  const QByteArray bytes = m_payload.toUtf8();
  return m_base64 ? QByteArray::fromBase64(bytes) : QByteArray::fromPercentEncoding(bytes);
}

} // namespace core
