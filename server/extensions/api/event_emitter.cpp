// The events of every namespace: each its row of the events' table (method_index.h), whose params
// are written once into a string and handed to the channel as one notification.
#include "server/extensions/api/event_emitter.h"

#include "server/extensions/api/api_codec.h"
#include "server/extensions/api/services.h"

#include <QJsonDocument>

namespace tsapi {

namespace {

constexpr std::string_view kEmptyParams = "{}";

// The params of an event's row, as its row writes them.
template <EventRecord P> std::string eventParams(const P &params) {
  std::string json;
  (void)write(params, json);
  return json;
}

} // namespace

void EventEmitter::emitEvent(std::string_view event, std::string_view paramsJson) {
  if (m_logger)
    m_logger->logEvent(event);
  if (m_channel)
    m_channel->notifyRaw(event, paramsJson);
}

void AbstractUI::viewPushed() { emitEvent(eventWithoutParams("UI/viewPushed"), kEmptyParams); }

void AbstractUI::viewPoped() { emitEvent(eventWithoutParams("UI/viewPoped"), kEmptyParams); }

void AbstractUI::warning(const std::string &message) {
  emitEvent(eventNameOf<UI_warning_Params>(), eventParams(UI_warning_Params{.message = message}));
}

void AbstractEventCore::handlerActivated(const std::string &handlerId, const QJsonArray &args) {
  // QJsonDocument writes an undefined entry as null and every number as a double.
  const QByteArray argsJson = QJsonDocument(args).toJson(QJsonDocument::Compact);
  emitEvent(eventNameOf<EventCore_handlerActivated_Params>(),
            eventParams(EventCore_handlerActivated_Params{.id = handlerId, .args = argsJson.toStdString()}));
}

void AbstractAI::dataReceived(const std::string &completionId, const std::string &data, bool done) {
  emitEvent(eventNameOf<AI_dataReceived_Params>(),
            eventParams(AI_dataReceived_Params{.completionId = completionId, .data = data, .done = done}));
}

void AbstractAI::completionFailed(const std::string &completionId, const std::string &error) {
  emitEvent(eventNameOf<AI_completionFailed_Params>(),
            eventParams(AI_completionFailed_Params{.completionId = completionId, .error = error}));
}

} // namespace tsapi
