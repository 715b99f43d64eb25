#include "server/browser/views/browser_rows.h"

#include <QUrl>

ImageURL browserPageIcon(const std::string &url, BuiltinIcon fallback) {
  const QUrl parsed(QString::fromStdString(url), QUrl::TolerantMode);
  if (parsed.isValid() && (parsed.scheme() == u"https" || parsed.scheme() == u"http")) {
    ImageURL favicon = ImageURL::favicon(parsed.host(QUrl::FullyDecoded));
    favicon.setFallback(ImageURL::builtin(fallback));
    return favicon;
  }
  return ImageURL::builtin(fallback);
}

QString displayHost(const std::string &url) {
  const QString text = QString::fromStdString(url);
  const QUrl parsed(text, QUrl::TolerantMode);
  if (!parsed.isValid())
    return text;
  QString host = parsed.host(QUrl::FullyDecoded);
  if (host.startsWith(QLatin1String("www.")))
    host.remove(0, 4);
  return host;
}

QString browserRowId(const std::string &browserId, const std::string &recordId) {
  return QString::fromStdString(browserId + '-' + recordId);
}
