// The launcher's controllers in the application context (navigation, overlay, settings, chat),
// with the hooks that reach them: the registry's view of the context, the snippets' question
// before outside shell code runs, the file rows' action panel and the favicon service. The guard
// takes the registry's view away first, then deletes the controllers in the reverse of their
// creation, then the hooks; whatever shows or asks the controllers goes before it.
#pragma once

#include "server/core/hook_guard.h"

class ApplicationContext;
class FaviconService;
class ServiceRegistry;

core::HookGuard installControllers(ApplicationContext &context, ServiceRegistry &registry, FaviconService *favicons);
