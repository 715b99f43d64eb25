// The header texts of the built-in list sections, all in one table: a "{count}" is left for the
// list model to fill in after filtering, every other text is fixed.
#include "server/apps/views/browse_apps_view_host.h"
#include "server/extensions/core/local_storage_view_host.h"
#include "server/extensions/oauth/oauth_token_store_view_host.h"
#include "server/extensions/store/installed_extensions_view_host.h"
#include "server/pickers/builtin_icons_view_host.h"
#include "server/root/manage_fallback_view_host.h"
#include "server/snippets/views/manage_shortcuts_view_host.h"
#include "server/system/switch_windows_view_host.h"
#include "server/system/system_run_view_host.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

TEST(SectionTitles, HeaderTable) {
  std::vector<std::pair<std::string, std::unique_ptr<SectionSource>>> sections;
  sections.emplace_back("Available", std::make_unique<AvailableFallbackSection>());
  sections.emplace_back("Enabled", std::make_unique<EnabledFallbackSection>());
  sections.emplace_back("Applications ({count})", std::make_unique<BrowseAppsSection>());
  sections.emplace_back("Icons ({count})", std::make_unique<BuiltinIconsSection>());
  sections.emplace_back("Execute query", std::make_unique<CommandLineSection>());
  sections.emplace_back("Installed Extensions ({count})", std::make_unique<InstalledExtensionsSection>());
  sections.emplace_back("Namespaces ({count})", std::make_unique<LocalStorageNamespaceSection>());
  sections.emplace_back("Shortcuts ({count})", std::make_unique<ManageShortcutsSection>());
  sections.emplace_back("OAuth Token Sets ({count})", std::make_unique<OAuthTokenStoreSection>());
  // It does not filter: the count is its own, written in by itself.
  sections.emplace_back("Programs (0)", std::make_unique<ProgramsSection>());
  sections.emplace_back("Open Windows", std::make_unique<SwitchWindowsSection>());
  sections.emplace_back("Open Workspaces", std::make_unique<SwitchWorkspacesSection>(QStringLiteral("Open Workspaces")));
  for (const auto &[expected, section] : sections)
    EXPECT_EQ(section->title().toStdString(), expected);
}

} // namespace
