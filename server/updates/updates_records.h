// The records of the updates folder's JSON: the three state files ("news.json",
// "telemetry.json", "updates.json"), the usage report's requests and answers, and the release
// feed's document. Their reader and writer live in updates_codec.cpp alone, which instantiates
// the templates below for these records.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace updates {

struct NewsState {
  std::vector<std::string> dismissed;
};

struct TelemetryState {
  std::string userId;
  std::optional<std::uint64_t> systemInfoLastSentAt; // left out while absent
};

struct ScreenResolution {
  std::int32_t width = 0;
  std::int32_t height = 0;
};

struct ScreenInfo {
  ScreenResolution resolution;
  double scale = 1;
};

// The report, its keys in the order they are sent.
struct SystemInfoRequest {
  std::string userId;
  std::vector<std::string> desktops;
  std::string orvantaVersion;
  std::string qtVersion;
  std::string displayProtocol;
  std::string architecture;
  std::string operatingSystem;
  std::string buildProvenance;
  std::string locale;
  std::vector<ScreenInfo> screens;
  std::string chassisType;
  std::string kernelVersion;
  std::string productId;
  std::string productVersion;
};

struct SystemInfoResponse {
  bool ok = false;
};

struct ForgetRequest {
  std::string userId;
};

struct ForgetResponse {
  std::string message;
};

struct UpdateState {
  std::optional<std::string> skippedVersion; // left out while absent; null reads as absent
};

} // namespace updates

namespace github {

struct ReleaseAsset {
  std::string name;
  std::string browser_download_url;
};

// GitHub's latest-release document; keys not listed are skipped.
struct Release {
  std::string tag_name;
  std::string html_url;
  bool draft = false;
  bool prerelease = false;
  std::vector<ReleaseAsset> assets;
};

} // namespace github

namespace updates {

// Reads a state file's text into `record`, which keeps what was read before an error; any key the
// record lacks is an error. The error is the reader's name for it, then a blank and its message
// when it has one ("unknown_key", "no_read_input" ...).
template <typename T> std::optional<std::string> readState(T &record, std::string_view text);
// Compact JSON, or the writer's error name.
template <typename T> std::expected<std::string, std::string> writeState(const T &record);
// The same JSON indented, for the log.
std::string prettyJson(std::string_view compact);

} // namespace updates
