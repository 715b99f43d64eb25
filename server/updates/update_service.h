// Keeps the launcher up to date: a check of the release feed at start-up and every six hours,
// the newer installable release held as the available update, its setup downloaded into the
// cache folder and handed to the platform's installer, which verifies it, starts it and lets the
// program quit for the restart. The one state kept across runs is the version the user chose to
// skip ("updates.json" in the state folder).
//
// The feed and the download are fetched only over https, or plain http to this machine; any
// other address fails the check or the install. ORVANTA_UPDATE_FEED_URL replaces the feed and
// ORVANTA_UPDATE_FORCE_VERSION the version the checks compare with (not the one shown).
//
// Status moves Idle → Checking → Available/Idle, then Downloading → Installing → Installed, with
// Failed after a failed download or install; Installed is final. Every change of the status or
// of the available update emits updateChanged.
//
// GUI thread only; the installer's signals arrive queued.
#pragma once

#include "server/core/state_file.h"
#include "server/views/actions.h"

#include <QCoreApplication>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "server/net/http_client.h"

class AbstractUpdateInstaller;
class ToastService;
namespace github {
struct Release;
}

struct UpdateInfo {
  QString tag;        // the release's tag, unchanged ("v2.4.0")
  QString version;    // the tag without one leading "v"
  QString releaseUrl; // the release page
  QString downloadUrl;
};

enum class UpdateStatus : int {
  Idle = 0,
  Checking = 1,
  Available = 2,
  Downloading = 3,
  Installing = 4,
  Installed = 5,
  Failed = 6,
};

class UpdateService : public QObject {
  Q_OBJECT

public:
  static constexpr std::chrono::milliseconds kCheckInterval{21'600'000};
  static constexpr std::chrono::milliseconds kQuitDelay{800};

  struct Options {
    std::filesystem::path statePath;   // "updates.json"
    std::filesystem::path downloadDir; // where setups are downloaded
    QString buildVersion;              // "v" and three numbers
    QString defaultFeedUrl;
  };

  // Takes the installer; checks at once when the version is a release tag and the installer may
  // update this installation.
  UpdateService(ToastService *toasts, std::unique_ptr<AbstractUpdateInstaller> installer);
  UpdateService(ToastService *toasts, std::unique_ptr<AbstractUpdateInstaller> installer, Options options);
  ~UpdateService() override;

  const std::optional<UpdateInfo> &availableUpdate() const { return m_available; }
  UpdateStatus status() const { return m_status; }
  bool isEnabled() const;
  QString currentVersion() const { return m_options.buildVersion; }
  const std::optional<std::string> &skippedVersion() const { return m_skipped; }

  void checkForUpdates() { performCheck(); }
  void startDownload();
  // Skips the available update's version for good (until another is skipped).
  void skipAvailableVersion();

  // For tests that fire the six-hourly check rather than wait for it.
  QTimer *checkTimer() const { return m_timer; }

signals:
  void updateChanged();

private:
  void performCheck();
  void evaluate(const github::Release &release);
  void setStatus(UpdateStatus status);
  void fail(const QString &error);
  void onDownloadProgress(qint64 received, qint64 total);
  void onDownloaded(const std::filesystem::path &path);
  void load();
  void save() const;

  ToastService *m_toasts;
  std::unique_ptr<AbstractUpdateInstaller> m_installer;
  Options m_options;
  mutable core::StateFile m_stateFile; // at m_options.statePath; written by the const save()
  http::Client m_http;
  QTimer *m_timer;
  std::optional<std::vector<unsigned>> m_current;
  std::optional<UpdateInfo> m_available;
  std::optional<std::string> m_skipped;
  UpdateStatus m_status = UpdateStatus::Idle;
};

// The cache folder's "updates": where setups are downloaded.
std::filesystem::path updatesDownloadDir();

// The progress toast's title for a download of the update `tag`; none while the total size is
// not known.
std::optional<QString> downloadProgressTitle(const QString &tag, qint64 received, qint64 total);

// Whether release R is newer than C: position by position over the longer list, a missing
// position counting as 0.
bool isNewerVersion(const std::vector<unsigned> &release, const std::vector<unsigned> &current);

class InstallUpdateAction : public AbstractAction {
  Q_DECLARE_TR_FUNCTIONS(InstallUpdateAction)

public:
  InstallUpdateAction();
  void execute(ApplicationContext *context) override;
};

class SkipUpdateVersionAction : public AbstractAction {
  Q_DECLARE_TR_FUNCTIONS(SkipUpdateVersionAction)

public:
  SkipUpdateVersionAction();
  void execute(ApplicationContext *context) override;
};
