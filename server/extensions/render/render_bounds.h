// What one extension may hand the launcher in one text and in one render, and the check of a
// payload against it before it is queued. The bounds are far above anything a real view holds
// (a long README in a detail, a list of every emoji with its actions) and low enough that a
// hostile or runaway extension cannot make the reader, the models or the layout of the GUI
// thread work for seconds. A payload past them as the writer spells it is answered with an error
// the extension sees, and nothing of it is read; one that only the reader can tell is past them
// is refused by the reader, which counts what it builds, and the person sees why in a toast.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace render {

// Bytes of one text once its escapes are decoded (UTF-8): a title, a markdown detail, a field's
// value, a HUD or toast text. What is shown is measured, not how the payload spells it.
inline constexpr std::size_t kMaxTextBytes = 1024u * 1024u;
// Nodes of all views of one render together (views, items, sections, actions, fields, ...), each
// counted as the reader builds it, whatever spelled its kind; a view and its root are one.
inline constexpr std::size_t kMaxNodes = 100'000;
// Form rows of all views of one render together: fields, descriptions and separators, each a row
// of widgets of its own.
inline constexpr std::size_t kMaxFormRows = 256;
// What one item carries, and what a detail pane lays out at once:
// - The accessories of one list item that are kept. A row shows them side by side after its title
//   and cuts off what does not fit: at the window's default width about fifty, even of one letter.
//   The ones after these are read, and let go; they could not be seen.
inline constexpr std::size_t kMaxAccessories = 64;
// - The keywords of one list, grid or dropdown item: each one is matched again on every keystroke
//   while the view filters, its own cost besides its length. Together they are no longer than one
//   text may be (decoded); their bytes cost the filter what a title's or a subtitle's do.
inline constexpr std::size_t kMaxKeywords = 256;
inline constexpr std::size_t kMaxKeywordBytes = kMaxTextBytes;
// - The keywords of all items of one render together. Items of 256 one-letter keywords fill a
//   16 MiB frame with four million, up to a tenth of a second of matching per keystroke; this many
//   keep a keystroke's filter within a few milliseconds (bench_render_payload) and are still ten
//   thousand items of 25 keywords each.
inline constexpr std::size_t kMaxRenderKeywords = 250'000;
// - The URLs one item offers to drag: each becomes a QUrl, and the files behind file URLs are
//   offered to the drop target, on the GUI thread as the drag starts. More than a person selects
//   and drags at once, few enough to start a drag within a frame.
inline constexpr std::size_t kMaxDragUrls = 4096;
// - The rows of one metadata block (labels, links, separators, tag lists) and the tags of one tag
//   list: the detail pane lays every one of them out at once, none is left for a scroll to make.
inline constexpr std::size_t kMaxMetadataRows = 256;
inline constexpr std::size_t kMaxTags = 256;
// - The tags of all tag lists of one render together. A detail's rows are handed to the pane as
//   maps, each tag one, whenever it shows, and a detail at the two bounds above would hold 65,536
//   tags; this many are still 32 full tag lists, or 800 items of ten tags each.
inline constexpr std::size_t kMaxRenderTags = 8192;

// The bounds as a check or a read applies them: the ones above, smaller in tests.
struct RenderLimits {
  std::size_t textBytes = kMaxTextBytes;
  std::size_t nodes = kMaxNodes;
  std::size_t formRows = kMaxFormRows;
  std::size_t accessories = kMaxAccessories;
  std::size_t keywords = kMaxKeywords;
  std::size_t keywordBytes = kMaxKeywordBytes;
  std::size_t renderKeywords = kMaxRenderKeywords;
  std::size_t dragUrls = kMaxDragUrls;
  std::size_t metadataRows = kMaxMetadataRows;
  std::size_t tags = kMaxTags;
  std::size_t renderTags = kMaxRenderTags;
};

// A bound that a payload went past. Accessories past theirs are let go, not refused.
enum class Bound : std::uint8_t {
  Text,
  Nodes,
  FormRows,
  Keywords,
  KeywordBytes,
  RenderKeywords,
  DragUrls,
  MetadataRows,
  Tags,
  RenderTags,
};

// The error the extension is answered with, and the person is shown, for a payload past `bound`.
std::string boundError(Bound bound, const RenderLimits &limits = {});

// The text of a method's parameter (a HUD, a toast, the search text) within kMaxTextBytes, or
// the error the extension is answered with.
std::expected<void, std::string> checkText(std::string_view text);

// One pass over the payload's bytes, without reading it, so that a payload past a bound is answered
// before it is queued: every string within kMaxTextBytes, and the nodes and form rows written as
// the writer writes them ("$t" first, plainly) within their bounds. Keys are compared as they stand
// between their quotes, as the reader compares them. A node spelled otherwise (without "$t", or
// with an escaped key, which the reader takes as no tag) is not seen here: the reader counts every
// node it builds against the same bounds and refuses the payload there (ParsedRenderData::refusal).
// A payload that is no valid JSON passes when its strings do; the reader reports its fault later.
// Bytes after the envelope's closing brace are not looked at, as the reader does not look at them.
std::expected<void, std::string> checkRenderBounds(std::string_view payload, const RenderLimits &limits = {});

// The views a payload lists, as the same pass sees them: for each, whether it is marked dirty
// (the default when it has no "dirty"). Not `known` when the envelope is not in the compact form
// the writer gives it (blanks between tokens, a "dirty" that is no boolean, no closing brace), or
// when the reader might walk a skipped value otherwise than this pass (a bracket that closes one of
// the other kind, a quote or a bracket inside a number or literal): then nothing may be concluded
// from it.
struct RenderShape {
  std::vector<bool> dirty;
  bool known = true;
};

// checkRenderBounds, and the payload's shape when it passes.
std::expected<RenderShape, std::string> scanRender(std::string_view payload, const RenderLimits &limits = {});

// The value of one hex digit of a "\u" escape, or -1; the check and the reader decode alike.
inline int hexDigitValue(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

} // namespace render
