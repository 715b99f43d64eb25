// The extension API as one table: every method an extension may call (its name, the keys of its
// params in the order the operation receives them, the kind of its result) and every event the
// server may send. The server registers its operations from this table, and a test holds it
// against the extension-manager script's client table, so the two ends cannot drift apart.
//
// Names are "<Namespace>/<operation>", compared exactly. The order of the methods is the order of
// the interfaces' operations.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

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

// What a method answers with; one reply writer per kind.
enum class ResultKind : std::uint8_t {
  Nothing, // null
  Boolean,
  String,
  Json, // any JSON value
  Application,
  ApplicationList,
  AuthorizeResponse,
  ClipboardContent,
  TokenSetResponse,
  Window,
  WindowList,
  Workspace,
  WorkspaceList,
  ScreenList,
  FileInfoList,
  ModelList,
  BrowserTabList,
};

struct MethodInfo {
  std::string_view name;       // "UI/showToast"
  std::string_view paramsKeys; // blank-separated, in order; empty for a method without params
  ResultKind result;
};

struct EventInfo {
  std::string_view name;
  std::string_view paramsKeys; // blank-separated, in the order written
};

// Built in a lambda so that the kinds' short names stay out of the namespace, where records of the
// same names (tsapi::Application, tsapi::Window) belong.
inline constexpr std::array kMethods = [] {
  using enum ResultKind;
  return std::array{
    MethodInfo{"Application/list", "target", ApplicationList},
    MethodInfo{"Application/open", "target appId", Nothing},
    MethodInfo{"Application/getDefault", "target", Application},
    MethodInfo{"Application/showInFileBrowser", "target select", Nothing},
    MethodInfo{"Application/runInTerminal", "opts", Boolean},
    MethodInfo{"Application/trash", "paths", Nothing},
    MethodInfo{"UI/render", "json", Nothing},
    MethodInfo{"UI/showToast", "id title message style", Nothing},
    MethodInfo{"UI/updateToast", "id title", Nothing},
    MethodInfo{"UI/hideToast", "id", Nothing},
    MethodInfo{"UI/showHud", "text clear_root popToRoot", Nothing},
    MethodInfo{"UI/closeMainWindow", "clearRoot popToRoot", Nothing},
    MethodInfo{"UI/popToRoot", "clearSearchBar", Nothing},
    MethodInfo{"UI/confirmAlert", "payload", Boolean},
    MethodInfo{"UI/pushView", "", Nothing},
    MethodInfo{"UI/popView", "", Nothing},
    MethodInfo{"UI/setSearchText", "text", Nothing},
    MethodInfo{"UI/getSelectedText", "", String},
    MethodInfo{"UI/sendDesktopNotification", "data", Nothing},
    MethodInfo{"WindowManagement/focusWindow", "winId", Boolean},
    MethodInfo{"WindowManagement/getActiveWindow", "", Window},
    MethodInfo{"WindowManagement/getActiveWorkspace", "", Workspace},
    MethodInfo{"WindowManagement/getWindows", "workspaceId", WindowList},
    MethodInfo{"WindowManagement/getScreens", "", ScreenList},
    MethodInfo{"WindowManagement/getWorkspaces", "", WorkspaceList},
    MethodInfo{"WindowManagement/setWindowBounds", "winId bounds", Nothing},
    MethodInfo{"Clipboard/copy", "content options", Nothing},
    MethodInfo{"Clipboard/paste", "content", Nothing},
    MethodInfo{"Clipboard/clear", "", Nothing},
    MethodInfo{"Clipboard/readContent", "", ClipboardContent},
    MethodInfo{"Storage/get", "key", Json},
    MethodInfo{"Storage/set", "key value", Nothing},
    MethodInfo{"Storage/remove", "key", Nothing},
    MethodInfo{"Storage/clear", "", Nothing},
    MethodInfo{"Storage/list", "", Json},
    MethodInfo{"FileSearch/search", "q opts", FileInfoList},
    MethodInfo{"Command/launchCommand", "options", Nothing},
    MethodInfo{"Command/updateCommandMetadata", "payload", Nothing},
    MethodInfo{"Command/openExtensionPreferences", "", Nothing},
    MethodInfo{"Command/openCommandPreferences", "", Nothing},
    MethodInfo{"OAuth/authorize", "payload", AuthorizeResponse},
    MethodInfo{"OAuth/getTokens", "id", TokenSetResponse},
    MethodInfo{"OAuth/setTokens", "payload", Nothing},
    MethodInfo{"OAuth/removeTokens", "id", Nothing},
    MethodInfo{"Wallpaper/set", "path options", Nothing},
    MethodInfo{"BrowserExtension/getTabs", "", BrowserTabList},
    MethodInfo{"BrowserExtension/focusTab", "browserId tabId", Nothing},
    MethodInfo{"BrowserExtension/closeTab", "browserId tabId", Nothing},
    MethodInfo{"AI/listModels", "", ModelList},
    MethodInfo{"AI/ask", "prompt options", String},
    MethodInfo{"AI/abort", "completionId", Boolean},
  };
}();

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

} // namespace tsapi
