// The file tools a model calls: "search" finds files by name through the file index (an empty
// query lists the recently used files) and answers with their absolute paths; "read" returns a
// text file in pages of at most 64 KiB with a note naming the offset to continue at.
//
// runRaw is called on the GUI thread; searches finish where the indexer finishes them, and pages
// are read on the global pool.
#pragma once

#include "server/commands/ai_tool.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>

class FileService;

namespace AI {

class SearchFilesTool : public AbstractTool {
public:
  static constexpr std::int64_t kDefaultLimit = 20;
  static constexpr std::int64_t kMaxLimit = 50;

  // `service` outlives the tool.
  explicit SearchFilesTool(FileService &service) : m_service(service) {}

  std::string name() const override { return "search"; }
  std::string description() const override;
  ToolTask<ToolOutput> runRaw(const std::string &arguments) override;
  bool isEnabled() const override;
  std::optional<std::string> summary(const std::string &arguments) const override;
  std::string schema() const override;

private:
  FileService &m_service;
};

class ReadFileTool : public AbstractTool {
public:
  static constexpr std::size_t kPageBytes = 65536;

  std::string name() const override { return "read"; }
  std::string description() const override;
  ToolTask<ToolOutput> runRaw(const std::string &arguments) override;
  std::optional<std::string> summary(const std::string &arguments) const override;
  std::string schema() const override;
};

// One page of the file at `path` from `offset`, or the error the model is told. Blocks on the
// file; never call it on the GUI thread.
std::expected<std::string, std::string> readTextPage(const std::filesystem::path &path, std::uint64_t offset);

} // namespace AI
