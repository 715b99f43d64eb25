// The interval scheduler over installed bundles read by the real registry, whose changes reach
// the start-up's reload of the root providers first and the scheduler after. The clock is the
// test's, launches are runtimes the test finishes itself (or the real background launch, which
// without an extension manager starts nothing), and timers are fired by the test.
#include "server/extensions/api/extension_interval_scheduler.h"

#include "server/extensions/api/extension.h"
#include "server/extensions/api/tests/installed_world.h"

#include "tests/support/log_capture.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>

#include <gtest/gtest.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

namespace fs = std::filesystem;

// The clock starts here, in seconds. Several expected state texts spell the value out, such as
// 1700000000 and, two minutes later, 1700000120, so a change here must be made there too.
constexpr std::int64_t kNow = 1'700'000'000;
constexpr std::int64_t kDay = 86'400;

// Matches the whole text of a line, so a changed word or an added suffix makes it false.
bool logHas(const testsupport::LogCapture &log, const std::string &text) {
  return std::ranges::any_of(log.lines, [&](const testsupport::LogLine &line) { return line.text == text; });
}

// Counts lines that contain the part, not occurrences within a line. It suits checks that
// something was logged once or not at all, where the full text does not matter.
std::size_t logCount(const testsupport::LogCapture &log, const std::string &part) {
  return std::size_t(std::ranges::count_if(
      log.lines, [&](const testsupport::LogLine &line) { return line.text.find(part) != std::string::npos; }));
}

// Runs what deleteLater asked for, and nothing else: no timer fires by itself in these tests.
void deleteLaterNow() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// Adds a settable clock, a state file, a log capture and hand-made launches to the installed
// world. The scheduler's options capture this object, so a test declares its scheduler after the
// world, which then outlives it; the capture still hears what the scheduler logs while it is
// destroyed.
struct SchedulerWorld : installedtest::InstalledWorld {
  // Qt calls slots in the order they were connected. Connecting here, before makeScheduler can
  // run, makes the root items current by the time the scheduler hears of a change.
  SchedulerWorld() {
    // As the start-up connects it: first, directly.
    QObject::connect(
        registry.get(), &ExtensionRegistry::extensionsChanged, rootItems.get(),
        [this] { installed_extensions::reload(*registry, *rootItems, nullptr); }, Qt::DirectConnection);
  }

