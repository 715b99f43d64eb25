// The EventCore namespace of a command run: it has no requests, and sends the views' callbacks
// ("EventCore/handlerActivated") for the UI service.
#pragma once

#include "server/extensions/api/services.h"

class ExtEventCoreService final : public tsapi::AbstractEventCore {
  Q_OBJECT

public:
  using tsapi::AbstractEventCore::AbstractEventCore;
};
