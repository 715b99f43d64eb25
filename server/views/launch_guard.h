// What is checked before a command is launched from the launcher, beyond the command itself: the
// launcher knows nothing of the extension runtime, so the composition root installs a guard that
// does. A guard that refuses has told the user why, or shown what must happen first.
//
// GUI thread only.
#pragma once

#include <memory>

class AbstractCmd;
class ApplicationContext;

class AbstractLaunchGuard {
public:
  virtual ~AbstractLaunchGuard() = default;

  // True when `command` may start now; false when it may not, after telling the user.
  virtual bool admit(const std::shared_ptr<AbstractCmd> &command, ApplicationContext &context) = 0;
};
