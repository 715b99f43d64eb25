#include "server/platform/windows/native_messaging_hosts.h"

#include "server/core/directories.h"
#include "server/core/file_io.h"
#include "server/platform/windows/wide_text.h"

#include "common/paths.h"
#include "win32/registry.h"

#include <glaze/glaze.hpp>

#include <QLoggingCategory>
#include <QString>

Q_LOGGING_CATEGORY(lcNativeMessaging, "orvanta.browserlink")

namespace nativemessaging {

namespace {

constexpr std::string_view kHelperName = "orvanta-browser-link";

std::string utf8Path(const std::filesystem::path &path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

QString pathText(const std::filesystem::path &path) { return QString::fromStdU16String(path.u16string()); }

// glaze indents by three spaces unless told otherwise.
template <class Manifest> std::expected<std::string, std::string> prettyJson(const Manifest &manifest) {
  std::string text;
  if (const glz::error_ctx error = glz::write<glz::opts{.prettify = true}>(manifest, text))
    return std::unexpected(glz::format_error(error, text));
  return text;
}

std::string withCrLf(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (const char c : text) {
    if (c == '\n')
      out += '\r';
    out += c;
  }
  return out;
}

std::string withoutCrLf(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
      out += text[i];
  return out;
}

} // namespace

ChromiumHostManifest chromiumHostManifest(const std::filesystem::path &helper) {
  return {std::string(kHostName), std::string(kHostDescription), utf8Path(helper), "stdio",
          {"chrome-extension://" + std::string(kChromiumExtensionId) + "/"}};
}

GeckoHostManifest geckoHostManifest(const std::filesystem::path &helper) {
  return {std::string(kHostName), std::string(kHostDescription), utf8Path(helper), "stdio",
          {std::string(kFirefoxAddonId)}};
}

std::expected<std::string, std::string> manifestText(const ChromiumHostManifest &manifest) {
  return prettyJson(manifest);
}

std::expected<std::string, std::string> manifestText(const GeckoHostManifest &manifest) {
  return prettyJson(manifest);
}

void installNativeMessagingHosts() {
  const auto helper = core::findHelperBinary(std::string(kHelperName));
  if (!helper) {
    qCWarning(lcNativeMessaging, "browser-link: helper binary not found, skipping manifest installation");
    return;
  }
  const auto chromium = manifestText(chromiumHostManifest(*helper));
  const auto gecko = manifestText(geckoHostManifest(*helper));
  if (!chromium || !gecko) {
    qCWarning(lcNativeMessaging, "browser-link: failed to serialize native messaging manifests");
    return;
  }
  writeNativeMessagingManifests(*chromium, *gecko);
}

void writeNativeMessagingManifests(const std::string &chromium, const std::string &gecko) {
  const std::filesystem::path base = core::dataDir() / "browser-link";
  if (const auto manifest = writeManifestFile(base / "chromium", chromium))
    for (const std::string_view root : kChromiumRootKeys)
      registerNativeMessagingHost(root, *manifest);
  if (const auto manifest = writeManifestFile(base / "gecko", gecko))
    registerNativeMessagingHost(kFirefoxRootKey, *manifest);
}

std::optional<std::filesystem::path> writeManifestFile(const std::filesystem::path &folder, const std::string &text) {
  std::error_code ignored; // a folder that cannot be made shows as the failed write below
  std::filesystem::create_directories(folder, ignored);
  const std::filesystem::path path = folder / (std::string(kHostName) + ".json");
  if (const auto stored = core::readRegularFile(path); stored && withoutCrLf(*stored) == text)
    return path;
  if (const auto written = core::replaceFile(path, withCrLf(text)); !written) {
    qCWarning(lcNativeMessaging).noquote() << "browser-link: failed to write manifest" << pathText(path)
                                           << QString::fromStdString(core::describeFailure(written.error()));
    return std::nullopt;
  }
  qCInfo(lcNativeMessaging).noquote() << "browser-link: installed manifest" << pathText(path);
  return path;
}

void registerNativeMessagingHost(std::string_view rootKey, const std::filesystem::path &manifest) {
  const QString key = QStringLiteral("%1\\NativeMessagingHosts\\%2")
                          .arg(QLatin1StringView(rootKey), QLatin1StringView(kHostName));
  HKEY opened = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, win::toWide(key).c_str(), 0, nullptr,
                      REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr, &opened, nullptr) != ERROR_SUCCESS)
    return;
  const win::WideString value = win::widePath(manifest);
  RegSetValueExW(opened, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE *>(value.c_str()),
                 DWORD((value.size() + 1) * sizeof(WCHAR)));
  RegCloseKey(opened);
}

} // namespace nativemessaging
