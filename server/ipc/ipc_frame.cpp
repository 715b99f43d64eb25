#include "server/ipc/ipc_frame.h"

#include <QtEndian>

QByteArray ipcFrameHeader(qsizetype size) {
  QByteArray header(kIpcFrameHeaderSize, Qt::Uninitialized);
  qToLittleEndian<quint32>(static_cast<quint32>(size), header.data());
  return header;
}

QByteArray ipcFrame(QByteArrayView body) {
  QByteArray frame = ipcFrameHeader(body.size());
  frame.append(body);
  return frame;
}

void IpcFrameReader::append(QByteArrayView bytes) {
  if (m_refused || bytes.isEmpty())
    return;
  if (m_offset > 0) {
    m_buffer.remove(0, m_offset);
    m_offset = 0;
  }
  m_buffer.append(bytes);
}

IpcFrameReader::Status IpcFrameReader::next(QByteArray &body) {
  if (m_refused)
    return Status::TooLarge;
  const qsizetype available = m_buffer.size() - m_offset;
  if (available < kIpcFrameHeaderSize)
    return Status::NeedMore;
  const quint32 length = qFromLittleEndian<quint32>(m_buffer.constData() + m_offset);
  if (length > kMaxIpcFrameBody) {
    m_refused = true;
    m_refusedLength = length;
    m_buffer = QByteArray();
    m_offset = 0;
    return Status::TooLarge;
  }
  if (available - kIpcFrameHeaderSize < static_cast<qsizetype>(length))
    return Status::NeedMore;
  body = m_buffer.sliced(m_offset + kIpcFrameHeaderSize, length);
  m_offset += kIpcFrameHeaderSize + length;
  if (m_offset == m_buffer.size()) {
    m_buffer.clear();
    m_offset = 0;
  }
  return Status::Frame;
}
