// The events of every namespace: their params written once into a string and handed to the
// channel as one notification.
#include "server/extensions/api/event_emitter.h"

#include "server/extensions/api/api_codec.h"
#include "server/extensions/api/services.h"

#include <QJsonDocument>

namespace tsapi {

namespace {

constexpr std::string_view kEmptyParams = "{}";

} // namespace

void EventEmitter::emitEvent(std::string_view event, std::string_view paramsJson) {
  if (m_logger)
    m_logger->logEvent(event);
  if (m_channel)
    m_channel->notifyRaw(event, paramsJson);
}

void AbstractUI::viewPushed() { emitEvent("UI/viewPushed", kEmptyParams); }

void AbstractUI::viewPoped() { emitEvent("UI/viewPoped", kEmptyParams); }

void AbstractUI::warning(const std::string &message) {
  std::string params;
  (void)write(UI_warning_Params{.message = message}, params);
  emitEvent("UI/warning", params);
}

void AbstractEventCore::handlerActivated(const std::string &handlerId, const QJsonArray &args) {
  // QJsonDocument writes an undefined entry as null and every number as a double.
  const QByteArray argsJson = QJsonDocument(args).toJson(QJsonDocument::Compact);
  std::string params;
  (void)write(EventCore_handlerActivated_Params{.id = handlerId, .args = argsJson.toStdString()}, params);
  emitEvent("EventCore/handlerActivated", params);
}

void AbstractAI::dataReceived(const std::string &completionId, const std::string &data, bool done) {
  std::string params;
  (void)write(AI_dataReceived_Params{.completionId = completionId, .data = data, .done = done}, params);
  emitEvent("AI/dataReceived", params);
}

void AbstractAI::completionFailed(const std::string &completionId, const std::string &error) {
  std::string params;
  (void)write(AI_completionFailed_Params{.completionId = completionId, .error = error}, params);
  emitEvent("AI/completionFailed", params);
}

} // namespace tsapi
