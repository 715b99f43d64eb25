#include "server/extensions/api/extension_interval_scheduler.h"

#include "server/core/directories.h"
#include "server/core/file_io.h"
#include "server/core/text_utils.h"
#include "server/extensions/api/extension.h"
#include "server/extensions/extension_registry.h"
#include "server/root/command_root_item.h"
#include "server/root/root_item_manager.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QSet>

#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>

Q_LOGGING_CATEGORY(lcScheduler, "orvanta.extensions.scheduler")

namespace {

constexpr std::int64_t kInt64Max = std::numeric_limits<std::int64_t>::max();

// a + b for a non-negative b, held at the largest value instead of overflowing.
std::int64_t saturatingAdd(std::int64_t a, std::int64_t b) { return a > kInt64Max - b ? kInt64Max : a + b; }

std::int64_t secondsToMs(std::int64_t seconds) {
  if (seconds <= 0)
    return 0;
  return seconds > kInt64Max / 1000 ? kInt64Max : seconds * 1000;
}

// The state file's grammar: one object whose members are whole non-negative numbers. Members go
// into `out` as they are read, so that a fault keeps those before it; the fault's text, or
// nothing.
class StateReader {
public:
  explicit StateReader(std::string_view text) : m_text(text) {}

  std::optional<QString> read(QHash<QString, std::int64_t> &out) {
    skipBlanks();
    if (!take('{'))
      return fault(QStringLiteral("expected an object"));
    skipBlanks();
    if (take('}'))
      return end();
    for (;;) {
      skipBlanks();
      const std::optional<QString> key = readString();
      if (!key)
        return fault(QStringLiteral("expected a member name"));
      skipBlanks();
      if (!take(':'))
        return fault(QStringLiteral("expected ':'"));
      skipBlanks();
      const std::optional<std::int64_t> value = readWholeNumber();
      if (!value)
        return fault(QStringLiteral("the value of \"%1\" is not a whole number of seconds of at least 0").arg(*key));
      out.insert(*key, *value);
      skipBlanks();
      if (take(','))
        continue;
      if (take('}'))
        return end();
      return fault(QStringLiteral("expected ',' or '}'"));
    }
  }

private:
  std::optional<QString> end() {
    skipBlanks();
    if (m_at != m_text.size())
      return fault(QStringLiteral("unexpected text after the object"));
    return std::nullopt;
  }

  QString fault(const QString &what) const { return QStringLiteral("%1 at offset %2").arg(what).arg(m_at); }

  void skipBlanks() {
    while (m_at < m_text.size() && std::string_view(" \t\r\n").find(m_text[m_at]) != std::string_view::npos)
      ++m_at;
  }

  bool take(char expected) {
    if (m_at >= m_text.size() || m_text[m_at] != expected)
      return false;
    ++m_at;
    return true;
  }

  // A JSON string; its escapes decoded by the JSON reader.
  std::optional<QString> readString() {
    if (m_at >= m_text.size() || m_text[m_at] != '"')
      return std::nullopt;
    std::size_t end = m_at + 1;
    while (end < m_text.size() && m_text[end] != '"')
      end += m_text[end] == '\\' ? 2 : 1;
    if (end >= m_text.size())
      return std::nullopt;
    const std::string_view token = m_text.substr(m_at, end + 1 - m_at);
    QJsonParseError error;
    const QJsonDocument wrapped =
        QJsonDocument::fromJson("[" + QByteArray(token.data(), qsizetype(token.size())) + "]", &error);
    if (error.error != QJsonParseError::NoError || !wrapped.isArray())
      return std::nullopt;
    m_at = end + 1;
    return wrapped.array().at(0).toString();
  }

  // Digits only, as JSON writes them: no sign, fraction or exponent.
  std::optional<std::int64_t> readWholeNumber() {
    const std::size_t start = m_at;
    std::int64_t value = 0;
    while (m_at < m_text.size() && m_text[m_at] >= '0' && m_text[m_at] <= '9') {
      const int digit = m_text[m_at] - '0';
      if (value > (kInt64Max - digit) / 10)
        return std::nullopt;
      value = value * 10 + digit;
      ++m_at;
    }
    if (m_at == start || (m_at - start > 1 && m_text[start] == '0'))
      return std::nullopt;
    if (m_at < m_text.size() && std::string_view(".eE").find(m_text[m_at]) != std::string_view::npos)
      return std::nullopt;
    return value;
  }

  std::string_view m_text;
  std::size_t m_at = 0;
};

} // namespace

