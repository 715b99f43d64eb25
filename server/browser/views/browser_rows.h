// What the browser rows share: the page icon (the favicon of a web page's host over a built-in
// fallback) and the host a row shows for an address.
#pragma once

#include "server/images/image_url.h"

#include <QString>

#include <string>

// An http or https address with its host's favicon over `fallback`; anything else `fallback`.
ImageURL browserPageIcon(const std::string &url, BuiltinIcon fallback);
// The host, fully decoded, without one leading "www."; empty for a valid address without host; a
// text that does not parse, unchanged.
QString displayHost(const std::string &url);
// "<browser id>-<record id>": the same record in two browsers gives two rows.
QString browserRowId(const std::string &browserId, const std::string &recordId);
