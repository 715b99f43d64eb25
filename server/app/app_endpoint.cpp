#include "server/app/app_endpoint.h"

#include "server/ai/ai_service.h"
#include "server/ai/chat/file_attachment.h"
#include "server/ai/mcp/mcp_server.h"
#include "server/ai/tools/tool_registry.h"
#include "server/commands/abstract_cmd.h"
#include "server/config/config_manager.h"
#include "server/core/application_context.h"
#include "server/core/directories.h"
#include "server/core/service_registry.h"
#include "server/files/file_service.h"
#include "server/ipc/ipc_ai_service.h"
#include "server/ipc/ipc_command_server.h"
#include "server/ipc/ipc_file_search.h"
#include "server/views/navigation_controller.h"

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcServer)

namespace {

// An attachment of an AI request over IPC, read as the chat's composer reads one. Runs on the
// thread pool.
ipc::Result<IpcAttachment> loadIpcAttachment(const std::string &path) {
  std::expected<FileAttachment, QString> read = readFileAttachment(QString::fromStdString(path));
  if (!read)
    return std::unexpected(read.error().toStdString());
  IpcAttachment attachment{.name = read->name.toStdString()};
  if (const auto *image = std::get_if<AttachmentImage>(&read->content)) {
    attachment.imageMimeType = image->mimeType.toStdString();
    attachment.imageBytes = QByteArray::fromBase64(image->base64);
  } else {
    attachment.text = std::get<QByteArray>(read->content).toStdString();
  }
  return attachment;
}

} // namespace

std::unique_ptr<IpcCommandServer> openEndpoint(ServiceRegistry &registry, ApplicationContext &context) {
  IpcContext ipc;
  // Deep links, application launches and the root item methods act on the launcher itself.
  ipc.application = &context;
  NavigationController *navigation = context.navigation;
  ipc.launcherState = [navigation] {
    IpcLauncherState state;
    state.open = navigation->isWindowVisible();
    if (const AbstractCmd *command = navigation->activeCommand())
      state.entrypoint = command->uniqueId().toString();
    if (const NavigationController::ViewState *view = navigation->currentViewState()) {
      state.navigationTitle = view->navigationTitle.toStdString();
      state.searchPlaceholder = view->searchPlaceholderText.toStdString();
      state.searchText = view->searchText.toStdString();
    }
    return state;
  };
  ipc.browserExtension = registry.browserExtension();
  if (AI::Service *ai = registry.ai())
    ipc.ai = std::make_shared<IpcAiService>(*ai, *registry.config(), &loadIpcAttachment);
  if (FileService *files = registry.fileService())
    ipc.fileSearch = fileSearchThrough(*files);
  // Each orvanta-mcp bridge gets an MCP server of its own over the registered tools.
  if (AI::ToolRegistry *tools = registry.toolRegistry())
    ipc.createMcpServer = [tools](QObject *parent) -> AbstractIpcMcpServer * {
      return new AI::McpServer(*tools, parent);
    };
  // The endpoint's places and the room beyond them follow the limit listen() finds.
  raiseDescriptorLimit();
  auto server = std::make_unique<IpcCommandServer>(std::move(ipc));
  if (!server->listen(core::serverPipeName()))
    qCCritical(lcServer, "Failed to open the IPC endpoint: orvanta and the other client programs cannot reach "
                         "this server");
  return server;
}
