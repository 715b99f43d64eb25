/*
 * Defines the logging category by which AI messages can be filtered.
 */
#include "server/ai/ai_logging.h"

Q_LOGGING_CATEGORY(lcAi, "orvanta.ai")