  // One bundle "clock" whose no-view commands have these intervals, registered as at start-up.
  void install(const std::vector<std::pair<std::string, std::string>> &commands) {
    // For {{"a", "60s"}, {"b", "5m"}} this becomes two JSON objects with one comma between them,
    // since the list is empty only for the first. Names and intervals go in unescaped, so they
    // must need no JSON escaping.
    std::string list;
    for (const auto &[name, interval] : commands)
      list += std::string(list.empty() ? "" : ",") + R"({"name":")" + name + R"(","mode":"no-view","interval":")" + interval +
              R"("})";
    // The folder name gives the schedule keys, as in "clock:sync", while the author and name give
    // the root provider id "@acme/clock" that setItemEnabled takes.
    writeBundle(user / "clock", R"({"name":"clock","author":"acme","commands":[)" + list + "]}");
    installed_extensions::reload(*registry, *rootItems, nullptr);
  }

  // To affect the first delays this must come before makeScheduler, which returns with the
  // recorded times already read and the timers armed.
  void writeState(const std::string &json) { testsupport::writeFile(statePath, json); }
  std::string state() const { return testsupport::readFile(statePath); }

  std::unique_ptr<ExtensionIntervalScheduler> makeScheduler(bool realLaunch = false) {
    // The clock reads the member at each call, so raising w.now is seen by a scheduler that
    // already exists. The launch starts out empty, which leaves the scheduler to its own
    // background launch when realLaunch is set.
    ExtensionIntervalScheduler::Options options{.statePath = statePath, .clock = [this] { return now; }, .launch = {}};
    if (!realLaunch)
      options.launch = [this](const std::shared_ptr<ExtensionCommand> &command,
                              ExtensionCommandRuntime::Completion completion)
          -> std::expected<QPointer<ExtensionCommandRuntime>, std::string> {
        // Only the command's own id is noted, without the extension: "sync", not "clock:sync".
        launched.push_back(command->commandId().toStdString());
        // The runtime is not owned here: runs and the returned value are QPointers, which turn
        // null once it is deleted. The completion is set before the pointer is handed back, so a
        // later finish() or fail() from the test reaches the scheduler.
        auto *run = new ExtensionCommandRuntime(command);
        run->setHeadless(true);
        run->setCompletion(std::move(completion));
        runs.emplace_back(run);
        return QPointer<ExtensionCommandRuntime>(run);
      };
    auto scheduler = std::make_unique<ExtensionIntervalScheduler>(registry.get(), *rootItems, nullptr, std::move(options));
    scheduler->refresh();
    return scheduler;
  }

  // Looks a schedule's timer up by key. A non-void function cannot use ASSERT, so an unknown key
  // records a failure and yields an idle timer instead of dereferencing null. The reference is
  // good only as long as the schedule exists.
  static const QTimer &timer(const ExtensionIntervalScheduler &scheduler, const QString &key) {
    const ExtensionIntervalScheduler::IntervalSchedule *schedule = scheduler.findSchedule(key);
    EXPECT_TRUE(schedule) << key.toStdString();
    static const QTimer none;
    return schedule ? schedule->timer : none;
  }
  // QTimer::timeout is a private signal that outside code cannot emit, so it is invoked by name;
  // on the same thread the slots have run when this returns. No time passes: a test that needs a
  // later clock raises w.now itself.
  static void fire(const ExtensionIntervalScheduler &scheduler, const QString &key) {
    ASSERT_TRUE(QMetaObject::invokeMethod(const_cast<QTimer *>(&timer(scheduler, key)), "timeout"));
  }

  testsupport::LogCapture log;
  fs::path statePath = fs::path(profile.root().toStdString()) / "state" / "extension-intervals.json";
  std::int64_t now = kNow;
  std::vector<std::string> launched;
  std::vector<QPointer<ExtensionCommandRuntime>> runs;
};

TEST(IntervalScheduler, FirstDelaysComeFromTheRecordedLaunches) {
  SchedulerWorld w;
  w.install({{"fresh", "60s"}, {"recent", "60s"}, {"due", "60s"}, {"late", "60s"}, {"ahead", "60s"}});
  // "other:x" belongs to no installed command and must not get a schedule, which the count of five
  // keys below checks. The time of "ahead" lies three days in the future; taken literally it would
  // mean a wait of 259,260 s instead of 60.
  w.writeState(QStringLiteral(R"({"clock:recent":%1,"clock:due":%2,"clock:late":%3,"clock:ahead":%4,"other:x":5})")
                   .arg(kNow - 10)
                   .arg(kNow - 60)
                   .arg(kNow - 1000)
                   .arg(kNow + 3 * kDay)
                   .toStdString());
  const auto scheduler = w.makeScheduler();
  const struct {
    QString key;
    int delayMs;
  } cases[] = {
      {u"clock:fresh"_s, 0},      // never launched
      {u"clock:recent"_s, 50000}, // 10 s ago of 60
      {u"clock:due"_s, 0},        // exactly one interval ago
      {u"clock:late"_s, 0},       // many intervals missed: one run at once, no more
      {u"clock:ahead"_s, 60000},  // recorded in the future: counts as now, at most one interval
  };
  for (const auto &row : cases) {
    const QTimer &timer = SchedulerWorld::timer(*scheduler, row.key);
    EXPECT_EQ(timer.interval(), row.delayMs) << row.key.toStdString();
    // A single-shot timer fires once, so each tick has to arm the next one, with whatever interval
    // holds by then.
    EXPECT_TRUE(timer.isActive() && timer.isSingleShot()) << row.key.toStdString();
  }
  EXPECT_TRUE(logHas(w.log, "[ExtensionIntervalScheduler] Registered clock:recent | interval: 60 s | initial delay: 50000 ms"));
  EXPECT_EQ(scheduler->scheduleKeys().size(), 5);
  EXPECT_TRUE(w.launched.empty()) << "nothing runs before its timer";
}

