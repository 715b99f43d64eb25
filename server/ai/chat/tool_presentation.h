// How the chat shows the agent's tool calls: their names and icons, the display record the
// conversation model holds for each, and the map the composer's approval panel reads while the
// agent waits for the user.
//
// Tools come from two places. Registered tools (built-in and extension tools) carry their own
// title and icon. Tools that an agent program runs on its own side are reported only by a kind
// ("read", "execute", ...), which gets a label and an icon from a fixed table; an unknown kind is
// shown by its own name with the wrench icon.
//
// GUI thread only.
#pragma once

#include "server/ai/chat/chat_conversation_model.h"
#include "server/images/image_url.h"

#include <QString>
#include <QVariant>

namespace AI {
class Agent;
class ToolRegistry;
struct ToolCallRecord;
} // namespace AI

// A null registry finds nothing.
QString toolDisplayName(const AI::ToolCallRecord &record, const AI::ToolRegistry *registry);
ImageURL toolDisplayIcon(const AI::ToolCallRecord &record, const AI::ToolRegistry *registry);
ChatConversationModel::ToolCall toolCallDisplay(const AI::ToolCallRecord &record, const AI::ToolRegistry *registry);
// The call that waits for the user's answer as a map ("id", "name", "iconSource", "summary",
// "arguments"); an invalid value without an agent or without a pending approval.
QVariant toolApprovalMap(const AI::Agent *agent, const AI::ToolRegistry *registry);
