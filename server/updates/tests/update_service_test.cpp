// The update service against a local release feed and asset host, with a fake installer: the
// version rules, which addresses it trusts, skipping, the download and the hand-off.
#include "server/updates/update_service.h"

#include "server/core/application_context.h"
#include "server/core/service_registry.h"
#include "server/core/toast_service.h"
#include "server/updates/abstract_update_installer.h"
#include "tests/support/local_http_server.h"
#include "tests/support/log_capture.h"
#include "tests/support/scoped_state.h"
#include "tests/support/temp_profile.h"
#include "tests/support/wait_until.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;
using testsupport::CannedResponse;
using testsupport::ScopedVariable;

namespace {

const QString kFeedPath = QStringLiteral("/releases/latest");
const QString kAssetPath = QStringLiteral("/assets/setup.exe");
// The asset is looked up by the name the installer gives, so the feed and FakeInstaller both take
// it from here.
constexpr const char *kAsset = "orvanta-x64-setup.exe";

// Records the hand-off and does nothing more. The tests emit its signals themselves, so the
// service stays at Installing until a test reports a stage, the end or a failure.
class FakeInstaller : public AbstractUpdateInstaller {
public:
  bool canSelfUpdate() const override { return supported; }
  QString setupAssetName() const override { return QString::fromLatin1(kAsset); }
  void install(const QString &setupPath, const QString &expectedVersion) override {
    installs.push_back({setupPath, expectedVersion});
  }
  void quitForInstall() override { ++quits; }

