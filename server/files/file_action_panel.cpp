/*
 * Keeps one process-wide builder in a function-local static, which the setter replaces and
 * buildFileActionPanel calls.
 */
#include "server/files/file_action_panel.h"

#include "server/views/action_panel_state.h"

#include <utility>

namespace {

FileActionPanelBuilder &installedBuilder() {
  static FileActionPanelBuilder builder;
  return builder;
}

} // namespace

void setFileActionPanelBuilder(FileActionPanelBuilder builder) { installedBuilder() = std::move(builder); }

// When the guard goes, the slot is emptied; the builder installed before is not restored, so
// scopes do not nest.
core::HookGuard scopedFileActionPanelBuilder(FileActionPanelBuilder builder) {
  setFileActionPanelBuilder(std::move(builder));
  return core::HookGuard([] { setFileActionPanelBuilder({}); });
}

std::unique_ptr<ActionPanelState> buildFileActionPanel(const std::filesystem::path &path, ApplicationContext *context) {
  const FileActionPanelBuilder &builder = installedBuilder();
  return builder ? builder(path, context) : nullptr;
}
