// The services the dictation views reach through the application context; null when the context,
// its registry or the service is missing.
#pragma once

#include "server/ai/ai_service.h"
#include "server/core/application_context.h"
#include "server/core/service_registry.h"
#include "server/dictation/dictation_service.h"

namespace dictationviews {

inline DictationService *dictationOf(const ApplicationContext *context) {
  return context && context->services ? context->services->dictation() : nullptr;
}

inline AI::Service *aiOf(const ApplicationContext *context) {
  return context && context->services ? context->services->ai() : nullptr;
}

} // namespace dictationviews
