// One AI tool of an installed extension as the agent and the MCP server call it: its JavaScript
// runs headless in the extension manager with the model's arguments, through the same runtime
// that runs commands, and its result text is the tool's output.
//
// GUI thread only; a run's future finishes there too. Its cancel and its completion hold only a
// guarded pointer to the run and a share of the promise, so either may outlive the other.
#pragma once

#include "server/commands/ai_tool.h"
#include "server/extensions/extension_manifest.h"

#include <QCoreApplication>

#include <memory>

class ExtensionToolCommand;
class ServiceRegistry;

class ExtensionTool : public AI::AbstractTool {
  Q_DECLARE_TR_FUNCTIONS(ExtensionTool)

public:
  // `services`, where its runs find the extension runtime and the application context, outlives
  // the tool; null: the tool is not available.
  ExtensionTool(ExtensionManifest::Tool tool, std::shared_ptr<ExtensionToolCommand> command,
                ServiceRegistry *services);

  std::string name() const override { return m_tool.name.toStdString(); }
  // The description, then a blank line and the instructions when there are any.
  std::string description() const override;
  // Fails at once, starting nothing, without services or an application context, for arguments that are not
  // one JSON value, or when the extension runtime is not running. Cancelling ends a run still
  // under way with "The tool was cancelled."; a run already gone is left alone.
  AI::ToolTask<AI::ToolOutput> runRaw(const std::string &arguments) override;
  // The manifest's confirmation flag, whatever the arguments.
  bool needsApproval(const std::string &arguments) const override;
  // The manifest's input schema, else an object without properties.
  std::string schema() const override;

  const std::shared_ptr<ExtensionToolCommand> &command() const { return m_command; }

private:
  ExtensionManifest::Tool m_tool;
  std::shared_ptr<ExtensionToolCommand> m_command;
  ServiceRegistry *m_services;
};
