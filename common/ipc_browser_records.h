// The records exchanged with the browser link: what it announces (init, tabs, permissions) and
// the eight requests the server sends back to it, with their results. The methods that carry
// them are in the lists of ipc_method_records.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ipc_gen {

// Sent by the browser link.

struct BrowserInitRequest {
  std::string id{}; // one registration per browser id
  std::string name{};
  std::string engine{};
  std::optional<std::string> version{};
  std::optional<std::vector<std::string>> permissions{};
  std::optional<std::vector<std::string>> optionalPermissions{};
  std::optional<std::int32_t> protocolVersion{}; // requests go only to a browser above 1
};

struct Ipc_browserInit_Params {
  BrowserInitRequest req{};
};

struct BrowserTabInfo {
  std::int32_t id = 0;
  std::int32_t windowId = 0;
  std::string title{};
  std::string url{};
  bool active = false;
  bool muted = false;
  bool audible = false;
  double lastAccessed = 0;
  bool pinned = false;
};

struct Ipc_browserTabsChanged_Params {
  std::vector<BrowserTabInfo> tabs{}; // the complete current list
};

struct Ipc_browserPermissionsChanged_Params {
  std::vector<std::string> permissions{}; // the permissions now granted
};

// Sent by the server to the browser link.

struct Ipc_browserFocusTab_Params {
  std::int32_t tabId = 0;
};

struct Ipc_browserCloseTab_Params {
  std::int32_t tabId = 0;
};

struct Ipc_browserGetBookmarks_Params {};

struct Ipc_browserRemoveBookmark_Params {
  std::string bookmarkId{};
};

struct Ipc_browserSearchHistory_Params {
  std::string query{};
  std::int32_t maxResults = 0;
};

struct Ipc_browserRemoveHistoryUrl_Params {
  std::string url{};
};

struct Ipc_browserClearHistory_Params {};

struct Ipc_browserRequestPermission_Params {
  std::string permission{};
};

// Results of "Ipc/browserGetBookmarks" and "Ipc/browserSearchHistory": bare arrays of these.
// Numbers and folder paths are passed through as the browser extension reports them.

struct BrowserBookmarkInfo {
  std::string id{}; // what "bookmarkId" takes back
  std::string title{};
  std::string url{};
  std::vector<std::string> folder{}; // one folder name per element
  double dateAdded = 0;
};

struct BrowserHistoryItemInfo {
  std::string id{};
  std::string title{};
  std::string url{};
  double lastVisitTime = 0;
  std::int32_t visitCount = 0;
};

} // namespace ipc_gen