  bool supported = true;
  std::vector<std::pair<QString, QString>> installs;
  int quits = 0;
};

std::string updateFileText(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

bool loggedLine(const testsupport::LogCapture &log, QtMsgType type, const std::string &part) {
  for (const std::string &line : log.texts(type))
    if (line.find(part) != std::string::npos)
      return true;
  return false;
}

class UpdateServiceTest : public ::testing::Test {
protected:
  // `forced` starts at nullopt so that a forced version in the surrounding environment cannot
  // change the version the checks compare with. A test that needs one sets its own variable on
  // top.
  UpdateServiceTest()
      : feed("ORVANTA_UPDATE_FEED_URL", server.url(kFeedPath).toString()),
        forced("ORVANTA_UPDATE_FORCE_VERSION", std::nullopt) {
    services.setToastService(std::make_unique<ToastService>());
    context.services = &services;
    setRelease("v9.9.9");
    server.setResponse(kAssetPath, {.status = 200, .body = QByteArray(4096, 's')});
  }

  // A release of the feed with the setup asset at the local asset host.
  void setRelease(const QString &tag, const QString &extra = {}, const QString &assetName = QString::fromLatin1(kAsset)) {
    // `extra` lands after "draft" and "prerelease" so that it can override them, and must end with
    // a comma because "assets" follows. "notes.txt" comes first in the list, so taking simply the
    // first asset would fail. The arguments are filled in by one arg() call, which does not look
    // for place markers inside the inserted texts.
    const QString body =
        QStringLiteral(R"({"tag_name":"%1","html_url":"https://example.org/release","draft":false,)"
                       R"("prerelease":false,%2"assets":[{"name":"notes.txt","browser_download_url":"x"},)"
                       R"({"name":"%3","browser_download_url":"%4","size":4096}]})")
            .arg(tag, extra, assetName, server.url(kAssetPath).toString());
    server.setResponse(kFeedPath, {.status = 200, .body = body.toUtf8(), .contentType = "application/json"});
  }

  // Also serves as a restart: the new service replaces the old one and reads the state file again.
  // Construction starts a check, so the feed's answer and the environment must be set before the
  // call. References to the earlier service are not to be used afterwards.
  UpdateService &makeService(QString version = QStringLiteral("v1.0.0")) {
    auto owned = std::make_unique<FakeInstaller>();
    // Taken before the pointer moves into the service, which owns the installer from then on.
    // `installer` is valid only until the next makeService().
    installer = owned.get();
    installer->supported = supported;
    services.setUpdateService(std::make_unique<UpdateService>(
        services.toastService(), std::move(owned),
        UpdateService::Options{
            .statePath = root() / "state" / "updates.json",
            .downloadDir = root() / "cache" / "updates",
            .buildVersion = std::move(version),
            .defaultFeedUrl = QStringLiteral("https://example.invalid/feed"),
        }));
    return *services.updateService();
  }
  // Waits until the check that is under way has been answered.
  bool settled() {
    // Returns true at once if no check is running, so it has to come after the call that starts
    // one.
    return testsupport::waitUntil([this] { return services.updateService()->status() != UpdateStatus::Checking; });
  }
  // One full round for a pair of versions: publish the tag, start a build of the given version and
  // see whether its first check holds an update.
  bool offered(QString version, const QString &tag) {
    setRelease(tag);
    UpdateService &service = makeService(std::move(version));
    return settled() && service.availableUpdate().has_value();
  }
  fs::path root() const { return fs::path(profile.root().toStdString()); }
  QString toastTitle() const {
    const Toast *toast = services.toastService()->current();
    // No toast gives an empty string, so a comparison with an expected title fails cleanly instead
    // of reading through null.
    return toast ? toast->title() : QString();
  }
  QString toastMessage() const {
    const Toast *toast = services.toastService()->current();
    return toast ? toast->message() : QString();
  }

  testsupport::TempProfile profile;
  // The server precedes `feed`, which is initialised from its address.
  testsupport::LocalHttpServer server;
  ScopedVariable feed;
  ScopedVariable forced;
  ServiceRegistry services;
  ApplicationContext context;
  FakeInstaller *installer = nullptr;
  bool supported = true;
};

TEST_F(UpdateServiceTest, VersionRulesDecideWhatIsOffered) {
  struct Case {
    QString current;
    QString tag;
    bool offered;
  };
  // Parts compare as numbers: 10 is above 9 in v1.10.0, where a text comparison would put it
  // below. A missing part counts as 0, so 1.2 equals v1.2.0. A tag may lack its "v", but a capital
  // "V" is not accepted, although 2.0.0 would be newer than 1.0.0. A tag with a "-beta" suffix is
  // not offered either.
  const std::vector<Case> cases = {
      {"v1.9.9", "v1.10.0", true}, {"1.2", "v1.2.0", false},  {"v2.0.0", "v2.0.0-beta", false},
      {"v1.0.0", "V2.0.0", false}, {"v1.0.0", "2.0.0", true}, {"v1.2.3", "v1.2.2", false},
  };
  for (const Case &entry : cases) {
    SCOPED_TRACE(entry.current.toStdString() + " " + entry.tag.toStdString());
    EXPECT_EQ(offered(entry.current, entry.tag), entry.offered);
  }
}

TEST_F(UpdateServiceTest, DraftsPrereleasesAndAMisnamedAssetAreNotOffered) {
  // The last entry differs from the installer's name only in case, which shows that asset names
  // are matched exactly.
  const std::vector<std::pair<QString, QString>> releases = {
      {R"("draft":true,)", kAsset}, {R"("prerelease":true,)", kAsset}, {"", "ORVANTA-X64-SETUP.EXE"}};
  for (const auto &[extra, asset] : releases) {
    SCOPED_TRACE(extra.toStdString() + asset.toStdString());
    // The later keys win in the feed's object; the record reads the last value of each.
    setRelease(QStringLiteral("v9.9.9"), extra, asset);
    testsupport::LogCapture log;
    UpdateService &service = makeService();
    ASSERT_TRUE(settled());
    EXPECT_FALSE(service.availableUpdate());
    EXPECT_EQ(service.status(), UpdateStatus::Idle);
    // Compares the text, since `asset` is a QString. Only the misnamed asset is expected to leave
    // a line in the log; for the other two nothing is asked of it.
    if (asset != kAsset)
      EXPECT_TRUE(loggedLine(log, QtInfoMsg, "has no"));
  }
}

TEST_F(UpdateServiceTest, AForcedVersionThatIsNoTagDisablesChecks) {
  // Set before the service is made, because the forced version is judged at construction.
  ScopedVariable empty("ORVANTA_UPDATE_FORCE_VERSION", QString());
  testsupport::LogCapture log;
  UpdateService &service = makeService();
  EXPECT_TRUE(loggedLine(log, QtInfoMsg, "is not a release tag, update checks are disabled"));
  EXPECT_FALSE(service.isEnabled());
  service.checkForUpdates();
  // That no request is sent cannot be waited for, so the test gives one 100 ms to turn up before
  // it counts.
  testsupport::settle(std::chrono::milliseconds(100));
  EXPECT_EQ(server.requestCount(kFeedPath), 0);

  ScopedVariable old("ORVANTA_UPDATE_FORCE_VERSION", QStringLiteral("v0.0.1"));
  // 0.5.0 is newer than the forced 0.0.1 but older than the build's 1.0.0, so an offer proves
  // which of the two was compared. currentVersion() still gives the build's own version.
  setRelease("v0.5.0");
  UpdateService &forcedService = makeService(QStringLiteral("v1.0.0"));
  ASSERT_TRUE(settled());
  EXPECT_TRUE(forcedService.availableUpdate()) << "the forced version is what the check compares with";
  EXPECT_EQ(forcedService.currentVersion(), "v1.0.0");
}

TEST_F(UpdateServiceTest, WithoutSelfUpdateNothingIsChecked) {
  supported = false;
  UpdateService &service = makeService();
  // Asking by hand must not get round the installer's answer any more than the timer does.
  service.checkForUpdates();
  testsupport::settle(std::chrono::milliseconds(100));
  EXPECT_EQ(server.requestCount(kFeedPath), 0);
  EXPECT_FALSE(service.checkTimer()->isActive());
}

TEST_F(UpdateServiceTest, OnlyHttpsOrThisMachineIsTrusted) {
  {
    // Lives only in this block: at its end the variable returns to the local feed, which the
    // second half of the test needs.
    ScopedVariable remote("ORVANTA_UPDATE_FEED_URL", QStringLiteral("http://example.org/feed"));
    testsupport::LogCapture log;
    UpdateService &service = makeService();
    // Checked without waiting: the address is refused before a request is made, so the status is
    // already back at Idle.
    EXPECT_EQ(service.status(), UpdateStatus::Idle);
    EXPECT_TRUE(loggedLine(log, QtWarningMsg, "Update check failed: Updates need an https address"));
  }
  // A feed on this machine that names a setup elsewhere over plain http.
  const QString body = QStringLiteral(R"({"tag_name":"v9.9.9","assets":[{"name":"%1","browser_download_url":)"
                                      R"("http://example.org/setup.exe"}]})")
                           .arg(QString::fromLatin1(kAsset));
  server.setResponse(kFeedPath, {.status = 200, .body = body.toUtf8(), .contentType = "application/json"});
  UpdateService &service = makeService();
  ASSERT_TRUE(settled());
  // The setup's address plays no part in the offer. It is judged when the download starts, and the
  // refusal is immediate, so the status below is read without waiting.
  ASSERT_TRUE(service.availableUpdate());
  service.startDownload();
  EXPECT_EQ(service.status(), UpdateStatus::Failed);
  EXPECT_EQ(toastTitle(), "Update failed");
  EXPECT_EQ(toastMessage(), "Updates need an https address");
  EXPECT_TRUE(installer->installs.empty());
}

TEST_F(UpdateServiceTest, SkippingIsKeptAcrossRestartsUntilAnotherTagComes) {
  UpdateService &service = makeService();
  ASSERT_TRUE(settled());
  ASSERT_TRUE(service.availableUpdate());
  // Attached after the first check has settled, so the count holds only the signal of the skip.
  QSignalSpy changed(&service, &UpdateService::updateChanged);
  SkipUpdateVersionAction skip;
  skip.execute(&context);
  EXPECT_EQ(toastTitle(), "Skipped v9.9.9");
  EXPECT_EQ(updateFileText(root() / "state" / "updates.json"), R"({"skippedVersion":"v9.9.9"})");
  EXPECT_FALSE(service.availableUpdate());
  EXPECT_EQ(service.status(), UpdateStatus::Idle);
  EXPECT_EQ(changed.count(), 1);

  // The feed still names v9.9.9, so only the tag read back from the file can keep it from being
  // offered.
  UpdateService &restarted = makeService();
  ASSERT_TRUE(settled());
  EXPECT_FALSE(restarted.availableUpdate());
  EXPECT_EQ(restarted.skippedVersion(), "v9.9.9");

  // The skip applies to one exact tag. v9.9.10 is another one, and newer, as 10 is above 9.
  setRelease("v9.9.10");
  restarted.checkForUpdates();
  ASSERT_TRUE(settled());
  ASSERT_TRUE(restarted.availableUpdate());
  EXPECT_EQ(restarted.availableUpdate()->tag, "v9.9.10");
}

TEST_F(UpdateServiceTest, AStateFileThatSkipsNothingOrCannotBeReadSkipsNothing) {
  // A null and an absent key both mean that nothing is skipped and are no fault. An unknown key
  // makes the file unreadable and is logged. The flag tells whether a warning is expected.
  const std::vector<std::pair<std::string, bool>> files = {
      {R"({"skippedVersion":null})", false}, {"{ }", false}, {R"({"skippedVersion":"v9.9.9","other":1})", true}};
  for (const auto &[text, warns] : files) {
    SCOPED_TRACE(text);
    fs::create_directories(root() / "state");
    std::ofstream(root() / "state" / "updates.json", std::ios::binary) << text;
    // Capture starts before the service, which reads the file during construction.
    testsupport::LogCapture log;
    UpdateService &service = makeService();
    EXPECT_EQ(loggedLine(log, QtWarningMsg, "Failed to read update state file at"), warns);
    if (!warns) {
      ASSERT_TRUE(settled());
      EXPECT_TRUE(service.availableUpdate());
    }
  }
}

TEST_F(UpdateServiceTest, ADownloadGoesToTheInstallerAndQuitsAfterItFinishes) {
  // Sent in eight pieces of 8 KiB, so the answer arrives in steps and not as one block.
  server.setResponse(kAssetPath, {.status = 200, .body = QByteArray(64 * 1024, 's'), .chunkBytes = 8 * 1024});
  UpdateService &service = makeService();
  ASSERT_TRUE(settled());
  // Keeps each title as its toast is activated. Later progress changes the current toast, so the
  // opening title can be checked afterwards only from this list.
  std::vector<QString> titles;
  QObject::connect(services.toastService(), &ToastService::toastActivated, &service,
                   [&titles](const Toast *toast) { titles.push_back(toast->title()); });
  InstallUpdateAction install;
  install.execute(&context);
  EXPECT_EQ(service.status(), UpdateStatus::Downloading);

  // A second request and a timer step while downloading change nothing.
  install.execute(&context);
  EXPECT_EQ(toastTitle(), "An update is already in progress");
  EXPECT_EQ(services.toastService()->current()->style(), ToastStyle::info);
  // Counted just before the step, so that a check started by the timer during the download would
  // show as a difference.
  const qsizetype checks = server.requestCount(kFeedPath);
  ASSERT_TRUE(QMetaObject::invokeMethod(service.checkTimer(), "timeout"));
  EXPECT_EQ(server.requestCount(kFeedPath), checks);

  ASSERT_TRUE(testsupport::waitUntil([&] { return !installer->installs.empty(); }));
  EXPECT_EQ(service.status(), UpdateStatus::Installing);
  // The installer gets the version without the tag's "v".
  EXPECT_EQ(installer->installs[0].second, "9.9.9");
  // The file is named after the asset, not after the address, which ends in "setup.exe".
  EXPECT_EQ(fs::path(installer->installs[0].first.toStdString()).filename(), kAsset);
  EXPECT_EQ(fs::file_size(installer->installs[0].first.toStdString()), 64u * 1024);
  EXPECT_EQ(titles.front(), "Downloading Orvanta v9.9.9…");
  EXPECT_EQ(toastTitle(), "Installing update…");

  // The test speaks for the installer here. It waits for the toast instead of reading it at once,
  // so it does not rely on the signal being handled immediately.
  emit installer->stageChanged(QStringLiteral("Verifying update…"));
  ASSERT_TRUE(testsupport::waitUntil([&] { return toastTitle() == "Verifying update…"; }));
  emit installer->finished();
  ASSERT_TRUE(testsupport::waitUntil([&] { return service.status() == UpdateStatus::Installed; }));
  EXPECT_EQ(toastTitle(), "Update installed");
  EXPECT_EQ(toastMessage(), "Restarting…");
  // Read right after the status changed: the installer is asked to quit only after a delay, which
  // leaves "Restarting…" on screen for a while.
  EXPECT_EQ(installer->quits, 0) << "the quit waits for the toast to be read";
  ASSERT_TRUE(testsupport::waitUntil([&] { return installer->quits == 1; }));
  service.startDownload();
  EXPECT_EQ(service.status(), UpdateStatus::Installed) << "Installed is final";
}

TEST(UpdateProgressTest, PercentOnlyWithAKnownTotal) {
  // The percentage is cut, not rounded: 199 of 200 is 99.5 and shows 99%, so 100% appears only
  // when everything has arrived. The 3,000,000,000 bytes do not fit into a signed 32-bit number. A
  // total of 0 cannot be divided by, and -1 is how Qt reports an unknown size; neither gives a
  // title.
  const std::vector<std::tuple<qint64, qint64, std::optional<QString>>> cases = {
      {0, 200, QStringLiteral("Downloading Orvanta v9.9.9… 0%")},
      {199, 200, QStringLiteral("Downloading Orvanta v9.9.9… 99%")},
      {200, 200, QStringLiteral("Downloading Orvanta v9.9.9… 100%")},
      {3'000'000'000, 6'000'000'000, QStringLiteral("Downloading Orvanta v9.9.9… 50%")},
      {100, 0, std::nullopt},
      {100, -1, std::nullopt},
  };
  for (const auto &[received, total, title] : cases)
    EXPECT_EQ(downloadProgressTitle(QStringLiteral("v9.9.9"), received, total), title) << received << "/" << total;
}

TEST_F(UpdateServiceTest, AFailedDownloadKeepsTheUpdateAndARetryDownloadsAgain) {
  server.setResponse(kAssetPath, {.status = 404, .body = "gone", .contentType = "text/plain"});
  UpdateService &service = makeService();
  ASSERT_TRUE(settled());
  testsupport::LogCapture log;
  service.startDownload();
  ASSERT_TRUE(testsupport::waitUntil([&] { return service.status() == UpdateStatus::Failed; }));
  EXPECT_EQ(toastTitle(), "Update failed");
  EXPECT_TRUE(service.availableUpdate());
  EXPECT_TRUE(loggedLine(log, QtWarningMsg, "Update failed:"));
  // One request: a failed download is not repeated until the user asks.
  EXPECT_EQ(server.requestCount(kAssetPath), 1);

  server.setResponse(kAssetPath, {.status = 200, .body = QByteArray(100, 's')});
  // The action works from Failed too, since the service still holds the update. The second request
  // counted below shows that the file is fetched anew.
  InstallUpdateAction().execute(&context);
  ASSERT_TRUE(testsupport::waitUntil([&] { return !installer->installs.empty(); }));
  EXPECT_EQ(server.requestCount(kAssetPath), 2);

  // A failure after the hand-off ends in the same state as a failed download, with the installer's
  // text as the toast's message.
  emit installer->failed(QStringLiteral("The update is not signed"));
  ASSERT_TRUE(testsupport::waitUntil([&] { return service.status() == UpdateStatus::Failed; }));
  EXPECT_EQ(toastMessage(), "The update is not signed");
  EXPECT_TRUE(service.availableUpdate()) << "the row stays for another attempt";
}

TEST_F(UpdateServiceTest, AFailedCheckKeepsAHeldUpdate) {
  UpdateService &service = makeService();
  ASSERT_TRUE(settled());
  ASSERT_TRUE(service.availableUpdate());
  // In milliseconds: 21,600,000 is six hours.
  EXPECT_EQ(service.checkTimer()->interval(), 21'600'000);
  // Changed only after the first check has stored its update, so that the second check is the one
  // that fails.
  server.setResponse(kFeedPath, {.status = 503, .body = "busy", .contentType = "text/plain"});
  testsupport::LogCapture log;
  ASSERT_TRUE(QMetaObject::invokeMethod(service.checkTimer(), "timeout"));
  EXPECT_EQ(service.status(), UpdateStatus::Checking);
  ASSERT_TRUE(settled());
  // A failed check returns to Idle and is only logged, whereas a failed download ends in Failed.
  // The update found earlier stays on offer.
  EXPECT_EQ(service.status(), UpdateStatus::Idle);
  EXPECT_TRUE(service.availableUpdate());
  EXPECT_TRUE(loggedLine(log, QtWarningMsg, "Update check failed:"));
}

} // namespace
