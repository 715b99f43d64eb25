// The codec of the "Ipc/" methods' params, results and notifications.
#include "common/ipc_codec_glaze.h"

#include <array>
#include <cstdint>

namespace {
constexpr std::array<std::string_view, 2> kOutputFormatNames{"Data", "Index"};
}

template <> struct glz::meta<ipc_gen::DMenuOutputFormat> {
  using enum ipc_gen::DMenuOutputFormat;
  static constexpr auto value = enumerate("Data", Data, "Index", Index);
};

// A value outside the two names is written as a bare number, never as broken JSON.
template <> struct glz::to<glz::JSON, ipc_gen::DMenuOutputFormat> {
  template <auto Opts, class B> static void op(auto &&value, is_context auto &&ctx, B &&b, auto &ix) {
    const auto index = static_cast<std::uint8_t>(value);
    if (index < kOutputFormatNames.size())
      serialize<JSON>::op<Opts>(kOutputFormatNames[index], ctx, b, ix);
    else
      serialize<JSON>::op<Opts>(index, ctx, b, ix);
  }
};

namespace ipc_gen {

ORVANTA_IPC_STRICT_CODEC(Ipc_ping_Params)
ORVANTA_IPC_STRICT_CODEC(Ipc_deeplink_Params)
ORVANTA_IPC_STRICT_CODEC(Ipc_describe_Params)
ORVANTA_IPC_STRICT_CODEC(Ipc_launchApp_Params)
ORVANTA_IPC_STRICT_CODEC(Ipc_listCommands_Params)
ORVANTA_IPC_STRICT_CODEC(Ipc_launchCommand_Params)
ORVANTA_IPC_STRICT_CODEC(Ipc_dmenu_Params)
ORVANTA_IPC_STRICT_CODEC(Ipc_fsQuery_Params)
ORVANTA_IPC_STRICT_CODEC(Ipc_aiListModels_Params)
ORVANTA_IPC_STRICT_CODEC(Ipc_aiAsk_Params)
ORVANTA_IPC_STRICT_CODEC(Ipc_mcpSend_Params)

ORVANTA_IPC_STRICT_CODEC(DeeplinkRequest)
ORVANTA_IPC_STRICT_CODEC(LaunchAppRequest)
ORVANTA_IPC_STRICT_CODEC(LaunchCommandRequest)
ORVANTA_IPC_STRICT_CODEC(DMenuRequest)
ORVANTA_IPC_STRICT_CODEC(FsQueryParams)
ORVANTA_IPC_STRICT_CODEC(AiAskRequest)

ORVANTA_IPC_STRICT_CODEC(PingResponse)
ORVANTA_IPC_STRICT_CODEC(DeeplinkResponse)
ORVANTA_IPC_STRICT_CODEC(DescribeResponse)
ORVANTA_IPC_STRICT_CODEC(LaunchAppResponse)
ORVANTA_IPC_STRICT_CODEC(CommandInfo)
ORVANTA_IPC_STRICT_CODEC(ListCommandsResponse)
ORVANTA_IPC_STRICT_CODEC(LaunchCommandResponse)
ORVANTA_IPC_STRICT_CODEC(DMenuResponse)
ORVANTA_IPC_STRICT_CODEC(FileResult)
ORVANTA_IPC_STRICT_CODEC(std::vector<FileResult>)
ORVANTA_IPC_STRICT_CODEC(AiModelInfo)
ORVANTA_IPC_STRICT_CODEC(AiListModelsResponse)
ORVANTA_IPC_STRICT_CODEC(AiAskResponse)
ORVANTA_IPC_STRICT_CODEC(bool)
ORVANTA_IPC_STRICT_CODEC(std::vector<CommandInfo>)
ORVANTA_IPC_STRICT_CODEC(std::vector<AiModelInfo>)

ORVANTA_IPC_STRICT_CODEC(Ipc_aiData_Params)
ORVANTA_IPC_STRICT_CODEC(Ipc_aiFailed_Params)
ORVANTA_IPC_STRICT_CODEC(Ipc_aiNotice_Params)
ORVANTA_IPC_STRICT_CODEC(Ipc_mcpMessage_Params)

} // namespace ipc_gen