TEST(IntervalScheduler, OnlyInstalledCommandsWithoutAViewAndWithAnIntervalAreScheduled) {
  SchedulerWorld w;
  // The first two commands each miss one condition: "shown" has a view and "once" has no interval.
  // Only "often" meets both.
  w.writeBundle(w.user / "mixed", R"({"name":"mixed","commands":[
    {"name":"shown","mode":"view","interval":"1m"},
    {"name":"once","mode":"no-view"},
    {"name":"often","mode":"no-view","interval":"1m"}]})");
  // writeBundle only writes the file, so the root items have to be reloaded before the scheduler
  // looks at them.
  installed_extensions::reload(*w.registry, *w.rootItems, nullptr);
  const auto scheduler = w.makeScheduler();
  // The built-in "core" extension's command has no interval either.
  EXPECT_EQ(scheduler->scheduleKeys(), QStringList{u"mixed:often"_s}) << "keyed by the folder name";
}

TEST(IntervalScheduler, AWaitLongerThanATimerHoldsIsArmedInSteps) {
  SchedulerWorld w;
  w.install({{"slow", "40d"}});
  w.writeState(QStringLiteral(R"({"clock:slow":%1})").arg(kNow).toStdString());
  const auto scheduler = w.makeScheduler();
  // More than the 2,147,483,647 ms an int holds, which is why one QTimer interval cannot cover it.
  // kDay is 64 bits wide, so the product does not overflow.
  const std::int64_t wait = 40 * kDay * 1000; // 3,456,000,000 ms
  EXPECT_TRUE(logHas(w.log, "[ExtensionIntervalScheduler] Registered clock:slow | interval: 3456000 s | initial delay: "
                            "3456000000 ms"));
  EXPECT_EQ(SchedulerWorld::timer(*scheduler, u"clock:slow"_s).interval(), ExtensionIntervalScheduler::kMaxTimerStepMs);
  // w.now stays at kNow through both ticks, so the second wait is what remains of the first after
  // one step, not a fresh reading of the clock.
  SchedulerWorld::fire(*scheduler, u"clock:slow"_s);
  EXPECT_TRUE(w.launched.empty()) << "only the first step has passed";
  EXPECT_EQ(SchedulerWorld::timer(*scheduler, u"clock:slow"_s).interval(),
            wait - ExtensionIntervalScheduler::kMaxTimerStepMs);
  SchedulerWorld::fire(*scheduler, u"clock:slow"_s);
  EXPECT_EQ(w.launched, std::vector<std::string>{"slow"});
  EXPECT_EQ(SchedulerWorld::timer(*scheduler, u"clock:slow"_s).interval(), ExtensionIntervalScheduler::kMaxTimerStepMs)
      << "the next interval in steps again";
}

