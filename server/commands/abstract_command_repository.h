// An extension: a group of commands with shared preferences and the AI tools it offers. Built-in extensions derive from
// builtin_command_repository.h; installed extensions have a class of their own. Each extension is
// wrapped in one extension root provider of the root item manager, which reads its commands and
// declarations and hands it its stored values. Held by shared pointers; GUI thread only.
#pragma once

#include "server/commands/ai_tool.h"
#include "server/commands/preference.h"
#include "server/images/image_url.h"

#include <QString>

#include <memory>
#include <vector>

class AbstractCmd;

// A page an extension adds to the settings window.
struct SettingsPage {
  QString id;
  QString title;
  QString description;
  QString component; // the QML component
};

class AbstractCommandRepository {
public:
  // The extension id, the first part of its commands' unique ids.
  virtual QString id() const = 0;
  virtual QString displayName() const = 0;
  virtual QString name() const = 0; // short name
  virtual QString description() const = 0;
  virtual QString author() const = 0;
  // A copy of the list, in declaration order.
  virtual std::vector<std::shared_ptr<AbstractCmd>> commands() const = 0;
  // The AI tools the extension offers, in its own order; none by default.
  virtual std::vector<AI::ToolContribution> tools() const { return {}; }
  // The id under which the extension's preferences are stored and its tools are named.
  virtual QString preferenceId() const = 0;
  virtual ImageURL iconUrl() const = 0;
  // The extension-level declarations.
  virtual std::vector<Preference> preferences() const = 0;
  virtual std::vector<SettingsPage> settingsPages() const = 0;
  // A second entry for the stored values; the extension root provider decides when it forwards
  // them here (once, as its preferences are loaded).
  virtual void preferenceValuesLoaded(const PreferenceValues &values) = 0;
  // The stored values when the root provider is registered and whenever they change.
  virtual void applyPreferenceValues(const PreferenceValues &values) = 0;
  virtual ~AbstractCommandRepository() = default;
};
