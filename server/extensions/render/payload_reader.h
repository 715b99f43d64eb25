// The reader of render payloads: the compact JSON text that every "UI/render" request carries, the
// whole navigation stack of one extension command with each view as a tree of tagged nodes. One
// pass over the text fills the view models of render_models.h; the first fault ends the read with
// the name glaze gives that kind of fault and the byte offset where reading stopped.
//
// The text is the writer's compact form: no blank between tokens, "$t" tags and keys compared byte
// for byte. Keys a kind does not declare are skipped without being checked, so a prop the extension
// API adds later never breaks a view. Skipping walks the value with counters, never by recursion,
// and every counted nesting (tagged nodes, the object forms of values with several forms, the
// arrays and objects of free-form values) stops at 256, so no payload can run the stack out.
//
// Reentrant: a read shares no data with another, on this thread or another. Each thread keeps
// scratch lists, empty between reads, whose storage serves the lists of its next reads.
#pragma once

#include "server/extensions/render/render_bounds.h"
#include "server/extensions/render/render_models.h"

#include <QByteArray>

#include <glaze/core/context.hpp>

#include <cstddef>
#include <expected>
#include <optional>
#include <string_view>
#include <vector>

namespace render {

struct PayloadError {
  glz::error_code code = glz::error_code::none;
  std::size_t offset = 0; // of the byte at which reading stopped
  // Set instead of `code` when the payload went past a bound of one render (render_bounds.h).
  std::optional<Bound> bound = std::nullopt;
};

// The error's name as glaze spells it: "expected_comma", "no_matching_variant_type", ...
std::string_view errorName(glz::error_code code);

// What a read spent beside building its models: the bytes it walked over in values it skipped,
// with the members that choosing a node's kind scans. A payload's read stays linear in its size
// only while this does; the tests hold the reader to it without a clock.
struct ReadEffort {
  std::size_t walkedBytes = 0;
};

// Reads `text` into `views`, one per view of the payload in its order, emptied first. A view
// without a root (missing or null) holds InvalidModel "Empty view root". Nothing at or beyond
// text.size() is read, so the text needs no terminator. On an error `views` is left empty. Bytes
// after the envelope's closing brace are not looked at.
//
// What the read builds counts against the bounds of one render (render_bounds.h), however the
// payload spells it: every view entry and node, tagged or not, every form row, every text as
// decoded, each item's keywords and all items' together, the URLs each item offers to drag, each
// detail's metadata rows and each tag list's tags, and all tags together.
// Past one the read ends with the error's `bound` set. An item's accessories past what a row shows
// are let go instead.
std::expected<void, PayloadError> readPayload(const QByteArray &text, std::vector<RenderedView> &views,
                                              const RenderLimits &limits = {}, ReadEffort *effort = nullptr);

} // namespace render
