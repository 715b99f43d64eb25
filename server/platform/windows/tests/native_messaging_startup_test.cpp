// orvanta-server registers orvanta-browser-link with the browsers at every start, before its
// single-instance check. Run as the built program in a private profile whose simulated registry
// lives in a desktop file, so what the server wrote can be read back here.
#include "tests/support/program_runner.h"
#include "tests/support/server_process.h"
#include "tests/support/test_files.h"

#include "win32/simulated_desktop.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <chrono>

namespace fs = std::filesystem;
using testsupport::ServerProcess;
using testsupport::TempProfile;
using win32sim::RegistryView;
using win32sim::SimulatedDesktop;

namespace {

const QByteArray kStarted = R"(Orvanta server successfully started. Call "orvanta toggle" to toggle the window)";
const QByteArray kInstalled = "browser-link: installed manifest";

const char *const kChromiumKeys[] = {
    R"(Software\Google\Chrome\NativeMessagingHosts\com.orvanta.orvanta)",
    R"(Software\Chromium\NativeMessagingHosts\com.orvanta.orvanta)",
    R"(Software\Microsoft\Edge\NativeMessagingHosts\com.orvanta.orvanta)",
    R"(Software\BraveSoftware\Brave-Browser\NativeMessagingHosts\com.orvanta.orvanta)",
    R"(Software\Vivaldi\NativeMessagingHosts\com.orvanta.orvanta)",
};
const char *const kFirefoxKey = R"(Software\Mozilla\NativeMessagingHosts\com.orvanta.orvanta)";

// The profile's simulated desktop, handed to every server the test starts.
class DesktopFile {
public:
  explicit DesktopFile(const TempProfile &profile) : m_path((profile.root() + "/desktop.json").toStdString()) {
    qputenv(win32sim::kSimulatedDesktopVariable, QByteArray::fromStdString(m_path));
  }
  ~DesktopFile() {
    qunsetenv(win32sim::kSimulatedDesktopVariable);
    SimulatedDesktop::instance().reset();
  }

  // Runs `change` on the desktop as the file holds it now; changes are written back.
  template <class Change> void edit(Change change) {
    auto &desktop = SimulatedDesktop::instance();
    ASSERT_TRUE(desktop.loadFile(m_path).has_value());
    change(desktop);
    desktop.reset();
  }

  // A string value as the file holds it now.
  std::optional<std::string> registryDefault(const std::string &key) {
    std::optional<std::string> text;
    edit([&](SimulatedDesktop &desktop) {
      if (const auto value = desktop.registryValue(RegistryView::CurrentUser, key, "")) {
        std::u16string wide(reinterpret_cast<const char16_t *>(value->data.data()), value->data.size() / 2);
        if (!wide.empty() && wide.back() == u'\0')
          wide.pop_back();
        text = QString::fromStdU16String(wide).toStdString();
      }
    });
    return text;
  }