TEST(IntervalScheduler, ATickLaunchesRecordsItsStartAndNeverOverlapsRuns) {
  SchedulerWorld w;
  w.install({{"sync", "60s"}});
  const auto scheduler = w.makeScheduler();
  const QString key = u"clock:sync"_s;
  SchedulerWorld::fire(*scheduler, key);
  EXPECT_EQ(w.launched, std::vector<std::string>{"sync"});
  EXPECT_TRUE(logHas(w.log, "[ExtensionIntervalScheduler] Executing clock:sync"));
  // The run has not ended yet, so the recorded time is that of the start. A command that never
  // finishes still counts as launched.
  EXPECT_EQ(w.state(), R"({"clock:sync":1700000000})") << "recorded as it starts, compact";
  EXPECT_FALSE(fs::exists(fs::path(w.statePath.string() + ".tmp")));
  EXPECT_EQ(SchedulerWorld::timer(*scheduler, key).interval(), 60000);

  // Still running a minute later: skipped, not made up.
  w.now += 60;
  // A skipped tick must leave the state alone: recording it would claim a launch that did not
  // happen.
  SchedulerWorld::fire(*scheduler, key);
  EXPECT_EQ(w.launched.size(), 1u);
  EXPECT_TRUE(logHas(w.log, "[ExtensionIntervalScheduler] Skipping clock:sync - previous instance still running"));
  EXPECT_EQ(w.state(), R"({"clock:sync":1700000000})");

  // Its end, with an error, is logged and frees the schedule.
  w.runs.front()->fail("boom");
  EXPECT_TRUE(logHas(w.log, "[ExtensionIntervalScheduler] clock:sync failed: boom"));
  // No event loop runs in the test, so the ended runtime's deferred deletion happens only through
  // this call.
  deleteLaterNow();
  w.now += 60;
  SchedulerWorld::fire(*scheduler, key);
  EXPECT_EQ(w.launched.size(), 2u);
  EXPECT_EQ(w.state(), R"({"clock:sync":1700000120})");

  // A run that ends well is not logged; one whose runtime is simply gone frees the schedule too.
  w.runs.back()->finish(std::string("done"));
  EXPECT_EQ(logCount(w.log, "failed:"), 1u);
  deleteLaterNow();
  // The clock has not moved since the last launch, yet the tick launches: it relies on its timer
  // and does not check the elapsed time again.
  SchedulerWorld::fire(*scheduler, key);
  ASSERT_EQ(w.launched.size(), 3u);
  // Deleted without finish() or fail(), so the schedule must not wait for an outcome to be
  // reported before it launches again.
  delete w.runs.back().data();
  SchedulerWorld::fire(*scheduler, key);
  EXPECT_EQ(w.launched.size(), 4u);
}

TEST(IntervalScheduler, ADisabledCommandWaitsWithoutLaunchingOrWriting) {
  SchedulerWorld w;
  w.install({{"sync", "60s"}});
  const auto scheduler = w.makeScheduler();
  const QString key = u"clock:sync"_s;
  ASSERT_TRUE(w.rootItems->setItemEnabled({"@acme/clock", "sync"}, false));
  SchedulerWorld::fire(*scheduler, key);
  EXPECT_TRUE(w.launched.empty());
  // If the tick were recorded, the command would seem to have run while it was disabled, and a
  // later start would count its delay from that time.
  EXPECT_FALSE(fs::exists(w.statePath));
  EXPECT_EQ(SchedulerWorld::timer(*scheduler, key).interval(), 60000) << "it keeps its schedule";
  EXPECT_EQ(logCount(w.log, "Skipping"), 0u) << "silently";

  ASSERT_TRUE(w.rootItems->setItemEnabled({"@acme/clock", "sync"}, true));
  SchedulerWorld::fire(*scheduler, key);
  EXPECT_EQ(w.launched, std::vector<std::string>{"sync"});
}

TEST(IntervalScheduler, WithoutTheExtensionRuntimeATickIsDeferred) {
  SchedulerWorld w;
  w.install({{"sync", "60s"}});
  // The real background launch: no extension manager runs here.
  const auto scheduler = w.makeScheduler(true);
  SchedulerWorld::fire(*scheduler, u"clock:sync"_s);
  EXPECT_EQ(w.log.texts(QtWarningMsg), std::vector<std::string>{"[ExtensionIntervalScheduler] Deferring clock:sync - "
                                                                "The extension runtime is not running."});
  // With no time recorded, a later start treats the command as never launched and gives it a first
  // delay of 0.
  EXPECT_FALSE(fs::exists(w.statePath)) << "nothing recorded";
  EXPECT_TRUE(scheduler->lastLaunches().isEmpty());
  EXPECT_EQ(SchedulerWorld::timer(*scheduler, u"clock:sync"_s).interval(), 60000) << "tried again an interval later";
}