ExtensionIntervalScheduler::ExtensionIntervalScheduler(ExtensionRegistry *registry, RootItemManager &rootItems,
                                                       ServiceRegistry *services, Options options, QObject *parent)
    : QObject(parent), m_rootItems(rootItems),
      m_statePath(options.statePath.empty() ? core::stateDir() / "extension-intervals.json"
                                            : std::move(options.statePath)),
      // Kept and written again by the rule, but never told: a last run lost makes its command
      // run once more, early, at the next start, and nothing else.
      m_stateFile(m_statePath, {.category = &lcScheduler(),
                                .component = "ExtensionIntervalScheduler",
                                .what = QT_TRANSLATE_NOOP("StateFile", "the background commands' last runs"),
                                .tellsUnsaved = false}),
      m_clock(root::orSystemClock(std::move(options.clock))), m_launch(std::move(options.launch)) {
  if (!m_launch)
    m_launch = [services](const std::shared_ptr<ExtensionCommand> &command,
                          ExtensionCommandRuntime::Completion completion)
        -> std::expected<QPointer<ExtensionCommandRuntime>, std::string> {
      if (!services)
        return std::unexpected(std::string("The extension runtime is not running."));
      return runBackgroundExtensionCommand(*services, command, std::move(completion));
    };
  loadState();
  if (registry)
    connect(registry, &ExtensionRegistry::extensionsChanged, this, &ExtensionIntervalScheduler::refresh);
}

ExtensionIntervalScheduler::~ExtensionIntervalScheduler() {
  for (const std::unique_ptr<IntervalSchedule> &schedule : m_schedules)
    cancel(*schedule);
  m_schedules.clear();
}

QString ExtensionIntervalScheduler::scheduleKey(const AbstractCmd &command) {
  return command.extensionId() + u':' + command.commandId();
}

const ExtensionIntervalScheduler::IntervalSchedule *ExtensionIntervalScheduler::findSchedule(const QString &key) const {
  const auto found = std::ranges::find_if(m_schedules, [&key](const auto &schedule) { return schedule->key == key; });
  return found == m_schedules.end() ? nullptr : found->get();
}

ExtensionIntervalScheduler::IntervalSchedule *ExtensionIntervalScheduler::findSchedule(const QString &key) {
  return const_cast<IntervalSchedule *>(std::as_const(*this).findSchedule(key));
}

QStringList ExtensionIntervalScheduler::scheduleKeys() const {
  QStringList keys;
  for (const std::unique_ptr<IntervalSchedule> &schedule : m_schedules)
    keys.append(schedule->key);
  return keys;
}

void ExtensionIntervalScheduler::refresh() {
  QSet<QString> seen;
  for (const ExtensionRootProvider *provider : m_rootItems.extensionProviders()) {
    for (const std::shared_ptr<AbstractCmd> &command : provider->commands()) {
      auto installed = std::dynamic_pointer_cast<ExtensionCommand>(command);
      const std::optional<std::int64_t> interval = installed ? installed->interval() : std::nullopt;
      if (!interval || installed->mode() != CommandMode::NoView)
        continue;
      const QString key = scheduleKey(*installed);
      seen.insert(key);
      if (IntervalSchedule *existing = findSchedule(key)) {
        // The countdown under way stays; the new interval counts from the next tick.
        if (existing->interval != *interval) {
          existing->interval = *interval;
          qCInfo(lcScheduler).noquote() << "[ExtensionIntervalScheduler] Updated interval for" << key << "to"
                                        << *interval << "s";
        }
        continue;
      }

      auto schedule = std::make_unique<IntervalSchedule>();
      schedule->key = key;
      schedule->command = std::move(installed);
      schedule->interval = *interval;
      schedule->timer.setSingleShot(true);
      std::int64_t delayMs = 0;
      if (const auto last = m_lastLaunch.constFind(key); last != m_lastLaunch.cend()) {
        const std::int64_t now = m_clock();
        const std::int64_t remaining = saturatingAdd(std::min(*last, now), *interval) - now;
        delayMs = secondsToMs(remaining);
      }
      qCInfo(lcScheduler).noquote() << "[ExtensionIntervalScheduler] Registered" << key << "| interval:" << *interval
                                    << "s | initial delay:" << delayMs << "ms";
      connect(&schedule->timer, &QTimer::timeout, this, [this, key] { timerFired(key); });
      arm(*schedule, delayMs);
      m_schedules.push_back(std::move(schedule));
    }
  }

  std::vector<std::unique_ptr<IntervalSchedule>> removed;
  for (const std::unique_ptr<IntervalSchedule> &schedule : m_schedules) {
    if (seen.contains(schedule->key))
      continue;
    qCInfo(lcScheduler).noquote() << "[ExtensionIntervalScheduler] Removing schedule for" << schedule->key;
    cancel(*schedule);
  }
  for (auto it = m_schedules.begin(); it != m_schedules.end();) {
    if (seen.contains((*it)->key)) {
      ++it;
      continue;
    }
    removed.push_back(std::move(*it));
    it = m_schedules.erase(it);
  }
}

