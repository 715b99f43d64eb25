#include "server/scripts/script_views_qml.h"

#include "server/scripts/font_grid_model.h"
#include "server/scripts/script_executor_view_host.h"

#include <QQmlEngine>

void registerScriptViewQmlTypes() {
  const QString reason = QStringLiteral("Made by commands");
  qmlRegisterUncreatableType<ScriptExecutorViewHost>("Orvanta", 1, 0, "ScriptExecutorViewHost", reason);
  qmlRegisterUncreatableType<FontDemoViewHost>("Orvanta", 1, 0, "FontDemoViewHost", reason);
}
