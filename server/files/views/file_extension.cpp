/*
 * Registers the built-in extension with the root item manager and passes every delivered set of
 * preferences to the file service. The extension and its command share one icon, and the command
 * is added before the AI tools.
 */
#include "server/files/views/file_extension.h"

#include "server/files/file_service.h"
#include "server/images/builtin_icons.h"
#include "server/root/root_item_manager.h"

#include <utility>

namespace {

ImageURL filesIcon() { return ImageURL(BuiltinIcon::MagnifyingGlass).setBackgroundTint(ThemeColorRole::AccentYellow); }

} // namespace

FileExtension::FileExtension(FileService *service, std::vector<AI::ToolContribution> tools) : m_service(service) {
  addCommand(std::make_shared<SearchFilesCommand>());
  // Taken by non-const reference so that each tool can be moved out of the vector, which the
  // constructor owns.
  for (AI::ToolContribution &tool : tools)
    addTool(std::move(tool));
}

ImageURL FileExtension::iconUrl() const { return filesIcon(); }

void FileExtension::preferencesInitialized(const FilePreferences &preferences) {
  if (m_service)
    m_service->setPreferences(preferences);
}

void FileExtension::preferencesChanged(const FilePreferences &preferences) {
  if (m_service)
    m_service->setPreferences(preferences);
}

ImageURL SearchFilesCommand::iconUrl() const { return filesIcon(); }

core::HookGuard installFiles(RootItemManager &rootItems, FileService *files, std::vector<AI::ToolContribution> tools) {
  rootItems.addBuiltinExtension(std::make_shared<FileExtension>(files, std::move(tools)));
  // The guard is default-made: this function attaches nothing to it.
  return {};
}
