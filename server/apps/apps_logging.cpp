#include "server/apps/apps_logging.h"

Q_LOGGING_CATEGORY(lcApps, "orvanta.apps")
