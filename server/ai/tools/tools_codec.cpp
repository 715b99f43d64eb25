// The built-in tools' glaze instantiations; see tools_codec.h.
#include "server/ai/tools/tools_codec.h"

#include "server/config/config_codec.h"

#include <glaze/glaze.hpp>
#include <glaze/json/patch.hpp>

#include <array>
#include <format>

template <> struct glz::meta<ClipboardOfferKind> {
  using enum ClipboardOfferKind;
  static constexpr auto value = enumerate("unknown", Unknown, "text", Text, "link", Link, "image", Image, "file", File);
};

template <> struct glz::meta<FileCategory> {
  using enum FileCategory;
  static constexpr auto value = enumerate("other", Other, "directory", Directory, "image", Image, "video", Video,
                                          "audio", Audio, "document", Document, "archive", Archive, "application",
                                          Application);
};

template <> struct glz::meta<AI::tools::SearchFilesArgs> {
  using T = AI::tools::SearchFilesArgs;
  static constexpr auto value = object("query", &T::query, "category", &T::category, "limit", &T::limit);
};

template <> struct glz::meta<AI::tools::ReadFileArgs> {
  using T = AI::tools::ReadFileArgs;
  static constexpr auto value = object("path", &T::path, "offset", &T::offset);
};

template <> struct glz::meta<AI::tools::FileSearchResult> {
  using T = AI::tools::FileSearchResult;
  static constexpr auto value = object("path", &T::path, "category", &T::category, "mime_type", &T::mimeType);
};

template <> struct glz::meta<AI::tools::NoArgs> {
  static constexpr auto value = object();
};

template <> struct glz::meta<AI::tools::ThemeIdArgs> {
  using T = AI::tools::ThemeIdArgs;
  static constexpr auto value = object("id", &T::id);
};

template <> struct glz::meta<AI::tools::WriteThemeArgs> {
  using T = AI::tools::WriteThemeArgs;
  static constexpr auto value = object("id", &T::id, "content", &T::content);
};

template <> struct glz::meta<AI::tools::SearchHistoryArgs> {
  using T = AI::tools::SearchHistoryArgs;
  static constexpr auto value = object("query", &T::query, "kind", &T::kind, "limit", &T::limit);
};

template <> struct glz::meta<AI::tools::ReadEntryArgs> {
  using T = AI::tools::ReadEntryArgs;
  static constexpr auto value = object("id", &T::id);
};

template <> struct glz::meta<AI::tools::ClipboardSearchResult> {
  using T = AI::tools::ClipboardSearchResult;
  static constexpr auto value = object("id", &T::id, "kind", &T::kind, "preview", &T::preview, "copied_at",
                                       &T::copiedAt, "pinned", &T::pinned, "url_host", &T::urlHost);
};

