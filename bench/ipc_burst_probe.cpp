// Bursts of client programs against the built orvanta-server, and a stretch of mixed use, timed
// by what a person waits for meanwhile: the server's answer to a ping.
//
// Bursts: the calls of one kind (or a mix) are all started, held, and released at once. A pinger
// on a connection of its own pings every 10 ms throughout; its round trips say how long the GUI
// thread was held. Every call must end answered or told that the server is busy; one that ends
// otherwise ("lost") is counted.
//
// Mixed use: 10 actions a second picked at random (toggle, typing, views, copies, chat turns,
// pickers, theme sets) for --minutes, with `orvanta ping` as a person runs it, on a connection of
// its own, five times a second. Reported: ping p50/p99/max, the pings over 300 ms per minute, and
// the server's memory, threads and descriptors at the start and the end.
//
// Needs the test keyring tools and a display for copies and typing:
//   tools/dev exec -- tests/support/with-xvfb build/bin/bench_ipc_bursts [--minutes N] [--rate N]
//       [--bursts-only] [--mixed-only] [--repeat N] [--server-log PATH] [--without KIND]...
//       [--server PATH] [--clients DIR]
// (--server runs another build's orvanta-server, say one from before a change, with these clients;
// --clients takes the bursts' orvanta and orvanta-url-handler from another build's bin folder, so
// that a build from before a change is met as its users met it.)
// (--without leaves a kind of action out of the mixed use: toggle, type, view, copy, ask, dmenu, theme.)
//
// Silent connections (--silent-only, or after the rest with --silent N): N connections (2,000
// unless said) that send nothing are opened at once and held --hold seconds (60), while
// `orvanta ping` runs every 50 ms and `orvanta toggle` every 2 s. Reported: the first ping's
// round trip, p50/p99/max, the pings over 300 ms, and the slowest toggle. --soft-limit N starts
// the server with that soft descriptor limit (its hard limit unchanged), as a desktop session
// whose default is 1024 does.
#include "clients/ipc/ipc_client.h"
#include "common/paths.h"
#include "tests/support/local_http_server.h"
#include "tests/support/program_burst.h"
#include "tests/support/program_runner.h"
#include "tests/support/server_process.h"
#include "tests/support/temp_profile.h"
#include "tests/support/xdotool.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

double ms(Clock::duration duration) { return std::chrono::duration<double, std::milli>(duration).count(); }

struct Stats {
  std::size_t count = 0;
  double p50 = 0, p95 = 0, p99 = 0, max = 0;
};

Stats statsOf(std::vector<double> values) {
  Stats stats;
  stats.count = values.size();
  if (values.empty())
    return stats;
  std::ranges::sort(values);
  const auto at = [&](double q) { return values[std::min(values.size() - 1, std::size_t(q * double(values.size())))]; };
  stats.p50 = at(0.50);
  stats.p95 = at(0.95);
  stats.p99 = at(0.99);
  stats.max = values.back();
  return stats;
}

// Pings until stopped, each round trip timed; on one kept connection or a new one each time.
class Pinger {
public:
  enum class Mode { Kept, Fresh };
  Pinger(Mode mode, std::chrono::milliseconds interval) : m_mode(mode), m_interval(interval) {
    m_thread = std::thread([this] { run(); });
  }
  ~Pinger() { stop(); }
  void stop() {
    m_stop = true;
    if (m_thread.joinable())
      m_thread.join();
  }
  // (time since start of the ping, round trip) of every ping, and the failures.
  std::vector<std::pair<Clock::time_point, double>> samples() const {
    std::lock_guard lock(m_mutex);
    return m_samples;
  }
  std::size_t failures() const { return m_failures; }

private:
  void run() {
    std::optional<cli::IpcClient> kept;
    while (!m_stop) {
      const auto start = Clock::now();
      bool ok = false;
      if (m_mode == Mode::Kept) {
        if (!kept)
          if (auto client = cli::IpcClient::connect())
            kept.emplace(std::move(*client));
        ok = kept && kept->ping().has_value();
        if (!ok)
          kept.reset();
      } else if (auto client = cli::IpcClient::connect()) {
        ok = client->ping().has_value();
      }
      const auto end = Clock::now();
      if (ok) {
        std::lock_guard lock(m_mutex);
        m_samples.emplace_back(start, ms(end - start));
      } else {
        ++m_failures;
      }
      const auto next = start + m_interval;
      if (Clock::now() < next)
        std::this_thread::sleep_until(next);
    }
  }

