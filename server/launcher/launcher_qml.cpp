#include "server/launcher/launcher_qml.h"

#include "server/core/qml_singleton_instances.h"
#include "server/launcher/dmenu/dmenu_view_host.h"
#include "server/launcher/hud/hud_bridge.h"
#include "server/launcher/argument_fields.h"
#include "server/launcher/ask_ai_offer.h"
#include "server/launcher/compact_form.h"
#include "server/launcher/footer_menu.h"
#include "server/launcher/launcher_overlay.h"
#include "server/launcher/launcher_placement.h"
#include "server/launcher/launcher_search.h"
#include "server/launcher/launcher_toast.h"
#include "server/launcher/launcher_window.h"
#include "server/launcher/search_paste.h"
#include "server/launcher/view_leaving.h"
#include "server/launcher/window_sizing.h"
#include "server/views/action_panel_controller.h"
#include "server/views/action_panel_model.h"
#include "server/views/action_panel_view.h"
#include "server/views/alert_model.h"
#include "server/views/base_view.h"
#include "server/views/completion_model.h"
#include "server/views/edit_keywords_view_host.h"
#include "server/views/list_view_host.h"
#include "server/views/navigation_controller.h"
#include "server/views/section_grid_model.h"
#include "server/views/section_list_model.h"
#include "server/views/shortcut_recorder_panel.h"

#include <QQmlEngine>

void registerLauncherQmlTypes() {
  const QString reason = QStringLiteral("made by the program");
  qmlRegisterUncreatableType<ActionPanelModel>("Orvanta", 1, 0, "ActionPanelModel", reason);
  qmlRegisterUncreatableType<ActionPanelView>("Orvanta", 1, 0, "ActionPanelView", reason);
  qmlRegisterUncreatableType<ShortcutRecorderPanelView>("Orvanta", 1, 0, "ShortcutRecorderPanelView", reason);
  qmlRegisterUncreatableType<ViewHostBase>("Orvanta", 1, 0, "ViewHostBase", reason);
  qmlRegisterUncreatableType<SectionListModel>("Orvanta", 1, 0, "SectionListModel", reason);
  qmlRegisterUncreatableType<DetailListViewHost>("Orvanta", 1, 0, "DetailListViewHost", reason);
  qmlRegisterUncreatableType<DMenuViewHost>("Orvanta", 1, 0, "DMenuViewHost", reason);
  qmlRegisterUncreatableType<EditKeywordsViewHost>("Orvanta", 1, 0, "EditKeywordsViewHost", reason);
  qmlRegisterUncreatableType<SectionGridModel>("Orvanta", 1, 0, "SectionGridModel", QString());
  // Dropdowns make their own.
  qmlRegisterType<CompletionModel>("Orvanta", 1, 0, "CompletionModel");
  qmlRegisterUncreatableType<ActionPanelController>("Orvanta", 1, 0, "ActionPanelController", reason);
  // Reached from QML only as properties of the launcher window controller (its parts among them).
  qmlRegisterAnonymousType<NavigationController>("Orvanta", 1);
  qmlRegisterAnonymousType<AlertModel>("Orvanta", 1);
  qmlRegisterAnonymousType<LauncherSearch>("Orvanta", 1);
  qmlRegisterAnonymousType<AskAIOffer>("Orvanta", 1);
  qmlRegisterAnonymousType<CompactForm>("Orvanta", 1);
  qmlRegisterAnonymousType<ArgumentFields>("Orvanta", 1);
  qmlRegisterAnonymousType<ViewLeaving>("Orvanta", 1);
  qmlRegisterAnonymousType<SearchPaste>("Orvanta", 1);
  qmlRegisterAnonymousType<FooterMenu>("Orvanta", 1);
  qmlRegisterAnonymousType<LauncherToast>("Orvanta", 1);
  qmlRegisterAnonymousType<LauncherOverlay>("Orvanta", 1);
  qmlRegisterAnonymousType<WindowSizing>("Orvanta", 1);
  qmlRegisterAnonymousType<LauncherPlacement>("Orvanta", 1);
  // Each engine gets the controller entered for it; an engine without one gets none.
  qmlRegisterSingletonType<LauncherWindow>("Orvanta", 1, 0, "Launcher", [](QQmlEngine *engine, QJSEngine *) -> QObject * {
    LauncherWindow *launcher = qmlSingletonInstances().find<LauncherWindow>(engine);
    if (launcher)
      QJSEngine::setObjectOwnership(launcher, QJSEngine::CppOwnership);
    return launcher;
  });
  // The launcher window's engine gets its bridge unless ORVANTA_DISABLE_HUD was set.
  qmlRegisterSingletonType<HudBridge>("Orvanta", 1, 0, "Hud", [](QQmlEngine *engine, QJSEngine *) -> QObject * {
    HudBridge *hud = qmlSingletonInstances().find<HudBridge>(engine);
    if (hud)
      QJSEngine::setObjectOwnership(hud, QJSEngine::CppOwnership);
    return hud;
  });
}
