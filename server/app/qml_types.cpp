/*
 * Gathers the QML registrations of the server's modules into a single call. Most are left to a
 * function that the module itself provides, while two types are registered directly at the end.
 */
#include "server/app/qml_types.h"

#include "server/ai/chat/attachment_model.h"
#include "server/ai/chat/chat_window.h"
#include "server/config/config_qml.h"
#include "server/config/keyboard_qml.h"
#include "server/desktop/platform_permissions.h"
#include "server/dictation/views/dictation_views_qml.h"
#include "server/extensions/core/create_extension_view_host.h"
#include "server/extensions/oauth/oauth_overlay_host.h"
#include "server/extensions/store/store_detail_host.h"
#include "server/extensions/views/extension_views_qml.h"
#include "server/hotkeys/global_shortcut_bridge.h"
#include "server/images/image_qml.h"
#include "server/launcher/launcher_qml.h"
#include "server/markdown/intro_view_host.h"
#include "server/markdown/markdown_qml.h"
#include "server/pickers/picker_views_qml.h"
#include "server/platform/windows/windows_window.h"
#include "server/quick/quick_qml.h"
#include "server/root/root_qml.h"
#include "server/scripts/views/script_views_qml.h"
#include "server/settings/settings_qml.h"
#include "server/snippets/views/snippet_qml.h"
#include "server/themes/theme_qml.h"

#include <QQmlEngine>

// QML looks up type names when it loads a document, so a registration left out here still compiles
// and shows up only once a document that uses the type is loaded. A new module needs both its
// include above and its call in this list.
void registerQmlSingletons() {
  registerFileChooserQmlType();
  registerKeyboardQmlTypes();
  registerConfigQmlTypes();
  registerThemeQmlTypes();
  registerImageQmlTypes();
  registerQuickQmlTypes();
  registerLauncherQmlTypes();
  registerExtensionViewQmlTypes();
  registerMarkdownQmlTypes();
  registerChatQmlTypes();
  registerChatWindowQmlTypes();
  registerOAuthQmlTypes();
  registerIntroViewQmlType();
  registerScriptViewQmlTypes();
  registerPickerViewQmlTypes();
  registerStoreQmlTypes();
  registerRootQmlTypes();
  registerSnippetQmlTypes();
  registerDictationViewsQmlTypes();
  registerCreateExtensionQmlType();
  registerPlatformQmlType();
  registerSettingsQmlTypes();
  registerGlobalShortcutsQmlType();
  // QML can refer to this type by name after importing Orvanta 1.0, for instance for enums or
  // attached properties, but an attempt to instantiate it is an error.
  qmlRegisterUncreatableType<WindowsWindow>("Orvanta", 1, 0, "WindowsWindow", QString());
  // QML uses the onboarding window's permissions object but never makes one.
  qmlRegisterAnonymousType<MacosPermissionService>("Orvanta", 1);
}
