#include "server/markdown/mathjax_engine.h"

#include <QFile>
#include <QJSEngine>
#include <QJSValue>
#include <QLoggingCategory>
#include <QScopeGuard>
#include <QThread>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <utility>
#include <vector>

Q_LOGGING_CATEGORY(lcMath, "orvanta.markdown.math")

namespace math {

namespace {

constexpr auto kScriptPath = ":/orvanta/markdown/mathjax-tex-svg.js";
constexpr auto kEntryPoint = "orvantaTexToSvg";
// The formulas that ran out of time are remembered up to this many; older ones may be tried again.
constexpr std::size_t kMaxRememberedTooLong = 256;

// The bundle is minified library code whose functions name variables declared further down;
// Qt's compiler notes every one of them. Those notes are about MathJax, not about our QML, so
// they are kept out of the log while the bundle compiles.
QLoggingCategory::CategoryFilter s_previousFilter = nullptr;
void withoutUseBeforeDeclaration(QLoggingCategory *category) {
  if (qstrcmp(category->categoryName(), "qt.qml.usedbeforedeclared") == 0)
    category->setEnabled(QtWarningMsg, false);
  else if (s_previousFilter)
    s_previousFilter(category);
}

struct Job {
  QString tex;
  bool display = false;
  std::promise<std::expected<QByteArray, QString>> result;
  // Whether the result was given (by its math thread, or by the watchdog when it ran out of time).
  bool answered = false;
};

// One math thread with its script engine.
struct Worker {
  std::unique_ptr<QThread> thread;
  // Left to finish the formula that ran out of time, then to end: it takes no other.
  bool abandoned = false;
  bool finished = false;
};

} // namespace

struct MathJaxEngine::Private {
  explicit Private(Options given) : options(std::move(given)) {
    if (!options.clock)
      options.clock = [] { return std::chrono::steady_clock::now(); };
  }

  Options options;
  mutable std::mutex mutex;
  std::condition_variable wake;
  std::deque<std::shared_ptr<Job>> queue;
  bool stopping = false;
  // Every math thread made, the one taking formulas last; the others were abandoned.
  std::vector<std::unique_ptr<Worker>> workers;
  // The formula being laid out, by which thread, since when.
  std::shared_ptr<Job> running;
  Worker *runningOn = nullptr;
  std::chrono::steady_clock::time_point startedAt;
  // Formulas (display flag first) that ran out of time, oldest first.
  std::deque<QString> tooLongOrder;
  std::set<QString> tooLong;
  std::condition_variable watchWake;
  std::thread watchdog;
  // Set once by the first math thread after loading: the promise tells waiting callers.
  std::promise<bool> loadedPromise;
  std::shared_future<bool> loaded = loadedPromise.get_future().share();
  std::once_flag started;

