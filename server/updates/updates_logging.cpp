#include "server/updates/updates_logging.h"

Q_LOGGING_CATEGORY(lcUpdates, "orvanta.updates")
