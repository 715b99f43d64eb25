// The extension API as one table: every method an extension may call (its name, the keys of its
// params in the order the operation receives them, the service operation that serves it with the
// params record it reads) and every event the server may send. The server serves every row as
// its binding says, and the extension-manager script's client table is written from this file by
// the build (tools/extension-manager/api-table.mjs, which reads the rows as written here), so the
// two ends cannot drift apart. A new method is its params record (api_records.h; a glaze meta in
// api_codec.cpp only for what reflection cannot read, such as an enumeration), one row here with
// its operation in the namespace's interface (services.h) and the service, and the JavaScript
// function that calls it: the codec reads and writes the rows' records from the rows themselves
// (api_codec.h).
//
// Names are "<Namespace>/<operation>", compared exactly. The order of the methods is the order of
// the interfaces' operations.
#pragma once

#include "server/extensions/api/method_binding.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <tuple>
#include <type_traits>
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

// A row of the table: the name, the params keys, and the operation with its record (call<...>).
template <class Operation> struct MethodRow {
  std::string_view name;       // "UI/showToast"
  std::string_view paramsKeys; // blank-separated, in order; empty for a method without params
  Operation operation;         // what serves it (method_binding.h)
};

// A row as the rest of the server looks it up.
struct MethodInfo {
  std::string_view name;
  std::string_view paramsKeys;
  std::string_view serviceNamespace; // of the service its operation calls
};

struct EventInfo {
  std::string_view name;
  std::string_view paramsKeys; // blank-separated, in the order written
};

