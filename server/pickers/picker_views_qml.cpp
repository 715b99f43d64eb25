/*
 * Makes the font demo host's type known to QML while barring QML from creating one.
 */
#include "server/pickers/picker_views_qml.h"

#include "server/pickers/font_grid_model.h"

#include <QQmlEngine>

void registerPickerViewQmlTypes() {
  qmlRegisterUncreatableType<FontDemoViewHost>("Orvanta", 1, 0, "FontDemoViewHost", QStringLiteral("Made by commands"));
}
