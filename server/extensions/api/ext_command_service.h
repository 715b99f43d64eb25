// The Command namespace of one command run: launching a command of any extension, built-in or
// installed, as if the user had chosen it; the subtitle the root search shows for the running
// command; and the settings window at the running command's entry.
//
// GUI thread only.
#pragma once

#include "server/extensions/api/services.h"

#include <memory>

class AbstractExtensionCommand;
class ApplicationContext;
class RootItemManager;

class ExtCommandService final : public tsapi::AbstractCommand {
  Q_OBJECT

public:
  // The service keeps the command alive; the root items and the context are borrowed, and
  // either may be null (nothing to launch, no settings window).
  ExtCommandService(tsapi::RpcTransport *channel, std::shared_ptr<AbstractExtensionCommand> command,
                    RootItemManager *rootItems, ApplicationContext *context);

  tsapi::Future<void> launchCommand(tsapi::LaunchCommandOptions options) override;
  tsapi::Future<void> updateCommandMetadata(tsapi::CommandMetadataPayload payload) override;
  tsapi::Future<void> openExtensionPreferences() override;
  tsapi::Future<void> openCommandPreferences() override;

private:
  std::shared_ptr<AbstractExtensionCommand> m_command;
  RootItemManager *m_rootItems;
  ApplicationContext *m_context;
};
