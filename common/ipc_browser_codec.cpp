// The codec of the server's requests to the browser link with their results (lenient). The
// link's own announcements are methods of the list, read and written with the others.
#include "common/ipc_codec_glaze.h"

namespace ipc_gen {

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
