// The registry's services, area by area, as the start-up makes them. An area that installs
// process-wide hooks (the preference inputs, the preference store, the root notices, the window
// system's holders) returns the guard that takes them away again; the start-up keeps the guards
// until its controllers and windows are gone, and a test makes just the areas it needs.
//
// desktop_services.cpp: the Windows backends and the services over them; search_services.cpp: the
// root search and what it lists, each feature installed by its own install<Feature> in one line
// (its built-in extensions, root providers and hooks); ai_services.cpp: the AI service and what
// stands on it.
#pragma once

#include "server/core/hook_guard.h"

#include <QString>
#include <QStringView>

#include <filesystem>
#include <span>
#include <vector>

class ServiceRegistry;

namespace core {
struct DatabaseKeys;
}

// A database the server runs without, and what goes without it; told once the launcher is up.
struct DatabaseOutage {
  QString name;
  QString consequence;
};

// The screenshot service, the power manager, the window manager, the application index and the
// running applications, each over its Windows backend.
void registerDesktopServices(ServiceRegistry &registry);
void createClipboardService(ServiceRegistry &registry, const core::DatabaseKeys &keys);
core::HookGuard installDesktopFacades(ServiceRegistry &registry);
void createSnippetService(ServiceRegistry &registry);
void createFileService(ServiceRegistry &registry);
core::HookGuard installWindowSystemBackends();

core::HookGuard installRootItems(ServiceRegistry &registry);
core::HookGuard installNewsAndUpdates(ServiceRegistry &registry);
void registerExtensionRegistry(ServiceRegistry &registry);
// Each feature's part of the root search (install<Feature> in its folder, handed the services it
// uses): its built-in extensions in the catalogue's order, root providers and hooks; the
// calculator's service is made here for its own.
core::HookGuard installFeatures(ServiceRegistry &registry);
// The built-in extensions' ids in the catalogue's order, where installFeatures places them.
std::span<const QStringView> builtinExtensionOrder();
// The features', then the platform's providers; the root search indexes them once.
core::HookGuard installRootProviders(ServiceRegistry &registry);

// Where the conversations are kept, one of the databases keyed at the start.
std::filesystem::path conversationDatabasePath();
core::HookGuard installAi(ServiceRegistry &registry, const core::DatabaseKeys &keys);
