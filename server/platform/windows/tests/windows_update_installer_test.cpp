#include "server/platform/windows/windows_update_installer.h"

#include "win32/simulated_desktop.h"
#include "win32/system_services.h"

#include "tests/support/log_capture.h"
#include "tests/support/wait_until.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using win32sim::SimulatedDesktop;
using win32sim::SimulatedMachine;
using win32sim::SimulatedSigner;

constexpr const char *kAppId = "{11111111-2222-3333-4444-555555555555}";
constexpr const char *kUninstallKey =
    R"(Software\Microsoft\Windows\CurrentVersion\Uninstall\{11111111-2222-3333-4444-555555555555}_is1)";

SimulatedSigner signer(std::string subject, std::uint8_t thumbprintByte) {
  return SimulatedSigner{.subject = std::move(subject), .thumbprint = std::vector<std::uint8_t>(20, thumbprintByte)};
}

void writeFile(const fs::path &path, const std::string &content) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << content;
}

// An installed, signed program with leftovers of an earlier download, and a setup program that
// is a script recording its arguments beside itself.
class UpdateInstallerTest : public ::testing::Test {
protected:
  UpdateInstallerTest()
      : root(m_dir.path().toStdString()), install(root / "Orvanta"), executable(install / "bin" / "orvanta-server.exe"),
        downloads(root / "cache" / "updates"), logFile(root / "state" / "update-install.log"),
        setup(root / "download" / "orvanta-x64-setup.exe") {
    SimulatedDesktop::instance().reset();
    writeFile(executable, "program");
    writeFile(downloads / "old-setup.exe", "old");
    writeFile(downloads / "partial" / "chunk", "old");
    desktop().setRegistryString(win32sim::RegistryView::CurrentUser, kUninstallKey, "InstallLocation",
                                install.string());
    machine().signers[executable.string()] = signer("CN=Orvanta Ltd, O=Orvanta Ltd, C=DE", 0xAB);
    writeFile(setup, "#!/bin/sh\nfor argument in \"$@\"; do printf '%s\\n' \"$argument\"; done > \"$0.args.tmp\"\n"
                     "mv \"$0.args.tmp\" \"$0.args\"\n");
    fs::permissions(setup, fs::perms::owner_all);
    machine().signers[setup.string()] = signer("CN=Orvanta Ltd, O=Orvanta Ltd, C=DE", 0xAB);
    setSetupVersion(std::array<std::uint16_t, 4>{2, 0, 0, 0});
  }
  ~UpdateInstallerTest() override { SimulatedDesktop::instance().reset(); }

  static SimulatedDesktop &desktop() { return SimulatedDesktop::instance(); }
  static SimulatedMachine &machine() { return SimulatedMachine::instance(); }

  void setSetupVersion(std::optional<std::array<std::uint16_t, 4>> version) {
    desktop().setVersionInfo(setup.string(), win32sim::VersionInfo{.fileVersion = version});
  }

  std::unique_ptr<WindowsUpdateInstaller> makeInstaller() {
    auto installer = std::make_unique<WindowsUpdateInstaller>(WindowsUpdateInstaller::Options{
        .applicationId = QString::fromLatin1(kAppId),
        .executable = executable,
        .downloadFolder = downloads,
        .logFile = logFile,
    });
    QObject::connect(installer.get(), &AbstractUpdateInstaller::stageChanged, &m_receiver,
                     [this](const QString &stage) { events.push_back("stage " + stage.toStdString()); });
    QObject::connect(installer.get(), &AbstractUpdateInstaller::finished, &m_receiver,
                     [this] { events.push_back("finished"); });
    QObject::connect(installer.get(), &AbstractUpdateInstaller::failed, &m_receiver,
                     [this](const QString &error) { events.push_back("failed " + error.toStdString()); });
    return installer;
  }