  Mode m_mode;
  std::chrono::milliseconds m_interval;
  std::atomic<bool> m_stop{false};
  std::atomic<std::size_t> m_failures{0};
  mutable std::mutex m_mutex;
  std::vector<std::pair<Clock::time_point, double>> m_samples;
  std::thread m_thread;
};

// What one ended call says of how the server treated it.
enum class Outcome { Answered, Busy, Refused, Lost };

// `picker`: a dmenu call, which ends with exit 1 and nothing said when nothing was picked (its
// picker replaced by a later one, or its window closed).
Outcome outcomeOf(int exitCode, bool timedOut, const QByteArray &errors, bool picker) {
  if (timedOut)
    return Outcome::Lost;
  if (errors.contains("The server is busy"))
    return Outcome::Busy;
  if (errors.contains("Failed to read response") || errors.contains("Connection to the server was lost") ||
      errors.contains("Failed to connect"))
    return Outcome::Lost;
  if (picker && exitCode == 1 && errors.isEmpty())
    return Outcome::Answered;
  // A reply with an error is an answer too; the url handler says nothing for those.
  return exitCode == 0 || !errors.isEmpty() ? Outcome::Answered : Outcome::Refused;
}

struct Mix {
  const char *name;
  std::vector<testsupport::BurstCall> calls;
};

// Where the bursts' programs come from: this build's, unless --clients names another bin folder.
QString g_clients;

testsupport::BurstCall programOf(testsupport::BurstCall made) {
  if (!g_clients.isEmpty() && !made.program.isEmpty())
    made.program = QDir(g_clients).filePath(made.program);
  return made;
}

testsupport::BurstCall callOf(const char *kind, int index) {
  const QString name(kind);
  if (name == u"ping")
    return {"orvanta", {"ping"}, {}};
  if (name == u"toggle")
    return {"orvanta", {"toggle"}, {}};
  if (name == u"theme")
    return {"orvanta", {"theme", "set", index % 2 ? "orvanta-light" : "orvanta-dark"}, {}};
  if (name == u"launch")
    return {"orvanta", {"cmd", "launch", "clipboard:history"}, {}};
  if (name == u"dmenu")
    return {"orvanta", {"dmenu"}, "apple\nbanana\ncherry\n"};
  if (name == u"link")
    return {"orvanta-url-handler", {"orvanta://launch/clipboard/history"}, {}};
  if (name == u"ask")
    return {"orvanta", {"ai", "ask", "-m", "mock:m1", "hello"}, {}};
  return {};
}

testsupport::BurstCall call(const char *kind, int index) { return programOf(callOf(kind, index)); }

std::vector<testsupport::BurstCall> calls(const char *kind, int count) {
  std::vector<testsupport::BurstCall> result;
  for (int i = 0; i < count; ++i)
    result.push_back(call(kind, i));
  return result;
}

std::vector<testsupport::BurstCall> mixed(int count) {
  const char *kinds[] = {"ask", "theme", "toggle", "dmenu", "link", "ping", "launch"};
  std::vector<testsupport::BurstCall> result;
  for (int i = 0; i < count; ++i)
    result.push_back(call(kinds[i % std::size(kinds)], i));
  return result;
}

// Runs `work` on a thread of its own while this thread serves its event loop (the fake AI server).
template <class Work> auto whileServing(Work work) {
  std::atomic<bool> done{false};
  decltype(work()) result;
  std::thread thread([&] {
    result = work();
    done = true;
  });
  while (!done)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  thread.join();
  return result;
}

