// A command of an installed extension, as one run of it reads it: where the extension lives,
// which script the command starts, which store it came from, the extension's and the command's
// own preference declarations, and the subtitle that the running extension may set on the
// command's root item. The installed extensions implement it.
//
// GUI thread only, like every command.
#pragma once

#include "server/commands/abstract_cmd.h"
#include "server/commands/extension_origin.h"

#include <QString>

#include <filesystem>
#include <optional>
#include <vector>

class AbstractExtensionCommand : public AbstractCmd {
public:
  // The extension's folder, which holds its manifest and its "assets".
  virtual std::filesystem::path extensionFolder() const = 0;
  // The script the command starts.
  virtual std::filesystem::path entrypoint() const = 0;
  virtual ExtensionOrigin origin() const = 0;
  // The manifest's declarations of the extension, then of this command; a command's declaration
  // of a name the extension declares too overrides it for the command's runs.
  virtual std::vector<Preference> extensionPreferences() const = 0;
  virtual std::vector<Preference> commandPreferences() const = 0;
  // What the command's root item shows under its title; none gives the default again.
  virtual void setSubtitleOverride(std::optional<QString> subtitle) = 0;
  // Opens the settings window at the command's entry; false when nothing can open it.
  virtual bool openPreferences(ApplicationContext *context) = 0;
};
