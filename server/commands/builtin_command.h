// The bases of every built-in command. A built-in command knows its short id ("history") and is
// stamped with its extension's id and display name when the extension creates it, which gives its
// unique id ("calculator:history"). Everything else has a default here that a command overrides
// where it differs; name, icon and mode every concrete command gives itself.
//
//   BuiltinCommand                    the defaults; launches nothing by itself
//   BuiltinCallbackCommand            runs execute once per launch, pushes no view of its own
//   GuardedBuiltinCallbackCommand     runs execute, which pushes its real view or one saying what
//                                     is missing, so it reports the view mode
//   TypedCallbackCommand<P, E, Base>  a callback command handed its records P and E
//
// P is the command's own preference record, E its extension's (preference_schema.h). The commands
// that push a view of their own per launch (BuiltinViewCommand, TypedViewCommand) need the
// navigation controller and live with the views (server/views/view_command.h).
#pragma once

#include "server/commands/abstract_cmd.h"
#include "server/commands/command_controller.h"
#include "server/commands/preference_schema.h"

#include <QString>

#include <concepts>
#include <memory>
#include <vector>

class BuiltinCommand : public AbstractCmd {
public:
  // The command's short kebab-case id within its extension.
  virtual QString id() const = 0;

  // Called by the extension as it creates the command.
  void stampRepository(const QString &repositoryId, const QString &repositoryDisplayName);
  const QString &repositoryId() const { return m_repositoryId; }

  EntrypointId uniqueId() const override;
  QString description() const override { return {}; }
  bool isExtension() const override { return false; }
  QString author() const override;
  QString authorHandle() const override;
  std::vector<Preference> preferences() const override { return {}; }
  std::vector<CommandArgument> arguments() const override { return {}; }
  QStringList keywords() const override { return {}; }
  QString repositoryDisplayName() const override { return m_repositoryDisplayName; }
  QString repositoryName() const override { return m_repositoryId; }
  bool supportsFallback() const override { return false; }
  void preferenceValuesChanged(const PreferenceValues &values) override { static_cast<void>(values); }
  bool isInternal() const override { return false; }
  QString navigationTitle() const override { return name(); }
  ImageURL navigationIcon() const override { return iconUrl(); }
  bool isDefaultDisabled() const override { return false; }
  QString extensionId() const override { return m_repositoryId; }
  QString commandId() const override { return id(); }
  // No context: every launchable built-in command derives from one of the classes below.
  std::unique_ptr<CommandContext> createContext(const std::shared_ptr<AbstractCmd> &self) const override;

private:
  QString m_repositoryId;
  QString m_repositoryDisplayName;
};

// The author of every built-in command and extension.
QString builtinAuthor();

class BuiltinCallbackCommand : public BuiltinCommand {
public:
  CommandMode mode() const override { return CommandMode::NoView; }

  // Runs once per launch, synchronously inside the context's load. The controller exists only for
  // the length of the call: keep none of it.
  virtual void execute(const CommandController &controller) = 0;

  // A context whose load builds a controller, calls execute with it and destroys it.
  std::unique_ptr<CommandContext> createContext(const std::shared_ptr<AbstractCmd> &self) const override;
};

class GuardedBuiltinCallbackCommand : public BuiltinCallbackCommand {
public:
  CommandMode mode() const override { return CommandMode::View; }
};

template <PreferenceRecord P, PreferenceRecord E, std::derived_from<BuiltinCallbackCommand> Base = BuiltinCallbackCommand>
class TypedCallbackCommand : public Base {
public:
  // Reads the command's values over defaults() and its extension's over a default E, then runs
  // the typed execute.
  void execute(const CommandController &controller) final {
    const PreferenceValues values = controller.preferenceValues();
    const TypedCommandController<P, E> typed(controller, parsePreferences<P>(values, defaults()),
                                             parsePreferences<E>(values));
    execute(typed);
  }

  virtual void execute(const TypedCommandController<P, E> &controller) = 0;
  // The command's defaults; a command overrides it when they differ from a default P.
  virtual P defaults() const { return P{}; }
  // The command's values, read over defaults(), whenever they change.
  virtual void preferencesChanged(const P &preferences) { static_cast<void>(preferences); }

  std::vector<Preference> preferences() const override { return P::preferenceSchema().preferences(defaults()); }
  void preferenceValuesChanged(const PreferenceValues &values) override {
    preferencesChanged(parsePreferences<P>(values, defaults()));
  }
};
