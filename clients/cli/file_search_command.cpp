#include "clients/cli/commands.h"

#include "clients/ipc/ipc_client.h"

#include <iostream>
#include <stdexcept>

namespace cli {

const std::vector<std::string> fileSearchCategories{"image",    "video",       "audio",     "document",
                                                    "archive",  "application", "directory", "other"};

namespace {

// Lays compact JSON out for reading: three blanks per level, ": " after keys, empty containers
// kept on one line, strings copied unchanged.
std::string indentJson(std::string_view compact) {
  std::string out;
  int depth = 0;
  bool inString = false;
  auto newline = [&](int level) {
    out += '\n';
    out.append(std::size_t(level) * 3, ' ');
  };
  for (std::size_t i = 0; i < compact.size(); ++i) {
    const char c = compact[i];
    if (inString) {
      out += c;
      if (c == '\\' && i + 1 < compact.size())
        out += compact[++i];
      else if (c == '"')
        inString = false;
      continue;
    }
    switch (c) {
    case '"':
      inString = true;
      out += c;
      break;
    case '[':
    case '{':
      out += c;
      if (i + 1 < compact.size() && (compact[i + 1] == ']' || compact[i + 1] == '}')) {
        out += compact[++i];
      } else {
        newline(++depth);
      }
      break;
    case ']':
    case '}':
      newline(--depth);
      out += c;
      break;
    case ',':
      out += c;
      newline(depth);
      break;
    case ':':
      out += ": ";
      break;
    default:
      out += c;
    }
  }
  return out;
}

} // namespace

void FileQueryCommand::setup(CLI::App *app) {
  std::string categories;
  for (const auto &category : fileSearchCategories)
    categories += (categories.empty() ? "" : ", ") + category;
  app->alias("q");
  app->add_option("query", m_query, "fuzzyish search query")->required();
  app->add_option("-n,--limit", m_limit, "limit the number of results (defaults to 100, up to 10,000)")
      ->default_val(100);
  app->add_option("-c,--category", m_category, "filter by file category: " + categories)
      ->check(CLI::IsMember(fileSearchCategories));
  app->add_flag("-j,--json", m_json, "output result set as json");
}

bool FileQueryCommand::run(CLI::App *) {
  auto client = IpcClient::connect();
  if (!client)
    throw std::runtime_error(client.error());
  if (m_query.size() < 3)
    throw UsageError("Query should be at least 3 characters long");
  auto results = client->fsQuery(m_query, m_limit, m_category);
  if (!results)
    throw std::runtime_error(results.error());
  if (m_json) {
    std::cout << indentJson(ipc::toJson(*results));
  } else {
    for (const auto &result : *results)
      std::cout << result.path << '\n';
  }
  return true;
}

} // namespace cli
