// The handle a running command has on its launch: the application context, the command and the
// launch's properties, the command's preference values and its extension's local storage. One is
// made per launch and kept by the launch's command frame; a callback command gets a second one for
// the length of its execute.
//
// It is a QObject so that work a command starts from execute can tell, through a QPointer,
// whether the controller still exists: the one handed to execute is gone when execute returns.
#pragma once

#include "server/commands/launch_props.h"
#include "server/commands/preference.h"
#include "server/core/local_storage_scope.h"

#include <QObject>

#include <utility>

class AbstractCmd;
class ApplicationContext;

class CommandController : public QObject {
  Q_OBJECT

public:
  // `command` is not owned; the launch keeps it alive for longer than the controller.
  CommandController(ApplicationContext *context, AbstractCmd *command, LaunchProps props);

  ApplicationContext *context() const { return m_context; }
  AbstractCmd *command() const { return m_command; }
  const LaunchProps &launchProps() const { return m_props; }

  // The command's stored values, from the installed preference store (preference_store.h) under
  // the command's id; an empty object while none is installed, so typed commands run on their
  // defaults.
  PreferenceValues preferenceValues() const;
  // Stores through the same store (const: the values live there, so a callback command may store
  // them); without a store nothing is stored and a warning says so.
  void setPreferenceValues(const PreferenceValues &values) const;
  // The local storage namespace named by the command's extension id, for views that keep small
  // state of their own; one that reads null and keeps nothing without the application's local
  // storage.
  LocalStorageScope storage() const;

private:
  ApplicationContext *m_context;
  AbstractCmd *m_command;
  LaunchProps m_props;
};

// A controller together with the command's own record P and its extension's record E, both read
// from the controller's preference values over their defaults. Lives no longer than `controller`.
template <class P, class E> class TypedCommandController {
public:
  TypedCommandController(const CommandController &controller, P preferences, E extensionPreferences)
      : m_controller(controller), m_preferences(std::move(preferences)),
        m_extensionPreferences(std::move(extensionPreferences)) {}

  const CommandController &controller() const { return m_controller; }
  ApplicationContext *context() const { return m_controller.context(); }
  AbstractCmd *command() const { return m_controller.command(); }
  const LaunchProps &launchProps() const { return m_controller.launchProps(); }
  const P &preferences() const { return m_preferences; }
  const E &extensionPreferences() const { return m_extensionPreferences; }

private:
  const CommandController &m_controller;
  P m_preferences;
  E m_extensionPreferences;
};
