// Registration of orvanta-browser-link as the browsers' native-messaging host. A browser starts
// a host only when a host manifest (a JSON file) describes it and a per-user registry key names
// that manifest; this writes both for the Chromium family (Chrome, Chromium, Edge, Brave,
// Vivaldi) and for Firefox.
//
// Runs at every start of the server, before the single-instance check, so that even a second
// instance about to exit refreshes the registration. Manifests are rewritten only when their
// text changed; the registry values are written every time. Nothing removes them again.
#pragma once


#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nativemessaging {

inline constexpr std::string_view kHostName = "com.orvanta.orvanta";
inline constexpr std::string_view kHostDescription = "Orvanta Native Messaging Host";
// The id of the browser extension in the Chromium stores.
inline constexpr std::string_view kChromiumExtensionId = "hpgdkmfaclbojeinmhkgapbfcmdjolne";
// The add-on id the Firefox extension declares; the two must stay the same.
inline constexpr std::string_view kFirefoxAddonId = "browser-link@orvanta.app";

// Browser root keys below HKEY_CURRENT_USER, in the order written.
inline constexpr std::string_view kChromiumRootKeys[] = {
    "Software\\Google\\Chrome", "Software\\Chromium", "Software\\Microsoft\\Edge",
    "Software\\BraveSoftware\\Brave-Browser", "Software\\Vivaldi"};
inline constexpr std::string_view kFirefoxRootKey = "Software\\Mozilla";

// Members in the order they are written.
struct ChromiumHostManifest {
  std::string name;
  std::string description;
  std::string path;
  std::string type;
  std::vector<std::string> allowed_origins;
};

struct GeckoHostManifest {
  std::string name;
  std::string description;
  std::string path;
  std::string type;
  std::vector<std::string> allowed_extensions;
};

ChromiumHostManifest chromiumHostManifest(const std::filesystem::path &helper);
GeckoHostManifest geckoHostManifest(const std::filesystem::path &helper);

// Pretty-printed JSON, three spaces per level, no line break at the end.
std::expected<std::string, std::string> manifestText(const ChromiumHostManifest &manifest);
std::expected<std::string, std::string> manifestText(const GeckoHostManifest &manifest);

// The whole job; every failure is logged and swallowed.
void installNativeMessagingHosts();

// Writes both families' manifests below dataDir()/browser-link and registers each manifest
// that was written; a family whose manifest fails leaves its registry values alone.
void writeNativeMessagingManifests(const std::string &chromium, const std::string &gecko);

// Writes "<folder>/com.orvanta.orvanta.json" with CR LF line ends unless it already holds the
// text (in either line-end form). The manifest's path, or none when it could not be written.
std::optional<std::filesystem::path> writeManifestFile(const std::filesystem::path &folder, const std::string &text);

// Sets the default value of HKEY_CURRENT_USER\<rootKey>\NativeMessagingHosts\com.orvanta.orvanta
// to the manifest's path. The outcome is not checked.
void registerNativeMessagingHost(std::string_view rootKey, const std::filesystem::path &manifest);

} // namespace nativemessaging
