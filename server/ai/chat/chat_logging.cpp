/*
 * Defines the log category lcChat, named orvanta.chat, for the chat's messages.
 */
#include "server/ai/chat/chat_logging.h"

Q_LOGGING_CATEGORY(lcChat, "orvanta.chat")
