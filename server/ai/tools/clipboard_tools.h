// The clipboard history tools a model calls: "search_history" lists matching entries (pinned
// first, then the most recent) as short JSON records; "read_entry" returns one text entry, cut
// at 32 KiB on a character boundary.
//
// runRaw is called on the GUI thread; the history query runs on the global pool and its result is
// written in whichever thread finishes it.
#pragma once

#include "server/ai/tools/utf8_text.h"
#include "server/commands/ai_tool.h"

#include <cstddef>

class ClipboardService;

namespace AI {

class SearchClipboardTool : public AbstractTool {
public:
  static constexpr std::int64_t kDefaultLimit = 10;
  static constexpr std::int64_t kMaxLimit = 20;

  // `service` outlives the tool.
  explicit SearchClipboardTool(ClipboardService &service) : m_service(service) {}

  std::string name() const override { return "search_history"; }
  std::string description() const override;
  ToolTask<ToolOutput> runRaw(const std::string &arguments) override;
  std::optional<std::string> summary(const std::string &arguments) const override;
  std::string schema() const override;

private:
  ClipboardService &m_service;
};

class ReadClipboardEntryTool : public AbstractTool {
public:
  static constexpr std::size_t kMaxBytes = 32768;

  explicit ReadClipboardEntryTool(ClipboardService &service) : m_service(service) {}

  std::string name() const override { return "read_entry"; }
  std::string description() const override;
  ToolTask<ToolOutput> runRaw(const std::string &arguments) override;
  std::string schema() const override;

private:
  ClipboardService &m_service;
};

} // namespace AI
