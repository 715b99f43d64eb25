/*
 * Registers the script output view's host with QML under a name that QML can refer to but not
 * instantiate.
 */
#include "server/scripts/views/script_views_qml.h"

#include "server/scripts/views/script_executor_view_host.h"

#include <QQmlEngine>

void registerScriptViewQmlTypes() {
  qmlRegisterUncreatableType<ScriptExecutorViewHost>("Orvanta", 1, 0, "ScriptExecutorViewHost",
                                                     QStringLiteral("Made by commands"));
}
