// The bases of every built-in extension. An extension's constructor creates its commands, stamps
// each with the extension's id and display name (addCommand), adds its AI tools (addTool), and
// never changes either list after.
// TypedCommandRepository<T> adds an extension-level preference record T whose values reach the
// extension as a parsed record.
#pragma once

#include "server/commands/abstract_command_repository.h"
#include "server/commands/builtin_command.h"
#include "server/commands/preference_schema.h"

#include <memory>
#include <vector>

class BuiltinCommandRepository : public AbstractCommandRepository {
public:
  QString name() const override { return id(); }
  QString author() const override { return builtinAuthor(); }
  std::vector<std::shared_ptr<AbstractCmd>> commands() const override { return m_commands; }
  std::vector<AI::ToolContribution> tools() const override { return m_tools; }
  QString preferenceId() const override { return id(); }
  std::vector<Preference> preferences() const override { return {}; }
  std::vector<SettingsPage> settingsPages() const override { return {}; }
  void preferenceValuesLoaded(const PreferenceValues &values) override { static_cast<void>(values); }
  void applyPreferenceValues(const PreferenceValues &values) override { static_cast<void>(values); }

protected:
  // Stamps `command` with id() and displayName() as they answer now and appends it. Called from
  // the extension's constructor, where they already answer the extension's own values.
  void addCommand(std::shared_ptr<BuiltinCommand> command);
  // Appends a tool contribution; called from the extension's constructor.
  void addTool(AI::ToolContribution contribution) { m_tools.push_back(std::move(contribution)); }

private:
  std::vector<std::shared_ptr<AbstractCmd>> m_commands;
  std::vector<AI::ToolContribution> m_tools;
};

template <PreferenceRecord T> class TypedCommandRepository : public BuiltinCommandRepository {
public:
  std::vector<Preference> preferences() const override { return declaredPreferences<T>(); }
  void preferenceValuesLoaded(const PreferenceValues &values) override {
    preferencesInitialized(parsePreferences<T>(values));
  }
  void applyPreferenceValues(const PreferenceValues &values) override { preferencesChanged(parsePreferences<T>(values)); }

  // Fed by preferenceValuesLoaded, with the values read over a default T.
  virtual void preferencesInitialized(const T &preferences) { static_cast<void>(preferences); }
  // Fed by applyPreferenceValues, with the values read over a default T.
  virtual void preferencesChanged(const T &preferences) { static_cast<void>(preferences); }
};
