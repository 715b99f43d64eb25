// The Application namespace of one command run: the installed applications, the ones that open a
// file or link, opening with one of them, showing a path in the file browser, command lines in a
// console and moving files to the recycle bin. Everything goes through the application index and
// answers at once.
//
// GUI thread only.
#pragma once

#include "server/extensions/api/services.h"

class AbstractApplication; // an installed application, not the namespace's interface
class AppService;

namespace tsapi {
// The record of an application as the extension API writes it; the icon is always filled.
Application toApplication(const ::AbstractApplication &application);
} // namespace tsapi

class ExtApplicationService final : public tsapi::AbstractApplication {
  Q_OBJECT

public:
  // `apps` is borrowed; without it there is nothing to list or open.
  ExtApplicationService(tsapi::RpcTransport *channel, AppService *apps);

  tsapi::Future<std::vector<tsapi::Application>> list(std::optional<std::string> target) override;
  tsapi::Future<void> open(std::string target, std::optional<std::string> appId) override;
  tsapi::Future<tsapi::Application> getDefault(std::string target) override;
  tsapi::Future<void> showInFileBrowser(std::string target, bool select) override;
  tsapi::Future<bool> runInTerminal(tsapi::RunInTerminalOptions options) override;
  tsapi::Future<void> trash(std::vector<std::string> paths) override;

private:
  AppService *m_apps;
};
