/*
 * Defines the two logging categories under dotted names, for separate filtering.
 */
#include "server/dictation/dictation_logging.h"

Q_LOGGING_CATEGORY(lcDictation, "orvanta.dictation")
Q_LOGGING_CATEGORY(lcRecorder, "orvanta.dictation.recorder")