void ExtensionIntervalScheduler::arm(IntervalSchedule &schedule, std::int64_t delayMs) {
  const std::int64_t step = std::clamp<std::int64_t>(delayMs, 0, kMaxTimerStepMs);
  schedule.pendingMs = delayMs - step;
  schedule.timer.setInterval(int(step));
  schedule.timer.start();
}

void ExtensionIntervalScheduler::timerFired(const QString &key) {
  IntervalSchedule *schedule = findSchedule(key);
  if (!schedule)
    return;
  if (schedule->pendingMs > 0) {
    arm(*schedule, schedule->pendingMs);
    return;
  }
  tick(key);
}

void ExtensionIntervalScheduler::tick(const QString &key) {
  IntervalSchedule *schedule = findSchedule(key);
  if (!schedule)
    return;
  if (!m_rootItems.itemMetadata(schedule->command->uniqueId()).enabled) {
    // Disabled by the user: the schedule waits, silently.
  } else if (schedule->run) {
    qCInfo(lcScheduler).noquote() << "[ExtensionIntervalScheduler] Skipping" << key << "- previous instance still running";
  } else {
    auto completion = [self = QPointer<ExtensionIntervalScheduler>(this),
                       key](const ExtensionCommandRuntime::Outcome &outcome) {
      if (!outcome)
        qCWarning(lcScheduler).noquote() << "[ExtensionIntervalScheduler]" << key
                                         << "failed:" << QString::fromStdString(outcome.error());
      if (self)
        if (IntervalSchedule *ended = self->findSchedule(key))
          ended->run = nullptr;
    };
    const auto started = m_launch(schedule->command, std::move(completion));
    if (started) {
      qCInfo(lcScheduler).noquote() << "[ExtensionIntervalScheduler] Executing" << key;
      schedule->run = *started;
      m_lastLaunch.insert(key, m_clock());
      saveState();
    } else {
      qCWarning(lcScheduler).noquote() << "[ExtensionIntervalScheduler] Deferring" << key << "-"
                                       << QString::fromStdString(started.error());
    }
  }
  arm(*schedule, secondsToMs(schedule->interval));
}

void ExtensionIntervalScheduler::cancel(IntervalSchedule &schedule) {
  if (!schedule.run)
    return;
  qCInfo(lcScheduler).noquote() << "[ExtensionIntervalScheduler] Cancelling" << schedule.key;
  // Its completion (above) logs the error and lets go of the run.
  schedule.run->finish(std::unexpected(std::string("The schedule was removed.")));
}

void ExtensionIntervalScheduler::loadState() {
  core::ReadFailure failure;
  switch (m_stateFile.read(m_buffer, failure)) {
  case core::StateFileRead::Missing:
    return;
  case core::StateFileRead::Failed:
    // A folder or a FIFO in its place is left as it is, and nothing is said of it.
    if (!m_stateFile.refused())
      qCWarning(lcScheduler).noquote() << "[ExtensionIntervalScheduler] Failed to read state from"
                                       << core::pathText(m_statePath)
                                       << QString::fromStdString(core::failureLogText(failure));
    return;
  case core::StateFileRead::Read:
    break;
  }
  if (const std::optional<QString> fault = StateReader(m_buffer).read(m_lastLaunch)) {
    qCWarning(lcScheduler).noquote() << "[ExtensionIntervalScheduler] Failed to read state from"
                                     << core::pathText(m_statePath) << *fault;
    m_stateFile.reject();
  }
}

// Through core::StateFile: a crash mid-write never loses every recorded launch, and a write that
// fails is written again once it can.
void ExtensionIntervalScheduler::saveState() {
  QJsonObject object;
  for (auto entry = m_lastLaunch.cbegin(); entry != m_lastLaunch.cend(); ++entry)
    object.insert(entry.key(), qint64(entry.value()));
  const QByteArray text = QJsonDocument(object).toJson(QJsonDocument::Compact);
  std::error_code ignored; // a folder that cannot be made shows as the failed write that follows
  std::filesystem::create_directories(m_statePath.parent_path(), ignored);
  const bool wasUnsaved = m_stateFile.unsaved();
  if (const auto written = m_stateFile.write(std::string_view(text.constData(), std::size_t(text.size())));
      !written && !wasUnsaved)
    qCWarning(lcScheduler).noquote() << "[ExtensionIntervalScheduler] Failed to write state to"
                                     << core::pathText(m_statePath)
                                     << QString::fromStdString(core::failureLogText(written.error()));
}
