// The client programs' names for the IPC records: the same records and codec as the server's,
// so that both ends can only change together.
#pragma once

#include "common/ipc_codec.h"

namespace ipc {

using ipc_gen::RpcErrorResponse;
using ipc_gen::RpcMessage;
using ipc_gen::RpcNotification;
using ipc_gen::RpcRequest;
using ipc_gen::RpcResponse;

using ipc_gen::Ipc_aiAsk_Params;
using ipc_gen::Ipc_aiListModels_Params;
using ipc_gen::Ipc_browserInit_Params;
using ipc_gen::Ipc_browserPermissionsChanged_Params;
using ipc_gen::Ipc_browserTabsChanged_Params;
using ipc_gen::Ipc_deeplink_Params;
using ipc_gen::Ipc_describe_Params;
using ipc_gen::Ipc_dmenu_Params;
using ipc_gen::Ipc_fsQuery_Params;
using ipc_gen::Ipc_launchApp_Params;
using ipc_gen::Ipc_launchCommand_Params;
using ipc_gen::Ipc_listCommands_Params;
using ipc_gen::Ipc_mcpSend_Params;
using ipc_gen::Ipc_ping_Params;

using ipc_gen::AiAskRequest;
using ipc_gen::BrowserInitRequest;
using ipc_gen::DeeplinkRequest;
using ipc_gen::DMenuOutputFormat;
using ipc_gen::DMenuRequest;
using ipc_gen::FsQueryParams;
using ipc_gen::LaunchAppRequest;
using ipc_gen::LaunchCommandRequest;

using ipc_gen::AiAskResponse;
using ipc_gen::AiListModelsResponse;
using ipc_gen::AiModelInfo;
using ipc_gen::AiProviderProblem;
using ipc_gen::BrowserTabInfo;
using ipc_gen::CommandInfo;
using ipc_gen::DeeplinkResponse;
using ipc_gen::DescribeResponse;
using ipc_gen::DMenuResponse;
using ipc_gen::FileResult;
using ipc_gen::LaunchAppResponse;
using ipc_gen::LaunchCommandResponse;
using ipc_gen::ListCommandsResponse;
using ipc_gen::PingResponse;

using ipc_gen::Ipc_aiData_Params;
using ipc_gen::Ipc_aiFailed_Params;
using ipc_gen::Ipc_aiNotice_Params;
using ipc_gen::Ipc_mcpMessage_Params;

using ipc_gen::BrowserBookmarkInfo;
using ipc_gen::BrowserHistoryItemInfo;
using ipc_gen::Ipc_browserClearHistory_Params;
using ipc_gen::Ipc_browserCloseTab_Params;
using ipc_gen::Ipc_browserFocusTab_Params;
using ipc_gen::Ipc_browserGetBookmarks_Params;
using ipc_gen::Ipc_browserRemoveBookmark_Params;
using ipc_gen::Ipc_browserRemoveHistoryUrl_Params;
using ipc_gen::Ipc_browserRequestPermission_Params;
using ipc_gen::Ipc_browserSearchHistory_Params;

using ipc_gen::kFileCategoryNames;
using ipc_gen::Method;
namespace method = ipc_gen::method;

using ipc_gen::errorText;
using ipc_gen::fromJson;
using ipc_gen::read;
using ipc_gen::toJson;
using ipc_gen::write;
using ipc_gen::writeIndented;

} // namespace ipc
