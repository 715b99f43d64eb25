// The running side of one launch. A command makes a new context for every launch
// (AbstractCmd::createContext); the launcher gives it the application context, calls load once,
// and unload once when the launch ends (its last view popped, or the next launch replacing a
// command without a view), then deletes it on a later event-loop turn. A context is never reused.
// It keeps a share of its command until it is destroyed. GUI thread only.
#pragma once

#include "server/commands/launch_props.h"

#include <QObject>

#include <functional>
#include <memory>

class AbstractCmd;
class ApplicationContext;

class CommandContext : public QObject {
  Q_OBJECT

public:
  explicit CommandContext(std::shared_ptr<AbstractCmd> command);

  const std::shared_ptr<AbstractCmd> &command() const { return m_command; }
  ApplicationContext *context() const { return m_context; }
  // Set by the launcher after creation, before load.
  void setContext(ApplicationContext *context) { m_context = context; }

  // Starts the launch.
  virtual void load(const LaunchProps &props) = 0;
  // The launch ended.
  virtual void unload() {}

private:
  std::shared_ptr<AbstractCmd> m_command;
  ApplicationContext *m_context = nullptr;
};

// A context whose load calls one callback with the launch's properties and the application context.
class CallbackContext : public CommandContext {
  Q_OBJECT

public:
  using Callback = std::function<void(const LaunchProps &props, ApplicationContext *context)>;

  CallbackContext(std::shared_ptr<AbstractCmd> command, Callback callback);

  void load(const LaunchProps &props) override;

private:
  Callback m_callback;
};
