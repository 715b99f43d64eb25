// The JSON of the built-in tools: their argument records read strictly (an unknown member, a
// wrong type or an empty text is an error, reported as glaze's formatted error with line, column
// and a caret under the position), the clipboard search results written, and the merge patch of
// the configuration tool. Every glaze instantiation of the tools stays in tools_codec.cpp.
#pragma once

#include "server/clipboard/clipboard_selection.h"
#include "server/files/file_category.h"

#include <glaze/core/context.hpp>

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace AI::tools {

// The arguments of a tool that takes none: only the empty object.
struct NoArgs {};

struct ThemeIdArgs {
  std::string id;
};

struct WriteThemeArgs {
  std::string id;
  std::string content;
};

struct SearchHistoryArgs {
  std::string query;
  std::optional<ClipboardOfferKind> kind; // null and missing alike: no filter
  std::optional<std::int64_t> limit;
};

struct ReadEntryArgs {
  std::string id;
};

struct SearchFilesArgs {
  std::string query;
  std::optional<FileCategory> category; // by name; null and missing alike: no filter
  std::optional<std::int64_t> limit;
};

struct ReadFileArgs {
  std::string path;
  std::optional<std::uint64_t> offset; // a negative or fractional number does not read
};

// glaze's description of a read error in `text`: line and column, the error's name, the line
// with a caret under the position.
std::string formatReadError(const glz::error_ctx &error, const std::string &text);

// Each gives the record or the formatted error for `text`.
std::expected<std::string, std::string> readWriteConfigPatch(const std::string &text);
// No text (a call without arguments) reads as the empty object.
std::expected<NoArgs, std::string> readNoArgs(const std::string &text);
std::expected<ThemeIdArgs, std::string> readThemeIdArgs(const std::string &text);
std::expected<WriteThemeArgs, std::string> readWriteThemeArgs(const std::string &text);
std::expected<SearchHistoryArgs, std::string> readSearchHistoryArgs(const std::string &text);
std::expected<ReadEntryArgs, std::string> readReadEntryArgs(const std::string &text);
std::expected<SearchFilesArgs, std::string> readSearchFilesArgs(const std::string &text);
std::expected<ReadFileArgs, std::string> readReadFileArgs(const std::string &text);

// "unknown", "text", "link", "image", "file".
std::string_view offerKindName(ClipboardOfferKind kind);

struct ClipboardSearchResult {
  std::string id;
  ClipboardOfferKind kind = ClipboardOfferKind::Unknown;
  std::string preview;
  std::string copiedAt;
  bool pinned = false;
  std::optional<std::string> urlHost; // links only
};

// One compact array, "[]" for none; the error is glaze's error name.
std::expected<std::string, std::string> writeClipboardResults(const std::vector<ClipboardSearchResult> &results);

struct FileSearchResult {
  std::string path;
  std::optional<FileCategory> category; // none for recently used files
  std::optional<std::string> mimeType;
};

// One compact array, "[]" for none; the error is glaze's error name.
std::expected<std::string, std::string> writeFileResults(const std::vector<FileSearchResult> &results);

struct MergedConfig {
  std::string text; // compact JSON
  bool changed = false; // whether it differs from the configuration patched
};

// The configuration tool's patch (RFC 7396: objects merge, arrays replace, null removes), at most
// 256 levels deep. `current` is the user configuration as compact JSON. Errors:
// "Could not read the current configuration.", "Invalid patch: …", "Could not apply the patch.".
std::expected<MergedConfig, std::string> mergeConfigPatch(const std::string &current, const std::string &patch);

// Whether applying `patch` may change who the program talks to or what the model may do without
// asking: the AI providers' entries (addresses, agent commands), any tool policy, or any
// "enabled" switch. A patch that does not read as JSON touches nothing (it fails anyway).
bool patchTouchesGuardedKeys(const std::string &patch);

// The patch as indented JSON (one member per line, three blanks per level); none when it does
// not read.
std::optional<std::string> indentedPatch(const std::string &patch);

} // namespace AI::tools
