// The launcher's guard for extension commands: they run in the extension manager's child, so
// none starts while that child does not run; and none starts while a required preference has
// neither a value nor a default: the form that asks for it is pushed instead.
#pragma once

#include "server/views/launch_guard.h"

class ExtensionManager;

class ExtensionLaunchGuard : public AbstractLaunchGuard {
public:
  // `manager` may be null (no extension runtime at all); it must outlive the guard.
  explicit ExtensionLaunchGuard(const ExtensionManager *manager) : m_manager(manager) {}

  bool admit(const std::shared_ptr<AbstractCmd> &command, ApplicationContext &context) override;

private:
  const ExtensionManager *m_manager;
};
