// The IPC endpoint that the client programs reach: deep links, application launches and the root
// item methods act on the launcher; the AI requests, the file search and each orvanta-mcp
// bridge's MCP server come from the registry's services. A server that cannot listen runs on;
// the client programs then cannot reach it, which is logged.
#pragma once

#include <memory>

class ApplicationContext;
class IpcCommandServer;
class ServiceRegistry;

std::unique_ptr<IpcCommandServer> openEndpoint(ServiceRegistry &registry, ApplicationContext &context);
