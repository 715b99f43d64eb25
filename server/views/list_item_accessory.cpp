/*
 * Turns accessories into the maps QML reads, with one private helper behind both public functions.
 * The theme is fetched once per call, so accessories converted together share one palette. The
 * text colour is fixed as a string at that moment, while a built-in icon keeps its colour
 * unresolved.
 */
#include "server/views/list_item_accessory.h"

#include "server/themes/theme_service.h"

#include <QColor>
#include <QVariantMap>

namespace {

QVariantMap accessoryMap(const ListItemAccessory &accessory, const ThemeFile *theme) {
  QVariantMap map;
  map.insert(QStringLiteral("text"), accessory.text);
  if (accessory.color && theme) {
    const QColor color = theme->colorValue(*accessory.color);
    // An opaque colour is written as "#rrggbb"; with an alpha of, say, 128 it needs the
    // "#aarrggbb" form, or the transparency would be lost.
    map.insert(QStringLiteral("color"), color.name(color.alpha() == 255 ? QColor::HexRgb : QColor::HexArgb));
  }
  map.insert(QStringLiteral("fill"), accessory.isTag);
  if (accessory.icon) {
    ImageURL icon = *accessory.icon;
    // Unresolved, so the icon follows the theme when it is drawn.
    if (icon.type() == ImageURL::Type::Builtin && accessory.color)
      icon.setFill(accessory.color);
    map.insert(QStringLiteral("icon"), icon.toString());
  }
  if (!accessory.tooltip.isEmpty())
    map.insert(QStringLiteral("tooltip"), accessory.tooltip);
  return map;
}

} // namespace

QVariantMap accessoryToVariant(const ListItemAccessory &accessory) {
  // This shared pointer keeps the theme alive while the helper works on the raw one.
  const std::shared_ptr<const ThemeFile> theme = ThemeService::currentTheme();
  return accessoryMap(accessory, theme.get());
}

QVariantList accessoriesToVariant(const std::vector<ListItemAccessory> &accessories) {
  QVariantList list;
  if (accessories.empty())
    return list;
  const std::shared_ptr<const ThemeFile> theme = ThemeService::currentTheme();
  list.reserve(qsizetype(accessories.size()));
  for (const ListItemAccessory &accessory : accessories)
    list.push_back(accessoryMap(accessory, theme.get()));
  return list;
}
