// The codec of the extension API's records, on the shared IPC codec's options: strict reads of
// unterminated views, compact writes with control characters escaped. Records are reflected from
// their members (member name = key); only enumerations and raw JSON members need a meta. The
// params of methods that read none are read leniently, so that whatever they carry is skipped.
// Every params record of the method index's rows gets its reader, every result and every event's
// params its writer, from the rows' lists (api_codec.h).
#include "server/extensions/api/api_codec.h"

#include "common/ipc_codec_glaze.h"

#include <array>
#include <cmath>

template <> struct glz::meta<tsapi::ToastStyle> {
  using enum tsapi::ToastStyle;
  static constexpr auto value =
      enumerate("Success", Success, "Info", Info, "Warning", Warning, "Error", Error, "Dynamic", Dynamic);
};

template <> struct glz::meta<tsapi::PopToRootType> {
  using enum tsapi::PopToRootType;
  static constexpr auto value = enumerate("Default", Default, "Immediate", Immediate, "Suspended", Suspended);
};

template <> struct glz::meta<tsapi::AlertActionStyle> {
  using enum tsapi::AlertActionStyle;
  static constexpr auto value = enumerate("Default", Default, "Destructive", Destructive, "Cancel", Cancel);
};

template <> struct glz::meta<tsapi::NotificationUrgency> {
  using enum tsapi::NotificationUrgency;
  static constexpr auto value = enumerate("Low", Low, "Normal", Normal, "High", High);
};

template <> struct glz::meta<tsapi::ImageMask> {
  using enum tsapi::ImageMask;
  static constexpr auto value = enumerate("None", None, "Circle", Circle, "RoundedRectangle", RoundedRectangle);
};

template <> struct glz::meta<tsapi::FileCategory> {
  using enum tsapi::FileCategory;
  static constexpr auto value = enumerate("Other", Other, "Directory", Directory, "Image", Image, "Video", Video,
                                          "Audio", Audio, "Document", Document, "Archive", Archive, "Application",
                                          Application);
};

template <> struct glz::meta<tsapi::WallpaperFit> {
  using enum tsapi::WallpaperFit;
  static constexpr auto value =
      enumerate("Cover", Cover, "Contain", Contain, "Stretch", Stretch, "Center", Center, "Tile", Tile);
};

template <> struct glz::meta<tsapi::LaunchType> {
  using enum tsapi::LaunchType;
  static constexpr auto value = enumerate("User", User, "Background", Background, "CommandLine", CommandLine);
};

namespace {

// A member that is required but has no default: held as an optional that only a value of the
// member's own type fills, so null is a read error and absence stays visible to the server.
template <class T, auto Member, class V>
inline constexpr auto readRequired = [](T &self, const V &value) { self.*Member = value; };
template <class T, auto Member> inline constexpr auto writeRequired = [](const T &self) { return self.*Member; };
template <class T, auto Member, class V>
inline constexpr auto required = glz::custom<readRequired<T, Member, V>, writeRequired<T, Member>>;

// A double that is not a finite number is written as null.
inline constexpr auto readLastAccessed = [](tsapi::BrowserTab &self, double value) { self.lastAccessed = value; };
inline constexpr auto writeLastAccessed = [](const tsapi::BrowserTab &self) {
  glz::raw_json text;
  if (std::isfinite(self.lastAccessed))
    (void)glz::write<glz::opts{}>(self.lastAccessed, text.str);
  else
    text.str = "null";
  return text;
};

} // namespace

// "arguments" and "context" may be any JSON value: kept as their text.
template <> struct glz::meta<tsapi::LaunchCommandOptions> {
  using T = tsapi::LaunchCommandOptions;
  static constexpr auto value =
      object("extensionName", &T::extensionName, "name", &T::name, "ownerOrAuthorName", &T::ownerOrAuthorName, "type",
             required<T, &T::type, tsapi::LaunchType>, "arguments", ipc_gen::detail::rawJson<T, &T::arguments>,
             "context", ipc_gen::detail::rawJson<T, &T::context>, "fallbackText", &T::fallbackText);
};

template <> struct glz::meta<tsapi::BrowserExtension_tab_Params> {
  using T = tsapi::BrowserExtension_tab_Params;
  static constexpr auto value = object("browserId", &T::browserId, "tabId", required<T, &T::tabId, std::int32_t>);
};

