// What an agent's output blocks and tool call content become for the chat: the output text of a
// tool call, an image, or a resource (a file, a link, embedded data) for anything that is not an
// image. Pure functions apart from reading a linked local image and asking the MIME database.
//
// Linked files are read only when they are regular files of at most kMaxLinkedImageBytes; decoded
// data above kMaxResourceBytes is never kept.
#pragma once

#include "server/ai/acp/acp_records.h"
#include "server/ai/ai_types.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace AI::acp {

inline constexpr std::size_t kMaxToolOutputBytes = 16384;
inline constexpr qint64 kMaxLinkedImageBytes = qint64{20} * 1024 * 1024;
inline constexpr qsizetype kMaxResourceBytes = qsizetype{50} * 1024 * 1024;

// Text of "content" elements and "path\nnewText" of diffs, joined by line feeds and cut to
// kMaxToolOutputBytes; none when nothing contributes.
std::optional<std::string> toolOutputText(const std::vector<ToolCallContent> &content);

// An image block, an embedded image resource, or a link to a local image file; none otherwise.
std::optional<ImagePart> imageOfBlock(const ContentBlock &block);

// The resource of a block that gave no image, with its status (0 usable, 1 content missing or too
// large, 2 a link that cannot be fetched) and an empty id.
ResourcePart resourceOfBlock(const ContentBlock &block);

// The longest prefix of at most `limit` bytes that does not end inside a UTF-8 character.
std::string_view utf8Prefix(std::string_view text, std::size_t limit);

} // namespace AI::acp
