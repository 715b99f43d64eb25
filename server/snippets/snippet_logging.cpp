#include "server/snippets/snippet_logging.h"

Q_LOGGING_CATEGORY(lcSnippets, "orvanta.snippets")
