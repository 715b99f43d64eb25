// The native-messaging manifests and registry values, written into a private profile and the
// simulated registry: the exact text, CR LF on disk, untouched when unchanged, and one family
// going on when the other cannot be written.
#include "server/platform/windows/native_messaging_hosts.h"

#include "server/core/directories.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_profile.h"
#include "tests/support/test_files.h"

#include "win32/registry.h"
#include "win32/simulated_desktop.h"

#include <gtest/gtest.h>

#include <chrono>

namespace fs = std::filesystem;
using win32sim::RegistryView;
using win32sim::SimulatedDesktop;

namespace {

const char *const kRegistryKeys[] = {
    R"(Software\Google\Chrome\NativeMessagingHosts\com.orvanta.orvanta)",
    R"(Software\Chromium\NativeMessagingHosts\com.orvanta.orvanta)",
    R"(Software\Microsoft\Edge\NativeMessagingHosts\com.orvanta.orvanta)",
    R"(Software\BraveSoftware\Brave-Browser\NativeMessagingHosts\com.orvanta.orvanta)",
    R"(Software\Vivaldi\NativeMessagingHosts\com.orvanta.orvanta)",
    R"(Software\Mozilla\NativeMessagingHosts\com.orvanta.orvanta)",
};

// The default value of a key below HKEY_CURRENT_USER, as text; none when unset.
std::optional<std::string> registryDefault(const std::string &key) {
  const auto value = SimulatedDesktop::instance().registryValue(RegistryView::CurrentUser, key, "");
  if (!value)
    return std::nullopt;
  EXPECT_EQ(value->type, REG_SZ);
  std::u16string text(reinterpret_cast<const char16_t *>(value->data.data()), value->data.size() / 2);
  EXPECT_FALSE(text.empty());
  EXPECT_EQ(text.back(), u'\0') << "stored with its terminating zero";
  if (!text.empty() && text.back() == u'\0')
    text.pop_back();
  return QString::fromStdU16String(text).toStdString();
}

class NativeMessagingHostsTest : public testing::Test {
protected:
  void SetUp() override { SimulatedDesktop::instance().reset(); }
  void TearDown() override { SimulatedDesktop::instance().reset(); }

  fs::path base() const { return core::dataDir() / "browser-link"; }

  testsupport::TempProfile profile;
};

TEST_F(NativeMessagingHostsTest, ManifestsAreIndentedByThreeAndDoubleEachBackslash) {
  const fs::path helper = R"(C:\Program Files\Orvanta\orvanta-browser-link.exe)";
  const auto chromium = nativemessaging::manifestText(nativemessaging::chromiumHostManifest(helper));
  ASSERT_TRUE(chromium) << chromium.error();
  EXPECT_EQ(*chromium, "{\n"
                       "   \"name\": \"com.orvanta.orvanta\",\n"
                       "   \"description\": \"Orvanta Native Messaging Host\",\n"
                       "   \"path\": \"C:\\\\Program Files\\\\Orvanta\\\\orvanta-browser-link.exe\",\n"
                       "   \"type\": \"stdio\",\n"
                       "   \"allowed_origins\": [\n"
                       "      \"chrome-extension://hpgdkmfaclbojeinmhkgapbfcmdjolne/\"\n"
                       "   ]\n"
                       "}");

  const auto gecko = nativemessaging::manifestText(nativemessaging::geckoHostManifest("/opt/o\"rvanta/link"));
  ASSERT_TRUE(gecko) << gecko.error();
  EXPECT_EQ(*gecko, "{\n"
                    "   \"name\": \"com.orvanta.orvanta\",\n"
                    "   \"description\": \"Orvanta Native Messaging Host\",\n"
                    "   \"path\": \"/opt/o\\\"rvanta/link\",\n"
                    "   \"type\": \"stdio\",\n"
                    "   \"allowed_extensions\": [\n"
                    "      \"browser-link@orvanta.app\"\n"
                    "   ]\n"
                    "}");
}

TEST_F(NativeMessagingHostsTest, AManifestIsStoredWithCrLfAndLeftAloneWhileUnchanged) {
  const fs::path folder = base() / "chromium";
  const fs::path manifest = folder / "com.orvanta.orvanta.json";
  {
    testsupport::LogCapture log;
    EXPECT_EQ(nativemessaging::writeManifestFile(folder, "{\n   \"a\": 1\n}"), manifest);
    EXPECT_EQ(testsupport::readFile(manifest), "{\r\n   \"a\": 1\r\n}");
    ASSERT_EQ(log.texts(QtInfoMsg).size(), 1u);
    EXPECT_EQ(log.texts(QtInfoMsg)[0], "browser-link: installed manifest " + manifest.string());
  }

  // The same text, stored with either line end, is neither rewritten nor logged.
  const auto old = fs::file_time_type::clock::now() - std::chrono::hours(24 * 365);
  for (const char *stored : {"{\r\n   \"a\": 1\r\n}", "{\n   \"a\": 1\n}"}) {
    testsupport::writeFile(manifest, stored);
    fs::last_write_time(manifest, old);
    testsupport::LogCapture log;
    EXPECT_EQ(nativemessaging::writeManifestFile(folder, "{\n   \"a\": 1\n}"), manifest);
    EXPECT_EQ(fs::last_write_time(manifest), old) << stored;
    EXPECT_EQ(testsupport::readFile(manifest), stored);
    EXPECT_TRUE(log.lines.empty());
  }

  // Another text replaces it.
  EXPECT_EQ(nativemessaging::writeManifestFile(folder, "{\n   \"a\": 2\n}"), manifest);
  EXPECT_EQ(testsupport::readFile(manifest), "{\r\n   \"a\": 2\r\n}");
}

TEST_F(NativeMessagingHostsTest, EachWrittenManifestIsRegisteredForItsBrowsers) {
  nativemessaging::writeNativeMessagingManifests("{\n}", "{\n   \"g\": 1\n}");
  const fs::path chromium = base() / "chromium" / "com.orvanta.orvanta.json";
  const fs::path gecko = base() / "gecko" / "com.orvanta.orvanta.json";
  EXPECT_EQ(testsupport::readFile(chromium), "{\r\n}");
  EXPECT_EQ(testsupport::readFile(gecko), "{\r\n   \"g\": 1\r\n}");
  for (const char *key : kRegistryKeys)
    EXPECT_EQ(registryDefault(key), (std::string_view(key).starts_with(R"(Software\Mozilla)") ? gecko : chromium).string())
        << key;
}

TEST_F(NativeMessagingHostsTest, AChromiumManifestThatCannotBeWrittenLeavesFirefoxRegistered) {
  // A file where the Chromium folder should be.
  testsupport::writeFile(base() / "chromium", "in the way");
  testsupport::LogCapture log;
  nativemessaging::writeNativeMessagingManifests("{\n}", "{\n}");

  const fs::path failed = base() / "chromium" / "com.orvanta.orvanta.json";
  EXPECT_EQ(log.texts(QtWarningMsg), std::vector<std::string>{"browser-link: failed to write manifest " + failed.string() +
                                                              " open " + failed.string() + ".tmp: Not a directory"});
  for (const char *key : kRegistryKeys) {
    if (std::string_view(key).starts_with(R"(Software\Mozilla)"))
      EXPECT_EQ(registryDefault(key), (base() / "gecko" / "com.orvanta.orvanta.json").string());
    else
      EXPECT_FALSE(SimulatedDesktop::instance().registryKeyExists(RegistryView::CurrentUser, key)) << key;
  }
}

} // namespace
