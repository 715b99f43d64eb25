/*
 * Parses the text of a link and lets it through only when its scheme is on a fixed list, handing
 * back the parsed URL.
 */
#include "server/core/link_policy.h"

#include <QUrl>

namespace core {

bool isDeeplinkScheme(QStringView scheme) {
  return scheme == u"orvanta" || scheme == u"raycast" || scheme == u"com.raycast";
}

bool isOpenableLinkScheme(QStringView scheme) {
  // isDeeplinkScheme compares exactly, so "Raycast" has to be lowered before it is asked.
  const QString lower = scheme.toString().toLower();
  return lower == u"http" || lower == u"https" || lower == u"mailto" || isDeeplinkScheme(lower);
}

std::optional<QString> openableLink(const QString &text) {
  const QUrl url(text.trimmed(), QUrl::TolerantMode);
  if (!url.isValid() || url.isRelative() || !isOpenableLinkScheme(url.scheme()))
    return std::nullopt;
  return url.toString(QUrl::FullyEncoded);
}

} // namespace core
