/*
 * Sends a system report to the program's web API while the setting is on, at most one successful
 * report per report interval, and can ask the server to forget past ones. The constructor loads
 * the user id and the time of the last report from a state file; setSystemInfoEnabled() then
 * starts a timer whose steps check whether a report is due. A successful reply updates that time
 * and saves it, while a failed one leaves the report due, so a later step tries again. Replies
 * come asynchronously, through futures.
 */
#include "server/updates/telemetry_service.h"

#include "server/core/directories.h"
#include "server/core/file_io.h"
#include "server/updates/updates_logging.h"
#include "server/updates/updates_records.h"

#include "build_info.h"

#include <QDateTime>
#include <QGuiApplication>
#include <QLocale>
#include <QScreen>
#include <QSysInfo>
#include <QUuid>

#include <cctype>
#include <system_error>

namespace {

// The one distribution whose marker folder in the local application data names the product.
constexpr const char *kDistributionMarker = "orvantaos";

// Works byte by byte. The cast is needed because std::tolower is undefined for negative values,
// which a plain char can hold for non-ASCII bytes.
std::string lowered(std::string text) {
  for (char &c : text)
    c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// A version of 1.2.3 gives "v1.2.3".
std::string versionTag() { return std::string("v") + build_info::version; }

// The chassis type is left without a provider, so buildSystemInfo() reports it as "unknown".
TelemetryService::Environment defaultEnvironment() {
  return {
      .chassisType = {},
      .statePath = core::stateDir() / "telemetry.json",
      .localAppDataDir = core::localAppDataDir(),
      .now = [] { return QDateTime::currentSecsSinceEpoch(); },
  };
}

} // namespace

TelemetryService::TelemetryService() : TelemetryService(defaultEnvironment()) {}

// The state file takes its path from m_environment, so m_environment has to be declared before it
// in the class: members are initialised in the order of declaration.
TelemetryService::TelemetryService(Environment environment)
    : m_environment(std::move(environment)),
      m_stateFile(m_environment.statePath, {.category = &lcUpdates(), .component = "TelemetryService", .tellsUnsaved = false}), m_timer(new QTimer(this)) {
  // A caller may leave the clock out; isDue() and the reply handler call it without a check.
  if (!m_environment.now)
    m_environment.now = [] { return QDateTime::currentSecsSinceEpoch(); };
  m_api.baseUrl = http::apiBaseUrl();
  m_api.userAgent = QStringLiteral("orvanta/") + QString::fromStdString(versionTag());
  // Loading comes before any report can be sent, so the user id is set by then. The timer is only
  // prepared here; it starts when reporting is switched on.
  load();
  m_timer->setInterval(kStepInterval);
  connect(m_timer, &QTimer::timeout, this, &TelemetryService::step);
}

QString TelemetryService::telemetryPageUrl() {
  return QString::fromUtf8(build_info::websiteUrl) + QStringLiteral("/docs/telemetry");
}

void TelemetryService::setSystemInfoEnabled(bool enabled) {
  // Applying the same value again neither restarts the timer nor sends another report.
  if (m_applied == enabled)
    return;
  m_applied = enabled;
  if (!enabled) {
    m_timer->stop();
    return;
  }
  qCInfo(lcUpdates).noquote() << "TelemetryService: Anonymous telemetry is enabled. Learn more:" << telemetryPageUrl();
  m_timer->start();
  // Checked at once, since the timer's first step comes only after a full interval.
  if (isDue())
    sendSystemInfo();
}

// Without a recorded time a report is due. With now at 1000 and a recorded time of 1010, the
// difference wraps to 2^64 - 10, far above the interval.
bool TelemetryService::isDue() const {
  if (!m_lastSentAt)
    return true;
  // Unsigned on purpose: a recorded time in the future wraps around and counts as due.
  return std::uint64_t(m_environment.now()) - *m_lastSentAt >= kReportIntervalSeconds;
}

// A step is only a check: while the last success is recent enough, nothing is sent.
void TelemetryService::step() {
  if (isDue())
    sendSystemInfo();
}

updates::SystemInfoRequest TelemetryService::buildSystemInfo() const {
  updates::SystemInfoRequest request;
  request.userId = m_userId;
  // Windows has one desktop shell.
  request.desktops = {lowered("explorer")};
  request.orvantaVersion = lowered(versionTag());
  request.qtVersion = QT_VERSION_STR;
  request.displayProtocol = QGuiApplication::platformName().toStdString();
  request.architecture = lowered(QSysInfo::currentCpuArchitecture().toStdString());
  request.operatingSystem = QSysInfo::kernelType().toStdString();
  request.buildProvenance = lowered(build_info::channel);
  request.locale = QLocale::system().name().toStdString();
  // QScreen gives the size in device-independent pixels, so the scale goes along with it: a
  // 3840x2160 screen at scale 2 is reported as 1920x1080 with scale 2.
  for (const QScreen *screen : QGuiApplication::screens())
    request.screens.push_back({.resolution = {.width = screen->size().width(), .height = screen->size().height()},
                               .scale = screen->devicePixelRatio()});
  request.chassisType =
      m_environment.chassisType ? m_environment.chassisType().toStdString() : std::string("unknown");
  request.kernelVersion = QSysInfo::kernelVersion().toStdString();
  // The overload with an error code does not throw; a folder that is absent or cannot be examined
  // gives false, and the product type of the system is used.
  std::error_code error;
  request.productId = std::filesystem::is_directory(m_environment.localAppDataDir / kDistributionMarker, error)
                          ? std::string(kDistributionMarker)
                          : QSysInfo::productType().toStdString();
  request.productVersion = QSysInfo::productVersion().toStdString();
  return request;
}

void TelemetryService::sendSystemInfo() {
  const updates::SystemInfoRequest request = buildSystemInfo();
  // Logs the report before it is sent, so the user can read what it contains. If this
  // serialisation fails, only the log entry is skipped.
  if (const std::expected<std::string, std::string> json = updates::writeState(request))
    qCInfo(lcUpdates).noquote() << "TelemetryService: Sending system info:\n" +
                                       QString::fromStdString(updates::prettyJson(*json));
  // With this as the context, the continuation runs in the service's thread and is dropped if the
  // service is destroyed first.
  m_api.post<updates::SystemInfoResponse>(QStringLiteral("/telemetry/system-info"), request)
      .then(this, [this](const http::Result<updates::SystemInfoResponse> &reply) {
        // "ok" is not consulted: an answer that parses is a success.
        if (!reply) {
          qCWarning(lcUpdates).noquote() << "TelemetryService: Failed to post system info" << reply.error();
          return;
        }
        // Counts from the arrival of the reply, not from the sending.
        m_lastSentAt = std::uint64_t(m_environment.now());
        save();
      });
}

// The future holds true when the reply parsed, false after a logged failure. The continuation
// captures nothing, so it may run in whichever thread completes the request, even after the
// service is gone. The local id and report time stay as they are.
QFuture<bool> TelemetryService::forget() {
  return m_api.post<updates::ForgetResponse>(QStringLiteral("/telemetry/forget"), updates::ForgetRequest{m_userId})
      .then(QtFuture::Launch::Sync, [](const http::Result<updates::ForgetResponse> &reply) {
        if (!reply)
          qCWarning(lcUpdates).noquote() << "TelemetryService: Failed to forget past telemetry:" << reply.error();
        return reply.has_value();
      });
}

void TelemetryService::load() {
  const std::filesystem::path &path = m_environment.statePath;
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(path, error);
  // An absent file may set an error as well, so not_found is let through and gets a new id further
  // down.
  if (error && status.type() != std::filesystem::file_type::not_found) {
    // Neither absent nor readable: keep no id in the file's place, so an existing one is never
    // overwritten; this run reports with a fresh id of its own.
    qCWarning(lcUpdates).noquote() << "TelemetryService: Failed to read telemetry state file at" << updates::pathText(path)
                                   << QString::fromStdString(error.message());
    m_userId = "user-" + QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    // A successful report calls save() later in the run; refusing now keeps that call from
    // replacing the file.
    m_stateFile.refuse();
    return;
  }
  if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
    // A FIFO or a device in the file's place is the user's: neither read nor replaced.
    qCWarning(lcUpdates).noquote() << "TelemetryService: Failed to read telemetry state file at" << updates::pathText(path)
                                   << "not a regular file";
    m_userId = "user-" + QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    m_stateFile.refuse();
    return;
  }
  // The checks above leave only an absent file here, as on a first start.
  if (!std::filesystem::is_regular_file(status)) {
    createUserId();
    return;
  }
  std::string text;
  std::optional<std::string> failure;
  core::ReadFailure unread;
  if (m_stateFile.read(text, unread) != core::StateFileRead::Read) {
    failure = core::failureLogText(unread);
  } else {
    updates::TelemetryState state;
    failure = updates::readState(state, text);
    // Whatever was read before an error stays.
    m_userId = std::move(state.userId);
    // Kept even after a parse error, so a time that was read before it still holds back the next
    // report.
    m_lastSentAt = state.systemInfoLastSentAt;
    if (failure)
      m_stateFile.reject();
  }
  if (failure)
    qCWarning(lcUpdates).noquote() << "TelemetryService: Failed to read telemetry state file at" << updates::pathText(path)
                                   << QString::fromStdString(*failure);
  // An empty id would be sent with every report for ever: a new one is made and kept.
  if (m_userId.empty())
    createUserId();
}

// Saves at once rather than after the first successful report, so the next start finds the same id
// even if no report ever gets through.
void TelemetryService::createUserId() {
  m_userId = "user-" + QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
  save();
}

void TelemetryService::save() const {
  const std::filesystem::path &path = m_environment.statePath;
  std::error_code ignored;
  // The error is ignored because a folder that is really missing makes the write below fail, which
  // is logged.
  std::filesystem::create_directories(path.parent_path(), ignored);
  // Id and time are written together, so saving one never loses the other.
  const std::expected<std::string, std::string> json = updates::writeState(updates::TelemetryState{m_userId, m_lastSentAt});
  std::optional<std::string> failure;
  if (!json)
    failure = json.error();
  else
    if (const core::WriteResult written = m_stateFile.write(*json); !written)
      failure = core::failureLogText(written.error());
  // A failure is only logged; the id and time in memory stay in use for this run.
  if (failure)
    qCWarning(lcUpdates).noquote() << "TelemetryService: Failed to write telemetry state file at" << updates::pathText(path)
                                   << QString::fromStdString(*failure);
}
