#include "server/scripts/script_logging.h"

Q_LOGGING_CATEGORY(lcScripts, "orvanta.scripts")
