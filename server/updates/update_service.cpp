#include "server/updates/update_service.h"

#include "server/core/application_context.h"
#include "server/core/directories.h"
#include "server/core/service_registry.h"
#include "server/core/toast_service.h"
#include "server/updates/abstract_update_installer.h"
#include "server/updates/updates_logging.h"
#include "server/updates/updates_records.h"
#include "server/updates/version.h"

#include "build_info.h"

#include <QUrl>

#include <algorithm>
#include <system_error>

namespace {

constexpr const char *kNeedsHttps = QT_TRANSLATE_NOOP("UpdateService", "Updates need an https address");

UpdateService::Options defaultOptions() {
  return {
      .statePath = core::stateDir() / "updates.json",
      .downloadDir = updatesDownloadDir(),
      .buildVersion = QStringLiteral("v") + QString::fromUtf8(build_info::version),
      .defaultFeedUrl = QString::fromUtf8(build_info::updateFeedUrl),
  };
}

http::RequestOptions feedRequestOptions() {
  return {.cacheLoadControl = QNetworkRequest::AlwaysNetwork, .http2Allowed = true};
}

void toast(ToastService *toasts, const QString &title, ToastStyle style, const QString &message = {}) {
  if (toasts)
    toasts->setToast(title, style, message, ToastService::kDefaultDurationMs);
}

UpdateService *serviceOf(ApplicationContext *context) {
  return context && context->services ? context->services->updateService() : nullptr;
}

} // namespace

std::filesystem::path updatesDownloadDir() { return core::cacheDir() / "updates"; }

bool isNewerVersion(const std::vector<unsigned> &release, const std::vector<unsigned> &current) {
  const std::size_t length = std::max(release.size(), current.size());
  for (std::size_t i = 0; i < length; ++i) {
    const unsigned r = i < release.size() ? release[i] : 0;
    const unsigned c = i < current.size() ? current[i] : 0;
    if (r != c)
      return r > c;
  }
  return false;
}

UpdateService::UpdateService(ToastService *toasts, std::unique_ptr<AbstractUpdateInstaller> installer)
    : UpdateService(toasts, std::move(installer), defaultOptions()) {}

UpdateService::UpdateService(ToastService *toasts, std::unique_ptr<AbstractUpdateInstaller> installer,
                             Options options)
    : m_toasts(toasts), m_installer(std::move(installer)), m_options(std::move(options)),
      m_stateFile(m_options.statePath, {.category = &lcUpdates(), .component = "UpdateService", .what = QT_TRANSLATE_NOOP("StateFile", "the skipped updates")}), m_timer(new QTimer(this)) {
  m_http.userAgent = QStringLiteral("orvanta/%1").arg(m_options.buildVersion);
  const QString compared = qEnvironmentVariableIsSet("ORVANTA_UPDATE_FORCE_VERSION")
                               ? qEnvironmentVariable("ORVANTA_UPDATE_FORCE_VERSION")
                               : m_options.buildVersion;
  m_current = updates::parseVersion(compared);
  if (!m_current)
    qCInfo(lcUpdates) << "UpdateService: Current version" << compared
                      << "is not a release tag, update checks are disabled";
  load();
  m_timer->setInterval(kCheckInterval);
  connect(m_timer, &QTimer::timeout, this, &UpdateService::performCheck);
  // The installer reports from the thread pool.
  connect(
      m_installer.get(), &AbstractUpdateInstaller::stageChanged, this,
      [this](const QString &stage) {
        if (m_toasts)
          m_toasts->dynamic(stage);
      },
      Qt::QueuedConnection);
  connect(
      m_installer.get(), &AbstractUpdateInstaller::finished, this,
      [this] {
        setStatus(UpdateStatus::Installed);
        toast(m_toasts, tr("Update installed"), ToastStyle::success, tr("Restarting…"));
        QTimer::singleShot(kQuitDelay, this, [this] { m_installer->quitForInstall(); });
      },
      Qt::QueuedConnection);
  connect(m_installer.get(), &AbstractUpdateInstaller::failed, this, &UpdateService::fail, Qt::QueuedConnection);
  if (isEnabled()) {
    m_timer->start();
    performCheck();
  }
}

