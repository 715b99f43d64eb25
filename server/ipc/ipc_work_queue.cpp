#include "server/ipc/ipc_work_queue.h"

#include <algorithm>

IpcWorkQueue::IpcWorkQueue(QObject *parent) : QObject(parent) {
  m_turn.setSingleShot(true);
  m_turn.setInterval(0);
  connect(&m_turn, &QTimer::timeout, this, &IpcWorkQueue::nextTurn);
}

// What still waits goes unanswered: the connections that asked go first, with their watchers.
IpcWorkQueue::~IpcWorkQueue() = default;

std::chrono::steady_clock::time_point IpcWorkQueue::now() const {
  return m_clock ? m_clock() : std::chrono::steady_clock::now();
}

void IpcWorkQueue::startTurnTimer() {
  if (!m_turn.isActive())
    m_turn.start();
}

void IpcWorkQueue::timed(const std::function<void()> &work) {
  const auto start = now();
  work();
  m_spent += now() - start;
  // The slice lasts until the event loop has gone round once.
  startTurnTimer();
}

void IpcWorkQueue::enqueue(std::unique_ptr<Entry> entry) {
  if (!entry->kind.empty()) {
    const auto earlier = std::ranges::find_if(m_waiting, [&](const auto &waiting) { return waiting->kind == entry->kind; });
    if (earlier != m_waiting.end()) {
      (*earlier)->supersededBy(*entry);
      m_waiting.erase(earlier);
    }
  }
  m_waiting.push_back(std::move(entry));
  startTurnTimer();
}

void IpcWorkQueue::nextTurn() {
  m_spent = {};
  // At least one request per turn, however long it takes; more while the slice lasts.
  bool ranAny = false;
  while (!m_waiting.empty() && (!ranAny || m_spent < m_slice)) {
    std::unique_ptr<Entry> entry = std::move(m_waiting.front());
    m_waiting.pop_front();
    if (entry->guarded && !entry->guard && !entry->answersOthers())
      continue;
    ranAny = true;
    timed([&] { entry->run(*this); });
  }
  if (!m_waiting.empty())
    startTurnTimer();
}
