// The BrowserExtension namespace of one command run: the tabs of the browsers connected through
// the browser extension, focusing one and closing one. Focusing and closing go to the browser
// and answer with its reply or its error, including the peer's time-out.
//
// GUI thread only.
#pragma once

#include "server/extensions/api/services.h"

class BrowserExtensionService;

class ExtBrowserExtensionService final : public tsapi::AbstractBrowserExtension {
  Q_OBJECT

public:
  // `browsers` is borrowed; null is a program without browser integration: no browser is known.
  ExtBrowserExtensionService(tsapi::RpcTransport *channel, BrowserExtensionService *browsers);

  tsapi::Future<std::vector<tsapi::BrowserTab>> getTabs() override;
  tsapi::Future<void> focusTab(std::string browserId, std::int32_t tabId) override;
  tsapi::Future<void> closeTab(std::string browserId, std::int32_t tabId) override;

private:
  BrowserExtensionService *m_browsers;
};