template <> struct glz::meta<tsapi::Storage_set_Params> {
  using T = tsapi::Storage_set_Params;
  static constexpr auto value = object("key", &T::key, "value", ipc_gen::detail::rawJson<T, &T::value>);
};

template <> struct glz::meta<tsapi::BrowserTab> {
  using T = tsapi::BrowserTab;
  static constexpr auto value =
      object("id", &T::id, "title", &T::title, "url", &T::url, "active", &T::active, "browserId", &T::browserId,
             "lastAccessed", glz::custom<readLastAccessed, writeLastAccessed>, "pinned", &T::pinned, "audible",
             &T::audible);
};

// Any object at all: its members are skipped.
template <> struct glz::meta<tsapi::IgnoredParams> {
  static constexpr auto value = object();
};

// Written as the bare string.
template <> struct glz::meta<tsapi::TextResult> {
  static constexpr auto value = &tsapi::TextResult::value;
};

namespace {

// The render tree: an object is kept as its text, unread; a string (the form of callers that
// write the tree into a text first) gives the text it holds. Anything else is no tree.
inline constexpr auto readRenderTree = [](tsapi::UI_render_Params &self, const glz::raw_json_view &value,
                                          glz::context &ctx) {
  const std::string_view text = value.str;
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first != std::string_view::npos && text[first] == '{') {
    self.json.assign(text.substr(first));
  } else if (first != std::string_view::npos && text[first] == '"') {
    if (const glz::error_ctx error = glz::read<ipc_gen::detail::kStrict>(self.json, text.substr(first)))
      ctx.error = error.ec;
  } else {
    ctx.error = glz::error_code::no_matching_variant_type;
  }
};
inline constexpr auto writeRenderTree = [](const tsapi::UI_render_Params &self) {
  return glz::raw_json_view{self.json.empty() ? std::string_view{"null"} : std::string_view{self.json}};
};

} // namespace

template <> struct glz::meta<tsapi::UI_render_Params> {
  static constexpr auto value = object("json", glz::custom<readRenderTree, writeRenderTree>);
};

template <> struct glz::meta<tsapi::EventCore_handlerActivated_Params> {
  using T = tsapi::EventCore_handlerActivated_Params;
  static constexpr auto value = object("id", &T::id, "args", ipc_gen::detail::rawJson<T, &T::args>);
};

namespace tsapi {

namespace {

template <class T> glz::error_ctx readParamsRecordAs(void *record, std::string_view text) {
  return ipc_gen::detail::readWith<ipc_gen::detail::kStrict>(*static_cast<T *>(record), text);
}

template <class T> glz::error_ctx writeResultRecordAs(const void *record, std::string &out) {
  return ipc_gen::detail::writeCompact(*static_cast<const T *>(record), out);
}

// One reader per params record and one writer per result, at the record's place in its list.
template <class... T> constexpr auto paramsReadersOf(records::List<T...>) {
  return std::array{&readParamsRecordAs<T>...};
}
template <class... T> constexpr auto resultWritersOf(records::List<T...>) {
  return std::array{&writeResultRecordAs<T>...};
}
constexpr auto kParamsReaders = paramsReadersOf(detail::ParamsRecords{});
constexpr auto kResultWriters = resultWritersOf(detail::ResultRecords{});
constexpr auto kEventWriters = resultWritersOf(detail::EventRecords{});

} // namespace

glz::error_ctx readParamsRecord(std::size_t index, void *record, std::string_view text) {
  return kParamsReaders[index](record, text);
}

glz::error_ctx writeResultRecord(std::size_t index, const void *record, std::string &out) {
  return kResultWriters[index](record, out);
}

glz::error_ctx writeEventRecord(std::size_t index, const void *record, std::string &out) {
  return kEventWriters[index](record, out);
}

glz::error_ctx read(IgnoredParams &record, std::string_view text) {
  return ipc_gen::detail::readWith<ipc_gen::detail::kLenient>(record, text);
}

glz::error_ctx write(const JsonText &record, std::string &out) {
  out = record.json.empty() ? std::string("null") : record.json;
  return {};
}

} // namespace tsapi
