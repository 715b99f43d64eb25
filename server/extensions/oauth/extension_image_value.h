// The image value of the extension API as the launcher draws it: the provider icon of a sign-in,
// and the icons of the alerts and notifications an extension shows. The value is the JSON object
// the extension sent, in one of two forms:
//   {"fileIcon": path}                            the file's system icon; nothing else is read
//   {"source": S, "fallback": S, "mask": M, "tintColor": C}
//     S: {"raw": text} or {"themed": {"light": text, "dark": text}} (a missing side is empty)
//     M: "None", "Circle" or "RoundedRectangle"
//     C: {"raw": text} or {"dynamic": {"light": text, "dark": text, "adjustContrast": bool}}
// A raw tint that is exactly one of the theme's tint names ("red", "accent", "primary-text", ...)
// is that theme colour; any other text stays a colour text. A dynamic tint adjusts for contrast
// unless it says false. A member of another JSON type than these counts as absent, so a value
// with neither a file icon nor a source still gives an image: one of the empty source, with its
// fallback if any.
//
// Any thread.
#pragma once

#include "server/images/extension_image.h"
#include "server/images/image_url.h"

#include <QJsonObject>

// Steps 1 and 2: the value as an ExtensionImage (a file icon or a description).
ExtensionImage toExtensionImage(const QJsonObject &image);

// The value's image: toExtensionImage, then ImageURL::fromImageLike, which resolves built-in icon
// names, URLs and files and picks the light or dark side for the current theme.
ImageURL resolveExtensionImage(const QJsonObject &image);
