// The file side of the root search's two JSON state files, the visit store ("metadata.json") and
// the search history ("search-history.json"): each is read whole once at start-up and written
// whole after every change. The stores parse and serialise; this reads, writes and reports.
//
// Writes go to a temporary file that then replaces the old one, so a crash never leaves half a
// file. A file whose content could not be read is renamed aside at once (`core::setFileAside`): the
// store keeps only what it read before the error, and its next save would otherwise drop the
// rest for good.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace root {

struct StateFileReadError {
  // As the JSON readers name it: "file_open_failure", with a blank and the reason when there is
  // more to say than that the file did not open.
  std::string name;
  // The file holds more than the store may read (too large): set it aside like a damaged one.
  bool keepsContent = false;
};

// Reads the whole file into `buffer`; nothing on success.
std::optional<StateFileReadError> readStateFile(const std::filesystem::path &path, std::string &buffer);

// Replaces the file's content by `bytes`; the file is created when missing, its folder is not.
// Nothing on success, else "file_open_failure" with a blank and the failed step.
std::optional<std::string> writeStateFile(const std::filesystem::path &path, std::string_view bytes);

// Sets the file aside with `core::setFileAside`; logged.
void setStateFileAside(const std::filesystem::path &path);

// The warning of a failed load or save: the message, the path and the error name, the last two in
// double quotes, separated by single blanks.
void warnStateFile(const char *message, const std::filesystem::path &path, std::string_view error);

} // namespace root
