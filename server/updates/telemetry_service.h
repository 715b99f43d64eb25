// The anonymous usage report: at most once a day, while `telemetry.system_info` is on, a report of
// the system (desktop, versions, locale, screens, kind of machine) goes to the product's web API
// under a random per-installation user id. The id and the time of the last successful report live
// in "telemetry.json" of the state folder; `forget` asks the API to detach the reports already
// sent from that id.
//
// The switch is applied by the start-up's configuration step once and after every change; only a
// value that differs from the last one applied does anything. A report is due when none has
// succeeded yet, or when 86,400 s have passed since the last success (a recorded time in the
// future counts as due). A report under way is not tracked: the next due step sends another.
//
// GUI thread only; the replies are handled where they finish, the GUI thread.
#pragma once

#include "server/core/state_file.h"
#include "server/net/http_client.h"

#include <QFuture>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace updates {
struct SystemInfoRequest;
}

class TelemetryService : public QObject {
  Q_OBJECT

public:
  static constexpr std::chrono::milliseconds kStepInterval{3'600'000};
  static constexpr std::uint64_t kReportIntervalSeconds = 86'400;

  // What the report asks of the machine that the portable code cannot know.
  struct Environment {
    // "desktop", "laptop", "other" or "unknown"; none: "unknown".
    std::function<QString()> chassisType;
    std::filesystem::path statePath;       // "telemetry.json"
    std::filesystem::path localAppDataDir; // where the distribution marker folder is looked for
    std::function<std::int64_t()> now;     // seconds since the epoch
  };

  // The state file in the state folder, the machine's chassis unknown.
  TelemetryService();
  explicit TelemetryService(Environment environment);

  void setSystemInfoEnabled(bool enabled);
  // True once the API confirmed; the state and the file stay as they are either way.
  QFuture<bool> forget();

  const std::string &userId() const { return m_userId; }
  std::optional<std::uint64_t> systemInfoLastSentAt() const { return m_lastSentAt; }
  // For tests that fire the hourly step rather than wait for it.
  QTimer *timer() const { return m_timer; }
  // The report as it would be sent now.
  updates::SystemInfoRequest buildSystemInfo() const;
  // The documentation page named when the report is switched on.
  static QString telemetryPageUrl();

private:
  bool isDue() const;
  void step();
  void sendSystemInfo();
  void load();
  void save() const;
  void createUserId();

  Environment m_environment;
  mutable core::StateFile m_stateFile; // at m_environment.statePath; written by the const save()
  http::Client m_api;
  QTimer *m_timer;
  std::string m_userId;
  std::optional<std::uint64_t> m_lastSentAt;
  std::optional<bool> m_applied;
};
