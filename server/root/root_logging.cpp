#include "server/root/root_logging.h"

Q_LOGGING_CATEGORY(lcRoot, "orvanta.root")
