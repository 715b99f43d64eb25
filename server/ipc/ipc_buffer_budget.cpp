#include "server/ipc/ipc_buffer_budget.h"

#include "server/ipc/ipc_connection.h"

#include <QString>

#include <algorithm>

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
    auto newest = std::find_if(m_held.rbegin(), m_held.rend(), [](const auto &entry) { return entry.second.bytes > 0; });
    if (newest == m_held.rend())
      break;
    IpcConnection *victim = newest->second.connection;
    victim->close(QStringLiteral("all connections hold %1 bytes, more than the %2 they may together, and it is "
                                 "the newest holding any")
                      .arg(m_total)
                      .arg(m_limits.total));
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
