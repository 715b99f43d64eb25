// The open tabs of every connected browser, searchable: the tabs playing sound first, then the
// others, each newest first. The view only distributes the service's tab list; it refills both
// sections whenever the service's tabs change.
//
// GUI thread only.
#pragma once

#include "server/browser/views/browser_tabs_section.h"
#include "server/views/list_view_host.h"

class BrowserTabsViewHost : public ListViewHost {
  Q_OBJECT

public:
  BrowserTabsViewHost();
  ~BrowserTabsViewHost() override;

  void initialize() override;
  // The first fill, once the window shows the list.
  void pushed() override;

  const BrowserTabsSection &playingSection() const { return m_playing; }
  const BrowserTabsSection &tabsSection() const { return m_tabs; }

private:
  void reloadTabs();
  BrowserExtensionService *service() const;

  BrowserTabsSection m_playing{false};
  BrowserTabsSection m_tabs{true};
};
