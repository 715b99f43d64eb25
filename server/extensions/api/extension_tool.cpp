#include "server/extensions/api/extension_tool.h"

#include "server/core/application_context.h"
#include "server/core/service_registry.h"
#include "server/extensions/api/extension.h"
#include "server/extensions/api/extension_command_runtime.h"

#include <QPromise>

#include <glaze/glaze.hpp>

ExtensionTool::ExtensionTool(ExtensionManifest::Tool tool, std::shared_ptr<ExtensionToolCommand> command,
                             ServiceRegistry *services)
    : m_tool(std::move(tool)), m_command(std::move(command)), m_services(services) {}

std::string ExtensionTool::description() const {
  if (!m_tool.instructions)
    return m_tool.description.toStdString();
  return (m_tool.description + QStringLiteral("\n\n") + *m_tool.instructions).toStdString();
}

bool ExtensionTool::needsApproval(const std::string &arguments) const {
  static_cast<void>(arguments);
  return m_tool.confirmation;
}

std::string ExtensionTool::schema() const {
  if (m_tool.inputSchema)
    return m_tool.inputSchema->toStdString();
  return R"({"type":"object","properties":{}})";
}

AI::ToolTask<AI::ToolOutput> ExtensionTool::runRaw(const std::string &arguments) {
  ServiceRegistry *services = m_services;
  if (!services || !services->appContext())
    return AI::finishedToolTask(std::unexpected(tr("Extension tools are not available.").toStdString()));

  glz::generic parsed;
  if (arguments.empty())
    return AI::finishedToolTask(
        std::unexpected(glz::format_error(glz::error_ctx{0, glz::error_code::no_read_input}, arguments)));
  if (const glz::error_ctx error = glz::read_json(parsed, arguments))
    return AI::finishedToolTask(std::unexpected(glz::format_error(error, arguments)));
  std::string compact;
  if (const glz::error_ctx error = glz::write_json(parsed, compact))
    return AI::finishedToolTask(std::unexpected(glz::format_error(error, arguments)));

  using Result = std::expected<AI::ToolOutput, std::string>;
  // Unfinished when its last holder lets go (a run deleted without an outcome): the future ends
  // cancelled.
  auto promise = std::make_shared<QPromise<Result>>();
  promise->start();
  QFuture<Result> future = promise->future();
  const auto started = runBackgroundExtensionCommand(
      *services, m_command,
      [promise](const ExtensionCommandRuntime::Outcome &outcome) {
        if (outcome)
          promise->addResult(AI::ToolOutput{.content = *outcome});
        else
          promise->addResult(std::unexpected(outcome.error()));
        promise->finish();
      },
      std::move(compact));
  if (!started)
    return AI::finishedToolTask(std::unexpected(started.error()));

  QPointer<ExtensionCommandRuntime> runtime = *started;
  return {std::move(future), [runtime] {
            if (runtime)
              runtime->finish(std::unexpected(tr("The tool was cancelled.").toStdString()));
          }};
}
