#include "server/ai/tools/file_tools.h"

#include "server/ai/tools/tools_codec.h"
#include "server/ai/tools/utf8_text.h"
#include "server/core/text_utils.h"
#include "server/files/file_service.h"

#include <QFuture>
#include <QtConcurrentRun>

#include <algorithm>
#include <format>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

namespace AI {

namespace {

ToolTask<ToolOutput> filesFailed(std::string error) { return finishedToolTask(std::unexpected(std::move(error))); }

std::expected<ToolOutput, std::string> writtenResults(const std::vector<tools::FileSearchResult> &results) {
  auto text = tools::writeFileResults(results);
  if (!text)
    return std::unexpected(text.error());
  return ToolOutput{.content = std::move(*text)};
}

} // namespace

std::expected<std::string, std::string> readTextPage(const fs::path &path, std::uint64_t offset) {
  const std::string shown = path.string();
  if (!path.is_absolute())
    return std::unexpected("The path must be absolute.");
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  if (fs::is_directory(status))
    return std::unexpected(std::format("{} is a directory.", shown));
  // A FIFO or a device would block the pool thread on open or read, maybe for ever.
  if (fs::exists(status) && !fs::is_regular_file(status))
    return std::unexpected(std::format("Could not read {}: not a regular file", shown));
  const std::uintmax_t size = fs::file_size(path, error);
  if (error)
    return std::unexpected(std::format("Could not read {}: {}", shown, error.message()));
  if (offset > size)
    return std::unexpected(std::format("The offset is past the end of the file ({} bytes).", size));

  std::ifstream file(path, std::ios::binary);
  if (!file)
    return std::unexpected(std::format("Could not open {}.", shown));
  std::string read(ReadFileTool::kPageBytes + 1, '\0');
  file.seekg(std::streamoff(offset));
  file.read(read.data(), std::streamsize(read.size()));
  read.resize(std::size_t(std::max<std::streamsize>(file.gcount(), 0)));
  const bool more = read.size() > ReadFileTool::kPageBytes;

  // The page begins with a whole character.
  std::size_t skipped = 0;
  while (skipped < read.size() && isContinuationByte(read[skipped]))
    ++skipped;
  std::string_view page = std::string_view(read).substr(skipped);
  // Whether the file goes on is judged by what was read, so a page that began inside a character
  // still ends on a whole one and says where to go on.
  if (more)
    page = page.substr(0, characterBoundary(page, std::min(ReadFileTool::kPageBytes, page.size() - 1)));
  if (!isPlainText(page))
    return std::unexpected(std::format("{} is not a text file.", shown));

  std::string content(page);
  if (more) {
    const std::uint64_t start = offset + skipped;
    const std::uint64_t end = start + page.size();
    content += std::format("\n\n[Showing bytes {} to {} of {}. Read again with offset {} to continue.]", start, end,
                           size, end);
  }
  return content;
}

// --- search ---

std::string SearchFilesTool::description() const {
  return "Search files on the user's computer by name using the file index. An empty query returns recently used "
         "files. Returns absolute paths.";
}

std::string SearchFilesTool::schema() const {
  return R"({"type":"object","properties":{"query":{"type":"string","description":"File name to search for. Empty to list recently used files."},"category":{"type":"string","enum":["directory","image","video","audio","document","archive","application","other"],"description":"Only return files of this category."},"limit":{"type":"integer","minimum":1,"maximum":50,"description":"Maximum number of results. Defaults to 20."}},"required":["query"],"additionalProperties":false})";
}

bool SearchFilesTool::isEnabled() const { return m_service.isIndexerAvailable(); }

std::optional<std::string> SearchFilesTool::summary(const std::string &arguments) const {
  const auto args = tools::readSearchFilesArgs(arguments);
  if (!args || args->query.empty())
    return std::nullopt;
  return args->query;
}

ToolTask<ToolOutput> SearchFilesTool::runRaw(const std::string &arguments) {
  const auto args = tools::readSearchFilesArgs(arguments);
  if (!args)
    return filesFailed(args.error());
  // Outside the schema's bounds is the model's mistake to hear of, not a number to correct.
  if (args->limit && (*args->limit < 1 || *args->limit > kMaxLimit))
    return filesFailed(std::format("\"limit\" must be between 1 and {}, not {}.", kMaxLimit, *args->limit));
  const auto limit = static_cast<std::int32_t>(args->limit.value_or(kDefaultLimit));

  // The continuations run where the query finishes and touch only their own data.
  if (!args->query.empty()) {
    QFuture<std::expected<ToolOutput, std::string>> future =
        m_service.search(args->query, IndexerQueryParams{.limit = limit, .category = args->category})
            .then([](const std::vector<IndexerFileResult> &found) {
              std::vector<tools::FileSearchResult> results;
              results.reserve(found.size());
              for (const IndexerFileResult &hit : found)
                results.push_back({.path = hit.path.string(), .category = hit.category, .mimeType = hit.mimeType});
              return writtenResults(results);
            });
    return {std::move(future), {}};
  }
  AbstractRecentFilesProvider *recent = m_service.recentFilesProvider();
  QFuture<std::vector<fs::path>> listing =
      recent->listAsync(RecentFilesParams{.limit = limit, .category = args->category});
  QFuture<std::expected<ToolOutput, std::string>> future = listing.then([](const std::vector<fs::path> &paths) {
    std::vector<tools::FileSearchResult> results;
    results.reserve(paths.size());
    for (const fs::path &path : paths)
      results.push_back({.path = path.string()});
    return writtenResults(results);
  });
  // A call given up stops its listing: the walk goes on only for the other callers waiting on it.
  return {std::move(future), [listing]() mutable { listing.cancel(); }};
}

// --- read ---

std::string ReadFileTool::description() const {
  return "Read a text file on the user's computer. Returns up to 64 KiB starting at offset (in bytes); longer files "
         "say which offset to use to continue. Binary files cannot be read.";
}

std::string ReadFileTool::schema() const {
  return R"({"type":"object","properties":{"path":{"type":"string","description":"Absolute path of the file. ~ is expanded to the home directory."},"offset":{"type":"integer","minimum":0,"description":"Byte offset to start reading from. Defaults to 0."}},"required":["path"],"additionalProperties":false})";
}

std::optional<std::string> ReadFileTool::summary(const std::string &arguments) const {
  const auto args = tools::readReadFileArgs(arguments);
  if (!args)
    return std::nullopt;
  return args->path;
}

ToolTask<ToolOutput> ReadFileTool::runRaw(const std::string &arguments) {
  const auto args = tools::readReadFileArgs(arguments);
  if (!args)
    return filesFailed(args.error());
  // "~" and "~/…" only: a tilde before a backslash stays and fails as relative.
  const fs::path path = core::expandPath(core::pathFromUtf8(args->path));
  const std::uint64_t offset = args->offset.value_or(0);
  QFuture<std::expected<ToolOutput, std::string>> future =
      QtConcurrent::run([path, offset]() -> std::expected<ToolOutput, std::string> {
        auto page = readTextPage(path, offset);
        if (!page)
          return std::unexpected(std::move(page.error()));
        return ToolOutput{.content = std::move(*page)};
      });
  return {std::move(future), {}};
}

} // namespace AI
