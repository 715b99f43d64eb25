#include "server/launcher/launcher_qml.h"

#include "server/launcher/action_panel_controller.h"
#include "server/launcher/action_panel_model.h"
#include "server/launcher/action_panel_view.h"
#include "server/launcher/alert_model.h"
#include "server/launcher/base_view.h"
#include "server/launcher/navigation_controller.h"
#include "server/launcher/shortcut_recorder_panel.h"

#include <QQmlEngine>

void registerLauncherQmlTypes() {
  const QString reason = QStringLiteral("made by the program");
  qmlRegisterUncreatableType<ActionPanelModel>("Orvanta", 1, 0, "ActionPanelModel", reason);
  qmlRegisterUncreatableType<ActionPanelView>("Orvanta", 1, 0, "ActionPanelView", reason);
  qmlRegisterUncreatableType<ShortcutRecorderPanelView>("Orvanta", 1, 0, "ShortcutRecorderPanelView", reason);
  qmlRegisterUncreatableType<ViewHostBase>("Orvanta", 1, 0, "ViewHostBase", reason);
  qmlRegisterUncreatableType<ActionPanelController>("Orvanta", 1, 0, "ActionPanelController", reason);
  // Reached from QML only as properties of the launcher window controller.
  qmlRegisterAnonymousType<NavigationController>("Orvanta", 1);
  qmlRegisterAnonymousType<AlertModel>("Orvanta", 1);
}
