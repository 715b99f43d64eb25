/*
 * Runs the two clipboard history tools: one searches the history and returns short records, the
 * other returns the text of a single entry. Both parse their JSON arguments first and turn each
 * problem into an error text for the model, wrapped in an already finished task. The search then
 * continues asynchronously on the service's future, while the read fetches its entry directly and
 * is finished when runRaw returns. They are linked by the entry id: the search hands it out and
 * the read takes it back.
 */
#include "server/ai/tools/clipboard_tools.h"

#include "server/ai/tools/tools_codec.h"
#include "server/clipboard/clipboard_service.h"

#include <QDateTime>
#include <QFuture>

#include <algorithm>
#include <format>

namespace AI {

namespace {

// Gives errors found before any asynchronous work the same return type as a running query, so
// callers handle both alike.
ToolTask<ToolOutput> clipboardFailed(std::string error) { return finishedToolTask(std::unexpected(std::move(error))); }

// Makes the record the model sees from a history entry; the full text is left out and only the
// preview goes in.
tools::ClipboardSearchResult resultOf(const ClipboardHistoryEntry &entry) {
  tools::ClipboardSearchResult result;
  result.id = entry.id.toStdString();
  result.kind = entry.kind;
  result.preview = entry.textPreview.toStdString();
  // Seconds since the epoch, written as local time without an offset. It is the time of the last
  // update, not necessarily that of the first copy.
  result.copiedAt = QDateTime::fromSecsSinceEpoch(entry.updatedAt).toString(Qt::ISODate).toStdString();
  // A pin time of 0 means that the entry is not pinned.
  result.pinned = entry.pinnedAt != 0;
  // The host is given for links only, even if an entry of another kind has one set.
  if (entry.kind == ClipboardOfferKind::Link && entry.urlHost)
    result.urlHost = entry.urlHost->toStdString();
  return result;
}

} // namespace

// --- search_history ---

std::string SearchClipboardTool::description() const {
  return "Search the user's clipboard history, most recent first. Returns entry ids with a short preview. Use "
         "clipboard_read_entry to get the full content of a text entry. An empty query lists the latest entries.";
}

std::string SearchClipboardTool::schema() const {
  // The bounds 1 and 20 and the default of 10 are repeated here as text, so they must be changed
  // together with kMaxLimit and kDefaultLimit.
  return R"({"type":"object","properties":{"query":{"type":"string","description":"Text to search for. Empty to list recent entries."},"kind":{"type":"string","enum":["text","link","image","file"],"description":"Only return entries of this kind."},"limit":{"type":"integer","minimum":1,"maximum":20,"description":"Maximum number of entries. Defaults to 10."}},"required":["query"],"additionalProperties":false})";
}

// Arguments that cannot be parsed give no summary instead of an error; runRaw reports them when
// the tool is run.
std::optional<std::string> SearchClipboardTool::summary(const std::string &arguments) const {
  const auto args = tools::readSearchHistoryArgs(arguments);
  if (!args || args->query.empty())
    return std::nullopt;
  return args->query;
}

ToolTask<ToolOutput> SearchClipboardTool::runRaw(const std::string &arguments) {
  const auto args = tools::readSearchHistoryArgs(arguments);
  if (!args)
    return clipboardFailed(args.error());
  // Outside the schema's bounds is the model's mistake to hear of, not a number to correct.
  if (args->limit && (*args->limit < 1 || *args->limit > kMaxLimit))
    return clipboardFailed(std::format("\"limit\" must be between 1 and {}, not {}.", kMaxLimit, *args->limit));
  // Narrowing is harmless only after the range check above: a limit of 21 has already been
  // refused, and a missing one becomes 10.
  const auto limit = static_cast<std::int32_t>(args->limit.value_or(kDefaultLimit));
  const ClipboardListSettings settings{.query = QString::fromStdString(args->query), .kind = args->kind};

  // Runs where the query finishes; it touches only the page and its own result.
  QFuture<std::expected<ToolOutput, std::string>> future =
      m_service.listAll(limit, 0, settings).then([](const ClipboardHistoryPage &page) -> std::expected<ToolOutput, std::string> {
        std::vector<tools::ClipboardSearchResult> results;
        results.reserve(std::size_t(page.data.size()));
        for (const ClipboardHistoryEntry &entry : page.data)
          results.push_back(resultOf(entry));
        // Writing the JSON can fail too, and that error reaches the model the same way as a bad
        // argument.
        auto text = tools::writeClipboardResults(results);
        if (!text)
          return std::unexpected(text.error());
        return ToolOutput{.content = std::move(*text)};
      });
  return {std::move(future), {}};
}

// --- read_entry ---

std::string ReadClipboardEntryTool::description() const {
  return "Read the full content of a text, link or file entry from the clipboard history, using an id returned by "
         "clipboard_search_history. Content is limited to 32 KiB. Images cannot be read.";
}

std::string ReadClipboardEntryTool::schema() const {
  return R"({"type":"object","properties":{"id":{"type":"string","description":"Clipboard entry id."}},"required":["id"],"additionalProperties":false})";
}

ToolTask<ToolOutput> ReadClipboardEntryTool::runRaw(const std::string &arguments) {
  const auto args = tools::readReadEntryArgs(arguments);
  if (!args)
    return clipboardFailed(args.error());
  const auto data = m_service.readPreferredOffer(QString::fromStdString(args->id));
  if (!data)
    return clipboardFailed(std::format("Could not read clipboard entry {}.", args->id));
  // Only a view into `data`, which must stay alive until the text has been copied into the output.
  const std::string_view bytes(data->constData(), std::size_t(data->size()));
  if (!isPlainText(bytes))
    return clipboardFailed("This entry is not text and cannot be read.");
  // An entry of exactly 32,768 bytes is still returned whole and without a note.
  if (bytes.size() <= kMaxBytes)
    return finishedToolTask(ToolOutput{.content = std::string(bytes)});
  // A plain cut could split a character: a three-byte one that starts at byte 32,767 would lose
  // its last two bytes and leave invalid UTF-8.
  std::string content(bytes.substr(0, characterBoundary(bytes, kMaxBytes)));
  // Added after the cut, so the output may be slightly longer than kMaxBytes. The size given is
  // that of the whole entry, which tells the model how much is missing.
  content += std::format("\n\n[Truncated: the entry is {} bytes long.]", bytes.size());
  return finishedToolTask(ToolOutput{.content = std::move(content)});
}

} // namespace AI
