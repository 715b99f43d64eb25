#include "server/markdown/mathjax_engine.h"

#include <QFile>
#include <QJSEngine>
#include <QJSValue>
#include <QLoggingCategory>
#include <QScopeGuard>
#include <QThread>

#include <condition_variable>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <utility>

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
  // Set by the math thread while its engine exists; the watchdog interrupts through it.
  QJSEngine *scriptEngine = nullptr;
  // The formula being laid out, since when, and whether the watchdog interrupted it.
  bool running = false;
  std::chrono::steady_clock::time_point startedAt;
  bool interrupted = false;
  // Formulas (display flag first) that ran out of time, oldest first.
  std::deque<QString> tooLongOrder;
  std::set<QString> tooLong;
  std::condition_variable watchWake;
  std::thread watchdog;
  // Set once by the math thread after loading: the promise tells waiting callers.
  std::promise<bool> loadedPromise;
  std::shared_future<bool> loaded = loadedPromise.get_future().share();
  std::unique_ptr<QThread> thread;
  std::once_flag started;

  void run();
  void start();
  void watch();
  // With the mutex held.
  void checkBudgetLocked();
  static QString key(const QString &tex, bool display) { return (display ? u'D' : u'I') + tex; }
};

void MathJaxEngine::Private::checkBudgetLocked() {
  if (running && !interrupted && scriptEngine && options.clock() - startedAt >= options.budget) {
    interrupted = true;
    // Thread-safe: the script stops at its next check and the call returns an error.
    scriptEngine->setInterrupted(true);
  }
}

void MathJaxEngine::Private::watch() {
  std::unique_lock lock(mutex);
  while (!stopping) {
    watchWake.wait_for(lock, options.checkInterval);
    checkBudgetLocked();
  }
}

void MathJaxEngine::Private::start() {
  std::call_once(started, [this] {
    thread.reset(QThread::create([this] { run(); }));
    thread->setObjectName(QStringLiteral("math"));
    thread->start();
    watchdog = std::thread([this] { watch(); });
  });
}

// Always runs on the math thread; the engine lives and dies there.
void MathJaxEngine::Private::run() {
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
  {
    std::lock_guard lock(mutex);
    scriptEngine = &engine;
  }
  loadedPromise.set_value(ok);
  // The watchdog lets go of the engine before it goes.
  const auto released = qScopeGuard([this] {
    std::lock_guard lock(mutex);
    scriptEngine = nullptr;
  });

  for (;;) {
    std::shared_ptr<Job> job;
    {
      std::unique_lock lock(mutex);
      wake.wait(lock, [this] { return stopping || !queue.empty(); });
      if (queue.empty())
        return;
      job = std::move(queue.front());
      queue.pop_front();
    }
    if (!ok) {
      job->result.set_value(std::unexpected(QStringLiteral("MathJax is not available")));
      continue;
    }
    const QString jobKey = key(job->tex, job->display);
    {
      std::lock_guard lock(mutex);
      if (tooLong.contains(jobKey)) {
        job->result.set_value(std::unexpected(tooLongError()));
        continue;
      }
      // An interruption meant for the formula before stays with it.
      engine.setInterrupted(false);
      interrupted = false;
      running = true;
      startedAt = options.clock();
    }
    const QJSValue svg = convert.call({QJSValue(job->tex), QJSValue(job->display)});
    bool timedOut = false;
    {
      std::lock_guard lock(mutex);
      running = false;
      timedOut = interrupted;
      if (timedOut && tooLong.insert(jobKey).second) {
        tooLongOrder.push_back(jobKey);
        if (tooLongOrder.size() > kMaxRememberedTooLong) {
          tooLong.erase(tooLongOrder.front());
          tooLongOrder.pop_front();
        }
      }
    }
    if (timedOut) {
      qCWarning(lcMath).noquote() << "math: a formula of" << job->tex.size()
                                  << "characters ran out of time; it stays text";
      job->result.set_value(std::unexpected(tooLongError()));
    } else if (svg.isError() || !svg.isString()) {
      job->result.set_value(std::unexpected(svg.property(QStringLiteral("message")).toString()));
    } else {
      job->result.set_value(svg.toString().toUtf8());
    }
  }
}

MathJaxEngine::MathJaxEngine() : MathJaxEngine(Options{}) {}

MathJaxEngine::MathJaxEngine(Options options) : d(new Private(std::move(options))) {}

MathJaxEngine::~MathJaxEngine() {
  if (d->thread) {
    {
      std::lock_guard lock(d->mutex);
      d->stopping = true;
    }
    d->wake.notify_all();
    d->watchWake.notify_all();
    d->thread->wait();
    d->watchdog.join();
  }
  delete d;
}

QString MathJaxEngine::tooLongError() { return QStringLiteral("the formula takes too long to lay out"); }

bool MathJaxEngine::isLayingOut() const {
  std::lock_guard lock(d->mutex);
  return d->running;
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
  d->wake.notify_one();
  return future.get();
}

} // namespace math