  // Installs with a fresh installer and waits for its last report.
  std::vector<std::string> installed(const QString &version) {
    events.clear();
    auto installer = makeInstaller();
    EXPECT_TRUE(installer->canSelfUpdate());
    installer->install(QString::fromStdString(setup.string()), version);
    EXPECT_TRUE(testsupport::waitUntil([this] {
      return !events.empty() && (events.back() == "finished" || events.back().starts_with("failed"));
    }));
    // The task may still be returning from its last signal.
    QThreadPool::globalInstance()->waitForDone();
    return events;
  }

  std::string failure(const QString &version) {
    const std::vector<std::string> reports = installed(version);
    return reports.empty() ? std::string() : reports.back();
  }

  QTemporaryDir m_dir;
  fs::path root;
  fs::path install;
  fs::path executable;
  fs::path downloads;
  fs::path logFile;
  fs::path setup;
  QObject m_receiver;
  std::vector<std::string> events;
};

TEST_F(UpdateInstallerTest, SelfUpdateNeedsTheRecordedInstallLocationAndASignedProgram) {
  {
    testsupport::LogCapture log;
    desktop().setRegistryString(win32sim::RegistryView::CurrentUser, kUninstallKey, "InstallLocation", "");
    EXPECT_FALSE(makeInstaller()->canSelfUpdate());
    desktop().setRegistryString(win32sim::RegistryView::CurrentUser, kUninstallKey, "InstallLocation",
                                (root / "Elsewhere").string());
    fs::create_directories(root / "Elsewhere");
    EXPECT_FALSE(makeInstaller()->canSelfUpdate());
    // Not installed by the setup, or run from elsewhere, is not worth a line.
    EXPECT_TRUE(log.texts(QtInfoMsg).empty());
  }
  // The same folder, however spelled.
  desktop().setRegistryString(win32sim::RegistryView::CurrentUser, kUninstallKey, "InstallLocation",
                              (root / "cache" / ".." / "Orvanta" / "").string());
  machine().signers.erase(executable.string());
  {
    testsupport::LogCapture log;
    EXPECT_FALSE(makeInstaller()->canSelfUpdate());
    EXPECT_EQ(log.texts(QtInfoMsg),
              std::vector<std::string>{"WindowsUpdateInstaller: Running binary is not signed, self update is disabled"});
  }
  // Leftovers stay while self-update is off.
  EXPECT_TRUE(fs::exists(downloads / "old-setup.exe"));

  machine().signers[executable.string()] = signer("CN=Orvanta Ltd, O=Orvanta Ltd, C=DE", 0xAB);
  const auto installer = makeInstaller();
  EXPECT_TRUE(installer->canSelfUpdate());
  EXPECT_EQ(installer->setupAssetName(), QStringLiteral("orvanta-x64-setup.exe"));
  EXPECT_TRUE(fs::exists(downloads));
  EXPECT_TRUE(fs::is_empty(downloads));
}

TEST_F(UpdateInstallerTest, InstallWithoutSelfUpdateFailsAtOnce) {
  machine().signers.erase(executable.string());
  auto installer = makeInstaller();
  std::vector<QString> direct;
  QObject::connect(installer.get(), &AbstractUpdateInstaller::failed, [&direct](const QString &e) { direct.push_back(e); });

  installer->install(QString::fromStdString(setup.string()), QStringLiteral("2.0"));

  EXPECT_EQ(direct, std::vector<QString>{QStringLiteral("This installation cannot update itself")});
  testsupport::settle(std::chrono::milliseconds(50));
  EXPECT_TRUE(machine().trustCalls.empty());
  EXPECT_FALSE(fs::exists(setup.string() + ".args"));
}