TEST(IntervalScheduler, ANewIntervalAppliesFromTheNextTick) {
  SchedulerWorld w;
  w.install({{"sync", "60s"}});
  w.writeState(QStringLiteral(R"({"clock:sync":%1})").arg(kNow - 40).toStdString());
  const auto scheduler = w.makeScheduler();
  const QString key = u"clock:sync"_s;
  // 60 s less the 40 s since the recorded launch leaves 20 s.
  ASSERT_EQ(SchedulerWorld::timer(*scheduler, key).interval(), 20000);

  w.writeBundle(w.user / "clock",
                R"({"name":"clock","author":"acme","commands":[{"name":"sync","mode":"no-view","interval":"5m"}]})");
  // Emitted by hand in place of the registry noticing the rewritten bundle. The root items reload
  // first, then the scheduler compares intervals.
  emit w.registry->extensionsChanged();
  EXPECT_TRUE(logHas(w.log, "[ExtensionIntervalScheduler] Updated interval for clock:sync to 300 s"));
  EXPECT_EQ(SchedulerWorld::timer(*scheduler, key).interval(), 20000) << "the countdown under way stays";
  SchedulerWorld::fire(*scheduler, key);
  EXPECT_EQ(w.launched, std::vector<std::string>{"sync"});
  EXPECT_EQ(SchedulerWorld::timer(*scheduler, key).interval(), 300000);
}

TEST(IntervalScheduler, UninstallingDuringARunCancelsIt) {
  SchedulerWorld w;
  w.install({{"sync", "60s"}});
  const auto scheduler = w.makeScheduler();
  SchedulerWorld::fire(*scheduler, u"clock:sync"_s);
  ASSERT_EQ(w.runs.size(), 1u);
  // Marks where the log stands, so that only lines from the uninstall are compared. The exact list
  // also fixes their order: schedule removed, run cancelled, run ended.
  const std::size_t before = w.log.lines.size();

  ASSERT_TRUE(w.registry->uninstall(u"clock"_s));
  std::vector<std::string> lines;
  for (std::size_t i = before; i < w.log.lines.size(); ++i)
    if (w.log.lines[i].text.starts_with("[ExtensionIntervalScheduler]"))
      lines.push_back(w.log.lines[i].text);
  EXPECT_EQ(lines, (std::vector<std::string>{"[ExtensionIntervalScheduler] Removing schedule for clock:sync",
                                             "[ExtensionIntervalScheduler] Cancelling clock:sync",
                                             "[ExtensionIntervalScheduler] clock:sync failed: The schedule was removed."}));
  EXPECT_TRUE(scheduler->scheduleKeys().isEmpty());
  deleteLaterNow();
  EXPECT_TRUE(w.runs.front().isNull()) << "the run ended and went";
  EXPECT_EQ(w.state(), R"({"clock:sync":1700000000})") << "the member stays";
}

TEST(IntervalScheduler, ItsEndCancelsTheRunsInProgressAndWritesNothing) {
  SchedulerWorld w;
  w.install({{"sync", "60s"}, {"idle", "60s"}});
  // Both first delays are 0, but without an event loop neither timer fires by itself, so "idle"
  // stays without a run.
  auto scheduler = w.makeScheduler();
  SchedulerWorld::fire(*scheduler, u"clock:sync"_s);
  const std::string written = w.state();
  scheduler.reset();
  EXPECT_TRUE(logHas(w.log, "[ExtensionIntervalScheduler] Cancelling clock:sync"));
  EXPECT_EQ(logCount(w.log, "Cancelling"), 1u) << "only the schedule with a run";
  EXPECT_TRUE(logHas(w.log, "[ExtensionIntervalScheduler] clock:sync failed: The schedule was removed."));
  EXPECT_EQ(w.state(), written);
}

