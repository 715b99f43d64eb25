/*
 * Turns the JSON image object an extension sends into the launcher's own image value, and that
 * value into an image address. A file icon is looked for first and ends the reading; otherwise
 * source, fallback, mask and tint are read one by one into a description. The helpers check the
 * JSON type before they use a member, so malformed input yields empty texts or unset options, not
 * an error. Nothing is kept between calls.
 */
#include "server/extensions/oauth/extension_image_value.h"

#include <QJsonValue>

using namespace Qt::StringLiterals;

namespace {

// The member when it is an object; an empty object otherwise.
QJsonObject object(const QJsonObject &parent, QLatin1StringView key) { return parent.value(key).toObject(); }

// A "raw" text wins over a "themed" pair; neither gives the empty source.
ExtensionImageSource toSource(const QJsonObject &source) {
  if (const QJsonValue raw = source.value("raw"_L1); raw.isString())
    return raw.toString();
  if (const QJsonValue themed = source.value("themed"_L1); themed.isObject()) {
    const QJsonObject pair = themed.toObject();
    return ExtensionImageSourcePair{pair.value("light"_L1).toString(), pair.value("dark"_L1).toString()};
  }
  return QString();
}

// The raw form is tried before the dynamic one; with neither, there is no tint.
std::optional<ColorLike> toTint(const QJsonObject &tint) {
  if (const QJsonValue raw = tint.value("raw"_L1); raw.isString()) {
    const QString text = raw.toString();
    if (const std::optional<ThemeColorRole> role = tintRoleFromName(text))
      return *role;
    return text;
  }
  if (const QJsonValue dynamic = tint.value("dynamic"_L1); dynamic.isObject()) {
    const QJsonObject pair = dynamic.toObject();
    const QJsonValue adjust = pair.value("adjustContrast"_L1);
    // With just {"light":"#fff"} this gives an empty dark side and adjustContrast true.
    return LightDarkColor{.light = pair.value("light"_L1).toString(),
                          .dark = pair.value("dark"_L1).toString(),
                          .adjustContrast = adjust.isBool() ? adjust.toBool() : true};
  }
  return std::nullopt;
}

// "None", an unknown name and a missing member all give no mask.
std::optional<ZephPainter::ImageMaskType> toMask(const QJsonValue &mask) {
  if (mask == u"Circle"_s)
    return ZephPainter::ImageMaskType::Circle;
  if (mask == u"RoundedRectangle"_s)
    return ZephPainter::ImageMaskType::RoundedRectangle;
  return std::nullopt;
}

} // namespace

ExtensionImage toExtensionImage(const QJsonObject &image) {
  if (const QJsonValue fileIcon = image.value("fileIcon"_L1); fileIcon.isString())
    return ExtensionFileIcon{fileIcon.toString()};
  ExtensionImageDescription description{.source = toSource(object(image, "source"_L1)),
                                        .fallback = std::nullopt,
                                        .tintColor = std::nullopt,
                                        .mask = toMask(image.value("mask"_L1))};
  // Checked here because toSource never reports absence: without the test, a missing fallback
  // would become a present but empty one.
  if (image.value("fallback"_L1).isObject())
    description.fallback = toSource(object(image, "fallback"_L1));
  if (image.value("tintColor"_L1).isObject())
    description.tintColor = toTint(object(image, "tintColor"_L1));
  return description;
}

ImageURL resolveExtensionImage(const QJsonObject &image) { return ImageURL::fromImageLike(toExtensionImage(image)); }
