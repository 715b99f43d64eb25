// A command: anything the user can launch from the launcher. Every command belongs to an extension
// (abstract_command_repository.h) but never points back to it; it carries copies of the extension
// facts it needs. Commands are always held by shared pointers: by their extension, by the root item
// that shows them, by the command frame of a running launch and by that launch's context, so a
// launch keeps its command alive even when the extension is dropped meanwhile.
//
// Built-in commands derive from the bases in builtin_command.h; installed extensions have a class
// of their own. Commands are used on the GUI thread only.
#pragma once

#include "server/commands/launch_props.h"
#include "server/commands/preference.h"
#include "server/core/entrypoint_id.h"
#include "server/images/image_url.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class ApplicationContext;
class CommandContext;

// What launching does. The manifest texts are "view" and "no-view"; any other text reads as
// Invalid, and the manifest reader drops such commands.
enum class CommandMode : std::uint8_t {
  Invalid = 0, // not launchable
  View = 1, // the launch pushes a view
  NoView = 2, // the launch runs the command and pushes no view of its own
};

CommandMode commandModeFromText(QStringView text);

// One declared argument of a command, asked for by the launcher in declaration order.
struct CommandArgument {
  // Manifest texts "text", "password", "dropdown"; any other text reads as Text.
  enum class Type : std::uint8_t { Text = 0, Password = 1, Dropdown = 2 };
  struct Choice {
    QString title;
    QString value;
  };

  QString name; // the key in the launch's argument values
  Type type = Type::Text;
  QString placeholder;
  bool required = false; // must be filled before the command is launched
  std::optional<std::vector<Choice>> data; // the choices; dropdown arguments only

  static Type typeFromText(QStringView text);
  // What the argument's field shows: its placeholder, else its name.
  QString label() const { return placeholder.isEmpty() ? name : placeholder; }
};

// Values given by name from outside (a deep link's "arguments") set against the declared
// arguments. A given name takes the argument of that name, else the first one not yet taken
// whose field shows that name (its placeholder, any case): a script's argument is "argument1"
// to its file and "name" on its field, and a link may use either. What takes no argument is
// left over, in the order given.
struct ArgumentMatch {
  ArgumentValues values; // (declared name, value), in declaration order, only the arguments given
  ArgumentValues unused;
};
ArgumentMatch matchArguments(const std::vector<CommandArgument> &declared, const ArgumentValues &given);

class AbstractCmd {
public:
  virtual ~AbstractCmd() = default;

  // (extension id, command id); written "extension:command" wherever a text is needed.
  virtual EntrypointId uniqueId() const = 0;
  virtual QString name() const = 0; // the title shown in lists
  virtual QString description() const = 0;
  virtual ImageURL iconUrl() const = 0;
  // True only for the commands of installed extensions, which run in the extension runtime.
  virtual bool isExtension() const = 0;
  virtual CommandMode mode() const = 0;
  virtual QString author() const = 0;
  // The author qualified by where the extension comes from.
  virtual QString authorHandle() const = 0;
  // The command-level declarations.
  virtual std::vector<Preference> preferences() const = 0;
  virtual std::vector<CommandArgument> arguments() const = 0;
  virtual QStringList keywords() const = 0; // extra search words
  virtual QString repositoryDisplayName() const = 0; // the display name of the command's extension
  virtual QString repositoryName() const = 0; // the short name of the command's extension
  // The command may be offered as a fallback for a search text.
  virtual bool supportsFallback() const = 0;
  // The command's effective stored values changed (the root item manager calls this).
  virtual void preferenceValuesChanged(const PreferenceValues &values) = 0;
  // The root item then shows "Internal Command" instead of "Command".
  virtual bool isInternal() const = 0;
  // The subtitle a running extension set for its command, shown by the command's root item in
  // place of the extension's name; empty when none is set. Only installed extensions' commands
  // have one.
  virtual QString subtitleOverride() const { return {}; }
  // The keys of a global shortcut bound to this command were released. Only hold-to-talk
  // dictation reacts; every other command ignores it.
  virtual void globalShortcutReleased(ApplicationContext *context) { static_cast<void>(context); }
  virtual QString navigationTitle() const = 0; // the title of this command's views
  virtual ImageURL navigationIcon() const = 0;
  // The root item starts disabled until the user enables it.
  virtual bool isDefaultDisabled() const = 0;
  virtual QString extensionId() const = 0;
  virtual QString commandId() const = 0;
  // A new context for one launch, owned by the caller. `self` is the caller's shared pointer to
  // this very command; the context keeps a share of it. Null when the command cannot be launched.
  virtual std::unique_ptr<CommandContext> createContext(const std::shared_ptr<AbstractCmd> &self) const = 0;
};