UpdateService::~UpdateService() = default;

bool UpdateService::isEnabled() const { return m_current && m_installer && m_installer->canSelfUpdate(); }

void UpdateService::setStatus(UpdateStatus status) {
  m_status = status;
  emit updateChanged();
}

void UpdateService::performCheck() {
  if (!isEnabled())
    return;
  if (m_status == UpdateStatus::Downloading || m_status == UpdateStatus::Installing ||
      m_status == UpdateStatus::Installed)
    return;
  setStatus(UpdateStatus::Checking);
  const QString feed = qEnvironmentVariableIsSet("ORVANTA_UPDATE_FEED_URL") ? qEnvironmentVariable("ORVANTA_UPDATE_FEED_URL")
                                                                           : m_options.defaultFeedUrl;
  const auto failed = [this](const QString &error) {
    qCWarning(lcUpdates).noquote() << "UpdateService: Update check failed:" << error;
    if (m_status == UpdateStatus::Checking)
      setStatus(UpdateStatus::Idle);
  };
  // A feed anyone on the way could answer would choose what gets installed.
  if (!http::isSecureOrLoopback(QUrl(feed))) {
    failed(tr(kNeedsHttps));
    return;
  }
  m_http.get<github::Release>(feed, feedRequestOptions())
      .then(this, [this, failed](const http::Result<github::Release> &release) {
        if (!release)
          failed(release.error());
        else
          evaluate(*release);
      });
}

void UpdateService::evaluate(const github::Release &release) {
  const QString tag = QString::fromStdString(release.tag_name);
  const std::optional<std::vector<unsigned>> version = updates::parseVersion(tag);
  const bool newer = version && m_current && isNewerVersion(*version, *m_current);
  if (!newer || release.draft || release.prerelease || (m_skipped && *m_skipped == release.tag_name)) {
    m_available.reset();
    setStatus(UpdateStatus::Idle);
    return;
  }
  const QString assetName = m_installer->setupAssetName();
  const auto asset = std::ranges::find_if(
      release.assets, [&](const github::ReleaseAsset &entry) { return QString::fromStdString(entry.name) == assetName; });
  if (asset == release.assets.end()) {
    qCInfo(lcUpdates) << "UpdateService: Release" << tag << "has no" << assetName << "asset, ignoring";
    m_available.reset();
    setStatus(UpdateStatus::Idle);
    return;
  }
  m_available = UpdateInfo{
      .tag = tag,
      .version = tag.startsWith(u'v') ? tag.mid(1) : tag,
      .releaseUrl = QString::fromStdString(release.html_url),
      .downloadUrl = QString::fromStdString(asset->browser_download_url),
  };
  qCInfo(lcUpdates) << "UpdateService: Update available:" << tag;
  setStatus(UpdateStatus::Available);
}

void UpdateService::startDownload() {
  if (!m_available || m_status == UpdateStatus::Downloading || m_status == UpdateStatus::Installing ||
      m_status == UpdateStatus::Installed)
    return;
  std::error_code ignored;
  std::filesystem::create_directories(m_options.downloadDir, ignored);
  const std::filesystem::path destination = m_options.downloadDir / m_installer->setupAssetName().toStdString();
  setStatus(UpdateStatus::Downloading);
  const QString tag = m_available->tag;
  if (m_toasts)
    m_toasts->dynamic(tr("Downloading Orvanta %1…").arg(tag));
  // A setup from an address anyone on the way could answer is never fetched.
  if (!http::isSecureOrLoopback(QUrl(m_available->downloadUrl))) {
    fail(tr(kNeedsHttps));
    return;
  }
  http::Download *download = m_http.download(m_available->downloadUrl, destination, feedRequestOptions());
  connect(download, &http::Download::progress, this, &UpdateService::onDownloadProgress);
  connect(download, &http::Download::failed, this, &UpdateService::fail);
  connect(download, &http::Download::finished, this, &UpdateService::onDownloaded);
}