  bool exists() const { return fs::exists(m_path); }

private:
  std::string m_path;
};

fs::path manifestPath(const TempProfile &profile, const char *family) {
  return fs::path(profile.localAppData().toStdString()) / "orvanta/data/browser-link" / family / "com.orvanta.orvanta.json";
}

// Checks the on-disk form and returns the manifest's members.
QJsonObject readManifest(const fs::path &path) {
  const QByteArray bytes = QByteArray::fromStdString(testsupport::readFile(path));
  EXPECT_TRUE(bytes.startsWith("{\r\n   \"name\": \"com.orvanta.orvanta\",\r\n")) << bytes.toStdString();
  EXPECT_TRUE(bytes.endsWith("\r\n}")) << "no line break after the closing brace";
  EXPECT_EQ(bytes.count("\n"), bytes.count("\r\n")) << "every line ends in CR LF";
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
  EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
  return document.object();
}

TEST(NativeMessagingStartup, EveryStartRegistersTheHelperBesideTheServer) {
  TempProfile profile;
  DesktopFile desktop(profile);
  const QString helper = testsupport::programPath(QStringLiteral("orvanta-browser-link"));
  const fs::path chromium = manifestPath(profile, "chromium");
  const fs::path gecko = manifestPath(profile, "gecko");
  {
    ServerProcess server(profile, {});
    ASSERT_TRUE(server.waitForLog(kStarted)) << server.log().toStdString();
    EXPECT_EQ(server.log().count(kInstalled), 2);
  }

  const QJsonObject chromiumManifest = readManifest(chromium);
  EXPECT_EQ(chromiumManifest.keys().size(), 5);
  EXPECT_EQ(chromiumManifest["description"].toString(), "Orvanta Native Messaging Host");
  EXPECT_EQ(chromiumManifest["path"].toString(), helper);
  EXPECT_EQ(chromiumManifest["type"].toString(), "stdio");
  EXPECT_EQ(chromiumManifest["allowed_origins"].toArray(),
            QJsonArray{"chrome-extension://hpgdkmfaclbojeinmhkgapbfcmdjolne/"});
  const QJsonObject geckoManifest = readManifest(gecko);
  EXPECT_EQ(geckoManifest["path"].toString(), helper);
  EXPECT_EQ(geckoManifest["allowed_extensions"].toArray(), QJsonArray{"browser-link@orvanta.app"});
  EXPECT_FALSE(geckoManifest.contains("allowed_origins"));

  for (const char *key : kChromiumKeys)
    EXPECT_EQ(desktop.registryDefault(key), chromium.string()) << key;
  EXPECT_EQ(desktop.registryDefault(kFirefoxKey), gecko.string());

  // The next start finds the manifest unchanged and leaves it be, but writes the registry again.
  const auto old = fs::file_time_type::clock::now() - std::chrono::hours(24 * 365);
  fs::last_write_time(chromium, old);
  desktop.edit([](SimulatedDesktop &registry) {
    registry.setRegistryString(RegistryView::CurrentUser, kChromiumKeys[2], "", "stale");
  });
  ServerProcess second(profile, {});
  ASSERT_TRUE(second.waitForLog(kStarted, 2)) << second.log().toStdString();
  EXPECT_EQ(second.log().count(kInstalled), 2) << "nothing was rewritten";
  EXPECT_EQ(fs::last_write_time(chromium), old);

  // A server that finds another running has refreshed the registration before it exits.
  fs::remove(gecko);
  const auto third = testsupport::runProgram(QStringLiteral("orvanta-server"), {}, profile.environment());
  EXPECT_EQ(third.exitCode, 0);
  EXPECT_EQ(second.log().count("another orvanta instance is already running"), 1) << second.log().toStdString();
  EXPECT_EQ(readManifest(gecko)["path"].toString(), helper);
  second.stop();

  EXPECT_EQ(desktop.registryDefault(kChromiumKeys[2]), chromium.string());
}

TEST(NativeMessagingStartup, WithoutTheHelperNothingIsCreated) {
  TempProfile profile;
  DesktopFile desktop(profile);
  // The server believes it runs from a folder that holds nothing else.
  const std::string lonely = (profile.root() + "/lonely/orvanta-server").toStdString();
  desktop.edit([&](SimulatedDesktop &state) { state.setModuleFileName(lonely); });

  ServerProcess server(profile, {});
  ASSERT_TRUE(server.waitForLog(kStarted)) << server.log().toStdString();
  EXPECT_EQ(server.log().count("warn  - browser-link: helper binary not found, skipping manifest installation"), 1)
      << server.log().toStdString();
  server.stop();

  EXPECT_FALSE(fs::exists(manifestPath(profile, "chromium").parent_path().parent_path()));
  desktop.edit([](SimulatedDesktop &state) {
    for (const char *key : kChromiumKeys)
      EXPECT_FALSE(state.registryKeyExists(RegistryView::CurrentUser, fs::path(key).string()));
    EXPECT_FALSE(state.registryKeyExists(RegistryView::CurrentUser, R"(Software\Mozilla)"));
    EXPECT_FALSE(state.registryKeyExists(RegistryView::CurrentUser, R"(Software\Google)"));
  });
}

} // namespace
