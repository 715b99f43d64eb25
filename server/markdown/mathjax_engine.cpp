#include "server/markdown/mathjax_engine.h"

#include <QFile>
#include <QJSEngine>
#include <QJSValue>
#include <QLoggingCategory>
#include <QThread>

#include <condition_variable>
#include <deque>
#include <future>
#include <memory>
#include <mutex>

Q_LOGGING_CATEGORY(lcMath, "orvanta.markdown.math")

namespace math {

namespace {

constexpr auto kScriptPath = ":/orvanta/markdown/mathjax-tex-svg.js";
constexpr auto kEntryPoint = "orvantaTexToSvg";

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
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<std::shared_ptr<Job>> queue;
  bool stopping = false;
  // Set once by the math thread after loading: the promise tells waiting callers.
  std::promise<bool> loadedPromise;
  std::shared_future<bool> loaded = loadedPromise.get_future().share();
  std::unique_ptr<QThread> thread;
  std::once_flag started;

  void run();
  void start();
};

void MathJaxEngine::Private::start() {
  std::call_once(started, [this] {
    thread.reset(QThread::create([this] { run(); }));
    thread->setObjectName(QStringLiteral("math"));
    thread->start();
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
  loadedPromise.set_value(ok);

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
    const QJSValue svg = convert.call({QJSValue(job->tex), QJSValue(job->display)});
    if (svg.isError() || !svg.isString()) {
      job->result.set_value(std::unexpected(svg.property(QStringLiteral("message")).toString()));
    } else {
      job->result.set_value(svg.toString().toUtf8());
    }
  }
}

MathJaxEngine::MathJaxEngine() : d(new Private) {}

MathJaxEngine::~MathJaxEngine() {
  if (d->thread) {
    {
      std::lock_guard lock(d->mutex);
      d->stopping = true;
    }
    d->wake.notify_all();
    d->thread->wait();
  }
  delete d;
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
