// Which links the program hands to the shell on behalf of what a view shows. Markdown (of models,
// agents and extensions), extension views and form links come from outside, and the shell opens
// whatever it is given: a file: URL, a program's path or another application's scheme would start
// a local program. So a shown link opens only as a web or mail link ("http", "https", "mailto") or
// as one of the program's own deep links ("orvanta", "raycast", "com.raycast"), which the URL
// handler passes to the deep-link router as a link from outside. Everything else is refused,
// and so is text that does not read as a URL with a scheme (a bare or relative path).
//
// The deep-link router serves the same three deep-link schemes and asks isDeeplinkScheme.
// Pure functions; any thread.
#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace core {

// "orvanta", "raycast" and "com.raycast", compared as written (URL schemes read lower-case).
bool isDeeplinkScheme(QStringView scheme);

// The deep-link schemes and "http", "https", "mailto", in any case.
bool isOpenableLinkScheme(QStringView scheme);

// The link as it is to be handed to the shell (the parsed URL written fully encoded, so the shell
// is given exactly what was checked), or nothing when a view must not open it.
std::optional<QString> openableLink(const QString &text);

} // namespace core