void runBursts(const QProcessEnvironment &environment, int repeat) {
  std::vector<Mix> mixes;
  mixes.push_back({"200 ping", calls("ping", 200)});
  mixes.push_back({"50 cmd launch clipboard:history", calls("launch", 50)});
  mixes.push_back({"50 theme set", calls("theme", 50)});
  mixes.push_back({"50 dmenu", calls("dmenu", 50)});
  mixes.push_back({"50 url-handler links", calls("link", 50)});
  mixes.push_back({"350 mixed", mixed(350)});
  std::printf("%-34s %8s %6s %6s %6s %9s %9s %9s %9s %9s\n", "burst", "answered", "busy", "other", "lost", "all done",
              "ping p50", "ping p95", "ping p99", "ping max");
  for (int round = 0; round < repeat; ++round)
    for (const Mix &mix : mixes) {
      Pinger pinger(Pinger::Mode::Kept, 10ms);
      std::this_thread::sleep_for(200ms);
      // The last picker waits for a person: once only pickers are left, the window is closed.
      auto closed = Clock::now();
      const auto standIn = [&](const std::vector<bool> &running) {
        bool others = false, pickers = false;
        for (std::size_t i = 0; i < running.size(); ++i)
          if (running[i])
            (mix.calls[i].arguments.value(0) == u"dmenu" ? pickers : others) = true;
        if (pickers && !others && Clock::now() - closed > 500ms) {
          testsupport::runProgram("orvanta", {"close"}, environment);
          closed = Clock::now();
        }
      };
      const auto runs = whileServing([&] { return testsupport::runBurst(mix.calls, environment, 120s, standIn); });
      std::this_thread::sleep_for(200ms);
      pinger.stop();
      std::map<Outcome, int> outcomes;
      std::chrono::milliseconds last{0};
      QByteArray firstLost;
      for (std::size_t i = 0; i < runs.size(); ++i) {
        const auto &run = runs[i];
        const Outcome outcome =
            outcomeOf(run.exitCode, run.timedOut, run.standardError, mix.calls[i].arguments.value(0) == u"dmenu");
        ++outcomes[outcome];
        if (outcome == Outcome::Lost && firstLost.isEmpty())
          firstLost = run.standardError.isEmpty() ? QByteArray("(nothing said, exit ") +
                                                        QByteArray::number(run.exitCode) + ")"
                                                  : run.standardError.trimmed();
        last = std::max(last, run.elapsed);
      }
      std::vector<double> trips;
      for (const auto &[at, trip] : pinger.samples())
        trips.push_back(trip);
      const Stats stats = statsOf(trips);
      std::printf("%-34s %8d %6d %6d %6d %7lld ms %6.1f ms %6.1f ms %6.1f ms %6.1f ms\n", mix.name,
                  outcomes[Outcome::Answered], outcomes[Outcome::Busy], outcomes[Outcome::Refused],
                  outcomes[Outcome::Lost], static_cast<long long>(last.count()), stats.p50, stats.p95, stats.p99,
                  stats.max);
      if (!firstLost.isEmpty())
        std::printf("    lost, e.g.: %s\n", firstLost.constData());
      // How the URL handler ended, as the browser or desktop that started it sees it.
      std::map<std::pair<int, bool>, int> handlerEnds; // (exit status, said something) -> runs
      for (std::size_t i = 0; i < runs.size(); ++i)
        if (mix.calls[i].program.endsWith(u"orvanta-url-handler"))
          ++handlerEnds[{runs[i].exitCode, !runs[i].standardError.trimmed().isEmpty()}];
      if (!handlerEnds.empty()) {
        std::printf("    url handler:");
        for (const auto &[end, count] : handlerEnds)
          std::printf(" exit %d%s x%d;", end.first, end.second ? " with a message" : " silent", count);
        std::printf("\n");
      }
      std::fflush(stdout);
      // What the burst left open (pickers, the window) goes before the next.
      testsupport::runProgram("orvanta", {"close"}, environment);
    }
}

struct ProcessFigures {
  long rssKiB = 0;
  int threads = 0;
  int descriptors = 0;
};

ProcessFigures figuresOf(qint64 pid) {
  ProcessFigures figures;
  QFile status(QStringLiteral("/proc/%1/status").arg(pid));
  if (status.open(QIODevice::ReadOnly))
    for (const QByteArray &line : status.readAll().split('\n')) {
      if (line.startsWith("VmRSS:"))
        figures.rssKiB = line.mid(6).trimmed().split(' ').value(0).toLong();
      if (line.startsWith("Threads:"))
        figures.threads = line.mid(8).trimmed().toInt();
    }
  figures.descriptors = int(QDir(QStringLiteral("/proc/%1/fd").arg(pid)).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size());
  return figures;
}