std::optional<QString> downloadProgressTitle(const QString &tag, qint64 received, qint64 total) {
  if (total <= 0)
    return std::nullopt;
  const qint64 percent = received * 100 / total;
  return UpdateService::tr("Downloading Orvanta %1… %2%").arg(tag).arg(percent);
}

void UpdateService::onDownloadProgress(qint64 received, qint64 total) {
  if (!m_available || !m_toasts)
    return;
  if (const std::optional<QString> title = downloadProgressTitle(m_available->tag, received, total))
    m_toasts->dynamic(*title);
}

void UpdateService::onDownloaded(const std::filesystem::path &path) {
  setStatus(UpdateStatus::Installing);
  if (m_toasts)
    m_toasts->dynamic(tr("Installing update…"));
  m_installer->install(QString::fromStdString(path.string()), m_available ? m_available->version : QString());
}

void UpdateService::fail(const QString &error) {
  qCWarning(lcUpdates).noquote() << "UpdateService: Update failed:" << error;
  setStatus(UpdateStatus::Failed);
  toast(m_toasts, tr("Update failed"), ToastStyle::danger, error);
}

void UpdateService::skipAvailableVersion() {
  if (!m_available)
    return;
  if (m_status == UpdateStatus::Downloading || m_status == UpdateStatus::Installing ||
      m_status == UpdateStatus::Installed) {
    toast(m_toasts, QCoreApplication::translate("InstallUpdateAction", "An update is already in progress"),
          ToastStyle::info);
    return;
  }
  toast(m_toasts, tr("Skipped %1").arg(m_available->tag), ToastStyle::success);
  m_skipped = m_available->tag.toStdString();
  save();
  m_available.reset();
  setStatus(UpdateStatus::Idle);
}

void UpdateService::load() {
  std::string text;
  core::ReadFailure unread;
  std::optional<std::string> failure;
  switch (m_stateFile.read(text, unread)) {
  case core::StateFileRead::Missing:
    return;
  case core::StateFileRead::Failed:
    failure = core::failureLogText(unread);
    break;
  case core::StateFileRead::Read: {
    updates::UpdateState state;
    failure = updates::readState(state, text);
    m_skipped = std::move(state.skippedVersion);
    if (failure)
      m_stateFile.reject();
    break;
  }
  }
  if (failure)
    qCWarning(lcUpdates).noquote() << "UpdateService: Failed to read update state file at"
                                   << updates::pathText(m_options.statePath) << QString::fromStdString(*failure);
}

void UpdateService::save() const {
  std::error_code ignored;
  std::filesystem::create_directories(m_options.statePath.parent_path(), ignored);
  const std::expected<std::string, std::string> json = updates::writeState(updates::UpdateState{m_skipped});
  std::optional<std::string> failure;
  if (!json)
    failure = json.error();
  else if (const core::WriteResult written = m_stateFile.write(*json); !written)
    failure = core::failureLogText(written.error());
  if (failure)
    qCWarning(lcUpdates).noquote() << "UpdateService: Failed to write update state file at"
                                   << updates::pathText(m_options.statePath) << QString::fromStdString(*failure);
}

InstallUpdateAction::InstallUpdateAction()
    : AbstractAction(tr("Install Update"), ImageURL::builtin(BuiltinIcon::Download)) {}

void InstallUpdateAction::execute(ApplicationContext *context) {
  UpdateService *service = serviceOf(context);
  if (!service)
    return;
  if (service->status() == UpdateStatus::Downloading || service->status() == UpdateStatus::Installing) {
    if (ToastService *toasts = context->services->toastService())
      toasts->setToast(tr("An update is already in progress"), ToastStyle::info, QString(),
                       ToastService::kDefaultDurationMs);
    return;
  }
  service->startDownload();
}

SkipUpdateVersionAction::SkipUpdateVersionAction()
    : AbstractAction(tr("Skip This Version"), ImageURL::builtin(BuiltinIcon::Xmark)) {}

void SkipUpdateVersionAction::execute(ApplicationContext *context) {
  if (UpdateService *service = serviceOf(context))
    service->skipAvailableVersion();
}
