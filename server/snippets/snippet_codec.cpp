// The one translation unit that instantiates the JSON library for "snippets.json". The file's
// records go through wire records whose optional members stand for what may be missing or null,
// so that the rules of the file (which "data" key decides, "word" true when absent) live here.
#include "server/snippets/snippet_database.h"

#include <glaze/glaze.hpp>

namespace {

struct DataWire {
  std::optional<std::string> file;
  std::optional<std::string> text;
};

struct ExpansionWire {
  std::string keyword;
  std::optional<std::vector<std::string>> apps;
  bool word = true;
};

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
constexpr ReadOptions kReadOptions{{.error_on_unknown_keys = false}};

std::expected<snippet::SerializedSnippet, std::string> fromWire(SnippetWire &&wire) {
  snippet::SerializedSnippet record;
  record.id = std::move(wire.id);
  record.name = std::move(wire.name);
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
  record.shellNeedsApproval = wire.shellNeedsApproval.value_or(false);
  return record;
}

SnippetWire toWire(const snippet::SerializedSnippet &record) {
  SnippetWire wire;
  wire.id = record.id;
  wire.name = record.name;
  wire.data.emplace();
  if (const auto *text = std::get_if<snippet::TextData>(&record.data))
    wire.data->text = text->text;
  else
    wire.data->file = std::get<snippet::FileData>(record.data).file;
  wire.createdAt = record.createdAt;
  wire.updatedAt = record.updatedAt;
  if (record.expansion)
    wire.expansion = ExpansionWire{record.expansion->keyword, record.expansion->apps, record.expansion->word};
  wire.apps = record.apps;
  wire.voicePhrase = record.voicePhrase;
  if (record.shellNeedsApproval)
    wire.shellNeedsApproval = true;
  return wire;
}

} // namespace

namespace snippet {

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

std::expected<void, std::string> writeSnippets(const std::vector<SerializedSnippet> &records, std::string &out) {
  out.clear();
  std::vector<SnippetWire> wires;
  wires.reserve(records.size());
  for (const SerializedSnippet &record : records)
    wires.push_back(toWire(record));
  if (const glz::error_ctx error = glz::write_json(wires, out))
    return std::unexpected(glz::format_error(error));
  return {};
}

} // namespace snippet