  void run(Worker *self, bool first);
  void start();
  // With the mutex held.
  void startWorker(bool first);
  void watch();
  // With the mutex held.
  void checkBudgetLocked();
  void rememberTooLong(const QString &jobKey);
  static QString key(const QString &tex, bool display) { return (display ? u'D' : u'I') + tex; }
};

void MathJaxEngine::Private::rememberTooLong(const QString &jobKey) {
  if (!tooLong.insert(jobKey).second)
    return;
  tooLongOrder.push_back(jobKey);
  if (tooLongOrder.size() > kMaxRememberedTooLong) {
    tooLong.erase(tooLongOrder.front());
    tooLongOrder.pop_front();
  }
}

// A script engine cannot be stopped safely in the middle of MathJax (an interrupted layout may
// crash it), so the formula that ran out of time is answered at once and its thread left to finish
// it alone, while a new math thread takes the formulas behind it. At most kMaxAbandoned threads
// finish that way at once; past that the caller still gets its answer, but the formulas behind
// wait for the running one.
void MathJaxEngine::Private::checkBudgetLocked() {
  if (!running || running->answered || options.clock() - startedAt < options.budget)
    return;
  running->answered = true;
  running->result.set_value(std::unexpected(tooLongError()));
  rememberTooLong(key(running->tex, running->display));
  qCWarning(lcMath).noquote() << "math: a formula of" << running->tex.size()
                              << "characters ran out of time; it stays text";
  constexpr int kMaxAbandoned = 2;
  const auto stillFinishing =
      std::ranges::count_if(workers, [](const auto &worker) { return worker->abandoned && !worker->finished; });
  if (stopping || stillFinishing >= kMaxAbandoned)
    return;
  runningOn->abandoned = true;
  running.reset();
  runningOn = nullptr;
  startWorker(false);
}

// Asleep while no formula is being laid out, so an idle program is not woken twenty times a
// second.
void MathJaxEngine::Private::watch() {
  std::unique_lock lock(mutex);
  while (!stopping) {
    if (!running || running->answered) {
      watchWake.wait(lock, [this] { return stopping || (running && !running->answered); });
      continue;
    }
    watchWake.wait_for(lock, options.checkInterval);
    checkBudgetLocked();
  }
}

void MathJaxEngine::Private::startWorker(bool first) {
  workers.push_back(std::make_unique<Worker>());
  Worker *worker = workers.back().get();
  worker->thread.reset(QThread::create([this, worker, first] { run(worker, first); }));
  worker->thread->setObjectName(QStringLiteral("math"));
  worker->thread->start();
}

void MathJaxEngine::Private::start() {
  std::call_once(started, [this] {
    {
      std::lock_guard lock(mutex);
      startWorker(true);
    }
    watchdog = std::thread([this] { watch(); });
  });
}

// Always runs on its math thread; the engine lives and dies there.
void MathJaxEngine::Private::run(Worker *self, bool first) {
  const auto done = qScopeGuard([this, self] {
    std::lock_guard lock(mutex);
    self->finished = true;
  });
  QJSEngine engine;
  QJSValue convert;
  bool ok = false;
  QFile file(QString::fromLatin1(kScriptPath));
  if (!file.open(QIODevice::ReadOnly)) {
    qCWarning(lcMath) << "math: the MathJax script is missing; formulas stay text";
  } else {
    const QString script = QString::fromUtf8(file.readAll());
    s_previousFilter = QLoggingCategory::installFilter(withoutUseBeforeDeclaration);
    const QJSValue result = engine.evaluate(script, QString::fromLatin1(kScriptPath));
    QLoggingCategory::installFilter(s_previousFilter);
    convert = engine.globalObject().property(QString::fromLatin1(kEntryPoint));
    if (result.isError() || !convert.isCallable())
      qCWarning(lcMath).noquote() << "math: MathJax did not load; formulas stay text:" << result.toString();
    else
      ok = true;
  }
  if (first)
    loadedPromise.set_value(ok);

  for (;;) {
    std::shared_ptr<Job> job;
    {
      std::unique_lock lock(mutex);
      wake.wait(lock, [this, self] { return stopping || self->abandoned || !queue.empty(); });
      if (self->abandoned || queue.empty())
        return;
      job = std::move(queue.front());
      queue.pop_front();
      if (!ok) {
        job->answered = true;
        job->result.set_value(std::unexpected(QStringLiteral("MathJax is not available")));
        continue;
      }
      if (tooLong.contains(key(job->tex, job->display))) {
        job->answered = true;
        job->result.set_value(std::unexpected(tooLongError()));
        continue;
      }
      running = job;
      runningOn = self;
      startedAt = options.clock();
      watchWake.notify_all();
    }
    const QJSValue svg = convert.call({QJSValue(job->tex), QJSValue(job->display)});
    std::expected<QByteArray, QString> result;
    if (svg.isError() || !svg.isString())
      result = std::unexpected(svg.property(QStringLiteral("message")).toString());
    else
      result = svg.toString().toUtf8();
    std::lock_guard lock(mutex);
    if (running == job) {
      running.reset();
      runningOn = nullptr;
    }
    // Answered already when it ran out of time.
    if (!job->answered) {
      job->answered = true;
      job->result.set_value(std::move(result));
    }
  }
}

MathJaxEngine::MathJaxEngine() : MathJaxEngine(Options{}) {}

MathJaxEngine::MathJaxEngine(Options options) : d(new Private(std::move(options))) {}

MathJaxEngine::~MathJaxEngine() {
  {
    std::lock_guard lock(d->mutex);
    d->stopping = true;
  }
  d->wake.notify_all();
  d->watchWake.notify_all();
  if (d->watchdog.joinable())
    d->watchdog.join();
  // No thread is added any more; an abandoned one ends with its formula.
  for (const auto &worker : d->workers)
    worker->thread->wait();
  delete d;
}

QString MathJaxEngine::tooLongError() { return QStringLiteral("the formula takes too long to lay out"); }

bool MathJaxEngine::isLayingOut() const {
  std::lock_guard lock(d->mutex);
  return d->running != nullptr;
}

void MathJaxEngine::checkBudget() {
  std::lock_guard lock(d->mutex);
  d->checkBudgetLocked();
}

MathJaxEngine &MathJaxEngine::instance() {
  static MathJaxEngine engine;
  return engine;
}

bool MathJaxEngine::warmUp() {
  d->start();
  return d->loaded.get();
}

std::expected<QByteArray, QString> MathJaxEngine::texToSvg(const QString &tex, bool display) {
  if (!warmUp())
    return std::unexpected(QStringLiteral("MathJax is not available"));
  auto job = std::make_shared<Job>();
  job->tex = tex;
  job->display = display;
  std::future<std::expected<QByteArray, QString>> future = job->result.get_future();
  {
    std::lock_guard lock(d->mutex);
    if (d->stopping)
      return std::unexpected(QStringLiteral("the math thread has stopped"));
    d->queue.push_back(std::move(job));
  }
  d->wake.notify_all();
  return future.get();
}

} // namespace math
