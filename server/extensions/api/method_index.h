// The extension API as one table: every method an extension may call (its name, the keys of its
// params in the order the operation receives them, the service operation that serves it with the
// params record it reads) and every event the server may send. The server serves every row as
// its binding says, and a test holds the table against the extension-manager script's client
// table, so the two ends cannot drift apart. A new method is one row here, its params record
// (api_records.h, with its reader in api_codec.cpp), its operation in the namespace's interface
// (services.h) and the service, and its entry in the script's client table (api-client.js).
//
// Names are "<Namespace>/<operation>", compared exactly. The order of the methods is the order of
// the interfaces' operations.
#pragma once

#include "server/extensions/api/method_binding.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

namespace tsapi {

// In the order of the server's service members.
enum class Namespace : std::uint8_t {
  Application,
  UI,
  WindowManagement,
  Clipboard,
  Storage,
  FileSearch,
  Command,
  OAuth,
  Wallpaper,
  BrowserExtension,
  EventCore,
  AI,
};
inline constexpr std::size_t kNamespaceCount = 12;

inline constexpr std::array<std::string_view, kNamespaceCount> kNamespaceNames{
    "Application", "UI",        "WindowManagement", "Clipboard",        "Storage",   "FileSearch",
    "Command",     "OAuth",     "Wallpaper",        "BrowserExtension", "EventCore", "AI",
};

constexpr std::string_view namespaceName(Namespace ns) { return kNamespaceNames[std::size_t(ns)]; }

struct MethodInfo {
  std::string_view name;       // "UI/showToast"
  std::string_view paramsKeys; // blank-separated, in order; empty for a method without params
  MethodBinding operation;     // what serves it (method_binding.h)
};

struct EventInfo {
  std::string_view name;
  std::string_view paramsKeys; // blank-separated, in the order written
};

// The operations whose params need a check, or a member picked out, before the service is called.
namespace checked {

// Part of a rectangle is no rectangle: the window is not moved on a guess.
inline Future<void> setWindowBounds(AbstractWindowManagement &windows, WindowManagement_setWindowBounds_Params p) {
  const std::optional<BoundsParams> &b = p.bounds;
  if (!b || !b->x || !b->y || !b->width || !b->height)
    return failed<void>("missing_key: bounds needs x, y, width and height");
  return windows.setWindowBounds(std::move(p.winId), Bounds{*b->x, *b->y, *b->width, *b->height});
}

inline Future<void> copy(AbstractClipboard &clipboard, Clipboard_copy_Params p) {
  return clipboard.copy(std::move(p.content), p.options.concealed);
}

// How a command is launched is not guessed.
inline Future<void> launchCommand(AbstractCommand &commands, Command_launchCommand_Params p) {
  if (!p.options.type)
    return failed<void>("missing_key: options.type");
  return commands.launchCommand(std::move(p.options));
}

// No tab is acted on by a guess at its id.
inline Future<void> focusTab(AbstractBrowserExtension &browsers, BrowserExtension_tab_Params p) {
  if (!p.tabId)
    return failed<void>("missing_key: tabId");
  return browsers.focusTab(std::move(p.browserId), *p.tabId);
}

inline Future<void> closeTab(AbstractBrowserExtension &browsers, BrowserExtension_tab_Params p) {
  if (!p.tabId)
    return failed<void>("missing_key: tabId");
  return browsers.closeTab(std::move(p.browserId), *p.tabId);
}

} // namespace checked

// A row: the name, the params keys (the JavaScript client's positional arguments, the params
// record's members), and the operation with its record. A method without params reads exactly {}
// (NoParams) or skips whatever object it is given (IgnoredParams).
inline constexpr std::array kMethods{
    MethodInfo{"Application/list", "target", call<&AbstractApplication::list, Application_list_Params>},
    MethodInfo{"Application/open", "target appId", call<&AbstractApplication::open, Application_open_Params>},
    MethodInfo{"Application/getDefault", "target",
               call<&AbstractApplication::getDefault, Application_getDefault_Params>},
    MethodInfo{"Application/showInFileBrowser", "target select",
               call<&AbstractApplication::showInFileBrowser, Application_showInFileBrowser_Params>},
    MethodInfo{"Application/runInTerminal", "opts",
               call<&AbstractApplication::runInTerminal, Application_runInTerminal_Params>},
    MethodInfo{"Application/trash", "paths", call<&AbstractApplication::trash, Application_trash_Params>},
    MethodInfo{"UI/render", "json", call<&AbstractUI::render, UI_render_Params>},
    MethodInfo{"UI/showToast", "id title message style", call<&AbstractUI::showToast, UI_showToast_Params>},
    MethodInfo{"UI/updateToast", "id title", call<&AbstractUI::updateToast, UI_updateToast_Params>},
    MethodInfo{"UI/hideToast", "id", call<&AbstractUI::hideToast, UI_hideToast_Params>},
    MethodInfo{"UI/showHud", "text clear_root popToRoot", call<&AbstractUI::showHud, UI_showHud_Params>},
    MethodInfo{"UI/closeMainWindow", "clearRoot popToRoot",
               call<&AbstractUI::closeMainWindow, UI_closeMainWindow_Params>},
    MethodInfo{"UI/popToRoot", "clearSearchBar", call<&AbstractUI::popToRoot, UI_popToRoot_Params>},
    MethodInfo{"UI/confirmAlert", "payload", call<&AbstractUI::confirmAlert, UI_confirmAlert_Params>},
    MethodInfo{"UI/pushView", "", call<&AbstractUI::pushView>},
    MethodInfo{"UI/popView", "", call<&AbstractUI::popView>},
    MethodInfo{"UI/setSearchText", "text", call<&AbstractUI::setSearchText, UI_setSearchText_Params>},
    MethodInfo{"UI/getSelectedText", "", call<&AbstractUI::getSelectedText>},
    MethodInfo{"UI/sendDesktopNotification", "data",
               call<&AbstractUI::sendDesktopNotification, UI_sendDesktopNotification_Params>},
    MethodInfo{"WindowManagement/focusWindow", "winId",
               call<&AbstractWindowManagement::focusWindow, WindowManagement_focusWindow_Params>},
    MethodInfo{"WindowManagement/getActiveWindow", "", call<&AbstractWindowManagement::getActiveWindow, IgnoredParams>},
    MethodInfo{"WindowManagement/getActiveWorkspace", "",
               call<&AbstractWindowManagement::getActiveWorkspace, IgnoredParams>},
    MethodInfo{"WindowManagement/getWindows", "workspaceId",
               call<&AbstractWindowManagement::getWindows, WindowManagement_getWindows_Params>},
    MethodInfo{"WindowManagement/getScreens", "", call<&AbstractWindowManagement::getScreens, IgnoredParams>},
    MethodInfo{"WindowManagement/getWorkspaces", "", call<&AbstractWindowManagement::getWorkspaces, IgnoredParams>},
    MethodInfo{"WindowManagement/setWindowBounds", "winId bounds", call<&checked::setWindowBounds>},
    MethodInfo{"Clipboard/copy", "content options", call<&checked::copy>},
    MethodInfo{"Clipboard/paste", "content", call<&AbstractClipboard::paste, Clipboard_paste_Params>},
    MethodInfo{"Clipboard/clear", "", call<&AbstractClipboard::clear, IgnoredParams>},
    MethodInfo{"Clipboard/readContent", "", call<&AbstractClipboard::readContent, IgnoredParams>},
    MethodInfo{"Storage/get", "key", call<&AbstractStorage::get, Storage_key_Params>},
    MethodInfo{"Storage/set", "key value", call<&AbstractStorage::set, Storage_set_Params>},
    MethodInfo{"Storage/remove", "key", call<&AbstractStorage::remove, Storage_key_Params>},
    MethodInfo{"Storage/clear", "", call<&AbstractStorage::clear, IgnoredParams>},
    MethodInfo{"Storage/list", "", call<&AbstractStorage::list, IgnoredParams>},
    MethodInfo{"FileSearch/search", "q opts", call<&AbstractFileSearch::search, FileSearch_search_Params>},
    MethodInfo{"Command/launchCommand", "options", call<&checked::launchCommand>},
    MethodInfo{"Command/updateCommandMetadata", "payload",
               call<&AbstractCommand::updateCommandMetadata, Command_updateCommandMetadata_Params>},
    MethodInfo{"Command/openExtensionPreferences", "", call<&AbstractCommand::openExtensionPreferences>},
    MethodInfo{"Command/openCommandPreferences", "", call<&AbstractCommand::openCommandPreferences>},
    MethodInfo{"OAuth/authorize", "payload", call<&AbstractOAuth::authorize, OAuth_authorize_Params>},
    MethodInfo{"OAuth/getTokens", "id", call<&AbstractOAuth::getTokens, OAuth_provider_Params>},
    MethodInfo{"OAuth/setTokens", "payload", call<&AbstractOAuth::setTokens, OAuth_setTokens_Params>},
    MethodInfo{"OAuth/removeTokens", "id", call<&AbstractOAuth::removeTokens, OAuth_provider_Params>},
    MethodInfo{"Wallpaper/set", "path options", call<&AbstractWallpaper::set, Wallpaper_set_Params>},
    MethodInfo{"BrowserExtension/getTabs", "", call<&AbstractBrowserExtension::getTabs, IgnoredParams>},
    MethodInfo{"BrowserExtension/focusTab", "browserId tabId", call<&checked::focusTab>},
    MethodInfo{"BrowserExtension/closeTab", "browserId tabId", call<&checked::closeTab>},
    MethodInfo{"AI/listModels", "", call<&AbstractAI::listModels, IgnoredParams>},
    MethodInfo{"AI/ask", "prompt options", call<&AbstractAI::ask, AI_ask_Params>},
    MethodInfo{"AI/abort", "completionId", call<&AbstractAI::abort, AI_abort_Params>},
};

inline constexpr std::array kEvents{
    EventInfo{"EventCore/handlerActivated", "id args"},
    EventInfo{"UI/viewPushed", ""},
    EventInfo{"UI/viewPoped", ""}, // sic: the extensions listen for this spelling
    EventInfo{"AI/dataReceived", "completionId data done"},
    EventInfo{"AI/completionFailed", "completionId error"},
};

// The namespace part of a method or event name; nothing when it names none of the twelve.
constexpr std::optional<Namespace> namespaceOf(std::string_view name) {
  const std::string_view prefix = name.substr(0, name.find('/'));
  for (std::size_t i = 0; i < kNamespaceCount; ++i)
    if (kNamespaceNames[i] == prefix)
      return Namespace(i);
  return std::nullopt;
}

// The method of that name in the table; nothing for a name it does not hold.
constexpr const MethodInfo *findMethod(std::string_view name) {
  for (const MethodInfo &method : kMethods)
    if (method.name == name)
      return &method;
  return nullptr;
}

// Each row calls a service of its own namespace: the server hands a row the service of the
// namespace its name starts with.
constexpr bool rowsCallTheirNamespace() {
  for (const MethodInfo &method : kMethods)
    if (!namespaceOf(method.name) || namespaceOf(method.name) != namespaceOf(method.operation.serviceNamespace))
      return false;
  return true;
}
static_assert(rowsCallTheirNamespace(), "a row of the method index calls a service of another namespace");

} // namespace tsapi