void runMixed(const QProcessEnvironment &environment, double minutes, int rate, qint64 serverPid,
              const QStringList &left) {
  const QString display = environment.value("DISPLAY");
  testsupport::XdoTool xdo(display);
  std::vector<const char *> kinds;
  for (const char *kind : {"toggle", "type", "view", "copy", "ask", "dmenu", "theme"})
    if (!left.contains(QString::fromLatin1(kind)))
      kinds.push_back(kind);
  if (kinds.empty())
    return;
  std::vector<std::unique_ptr<QProcess>> running;
  std::map<std::string, std::map<Outcome, int>> outcomes;
  const ProcessFigures before = figuresOf(serverPid);

  Pinger pinger(Pinger::Mode::Fresh, 200ms);
  const auto start = Clock::now();
  const auto end = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(minutes * 60));
  const auto step = std::chrono::duration_cast<Clock::duration>(1s) / rate;
  auto next = start;
  int index = 0;
  const auto reap = [&] {
    for (auto it = running.begin(); it != running.end();) {
      QProcess &process = **it;
      if (process.state() != QProcess::NotRunning) {
        ++it;
        continue;
      }
      const std::string kind = process.property("kind").toString().toStdString();
      ++outcomes[kind][outcomeOf(process.exitCode(), false, process.readAllStandardError(), kind == "dmenu")];
      it = running.erase(it);
    }
  };
  while (Clock::now() < end) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
    reap();
    if (Clock::now() < next) {
      std::this_thread::sleep_for(1ms);
      continue;
    }
    next += step;
    const char *kind = kinds[std::size_t(QRandomGenerator::global()->bounded(int(kinds.size())))];
    const QString name(kind);
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(environment);
    process->setProperty("kind", name);
    if (name == u"type") {
      if (!display.isEmpty())
        xdo.type(QStringLiteral("ab"));
      continue;
    }
    if (name == u"copy") {
      if (display.isEmpty())
        continue;
      process->start(testsupport::programPath("orvanta-test-set-clipboard"),
                     {QStringLiteral("copy %1").arg(index++), QStringLiteral("2")});
    } else if (name == u"view") {
      const char *views[] = {"clipboard:history", "core:search-emojis", "calculator:history"};
      process->start(testsupport::programPath("orvanta"),
                     {"cmd", "launch", views[QRandomGenerator::global()->bounded(3)]});
    } else {
      const testsupport::BurstCall made = call(kind, index++);
      process->start(testsupport::programPath(made.program), made.arguments);
      if (!made.input.isEmpty())
        process->write(made.input);
    }
    process->closeWriteChannel();
    running.push_back(std::move(process));
  }
  pinger.stop();
  const ProcessFigures after = figuresOf(serverPid);
  for (auto &process : running) {
    process->kill();
    process->waitForFinished();
  }

  std::vector<double> trips;
  std::map<long, std::pair<int, int>> perMinute; // minute -> (pings, over 300 ms)
  for (const auto &[at, trip] : pinger.samples()) {
    trips.push_back(trip);
    auto &[count, over] = perMinute[long(std::chrono::duration_cast<std::chrono::minutes>(at - start).count())];
    ++count;
    over += trip > 300 ? 1 : 0;
  }
  const Stats stats = statsOf(trips);
  const auto overall = std::ranges::count_if(trips, [](double trip) { return trip > 300; });
  std::printf("\nmixed use, %.1f min at %d actions/s: %zu pings, %lld over 300 ms, %zu failed; p50 %.1f ms, p99 %.1f "
              "ms, max %.1f ms\n",
              minutes, rate, stats.count, static_cast<long long>(overall), pinger.failures(), stats.p50, stats.p99,
              stats.max);
  for (const auto &[minute, counts] : perMinute)
    std::printf("  minute %ld: %d pings, %d over 300 ms\n", minute, counts.first, counts.second);
  for (const auto &[kind, counts] : outcomes) {
    auto at = [&](Outcome o) {
      const auto found = counts.find(o);
      return found == counts.end() ? 0 : found->second;
    };
    std::printf("  %-7s answered %d, busy %d, other %d, lost %d\n", kind.c_str(), at(Outcome::Answered),
                at(Outcome::Busy), at(Outcome::Refused), at(Outcome::Lost));
  }
  std::printf("  server: %ld -> %ld KiB resident, %d -> %d threads, %d -> %d descriptors\n", before.rssKiB,
              after.rssKiB, before.threads, after.threads, before.descriptors, after.descriptors);
}

// Connections to the endpoint held open without a word.
class SilentConnections {
public:
  explicit SilentConnections(int count) {
    const std::string path = core::localEndpointAddress(core::serverPipeName());
    for (int i = 0; i < count; ++i) {
      const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
      if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0)
        m_fds.push_back(fd);
      else if (fd >= 0)
        ::close(fd);
    }
  }
  ~SilentConnections() {
    for (const int fd : m_fds)
      ::close(fd);
  }
  std::size_t size() const { return m_fds.size(); }

