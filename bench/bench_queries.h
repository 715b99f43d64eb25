// Reads a benchmark's query file: one query a line, "# name" opening a group, other lines starting
// with "#" and empty lines skipped. Returns the lines by group and all of them under "".
#pragma once

#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace bench {

using QueryGroups = std::map<std::string, std::vector<std::string>>;

inline QueryGroups readQueryGroups(const char *path) {
  QueryGroups byGroup;
  std::ifstream file(path);
  std::string group;
  for (std::string line; std::getline(file, line);) {
    if (line.starts_with("# ")) {
      group = line.substr(2);
      continue;
    }
    if (line.empty() || line.starts_with("#"))
      continue;
    byGroup[group].push_back(line);
    byGroup[""].push_back(line);
  }
  return byGroup;
}

} // namespace bench
