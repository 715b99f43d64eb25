// A built-in command that opens one web page in the default browser: the page may depend on the
// launch's argument values (a pre-filled form, say). With no browser, or one that does not start,
// it says so and leaves the launcher as it is; otherwise the launcher closes behind a short
// "Opened in browser".
//
// GUI thread only.
#pragma once

#include "server/commands/builtin_command.h"

#include <QUrl>

class BuiltinUrlCommand : public BuiltinCallbackCommand {
public:
  // The page for one launch.
  virtual QUrl url(const ArgumentValues &arguments) const = 0;

  void execute(const CommandController &controller) override;
};
