// The one translation unit that instantiates the JSON library for "snippets.json". The file's
// records go through wire records whose optional members stand for what may be missing or null,
// so that the rules of the file (which "data" key decides, "word" true when absent) live here.
#include "server/snippets/snippet_database.h"

#include <glaze/glaze.hpp>

namespace {

// Both members are optional so that fromWire can tell an absent key from an empty text:
// {"text":""} sets text to an empty string, {} sets neither.
struct DataWire {
  std::optional<std::string> file;
  std::optional<std::string> text;
};

struct ExpansionWire {
  std::string keyword;
  std::optional<std::vector<std::string>> apps;
  bool word = true;
};

// The member names are the JSON keys, so renaming one here means renaming it in SnippetView too,
// or the store no longer reads what it writes. A key that is absent leaves its member at the
// default given here.
struct SnippetWire {
  std::string id;
  std::string name;
  std::optional<DataWire> data;
  std::uint64_t createdAt = 0;
  std::optional<std::uint64_t> updatedAt;
  std::optional<ExpansionWire> expansion;
  std::vector<std::string> apps;
  std::optional<std::string> voicePhrase;
  std::optional<bool> shellNeedsApproval;
};

// Keys the reader does not know are skipped; text after the array is an error.
struct ReadOptions : glz::opts {
  bool validate_trailing_whitespace = true;
};
// The inner braces fill the glz::opts base; the derived member keeps its own default of true.
constexpr ReadOptions kReadOptions{{.error_on_unknown_keys = false}};

// Takes the wire record apart by moving its texts, so the wire is spent afterwards. The one error
// is a "data" object with both keys.
std::expected<snippet::SerializedSnippet, std::string> fromWire(SnippetWire &&wire) {
  snippet::SerializedSnippet record;
  record.id = std::move(wire.id);
  record.name = std::move(wire.name);
  // Presence counts, not content: {"file":"","text":"x"} is refused as well.
  if (wire.data && wire.data->file && wire.data->text)
    return std::unexpected(std::string("ambiguous_data a snippet's \"data\" holds both \"file\" and \"text\""));
  if (wire.data && wire.data->text)
    record.data = snippet::TextData{std::move(*wire.data->text)};
  else
    record.data = snippet::FileData{wire.data && wire.data->file ? std::move(*wire.data->file) : std::string()};
  record.createdAt = wire.createdAt;
  record.updatedAt = wire.updatedAt;
  if (wire.expansion)
    record.expansion =
        snippet::Expansion{std::move(wire.expansion->keyword), std::move(wire.expansion->apps), wire.expansion->word};
  record.apps = std::move(wire.apps);
  record.voicePhrase = std::move(wire.voicePhrase);
  // An absent key, a null and false all end as false, which lets viewOf leave the key out for an
  // unmarked record.
  record.shellNeedsApproval = wire.shellNeedsApproval.value_or(false);
  return record;
}

// What a write reads of a record: views of its texts, so that a text of megabytes is not copied
// on its way to the file.
struct DataView {
  // viewOf sets exactly one of the two, so what is written never meets fromWire's ambiguity error.
  std::optional<std::string_view> file;
  std::optional<std::string_view> text;
};

struct ExpansionView {
  std::string_view keyword;
  std::optional<std::vector<std::string_view>> apps;
  bool word = true;
};

// Borrows its texts from a SerializedSnippet, which has to stay alive and unchanged until the JSON
// is written.
struct SnippetView {
  std::string_view id;
  std::string_view name;
  DataView data;
  std::uint64_t createdAt = 0;
  std::optional<std::uint64_t> updatedAt;
  std::optional<ExpansionView> expansion;
  std::vector<std::string_view> apps;
  std::optional<std::string_view> voicePhrase;
  std::optional<bool> shellNeedsApproval;
};

// Takes the record by reference and returns views into it; passing a temporary would leave them
// dangling.
SnippetView viewOf(const snippet::SerializedSnippet &record) {
  DataView data;
  if (const auto *text = std::get_if<snippet::TextData>(&record.data))
    data.text = text->text;
  else
    data.file = std::get<snippet::FileData>(record.data).file;
  // Builds a new vector, but its elements only point at the strings of the record.
  const auto views = [](const std::vector<std::string> &texts) {
    return std::vector<std::string_view>(texts.begin(), texts.end());
  };
  std::optional<ExpansionView> expansion;
  if (record.expansion)
    expansion = ExpansionView{record.expansion->keyword,
                              record.expansion->apps ? std::optional(views(*record.expansion->apps)) : std::nullopt,
                              record.expansion->word};
  // A false shellNeedsApproval becomes nullopt rather than false, so the key appears in the file
  // for marked snippets only.
  return SnippetView{record.id,
                     record.name,
                     data,
                     record.createdAt,
                     record.updatedAt,
                     std::move(expansion),
                     views(record.apps),
                     record.voicePhrase ? std::optional<std::string_view>(*record.voicePhrase) : std::nullopt,
                     record.shellNeedsApproval ? std::optional<bool>(true) : std::nullopt};
}

// Serves both writeSnippets overloads; deref turns a list element into a record. It must return a
// reference into the list, since the views made in the loop are read only after the loop has
// ended.
template <typename Records, typename Deref>
std::expected<void, std::string> writeViews(const Records &records, Deref deref, std::string &out) {
  out.clear();
  std::vector<SnippetView> views;
  views.reserve(records.size());
  for (const auto &record : records)
    views.push_back(viewOf(deref(record)));
  // The error context converts to true when something went wrong, so the branch is the failure
  // path.
  if (const glz::error_ctx error = glz::write_json(views, out))
    return std::unexpected(glz::format_error(error));
  return {};
}

} // namespace

namespace snippet {

// All or nothing for the caller: one record that fromWire refuses fails the whole read, even
// though earlier records are already in `out`.
std::expected<void, std::string> readSnippets(const std::string &text, std::vector<SerializedSnippet> &out) {
  out.clear();
  if (text.empty())
    return std::unexpected(glz::format_error(glz::error_code::no_read_input));
  std::vector<SnippetWire> wires;
  if (const glz::error_ctx error = glz::read<kReadOptions>(wires, text))
    return std::unexpected(glz::format_error(error));
  out.reserve(wires.size());
  for (SnippetWire &wire : wires) {
    auto record = fromWire(std::move(wire));
    if (!record)
      return std::unexpected(std::move(record.error()));
    out.push_back(std::move(*record));
  }
  return {};
}

// The lambda spells out its return type because a deduced one would be a copy, and viewOf would
// then borrow from a temporary.
std::expected<void, std::string> writeSnippets(const std::vector<SerializedSnippet> &records, std::string &out) {
  return writeViews(records, [](const SerializedSnippet &record) -> const SerializedSnippet & { return record; }, out);
}

// Entries are dereferenced without a check, so the list must hold no null pointer.
std::expected<void, std::string> writeSnippets(const std::vector<std::shared_ptr<const SerializedSnippet>> &records,
                                               std::string &out) {
  return writeViews(
      records,
      [](const std::shared_ptr<const SerializedSnippet> &record) -> const SerializedSnippet & { return *record; }, out);
}

} // namespace snippet
