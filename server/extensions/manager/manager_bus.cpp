/*
 * Cuts the device's bytes into messages and puts a length header before those going out. read()
 * first empties the reader, then tops it up from the device, until the budget is spent, the device
 * runs dry or a header is refused.
 */
#include "server/extensions/manager/manager_bus.h"

#include <QIODevice>
#include <QTimer>

#include <algorithm>

void Bus::setDevice(QIODevice *device) {
  m_device = device;
  // A frame cut short by the end of one run must not be joined to the first bytes of the next.
  m_reader.reset();
}

bool Bus::send(std::string_view message) {
  const auto header = ipc::frameHeaderFor(message.size(), ipc::ByteOrder::BigEndian);
  if (!header || !m_device || !m_device->isWritable())
    return false;
  QByteArray frame;
  frame.reserve(qsizetype(header->size() + message.size()));
  frame.append(header->data(), qsizetype(header->size()));
  frame.append(message.data(), qsizetype(message.size()));
  return m_device->write(frame) == frame.size();
}

void Bus::readAvailable() { read(kMessagesPerTurn); }

void Bus::read(int budget) {
  m_readScheduled = false;
  // Bytes are taken from the device only when no whole frame is left, in bounded pieces, so
  // what waits stays in the device rather than in the reader.
  constexpr qint64 kChunk = 1024 * 1024;
  int emitted = 0;
  // Checked anew each round, since a slot of messageReceived may have taken the device away.
  while (m_device && !m_reader.refused()) {
    // drain() passes -1, which the count never equals, so it runs unbounded.
    if (emitted == budget) {
      if (!m_readScheduled) {
        m_readScheduled = true;
        QTimer::singleShot(0, this, &Bus::readAvailable);
      }
      return;
    }
    const auto next = m_reader.next();
    if (!next) {
      emit streamRefused(QString::fromStdString(next.error()));
      return;
    }
    if (*next) {
      ++emitted;
      emit messageReceived(QByteArray((*next)->data(), qsizetype((*next)->size())));
      continue;
    }
    const qint64 available = m_device->bytesAvailable();
    if (available <= 0)
      return;
    const QByteArray chunk = m_device->read(std::min(available, kChunk));
    if (chunk.isEmpty())
      return;
    m_reader.append(std::string_view(chunk.constData(), std::size_t(chunk.size())));
  }
}
