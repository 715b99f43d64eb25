// The action panel of a file row. Its actions live above the root search, so the start-up installs
// the builder here and the root search's file rows ask for it; without one a file row has no panel.
//
// GUI thread only.
#pragma once

#include "server/core/hook_guard.h"

#include <filesystem>
#include <functional>
#include <memory>

class ActionPanelState;
class ApplicationContext;

using FileActionPanelBuilder =
    std::function<std::unique_ptr<ActionPanelState>(const std::filesystem::path &path, ApplicationContext *context)>;

// Replaces the builder; an empty one removes it.
void setFileActionPanelBuilder(FileActionPanelBuilder builder);
// Installs the builder until the guard goes.
core::HookGuard scopedFileActionPanelBuilder(FileActionPanelBuilder builder);
// Null while no builder is installed.
std::unique_ptr<ActionPanelState> buildFileActionPanel(const std::filesystem::path &path, ApplicationContext *context);
