// The archive download both store clients share. An extension archive is code the server will
// run, so it travels over https only; plain http is allowed to this machine alone (a store run
// locally). Anything else fails with "Refusing to download over plain HTTP" and sends nothing.
#pragma once

#include "server/net/http_client.h"

#include <QUrl>

namespace stores {

// True for https, and for http to a loopback host.
bool downloadAllowed(const QUrl &url);

// GET of `url` (a relative one is appended to the client's base URL); the body or the error text.
QFuture<http::Result<QByteArray>> downloadArchive(const http::Client &client, const QUrl &url,
                                                  const http::RequestOptions &options);

} // namespace stores
