/*
 * Reduces the list of browsers to one access state for a permission and builds the panel that
 * offers a way out of it. The state is the best that any single browser reaches, so one with
 * access outweighs others that lack it. The panel takes that state as given, then picks the
 * browsers to list with the same mayAsk() test that led to AccessNeeded.
 */
#include "server/browser/views/browser_access.h"

#include "server/apps/app_actions.h"
#include "server/views/action_panel_state.h"
#include "server/views/actions.h"

#include "build_info.h"

#include <QUrl>

#include <algorithm>

namespace {

// A browser that sent no list at all counts as not listing the permission.
bool listed(const std::optional<std::vector<std::string>> &list, std::string_view permission) {
  return list && std::ranges::find(*list, permission) != list->end();
}

// The request travels through the peer, so an optional permission is of no use without one.
bool mayAsk(const BrowserExtensionService::Browser &browser, std::string_view permission) {
  return browser.peer && listed(browser.optionalPermissions, permission);
}

} // namespace

BrowserAccess browserAccess(const std::vector<BrowserExtensionService::Browser> &browsers,
                            std::string_view permission) {
  if (browsers.empty())
    return BrowserAccess::NoBrowser;
  if (std::ranges::any_of(browsers, [&](const auto &browser) {
        return BrowserExtensionService::hasPermission(browser, permission);
      }))
    return BrowserAccess::Ready;
  if (std::ranges::any_of(browsers, [&](const auto &browser) { return mayAsk(browser, permission); }))
    return BrowserAccess::AccessNeeded;
  return BrowserAccess::UpdateNeeded;
}

std::unique_ptr<ActionPanelState>
browserAccessPanel(BrowserAccess access, const std::vector<BrowserExtensionService::Browser> &browsers,
                   std::string_view permission, const QString &allowTitle, const QString &documentationTitle,
                   const std::function<void(const std::string &browserId)> &requestAccess) {
  if (access == BrowserAccess::Ready)
    return nullptr;
  auto panel = std::make_unique<ActionPanelState>();
  // The first action takes Return from the preset.
  panel->setShortcutPreset(ActionPanelState::ReturnShortcutPreset);
  ActionPanelSectionState *section = panel->addSection();
  if (access == BrowserAccess::AccessNeeded) {
    for (const BrowserExtensionService::Browser &browser : browsers) {
      // A permission can be optional and already granted, so such a browser is skipped.
      if (!mayAsk(browser, permission) || listed(browser.permissions, permission))
        continue;
      // The id is copied into the action, which can run long after the browser list has changed.
      section->addAction(std::make_shared<StaticAction>(
          allowTitle.arg(QString::fromStdString(browser.name)), ImageURL::builtin(BuiltinIcon::Lock),
          std::function<void()>([requestAccess, id = browser.id] { requestAccess(id); })));
    }
  } else {
    section->addAction(std::make_shared<OpenInBrowserAction>(browserExtensionDocumentationUrl(), documentationTitle));
  }
  return panel;
}

QUrl browserExtensionDocumentationUrl() { return QUrl(QString::fromUtf8(build_info::browserExtensionDocsUrl)); }
