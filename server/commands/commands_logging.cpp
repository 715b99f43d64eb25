/*
 * Defines both log categories; Qt's logging rules select them by name.
 */
#include "server/commands/commands_logging.h"

Q_LOGGING_CATEGORY(lcCommands, "orvanta.commands")
Q_LOGGING_CATEGORY(lcPreferences, "orvanta.preferences")
