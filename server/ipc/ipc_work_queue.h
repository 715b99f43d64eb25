// The GUI work that the clients' requests ask for (links, launches, pickers), done in the order
// asked and paced: in one turn of the event loop the requests get about a frame's time of the
// GUI thread (kIpcWorkSlice), at least one of them, and what is left waits for the next turn.
// Between turns the thread draws, and answers what needs no such work, pings among it: a burst
// of a hundred launches no longer holds the server until the last is done.
//
// A request waiting for its turn is superseded by a later one of the same kind (a theme set by
// the next theme set, a picker by the next picker): it is not done at all. It is answered either
// with the answer of the one that superseded it, or with its own answer for that case (a picker
// another one replaced picks nothing), as the kind says.
//
// GUI thread only.
#pragma once

#include "common/result.h"

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QPromise>
#include <QTimer>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The GUI thread's time for requests in one turn of the event loop: about a frame.
inline constexpr std::chrono::milliseconds kIpcWorkSlice{16};

template <class T> using IpcWorkFuture = QFuture<ipc_gen::Outcome<T>>;

// How a request's work may give way to a later one.
template <class T> struct IpcWorkKind {
  // Requests of the same non-empty name supersede the earlier ones still waiting.
  std::string name;
  // The answer of one superseded; unset: the answer of the one that superseded it.
  std::optional<ipc_gen::Outcome<T>> whenSuperseded;
};

class IpcWorkQueue : public QObject {
public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  explicit IpcWorkQueue(QObject *parent = nullptr);
  ~IpcWorkQueue() override;

  // Does `work` now when nothing waits and this turn's slice is not used up, else in a later
  // turn, after what waits. With a `guard`, work whose guard is gone by its turn is dropped
  // unanswered (its requester is gone), unless requests it superseded wait for its answer. The
  // future ends with the work's own answer, or as `kind` says when a later request superseded it.
  template <class T>
  IpcWorkFuture<T> run(std::function<IpcWorkFuture<T>()> work, IpcWorkKind<T> kind = {}, QObject *guard = nullptr);

  // The requests waiting for their turn.
  std::size_t waiting() const { return m_waiting.size(); }

  // For tests: the time the slice is measured with (steady_clock unless set) and its length.
  void setClock(Clock clock) { m_clock = std::move(clock); }
  void setSlice(std::chrono::milliseconds slice) { m_slice = slice; }

private:
  struct Entry {
    virtual ~Entry() = default;
    std::string kind;
    bool guarded = false;
    QPointer<QObject> guard;
    virtual void run(IpcWorkQueue &queue) = 0;
    // `later` is of the same kind, and so of the same answer type.
    virtual void supersededBy(Entry &later) = 0;
    // Whether requests it superseded wait for its answer.
    virtual bool answersOthers() const = 0;
  };
  template <class T> struct TypedEntry;

  std::chrono::steady_clock::time_point now() const;
  // Whether work may run at once in this turn.
  bool mayRunNow() const { return m_waiting.empty() && m_spent < m_slice; }
  // Runs one piece of work, counting its time against this turn's slice.
  void timed(const std::function<void()> &work);
  void enqueue(std::unique_ptr<Entry> entry);
  // A new turn: the slice starts again and what waits is done as far as it goes.
  void nextTurn();
  void startTurnTimer();

  std::deque<std::unique_ptr<Entry>> m_waiting;
  std::chrono::steady_clock::duration m_spent{};
  std::chrono::milliseconds m_slice = kIpcWorkSlice;
  Clock m_clock;
  // Fires once the event loop has gone round: the next turn.
  QTimer m_turn;
};

template <class T> struct IpcWorkQueue::TypedEntry : IpcWorkQueue::Entry {
  std::function<IpcWorkFuture<T>()> work;
  std::optional<ipc_gen::Outcome<T>> whenSuperseded;
  // This request's answer, and those of the requests it superseded that take it.
  std::vector<std::shared_ptr<QPromise<ipc_gen::Outcome<T>>>> promises;

  static void finish(QPromise<ipc_gen::Outcome<T>> &promise, const ipc_gen::Outcome<T> &result) {
    promise.addResult(result);
    promise.finish();
  }

  void run(IpcWorkQueue &queue) override {
    IpcWorkFuture<T> future = work();
    auto answered = std::move(promises);
    if (future.isFinished()) {
      const ipc_gen::Outcome<T> result = future.result();
      for (const auto &promise : answered)
        finish(*promise, result);
      return;
    }
    future.then(&queue, [answered = std::move(answered)](IpcWorkFuture<T> done) {
      if (done.resultCount() == 0)
        return; // cancelled: the promises cancel their futures as they go
      const ipc_gen::Outcome<T> result = done.result();
      for (const auto &promise : answered)
        finish(*promise, result);
    });
  }

  bool answersOthers() const override { return promises.size() > 1; }

  void supersededBy(Entry &later) override {
    auto &successor = static_cast<TypedEntry<T> &>(later);
    if (whenSuperseded) {
      finish(*promises.front(), *whenSuperseded);
      promises.erase(promises.begin());
    }
    for (auto &promise : promises)
      successor.promises.push_back(std::move(promise));
    promises.clear();
  }
};

template <class T>
IpcWorkFuture<T> IpcWorkQueue::run(std::function<IpcWorkFuture<T>()> work, IpcWorkKind<T> kind, QObject *guard) {
  if (mayRunNow()) {
    IpcWorkFuture<T> future;
    timed([&] { future = work(); });
    return future;
  }
  auto entry = std::make_unique<TypedEntry<T>>();
  entry->kind = std::move(kind.name);
  entry->guarded = guard != nullptr;
  entry->guard = guard;
  entry->work = std::move(work);
  entry->whenSuperseded = std::move(kind.whenSuperseded);
  auto promise = std::make_shared<QPromise<ipc_gen::Outcome<T>>>();
  promise->start();
  IpcWorkFuture<T> future = promise->future();
  entry->promises.push_back(std::move(promise));
  enqueue(std::move(entry));
  return future;
}
