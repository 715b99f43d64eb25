#include "server/ipc/ipc_buffer_budget.h"

#include "server/ipc/ipc_connection.h"

#include <QString>

#include <algorithm>
#include <chrono>
#include <optional>

void IpcBufferBudget::update(IpcConnection &connection) {
  const std::size_t bytes = connection.bufferedBytes();
  // Connections stay in the table while they live: a reply written and then sent moves them
  // between some bytes and none all the time.
  Held &held = m_held.try_emplace(connection.serial(), Held{&connection, 0}).first->second;
  m_total = m_total - held.bytes + bytes;
  held.bytes = bytes;
  if (bytes > m_limits.perConnection) {
    connection.close(QStringLiteral("it holds %1 bytes, more than the %2 one connection may")
                         .arg(bytes)
                         .arg(m_limits.perConnection));
    forget(connection); // done by close() already
    return;
  }
  while (m_total > m_limits.total) {
    IpcConnection *victim = nullptr;
    std::optional<std::chrono::steady_clock::time_point> first;
    for (const auto &[serial, entry] : m_held) {
      if (entry.bytes == 0)
        continue;
      const auto behind = entry.connection->behindSince();
      if (behind && (!first || *behind < *first)) {
        first = behind;
        victim = entry.connection;
      }
    }
    QString why = QStringLiteral("it has fallen behind inside a frame");
    if (!victim) {
      auto newest = std::find_if(m_held.rbegin(), m_held.rend(), [](const auto &entry) { return entry.second.bytes > 0; });
      if (newest == m_held.rend())
        break;
      victim = newest->second.connection;
      why = QStringLiteral("it is the newest holding any");
    }
    victim->close(QStringLiteral("all connections hold %1 bytes, more than the %2 they may together, and %3")
                      .arg(m_total)
                      .arg(m_limits.total)
                      .arg(why));
    forget(*victim); // done by close() already; the loop must move on in any case
  }
}

void IpcBufferBudget::forget(const IpcConnection &connection) {
  const auto found = m_held.find(connection.serial());
  if (found == m_held.end())
    return;
  m_total -= found->second.bytes;
  m_held.erase(found);
}
