// The image value that extensions send in their render payloads, as far as image references need
// it: an image description or a file-icon description. The payload decoder fills these; any other
// kind of payload image arrives as std::monostate.
#pragma once

#include "server/images/image_mask.h"
#include "server/themes/theme_file.h"

#include <QString>

#include <optional>
#include <variant>

// A text, or a pair of which the current theme's variant picks one.
struct ExtensionImageSourcePair {
  QString light;
  QString dark;
};
using ExtensionImageSource = std::variant<QString, ExtensionImageSourcePair>;

// Payload keys "source", "fallback", "tintColor" and "mask".
struct ExtensionImageDescription {
  ExtensionImageSource source;
  std::optional<ExtensionImageSource> fallback;
  std::optional<ColorLike> tintColor;
  std::optional<ZephPainter::ImageMaskType> mask;
};

// Payload key "fileIcon": the shell icon of that file.
struct ExtensionFileIcon {
  QString path;
};

using ExtensionImage = std::variant<std::monostate, ExtensionImageDescription, ExtensionFileIcon>;
