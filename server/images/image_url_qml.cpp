/*
 * Derives changed image references for QML by copying the wrapped ImageURL, altering the copy and
 * returning it. Icon numbers from QML pass through builtinIconFromInt before they are used as
 * enumerators.
 */
#include "server/images/image_url_qml.h"

#include <filesystem>

std::optional<BuiltinIcon> builtinIconFromInt(int value) {
  // The range is tested on the int, before the cast could narrow it; valid values run from 0 to
  // kBuiltinIconCount - 1.
  if (value < 0 || value >= BuiltinIcons::kBuiltinIconCount)
    return std::nullopt;
  return static_cast<BuiltinIcon>(value);
}

// An emoji or web image without fill and tint gives false and needs no reload on a theme change.
bool ImageUrl::isThemeSensitive() const {
  switch (m_url.type()) {
  case ImageURL::Type::Builtin:
  case ImageURL::Type::Local:
  case ImageURL::Type::Symbol:
    return true;
  default:
    // A platform icon may be monochrome, and then it is drawn in the theme's foreground.
    return m_url.isPlatformIcon() || m_url.fill().has_value() || m_url.backgroundTint().has_value();
  }
}

ImageUrl ImageUrl::withFallback(const ImageUrl &fb) const {
  ImageURL copy = m_url;
  copy.setFallback(fb.m_url);
  return copy;
}

ImageUrl ImageUrl::withBackgroundTint(const QString &tint) const {
  ImageURL copy = m_url;
  // Only tint names count: "#ff0000" is ignored, and a tint set earlier stays.
  if (const auto role = tintRoleFromName(tint))
    copy.setBackgroundTint(*role);
  return copy;
}

ImageUrl ImageUrl::withFillColor(const QColor &color) const {
  ImageURL copy = m_url;
  copy.setFill(ColorLike(color));
  return copy;
}

ImageUrl ImageUrl::withBadge(int icon) const {
  ImageURL copy = m_url;
  if (const auto value = builtinIconFromInt(icon))
    copy.setBadge(*value);
  return copy;
}

ImageUrl ImageSource::icon(int icon) const {
  // Out of range becomes a value the catalogue lacks, which names the question mark.
  return ImageURL(builtinIconFromInt(icon).value_or(static_cast<BuiltinIcon>(BuiltinIcons::kBuiltinIconCount)));
}

ImageUrl ImageSource::fileIcon(const QString &path) const {
  return ImageURL::fileIcon(std::filesystem::path(path.toStdString()));
}
