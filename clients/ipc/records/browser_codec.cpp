// The codec of the browser link's records: its announcements (strict) and the server's requests
// to it with their results (lenient).
#include "ipc/records/codec_glaze.h"

namespace ipc_gen {

ORVANTA_IPC_STRICT_CODEC(Ipc_browserInit_Params)
ORVANTA_IPC_STRICT_CODEC(Ipc_browserTabsChanged_Params)
ORVANTA_IPC_STRICT_CODEC(Ipc_browserPermissionsChanged_Params)
ORVANTA_IPC_STRICT_CODEC(BrowserInitRequest)
ORVANTA_IPC_STRICT_CODEC(BrowserTabInfo)

ORVANTA_IPC_LENIENT_CODEC(Ipc_browserFocusTab_Params)
ORVANTA_IPC_LENIENT_CODEC(Ipc_browserCloseTab_Params)
ORVANTA_IPC_LENIENT_CODEC(Ipc_browserGetBookmarks_Params)
ORVANTA_IPC_LENIENT_CODEC(Ipc_browserRemoveBookmark_Params)
ORVANTA_IPC_LENIENT_CODEC(Ipc_browserSearchHistory_Params)
ORVANTA_IPC_LENIENT_CODEC(Ipc_browserRemoveHistoryUrl_Params)
ORVANTA_IPC_LENIENT_CODEC(Ipc_browserClearHistory_Params)
ORVANTA_IPC_LENIENT_CODEC(Ipc_browserRequestPermission_Params)

ORVANTA_IPC_LENIENT_CODEC(BrowserBookmarkInfo)
ORVANTA_IPC_LENIENT_CODEC(std::vector<BrowserBookmarkInfo>)
ORVANTA_IPC_LENIENT_CODEC(BrowserHistoryItemInfo)
ORVANTA_IPC_LENIENT_CODEC(std::vector<BrowserHistoryItemInfo>)

} // namespace ipc_gen
