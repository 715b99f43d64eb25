// What one extension may hand the launcher in one text and in one render, and the check of a
// payload against it before it is queued. The bounds are far above anything a real view holds
// (a long README in a detail, a list of every emoji with its actions) and low enough that a
// hostile or runaway extension cannot make the reader, the models or the layout of the GUI
// thread work for seconds: a refused payload is answered with an error the extension sees, and
// nothing of it is read.
#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace render {

// Bytes of one text as it stands in the payload, escapes included: a title, a markdown detail, a
// field's value, a HUD or toast text.
inline constexpr std::size_t kMaxTextBytes = 1024u * 1024u;
// Tagged nodes of all views of one render together (views, items, actions, fields, ...).
inline constexpr std::size_t kMaxNodes = 100'000;
// Form fields of all views of one render together; every field is a row of widgets of its own.
inline constexpr std::size_t kMaxFormFields = 256;

// The text of a method's parameter (a HUD, a toast, the search text) within kMaxTextBytes, or
// the error the extension is answered with.
std::expected<void, std::string> checkText(std::string_view text);

// One pass over the payload's bytes, without reading it: every string within kMaxTextBytes, and
// the tagged nodes and form fields within their bounds. A payload that is no valid JSON passes
// when its strings do; the reader reports its fault later, as before.
std::expected<void, std::string> checkRenderBounds(std::string_view payload);

// The views a payload lists, as the same pass sees them: for each, whether it is marked dirty
// (the default when it has no "dirty"). Not `known` when the envelope is not in the compact form
// the writer gives it (blanks between tokens, a "dirty" that is no boolean): then nothing may be
// concluded from it.
struct RenderShape {
  std::vector<bool> dirty;
  bool known = true;
};

// checkRenderBounds, and the payload's shape when it passes.
std::expected<RenderShape, std::string> scanRender(std::string_view payload);

} // namespace render