private:
  std::vector<int> m_fds;
};

void runSilent(const QProcessEnvironment &environment, int count, int holdSeconds, int repeat) {
  std::printf("\n%-6s %6s %9s %9s %9s %9s %6s %6s %12s\n", "silent", "pings", "first", "p50", "p99", "max", ">300",
              "failed", "toggle max");
  for (int round = 0; round < repeat; ++round) {
    std::vector<double> trips;
    double first = -1;
    int failed = 0;
    double toggleMax = 0;
    int toggleFailed = 0;
    {
      SilentConnections silent(count);
      const auto start = Clock::now();
      const auto end = start + std::chrono::seconds(holdSeconds);
      std::thread toggler([&] {
        for (auto next = start; next < end; next += 2s) {
          std::this_thread::sleep_until(next);
          const auto began = Clock::now();
          const auto run = testsupport::runProgram("orvanta", {"toggle"}, environment, 60s);
          toggleMax = std::max(toggleMax, ms(Clock::now() - began));
          toggleFailed += run.exitCode == 0 ? 0 : 1;
        }
      });
      for (auto next = start; Clock::now() < end; next += 50ms) {
        std::this_thread::sleep_until(next);
        const auto began = Clock::now();
        const auto run = testsupport::runProgram("orvanta", {"ping"}, environment, 60s);
        const double trip = ms(Clock::now() - began);
        if (run.exitCode != 0) {
          ++failed;
          continue;
        }
        trips.push_back(trip);
        if (first < 0)
          first = trip;
        next = std::max(next, Clock::now() - 50ms);
      }
      toggler.join();
      if (silent.size() != std::size_t(count))
        std::printf("    only %zu of %d connections were made\n", silent.size(), count);
    }
    const Stats stats = statsOf(trips);
    const auto over = std::ranges::count_if(trips, [](double trip) { return trip > 300; });
    std::printf("%-6d %6zu %6.1f ms %6.1f ms %6.1f ms %6.1f ms %6lld %6d %9.1f ms%s\n", count, stats.count, first,
                stats.p50, stats.p99, stats.max, static_cast<long long>(over), failed, toggleMax,
                toggleFailed ? " (a toggle failed)" : "");
    std::fflush(stdout);
    // The silent connections' ends are taken in before the next round.
    testsupport::runProgram("orvanta", {"close"}, environment);
    std::this_thread::sleep_for(1s);
  }
}

} // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  double minutes = 1;
  int rate = 10;
  int repeat = 1;
  bool bursts = true, mixedUse = true, silentUse = false;
  int silentCount = 2000, holdSeconds = 60;
  rlim_t softLimit = 0;
  QString keepLog;
  QStringList without;
  QString serverProgram;
  const QStringList arguments = app.arguments();
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    if (arguments[i] == u"--minutes" && i + 1 < arguments.size())
      minutes = arguments[++i].toDouble();
    else if (arguments[i] == u"--rate" && i + 1 < arguments.size())
      rate = std::max(1, arguments[++i].toInt());
    else if (arguments[i] == u"--repeat" && i + 1 < arguments.size())
      repeat = std::max(1, arguments[++i].toInt());
    else if (arguments[i] == u"--bursts-only")
      mixedUse = false;
    else if (arguments[i] == u"--mixed-only")
      bursts = false;
    else if (arguments[i] == u"--silent-only") {
      bursts = mixedUse = false;
      silentUse = true;
    } else if (arguments[i] == u"--silent" && i + 1 < arguments.size()) {
      silentUse = true;
      silentCount = std::max(1, arguments[++i].toInt());
    } else if (arguments[i] == u"--hold" && i + 1 < arguments.size())
      holdSeconds = std::max(1, arguments[++i].toInt());
    else if (arguments[i] == u"--soft-limit" && i + 1 < arguments.size())
      softLimit = rlim_t(arguments[++i].toULongLong());
    else if (arguments[i] == u"--server" && i + 1 < arguments.size())
      serverProgram = arguments[++i];
    else if (arguments[i] == u"--clients" && i + 1 < arguments.size())
      g_clients = QDir(arguments[++i]).absolutePath();
    else if (arguments[i] == u"--without" && i + 1 < arguments.size())
      without.append(arguments[++i]);
    else if (arguments[i] == u"--server-log" && i + 1 < arguments.size())
      keepLog = arguments[++i];
  }

  testsupport::TempProfile profile;
  // A model that answers at once, streamed in three pieces.
  testsupport::LocalHttpServer api;
  api.setResponse("/v1/models", {200, R"({"object":"list","data":[{"id":"m1","owned_by":"me"}]})", "application/json"});
  testsupport::CannedResponse answer{200, {}, "text/event-stream"};
  answer.pieces = {{"data: {\"choices\":[{\"delta\":{\"role\":\"assistant\",\"content\":\"Hello\"}}]}\n\n"},
                   {"data: {\"choices\":[{\"delta\":{\"content\":\" there\"},\"finish_reason\":\"stop\"}]}\n\n", 5},
                   {"data: [DONE]\n\n", 5}};
  api.setResponse("/v1/chat/completions", answer);
  const QString config = profile.root() + "/settings.json";
  {
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
      return 1;
    file.write(R"({"providers":{"ai":{"preferences":{"providers":{"mock":{"type":"openai-compatible","fields":{"url":")" +
               api.url("/v1").toString().toUtf8() + R"("}}}}}}})");
  }
  const auto display = qEnvironmentVariableIsSet("DISPLAY") ? testsupport::ServerProcess::Display::Inherited
                                                            : testsupport::ServerProcess::Display::Offscreen;
  QProcessEnvironment serverEnvironment = testsupport::keyringEnvironment(profile);
  if (display == testsupport::ServerProcess::Display::Offscreen)
    serverEnvironment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  // The server alone gets the lowered limit; the silent connections are made here.
  rlimit saved{};
  ::getrlimit(RLIMIT_NOFILE, &saved);
  if (softLimit > 0) {
    rlimit lowered = saved;
    lowered.rlim_cur = std::min(softLimit, saved.rlim_max);
    ::setrlimit(RLIMIT_NOFILE, &lowered);
  }
  testsupport::ServerProcess server(profile, {QStringLiteral(R"({"config":"%1"})").arg(config)}, serverEnvironment,
                                    serverProgram);
  ::setrlimit(RLIMIT_NOFILE, &saved);
  if (!server.waitForLog(testsupport::kServerStarted)) {
    std::fprintf(stderr, "the server did not start:\n%s\n", server.log().constData());
    return 1;
  }
  const QProcessEnvironment environment = testsupport::keyringEnvironment(profile);
  // The model list is in before the first question.
  whileServing([&] {
    for (int i = 0; i < 100; ++i) {
      if (testsupport::runProgram("orvanta", {"ai", "models"}, environment).standardOutput.contains("mock:m1"))
        return true;
      std::this_thread::sleep_for(100ms);
    }
    return false;
  });

  // What is built once, on first use (each view's components, the picker, the window's first
  // frame), is not what a burst costs: each kind of call runs once before anything is timed.
  whileServing([&] {
    for (const char *kind : {"toggle", "launch", "theme", "link", "ask", "ping"})
      testsupport::runProgram(call(kind, 0).program, call(kind, 0).arguments, environment);
    for (const char *view : {"core:search-emojis", "calculator:history"})
      if (const auto run = testsupport::runProgram("orvanta", {"cmd", "launch", view}, environment); run.exitCode != 0)
        std::fprintf(stderr, "warm-up: %s: %s", view, run.standardError.constData());
    QProcess picker;
    picker.setProcessEnvironment(environment);
    picker.start(testsupport::programPath("orvanta"), {"dmenu"});
    picker.write("apple\n");
    picker.closeWriteChannel();
    for (int i = 0; i < 20 && !picker.waitForFinished(500); ++i)
      testsupport::runProgram("orvanta", {"close"}, environment);
    return true;
  });
  if (bursts)
    runBursts(environment, repeat);
  if (mixedUse)
    runMixed(environment, minutes, rate, server.pid(), without);
  if (silentUse)
    runSilent(environment, silentCount, holdSeconds, repeat);
  server.stop();
  // The server draws, not the probe: its renderer's line goes where tests/support/with-xvfb
  // looks for it.
  for (const QByteArray &line : server.log().split('\n'))
    if (line.contains("RENDERER: "))
      std::fprintf(stderr, "server: %s\n", line.constData());
  if (!keepLog.isEmpty()) {
    QFile::remove(keepLog);
    QFile::copy(server.logPath(), keepLog);
  }
  return 0;
}
