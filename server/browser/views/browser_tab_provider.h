// The open tabs of the connected browsers as root items, most recently used first. The provider
// reloads whenever the browser extension service reports new tabs; each item is a copy of its tab
// as it was at the last load.
//
// GUI thread only.
#pragma once

#include "server/browser/browser_extension_service.h"
#include "server/core/hook_guard.h"
#include "server/root/root_item.h"

#include <QCoreApplication>

#include <functional>

class RootItemManager;

// The browser's part of the root search: its built-in extension, and the tabs' provider over the
// browser extension service, with the tab rows' panels, when there is one. Installs no hook.
core::HookGuard installBrowser(RootItemManager &rootItems, BrowserExtensionService *browsers);

// Builds the action panel of one tab; the browser views supply it at start-up.
using BrowserTabPanelFactory =
    std::function<std::unique_ptr<ActionPanelState>(ApplicationContext *, const BrowserExtensionService::BrowserTab &)>;

class BrowserTabRootItem : public RootItem {
  Q_DECLARE_TR_FUNCTIONS(BrowserTabRootItem)

public:
  explicit BrowserTabRootItem(BrowserExtensionService::BrowserTab tab, BrowserTabPanelFactory panels = {});

  // "browser-tabs" and "<browser id>-<tab id>".
  EntrypointId uniqueId() const override;
  // The host of the address without a leading "www."; an address that does not parse, as it is.
  QString displayName() const override;
  ImageURL iconUrl() const override;
  QString typeDisplayName() const override { return tr("Browser Tab"); }
  double baseScore() const override { return 1.1; }
  QString subtitle() const override { return QString::fromStdString(m_tab.title); }
  std::vector<ListItemAccessory> accessories() const override;
  // The factory's panel; none without a factory.
  std::unique_ptr<ActionPanelState> actionPanel(ApplicationContext *context) const override;
  QStringList keywords() const override { return {QString::fromStdString(m_tab.url)}; }
  bool isActive() const override { return m_tab.active; }

  const BrowserExtensionService::BrowserTab &tab() const { return m_tab; }

private:
  BrowserExtensionService::BrowserTab m_tab;
  BrowserTabPanelFactory m_panels;
};

class BrowserTabProvider : public RootProvider {
  Q_OBJECT

public:
  // The service must outlive the provider.
  explicit BrowserTabProvider(BrowserExtensionService &service, BrowserTabPanelFactory panels = {});

  bool isTransient() const override { return true; }
  QString uniqueId() const override { return QStringLiteral("browser-tabs"); }
  QString displayName() const override;
  ImageURL icon() const override { return ImageURL::builtin(BuiltinIcon::AppWindowSidebarLeft); }
  // Every browser's tabs, ordered by last access, newest first; equal times keep browser order.
  std::vector<std::shared_ptr<RootItem>> loadItems() override;

private:
  BrowserExtensionService &m_service;
  BrowserTabPanelFactory m_panels;
};

// The root item's title for an address: its lower-case host without a leading "www.", empty for
// an address without a host, and the text itself when it does not parse.
QString browserTabDisplayName(const std::string &url);