namespace AI::tools {

namespace {

// Strict: unknown members are errors, and an empty text is "no_read_input".
constexpr glz::opts kArgumentOptions{.error_on_unknown_keys = true};

std::string formatted(const glz::error_ctx &error, const std::string &text) { return glz::format_error(error, text); }

bool isObject(const glz::generic &value) { return value.is_object(); }

const glz::generic *member(const glz::generic &object, std::string_view name) {
  if (!object.is_object())
    return nullptr;
  const auto &members = object.get_object();
  const auto found = members.find(name);
  return found == members.end() ? nullptr : &found->second;
}

// The members a record's schema lists under "required": a model that leaves one out is told which,
// rather than answered about the empty value it would otherwise default to.
template <class T> constexpr std::array<std::string_view, 0> kRequired{};
template <> constexpr std::array<std::string_view, 1> kRequired<ThemeIdArgs>{"id"};
template <> constexpr std::array<std::string_view, 2> kRequired<WriteThemeArgs>{"id", "content"};
template <> constexpr std::array<std::string_view, 1> kRequired<SearchHistoryArgs>{"query"};
template <> constexpr std::array<std::string_view, 1> kRequired<ReadEntryArgs>{"id"};
template <> constexpr std::array<std::string_view, 1> kRequired<SearchFilesArgs>{"query"};
template <> constexpr std::array<std::string_view, 1> kRequired<ReadFileArgs>{"path"};

template <class T> std::expected<T, std::string> readArguments(const std::string &text) {
  T args{};
  if (text.empty())
    return std::unexpected(formatted(glz::error_ctx{0, glz::error_code::no_read_input}, text));
  if (const glz::error_ctx error = glz::read<kArgumentOptions>(args, text))
    return std::unexpected(formatted(error, text));
  if constexpr (!kRequired<T>.empty()) {
    // The text read as a record above, so it is an object; null members count as missing.
    glz::generic value;
    if (glz::read_json(value, text))
      return std::unexpected(std::string("The arguments could not be read."));
    for (const std::string_view name : kRequired<T>) {
      const glz::generic *found = member(value, name);
      if (!found || found->is_null())
        return std::unexpected(std::format("Missing required argument \"{}\".", name));
    }
  }
  return args;
}

bool holdsEnabledKey(const glz::generic &value) {
  if (value.is_object()) {
    for (const auto &[key, child] : value.get_object())
      if (key == "enabled" || holdsEnabledKey(child))
        return true;
  } else if (value.is_array()) {
    for (const auto &child : value.get_array())
      if (holdsEnabledKey(child))
        return true;
  }
  return false;
}

// Below "providers": a provider replaced or removed as a whole takes its switch and policies
// with it; "tools" in any form changes policies; the "ai" provider's "preferences" → "providers"
// holds the model providers' entries.
bool touchesProviders(const glz::generic &providers) {
  if (!isObject(providers))
    return true;
  for (const auto &[id, provider] : providers.get_object()) {
    if (!isObject(provider) || member(provider, "tools"))
      return true;
    if (id != "ai")
      continue;
    const glz::generic *preferences = member(provider, "preferences");
    if (preferences && (!isObject(*preferences) || member(*preferences, "providers")))
      return true;
  }
  return false;
}

} // namespace

std::string formatReadError(const glz::error_ctx &error, const std::string &text) { return formatted(error, text); }

std::expected<std::string, std::string> readWriteConfigPatch(const std::string &text) {
  config::WriteConfigArgs args;
  if (const glz::error_ctx error = config::readWriteConfigArgs(args, text))
    return std::unexpected(formatted(error, text));
  return std::move(args.patch);
}

std::expected<NoArgs, std::string> readNoArgs(const std::string &text) {
  if (text.find_first_not_of(" \t\r\n") == std::string::npos)
    return NoArgs{};
  return readArguments<NoArgs>(text);
}

std::expected<ThemeIdArgs, std::string> readThemeIdArgs(const std::string &text) {
  return readArguments<ThemeIdArgs>(text);
}

std::expected<WriteThemeArgs, std::string> readWriteThemeArgs(const std::string &text) {
  return readArguments<WriteThemeArgs>(text);
}

std::expected<SearchHistoryArgs, std::string> readSearchHistoryArgs(const std::string &text) {
  return readArguments<SearchHistoryArgs>(text);
}

std::expected<ReadEntryArgs, std::string> readReadEntryArgs(const std::string &text) {
  return readArguments<ReadEntryArgs>(text);
}

std::expected<SearchFilesArgs, std::string> readSearchFilesArgs(const std::string &text) {
  return readArguments<SearchFilesArgs>(text);
}

std::expected<ReadFileArgs, std::string> readReadFileArgs(const std::string &text) {
  return readArguments<ReadFileArgs>(text);
}

std::string_view offerKindName(ClipboardOfferKind kind) {
  static constexpr std::array<std::string_view, 5> kNames{"unknown", "text", "link", "image", "file"};
  const auto index = static_cast<std::size_t>(kind);
  return index < kNames.size() ? kNames[index] : kNames[0];
}

std::expected<std::string, std::string> writeFileResults(const std::vector<FileSearchResult> &results) {
  std::string out;
  if (const glz::error_ctx error = glz::write_json(results, out))
    return std::unexpected(glz::format_error(error.ec));
  return out;
}

std::expected<std::string, std::string> writeClipboardResults(const std::vector<ClipboardSearchResult> &results) {
  std::string out;
  if (const glz::error_ctx error = glz::write_json(results, out))
    return std::unexpected(glz::format_error(error.ec));
  return out;
}

std::expected<MergedConfig, std::string> mergeConfigPatch(const std::string &current, const std::string &patch) {
  glz::generic target;
  std::string before;
  if (glz::read_json(target, current) || glz::write_json(target, before))
    return std::unexpected(std::string("Could not read the current configuration."));
  glz::generic patchValue;
  if (patch.empty())
    return std::unexpected("Invalid patch: " + formatted(glz::error_ctx{0, glz::error_code::no_read_input}, patch));
  if (const glz::error_ctx error = glz::read_json(patchValue, patch))
    return std::unexpected("Invalid patch: " + formatted(error, patch));
  if (const glz::error_ctx error = glz::merge_patch(target, patchValue))
    return std::unexpected("Invalid patch: " + formatted(error, patch));
  std::string merged;
  if (glz::write_json(target, merged))
    return std::unexpected(std::string("Could not apply the patch."));
  const bool changed = merged != before;
  return MergedConfig{std::move(merged), changed};
}

bool patchTouchesGuardedKeys(const std::string &patch) {
  glz::generic value;
  if (patch.empty() || glz::read_json(value, patch))
    return false;
  if (holdsEnabledKey(value))
    return true;
  // A patch that is no object replaces the whole configuration, which then fails validation.
  if (!isObject(value))
    return false;
  const glz::generic *providers = member(value, "providers");
  return providers && touchesProviders(*providers);
}

std::optional<std::string> indentedPatch(const std::string &patch) {
  glz::generic value;
  if (patch.empty() || glz::read_json(value, patch))
    return std::nullopt;
  // Minified rather than rewritten: members keep the order the model gave them.
  std::string source = patch;
  std::string compact;
  if (glz::minify_json(source, compact))
    return std::nullopt;
  return config::prettyJson(compact);
}

} // namespace AI::tools
