#include "server/extensions/manager/manager_bus.h"

#include <QIODevice>

void Bus::setDevice(QIODevice *device) {
  m_device = device;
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

void Bus::readAvailable() {
  while (m_device && !m_reader.refused() && m_device->bytesAvailable() > 0) {
    const QByteArray chunk = m_device->readAll();
    m_reader.append(std::string_view(chunk.constData(), std::size_t(chunk.size())));
    for (;;) {
      const auto next = m_reader.next();
      if (!next) {
        emit streamRefused(QString::fromStdString(next.error()));
        return;
      }
      if (!*next)
        break;
      emit messageReceived(QByteArray((*next)->data(), qsizetype((*next)->size())));
    }
  }
}
