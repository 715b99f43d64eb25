// Runs the commands of installed extensions that have no view and declare an interval in their
// manifest: each in the background, once per interval, for as long as it is installed. When it
// last launched each command it keeps in "extension-intervals.json" in the state folder, so that
// a restart neither repeats a recent run nor loses a due one.
//
// A schedule per command, keyed "<extension id>:<command id>" (the extension id being the folder
// name). The first wait of a new schedule is what is left of the interval since the recorded
// launch, or nothing when none is recorded; a launch recorded in the future (the clock was set
// back) counts as now, so no first wait is longer than one interval. Each tick, unless the user
// disabled the command or its previous run still goes, launches it, records the launch when it
// starts and re-arms the timer for one interval, so the period runs from tick to tick. A launch
// that cannot start (the extension runtime is not running) is logged as deferred and tried again
// an interval later. A wait longer than a timer holds is armed in steps.
//
// The schedules follow ExtensionRegistry::extensionsChanged, which reaches the scheduler after the
// start-up's reload of the root providers. A schedule whose command is gone ends its run in
// progress with "The schedule was removed."; so does the scheduler's destruction.
//
// GUI thread only: the timers, the refresh and the completion callbacks all run there.
#pragma once

#include "server/core/state_file.h"
#include "server/extensions/api/extension_command_runtime.h"
#include "server/root/unix_clock.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

class AbstractCmd;
class ExtensionCommand;
class ExtensionRegistry;
class RootItemManager;
class ServiceRegistry;

class ExtensionIntervalScheduler : public QObject {
  Q_OBJECT

public:
  // Starts a background run of the command that reports to the completion; the pointer turns
  // null once the run is gone. An error when nothing was started.
  using Launch = std::function<std::expected<QPointer<ExtensionCommandRuntime>, std::string>(
      const std::shared_ptr<ExtensionCommand> &command, ExtensionCommandRuntime::Completion completion)>;

  struct Options {
    std::filesystem::path statePath; // empty: "extension-intervals.json" in the state folder
    root::UnixClock clock;           // empty: the system clock
    Launch launch;                   // empty: runBackgroundExtensionCommand on the services
  };

  // The longest single wait of a timer; longer ones are armed in such steps.
  static constexpr std::int64_t kMaxTimerStepMs = std::numeric_limits<int>::max();

  struct IntervalSchedule {
    QString key;
    std::shared_ptr<ExtensionCommand> command; // the one the schedule was made with
    std::int64_t interval = 0;                 // seconds
    QTimer timer;                              // single-shot
    std::int64_t pendingMs = 0;                // of the current wait, what is still to arm after this step
    QPointer<ExtensionCommandRuntime> run;     // the run in progress; null when none
  };

  // Reads the state file, then follows the registry's changes (a null registry: none). `services`
  // is where the runs find the extension runtime (null, without a launch of the options': nothing
  // runs); it outlives the scheduler.
  ExtensionIntervalScheduler(ExtensionRegistry *registry, RootItemManager &rootItems, ServiceRegistry *services,
                             Options options = {}, QObject *parent = nullptr);
  // Ends every run in progress; writes nothing.
  ~ExtensionIntervalScheduler() override;

  // Brings the schedules in line with the commands the root item manager lists.
  void refresh();

  static QString scheduleKey(const AbstractCmd &command);

  const std::filesystem::path &statePath() const { return m_statePath; }
  // Seconds since the Unix epoch of each key's last launch, as read and recorded.
  const QHash<QString, std::int64_t> &lastLaunches() const { return m_lastLaunch; }
  // Null when no schedule has the key.
  const IntervalSchedule *findSchedule(const QString &key) const;
  // In registration order.
  QStringList scheduleKeys() const;

private:
  IntervalSchedule *findSchedule(const QString &key);
  // Starts the wait of `delayMs`, as one step or the first of several.
  void arm(IntervalSchedule &schedule, std::int64_t delayMs);
  void timerFired(const QString &key);
  void tick(const QString &key);
  void cancel(IntervalSchedule &schedule);
  void loadState();
  void saveState();

  RootItemManager &m_rootItems;
  std::filesystem::path m_statePath;
  core::StateFile m_stateFile;
  std::string m_buffer;
  root::UnixClock m_clock;
  Launch m_launch;
  QHash<QString, std::int64_t> m_lastLaunch;
  std::vector<std::unique_ptr<IntervalSchedule>> m_schedules;
};
