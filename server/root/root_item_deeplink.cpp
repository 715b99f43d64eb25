#include "server/root/root_item_deeplink.h"

#include <QUrl>

namespace {

// The characters a path segment may hold as they are (besides letters, digits and "-._~"); "+"
// is encoded, since form decoders would read it as a space.
const QByteArray kSegmentSafe = QByteArrayLiteral("!$&'()*,;=:@");

QString segment(const std::string &id) {
  return QString::fromLatin1(QUrl::toPercentEncoding(QString::fromStdString(id), kSegmentSafe));
}

} // namespace

QString rootItemDeeplink(const EntrypointId &id) {
  return QStringLiteral("orvanta://launch/%1/%2").arg(segment(id.provider), segment(id.entrypoint));
}
