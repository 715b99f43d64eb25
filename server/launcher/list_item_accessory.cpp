/*
 * Builds one variant map per accessory, in the given order: "text" and "fill" are set in each,
 * while "color", "icon" and "tooltip" are left out when there is nothing to put there.
 */
#include "server/launcher/list_item_accessory.h"

#include "server/themes/theme_service.h"

#include <QColor>
#include <QVariantMap>

QVariantList accessoriesToVariant(const std::vector<ListItemAccessory> &accessories) {
  QVariantList list;
  if (accessories.empty())
    return list;
  const std::shared_ptr<const ThemeFile> theme = ThemeService::instance()->theme();
  list.reserve(qsizetype(accessories.size()));
  for (const ListItemAccessory &accessory : accessories) {
    QVariantMap map;
    map.insert(QStringLiteral("text"), accessory.text);
    if (accessory.color && theme) {
      const QColor color = theme->colorValue(*accessory.color);
      // An opaque colour is written as #rrggbb, any other as #aarrggbb: red at alpha 128 gives
      // #80ff0000.
      map.insert(QStringLiteral("color"), color.name(color.alpha() == 255 ? QColor::HexRgb : QColor::HexArgb));
    }
    map.insert(QStringLiteral("fill"), accessory.isTag);
    if (accessory.icon) {
      ImageURL icon = *accessory.icon;
      // Only a builtin icon takes the accessory's colour, set on a copy.
      if (icon.type() == ImageURL::Type::Builtin && accessory.color)
        icon.setFill(accessory.color);
      map.insert(QStringLiteral("icon"), icon.toString());
    }
    if (!accessory.tooltip.isEmpty())
      map.insert(QStringLiteral("tooltip"), accessory.tooltip);
    list.push_back(map);
  }
  return list;
}