TEST_F(UpdateInstallerTest, ASignedSetupOfTheAnnouncedVersionIsStartedSilently) {
  const std::vector<std::string> reports = installed(QStringLiteral("v2.0"));

  EXPECT_EQ(reports, (std::vector<std::string>{"stage Verifying update…", "stage Starting installer…", "finished"}));
  const fs::path arguments = setup.string() + ".args";
  ASSERT_TRUE(testsupport::waitUntil([&] { return fs::exists(arguments); }));
  QFile file(QString::fromStdString(arguments.string()));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts),
            (QStringList{"/VERYSILENT", "/SUPPRESSMSGBOXES", "/NORESTART", "/NOCANCEL", "/AUTOUPDATE=1",
                         "/LOG=" + QString::fromStdString(logFile.string())}));
  // One verification without revocation checks or network, then its state released.
  ASSERT_EQ(machine().trustCalls.size(), 2u);
  EXPECT_EQ(machine().trustCalls[0].path, setup.string());
  EXPECT_EQ(machine().trustCalls[0].stateAction, WTD_STATEACTION_VERIFY);
  EXPECT_EQ(machine().trustCalls[0].uiChoice, WTD_UI_NONE);
  EXPECT_EQ(machine().trustCalls[0].revocationChecks, WTD_REVOKE_NONE);
  EXPECT_EQ(machine().trustCalls[0].providerFlags, WTD_CACHE_ONLY_URL_RETRIEVAL);
  EXPECT_EQ(machine().trustCalls[1].stateAction, WTD_STATEACTION_CLOSE);
}

TEST_F(UpdateInstallerTest, TheSetupMustBeSignedByTheProgramsOwnSigner) {
  machine().signers.erase(setup.string());
  EXPECT_EQ(failure(QStringLiteral("2.0")), "failed The update is not signed");

  // A root this machine does not trust: accepted for the program's own certificate only.
  machine().signers[setup.string()] = signer("CN=Orvanta Ltd, O=Orvanta Ltd, C=DE", 0xAB);
  machine().trustResults[setup.string()] = CERT_E_UNTRUSTEDROOT;
  EXPECT_EQ(failure(QStringLiteral("2.0")), "finished");
  const fs::path arguments = setup.string() + ".args";
  ASSERT_TRUE(testsupport::waitUntil([&] { return fs::exists(arguments); }));
  fs::remove(arguments);
  machine().signers[setup.string()] = signer("CN=Orvanta Ltd, O=Orvanta Ltd, C=DE", 0xCD);
  EXPECT_EQ(failure(QStringLiteral("2.0")), "failed Update signature verification failed (0x800b0109)");

  // A valid signature by someone else.
  machine().trustResults.erase(setup.string());
  machine().signers[setup.string()] = signer("CN=Someone Else", 0xAB);
  EXPECT_EQ(failure(QStringLiteral("2.0")),
            "failed Update is signed by CN=Someone Else, expected CN=Orvanta Ltd, O=Orvanta Ltd, C=DE");
  testsupport::settle(std::chrono::milliseconds(50));
  EXPECT_FALSE(fs::exists(arguments));
}

TEST_F(UpdateInstallerTest, TheFileVersionMustBeTheAnnouncedOne) {
  const std::vector<std::pair<QString, std::string>> cases = {
      {QStringLiteral("2.0.0.0"), "finished"},
      {QStringLiteral("2"), "finished"},
      {QStringLiteral("v2.0.1"), "failed Update version mismatch: expected v2.0.1, found 2.0.0.0"},
      {QStringLiteral("2.0-beta"), "failed Update version mismatch: expected 2.0-beta, found 2.0.0.0"},
      {QStringLiteral("2.0.0.0.1"), "failed Update version mismatch: expected 2.0.0.0.1, found 2.0.0.0"},
      {QString(), "failed Update version mismatch: expected , found 2.0.0.0"},
  };
  for (const auto &[version, expected] : cases)
    EXPECT_EQ(failure(version), expected) << version.toStdString();

  setSetupVersion(std::nullopt);
  EXPECT_EQ(failure(QStringLiteral("2.0")), "failed Update has no version information");
}

} // namespace
