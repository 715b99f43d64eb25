/*
 * Defines the logging category under which settings code writes its warnings.
 */
#include "server/settings/settings_logging.h"

Q_LOGGING_CATEGORY(lcSettings, "orvanta.settings")
