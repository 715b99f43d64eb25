#include "server/browser/views/browser_tabs_view_host.h"

#include "server/core/application_context.h"
#include "server/core/service_registry.h"
#include "server/views/section_list_model.h"

BrowserTabsViewHost::BrowserTabsViewHost() = default;

BrowserTabsViewHost::~BrowserTabsViewHost() { listModel()->clearSources(); }

BrowserExtensionService *BrowserTabsViewHost::service() const {
  const ApplicationContext *application = context();
  return application && application->services ? application->services->browserExtension() : nullptr;
}

void BrowserTabsViewHost::initialize() {
  ListViewHost::initialize();
  listModel()->addSource(&m_playing);
  listModel()->addSource(&m_tabs);
  setSearchPlaceholderText(tr("Search, focus and close tabs"));
  if (BrowserExtensionService *browsers = service())
    connect(browsers, &BrowserExtensionService::tabsChanged, this, &BrowserTabsViewHost::reloadTabs);
}

void BrowserTabsViewHost::pushed() { reloadTabs(); }

void BrowserTabsViewHost::reloadTabs() {
  std::vector<BrowserExtensionService::BrowserTab> playing;
  std::vector<BrowserExtensionService::BrowserTab> others;
  if (const BrowserExtensionService *browsers = service())
    for (BrowserExtensionService::BrowserTab &tab : browsers->tabs())
      (tab.audible ? playing : others).push_back(std::move(tab));
  m_playing.setItems(std::move(playing));
  m_tabs.setItems(std::move(others));
}
