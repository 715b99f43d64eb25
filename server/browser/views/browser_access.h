// Whether the bookmarks or history of the connected browsers can be shown, and the way out when
// not: the state both views compute from the browser list, and the panel of their empty page.
//
// GUI thread only.
#pragma once

#include "server/browser/browser_extension_service.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class ActionPanelState;

enum class BrowserAccess : std::uint8_t {
  Ready = 0,        // some browser granted the permission
  AccessNeeded = 1, // some browser may still ask the user for it
  UpdateNeeded = 2, // browsers without a peer, or whose extension offers no such permission
  NoBrowser = 3,
};

BrowserAccess browserAccess(const std::vector<BrowserExtensionService::Browser> &browsers, std::string_view permission);

// Ready: none. Access needed: "Allow in <name>" for each browser that may still ask, the first on
// Return, each running `requestAccess` with the browser's id. Otherwise "Open documentation".
std::unique_ptr<ActionPanelState>
browserAccessPanel(BrowserAccess access, const std::vector<BrowserExtensionService::Browser> &browsers,
                   std::string_view permission, const QString &allowTitle, const QString &documentationTitle,
                   const std::function<void(const std::string &browserId)> &requestAccess);

// The product's page on the browser extension.
QUrl browserExtensionDocumentationUrl();
