#include "server/browser/views/browser_tab_provider.h"

#include "server/browser/views/browser_extension.h"
#include "server/browser/views/browser_tabs_section.h"
#include "server/root/root_item_manager.h"

#include <QUrl>

#include <algorithm>

QString browserTabDisplayName(const std::string &url) {
  const QString text = QString::fromStdString(url);
  const QUrl parsed(text, QUrl::TolerantMode);
  if (!parsed.isValid() || text.isEmpty())
    return text;
  QString host = parsed.host(QUrl::FullyDecoded);
  if (host.startsWith(QLatin1String("www.")))
    host.remove(0, 4);
  return host;
}

BrowserTabRootItem::BrowserTabRootItem(BrowserExtensionService::BrowserTab tab, BrowserTabPanelFactory panels)
    : m_tab(std::move(tab)), m_panels(std::move(panels)) {}

EntrypointId BrowserTabRootItem::uniqueId() const {
  return EntrypointId{"browser-tabs", m_tab.browserId + '-' + std::to_string(m_tab.id)};
}

QString BrowserTabRootItem::displayName() const { return browserTabDisplayName(m_tab.url); }

ImageURL BrowserTabRootItem::iconUrl() const {
  const ImageURL fallback = ImageURL::builtin(BuiltinIcon::AppWindowSidebarLeft);
  const QUrl url(QString::fromStdString(m_tab.url), QUrl::TolerantMode);
  const QString scheme = url.scheme().toLower();
  if ((scheme == u"http" || scheme == u"https") && !url.host().isEmpty())
    return ImageURL::favicon(url.host()).setFallback(fallback);
  return fallback;
}

std::vector<ListItemAccessory> BrowserTabRootItem::accessories() const {
  ListItemAccessory tabAccessory;
  tabAccessory.text = tr("Tab");
  if (m_tab.audible)
    tabAccessory.icon = ImageURL::emoji(m_tab.muted ? QStringLiteral("\U0001F507") : QStringLiteral("\U0001F50A"));
  return {tabAccessory};
}

std::unique_ptr<ActionPanelState> BrowserTabRootItem::actionPanel(ApplicationContext *context) const {
  return m_panels ? m_panels(context, m_tab) : nullptr;
}

BrowserTabProvider::BrowserTabProvider(BrowserExtensionService &service, BrowserTabPanelFactory panels)
    : m_service(service), m_panels(std::move(panels)) {
  connect(&m_service, &BrowserExtensionService::tabsChanged, this, &RootProvider::itemsChanged);
}

QString BrowserTabProvider::displayName() const {
  return QCoreApplication::translate("BrowserTabProvider", "Browser Tabs");
}

std::vector<std::shared_ptr<RootItem>> BrowserTabProvider::loadItems() {
  // Already newest first.
  std::vector<BrowserExtensionService::BrowserTab> tabs = m_service.tabs();
  std::vector<std::shared_ptr<RootItem>> items;
  items.reserve(tabs.size());
  for (BrowserExtensionService::BrowserTab &tab : tabs)
    items.push_back(std::make_shared<BrowserTabRootItem>(std::move(tab), m_panels));
  return items;
}

core::HookGuard installBrowser(RootItemManager &rootItems, BrowserExtensionService *browsers) {
  rootItems.addBuiltinExtension(std::make_shared<BrowserExtension>());
  if (browsers)
    rootItems.addProvider(std::make_unique<BrowserTabProvider>(*browsers, &BrowserTabActionGenerator::generate));
  return {};
}