// A row of the events' table: the name, the keys of its params in the order written, and the
// params record the server writes (void: none, "{}").
template <class ParamsRecord> struct EventRow {
  using Params = ParamsRecord;
  std::string_view name;
  std::string_view paramsKeys;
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

// The rows: the name, the params keys (the JavaScript client's positional arguments, the params
// record's members), and the operation with its record. A method without params reads exactly {}
// (NoParams) or skips whatever object it is given (IgnoredParams).
inline constexpr std::tuple kMethodTable{
    MethodRow{"Application/list", "target", call<&AbstractApplication::list, Application_list_Params>},
    MethodRow{"Application/open", "target appId", call<&AbstractApplication::open, Application_open_Params>},
    MethodRow{"Application/getDefault", "target",
              call<&AbstractApplication::getDefault, Application_getDefault_Params>},
    MethodRow{"Application/showInFileBrowser", "target select",
              call<&AbstractApplication::showInFileBrowser, Application_showInFileBrowser_Params>},
    MethodRow{"Application/runInTerminal", "opts",
              call<&AbstractApplication::runInTerminal, Application_runInTerminal_Params>},
    MethodRow{"Application/trash", "paths", call<&AbstractApplication::trash, Application_trash_Params>},
    MethodRow{"UI/render", "json", call<&AbstractUI::render, UI_render_Params>},
    MethodRow{"UI/showToast", "id title message style", call<&AbstractUI::showToast, UI_showToast_Params>},
    MethodRow{"UI/updateToast", "id title", call<&AbstractUI::updateToast, UI_updateToast_Params>},
    MethodRow{"UI/hideToast", "id", call<&AbstractUI::hideToast, UI_hideToast_Params>},
    MethodRow{"UI/showHud", "text clear_root popToRoot", call<&AbstractUI::showHud, UI_showHud_Params>},
    MethodRow{"UI/closeMainWindow", "clearRoot popToRoot",
              call<&AbstractUI::closeMainWindow, UI_closeMainWindow_Params>},
    MethodRow{"UI/popToRoot", "clearSearchBar", call<&AbstractUI::popToRoot, UI_popToRoot_Params>},
    MethodRow{"UI/confirmAlert", "payload", call<&AbstractUI::confirmAlert, UI_confirmAlert_Params>},
    MethodRow{"UI/pushView", "", call<&AbstractUI::pushView>},
    MethodRow{"UI/popView", "", call<&AbstractUI::popView>},
    MethodRow{"UI/setSearchText", "text", call<&AbstractUI::setSearchText, UI_setSearchText_Params>},
    MethodRow{"UI/getSelectedText", "", call<&AbstractUI::getSelectedText>},
    MethodRow{"UI/sendDesktopNotification", "data",
              call<&AbstractUI::sendDesktopNotification, UI_sendDesktopNotification_Params>},
    MethodRow{"WindowManagement/focusWindow", "winId",
              call<&AbstractWindowManagement::focusWindow, WindowManagement_focusWindow_Params>},
    MethodRow{"WindowManagement/getActiveWindow", "", call<&AbstractWindowManagement::getActiveWindow, IgnoredParams>},
    MethodRow{"WindowManagement/getActiveWorkspace", "",
              call<&AbstractWindowManagement::getActiveWorkspace, IgnoredParams>},
    MethodRow{"WindowManagement/getWindows", "workspaceId",
              call<&AbstractWindowManagement::getWindows, WindowManagement_getWindows_Params>},
    MethodRow{"WindowManagement/getScreens", "", call<&AbstractWindowManagement::getScreens, IgnoredParams>},
    MethodRow{"WindowManagement/getWorkspaces", "", call<&AbstractWindowManagement::getWorkspaces, IgnoredParams>},
    MethodRow{"WindowManagement/setWindowBounds", "winId bounds", call<&checked::setWindowBounds>},
    MethodRow{"Clipboard/copy", "content options", call<&checked::copy>},
    MethodRow{"Clipboard/paste", "content", call<&AbstractClipboard::paste, Clipboard_paste_Params>},
    MethodRow{"Clipboard/clear", "", call<&AbstractClipboard::clear, IgnoredParams>},
    MethodRow{"Clipboard/readContent", "", call<&AbstractClipboard::readContent, IgnoredParams>},
    MethodRow{"Storage/get", "key", call<&AbstractStorage::get, Storage_key_Params>},
    MethodRow{"Storage/set", "key value", call<&AbstractStorage::set, Storage_set_Params>},
    MethodRow{"Storage/remove", "key", call<&AbstractStorage::remove, Storage_key_Params>},
    MethodRow{"Storage/clear", "", call<&AbstractStorage::clear, IgnoredParams>},
    MethodRow{"Storage/list", "", call<&AbstractStorage::list, IgnoredParams>},
    MethodRow{"FileSearch/search", "q opts", call<&AbstractFileSearch::search, FileSearch_search_Params>},
    MethodRow{"Command/launchCommand", "options", call<&checked::launchCommand>},
    MethodRow{"Command/updateCommandMetadata", "payload",
              call<&AbstractCommand::updateCommandMetadata, Command_updateCommandMetadata_Params>},
    MethodRow{"Command/openExtensionPreferences", "", call<&AbstractCommand::openExtensionPreferences>},
    MethodRow{"Command/openCommandPreferences", "", call<&AbstractCommand::openCommandPreferences>},
    MethodRow{"OAuth/authorize", "payload", call<&AbstractOAuth::authorize, OAuth_authorize_Params>},
    MethodRow{"OAuth/getTokens", "id", call<&AbstractOAuth::getTokens, OAuth_provider_Params>},
    MethodRow{"OAuth/setTokens", "payload", call<&AbstractOAuth::setTokens, OAuth_setTokens_Params>},
    MethodRow{"OAuth/removeTokens", "id", call<&AbstractOAuth::removeTokens, OAuth_provider_Params>},
    MethodRow{"Wallpaper/set", "path options", call<&AbstractWallpaper::set, Wallpaper_set_Params>},
    MethodRow{"BrowserExtension/getTabs", "", call<&AbstractBrowserExtension::getTabs, IgnoredParams>},
    MethodRow{"BrowserExtension/focusTab", "browserId tabId", call<&checked::focusTab>},
    MethodRow{"BrowserExtension/closeTab", "browserId tabId", call<&checked::closeTab>},
    MethodRow{"AI/listModels", "", call<&AbstractAI::listModels, IgnoredParams>},
    MethodRow{"AI/ask", "prompt options", call<&AbstractAI::ask, AI_ask_Params>},
    MethodRow{"AI/abort", "completionId", call<&AbstractAI::abort, AI_abort_Params>},
};

// The table's rows in its order.
inline constexpr auto kMethods = std::apply(
    [](const auto &...rows) {
      return std::array{MethodInfo{rows.name, rows.paramsKeys,
                                   std::remove_cvref_t<decltype(rows.operation)>::serviceNamespace}...};
    },
    kMethodTable);

// Every event the server may send. An event is its params record (api_records.h) and its row
// here; the codec writes the rows' records from the rows (api_codec.h).
inline constexpr std::tuple kEventTable{
    EventRow<EventCore_handlerActivated_Params>{"EventCore/handlerActivated", "id args"},
    EventRow<void>{"UI/viewPushed", ""},
    EventRow<void>{"UI/viewPoped", ""}, // sic: the extensions listen for this spelling
    EventRow<UI_warning_Params>{"UI/warning", "message"},
    EventRow<AI_dataReceived_Params>{"AI/dataReceived", "completionId data done"},
    EventRow<AI_completionFailed_Params>{"AI/completionFailed", "completionId error"},
};

// The events' rows in their order.
inline constexpr auto kEvents = std::apply(
    [](const auto &...rows) { return std::array{EventInfo{rows.name, rows.paramsKeys}...}; }, kEventTable);

// The name of the one event whose params record is P.
template <class P> consteval std::string_view eventNameOf() {
  std::string_view name;
  std::size_t rows = 0;
  std::apply(
      [&](const auto &...row) {
        ((std::is_same_v<typename std::remove_cvref_t<decltype(row)>::Params, P> ? (name = row.name, ++rows) : 0),
         ...);
      },
      kEventTable);
  if (rows != 1)
    throw "one row of the events' table has these params";
  return name;
}

// The name of an event without params; a name that is no such row does not compile.
consteval std::string_view eventWithoutParams(std::string_view name) {
  bool found = false;
  std::apply(
      [&](const auto &...row) {
        ((found = found || (std::is_void_v<typename std::remove_cvref_t<decltype(row)>::Params> && row.name == name)),
         ...);
      },
      kEventTable);
  if (!found)
    throw "no event without params of that name";
  return name;
}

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
    if (!namespaceOf(method.name) || namespaceOf(method.name) != namespaceOf(method.serviceNamespace))
      return false;
  return true;
}
static_assert(rowsCallTheirNamespace(), "a row of the method index calls a service of another namespace");

} // namespace tsapi