TEST(IntervalScheduler, AStateFileThatDoesNotReadKeepsTheMembersBeforeTheFault) {
  // Reading stops at the first member that is not a plain whole number of zero or more within 64
  // bits: -3, 1.5, 1e3 and the twenty nines all end it. Text after the closing brace warns too,
  // but the members already read are kept.
  const struct {
    const char *text;
    QStringList kept;
  } cases[] = {
      {R"({"a:x":5,"b:y":-3,"c:z":7})", {u"a:x"_s}},
      {R"({"a:x":1.5})", {}},
      {R"({"a:x":5,"b:y":1e3})", {u"a:x"_s}},
      {R"({"a:x":5 "b:y":6})", {u"a:x"_s}},
      {R"([1])", {}},
      {R"({"a:x":5} trailing)", {u"a:x"_s}},
      {R"({"a:x":99999999999999999999})", {}},
  };
  for (const auto &row : cases) {
    SchedulerWorld w;
    w.writeState(row.text);
    const auto scheduler = w.makeScheduler();
    QStringList kept = scheduler->lastLaunches().keys();
    // Sorted so that the comparison does not depend on the order in which the container returns
    // its keys.
    kept.sort();
    EXPECT_EQ(kept, row.kept) << row.text;
    const std::vector<std::string> warnings = w.log.texts(QtWarningMsg);
    ASSERT_EQ(warnings.size(), 1u) << row.text;
    EXPECT_TRUE(warnings[0].starts_with("[ExtensionIntervalScheduler] Failed to read state from " + w.statePath.string() +
                                        " "))
        << warnings[0];
  }

  // Well formed, with blanks, escapes and an empty object: no warning.
  for (const char *text : {R"( { "a:\u0078" : 5 , "b:y":0 } )", "{}"}) {
    SchedulerWorld w;
    w.writeState(text);
    const auto scheduler = w.makeScheduler();
    EXPECT_TRUE(w.log.texts(QtWarningMsg).empty()) << text;
    if (std::string_view(text) != "{}") {
      EXPECT_EQ(scheduler->lastLaunches().value(u"a:x"_s), 5);
    }
  }

  // No file, or a folder in its place: nothing said.
  SchedulerWorld w;
  fs::create_directories(w.statePath);
  const auto scheduler = w.makeScheduler();
  EXPECT_TRUE(w.log.texts(QtWarningMsg).empty());
}

// The file is replaced whole through "<file>.tmp": when that cannot be written the recorded file
// stays as it was, and the time in memory still counts for this process.
TEST(IntervalScheduler, StateIsWrittenThroughATemporaryFile) {
  SchedulerWorld w;
  w.install({{"sync", "60s"}});
  const std::string before = R"({"clock:sync":1})";
  w.writeState(before);
  const auto scheduler = w.makeScheduler();
  // A folder under the temporary name makes opening it for writing fail whatever rights the user
  // running the tests has.
  fs::create_directories(fs::path(w.statePath.string() + ".tmp"));
  SchedulerWorld::fire(*scheduler, u"clock:sync"_s);
  ASSERT_EQ(w.launched.size(), 1u);
  const std::vector<std::string> warnings = w.log.texts(QtWarningMsg);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_TRUE(warnings[0].starts_with("[ExtensionIntervalScheduler] Failed to write state to " + w.statePath.string()))
      << warnings[0];
  // The launch went ahead although its time could not be saved. The file keeps the old 1, while
  // lastLaunches() already holds kNow.
  EXPECT_EQ(w.state(), before);
  EXPECT_EQ(scheduler->lastLaunches().value(u"clock:sync"_s), kNow);
}

} // namespace
