// One accessory of a list row: a short text or tag shown at the right of the row, with an
// optional colour, icon and tooltip. Root items and the list sections hand these to the list
// models, which turn them into the maps of the row's "itemAccessory" role.
#pragma once

#include "server/images/image_url.h"
#include "server/themes/theme_file.h"

#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <optional>
#include <vector>

struct ListItemAccessory {
  QString text;
  std::optional<ColorLike> color; // none: the theme's secondary text colour
  QString tooltip;                // empty: no tooltip
  bool isTag = false;             // drawn as a filled tag rather than plain text
  std::optional<ImageURL> icon;   // a built-in icon takes the accessory's colour as its tint
};

// The accessories as the "itemAccessory" role hands them to QML: one map per accessory with
// "text" and "fill" always, "color" (resolved under the current theme) when it has one, "icon"
// (a URL; a built-in icon tinted with the accessory's colour) when it has one, and "tooltip" when
// it is not empty.
QVariantList accessoriesToVariant(const std::vector<ListItemAccessory> &accessories);
// One accessory's map, as above.
QVariantMap accessoryToVariant(const ListItemAccessory &accessory);
