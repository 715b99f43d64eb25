// The extension manager's framed pipe: whole JSON-RPC messages over the Node.js child's standard
// input and output, each behind a 4-byte big-endian length. The framing is the project's one
// (common/ipc_framing.h), with its 16 MiB limit both ways: a message above it is never written,
// and a header announcing one ends the stream, since nothing after it can be cut into frames.
#pragma once

#include "common/ipc_framing.h"
#include "common/ipc_rpc_transport.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>

class QIODevice;

class Bus : public QObject, public ipc::AbstractTransport {
  Q_OBJECT

public:
  explicit Bus(QObject *parent = nullptr) : QObject(parent) {}

  // The device to read and write (the child process, not owned); a new device starts with an
  // empty buffer.
  void setDevice(QIODevice *device);

  // Writes one frame in one call; false when the message is too large or the device is closed.
  bool send(std::string_view message) override;

  // Reads what the device has and emits its complete frames, in order, synchronously: at most
  // kMessagesPerTurn in one call, the rest from a later turn of the event loop, so that a child
  // that floods the pipe (an extension calling without pause) leaves the server's other work its
  // turns. The owner connects it to the device's readyRead.
  void readAvailable();

  // The same without the bound: everything the device still has, for a child that has ended.
  void drain() { read(-1); }

  static constexpr int kMessagesPerTurn = 64;

signals:
  void messageReceived(const QByteArray &message);
  // A header announced a frame above the limit; nothing more is read from this device.
  void streamRefused(const QString &error);

private:
  // Emits at most `budget` messages; no bound when negative.
  void read(int budget);

  QPointer<QIODevice> m_device;
  ipc::FrameReader m_reader{ipc::ByteOrder::BigEndian};
  bool m_readScheduled = false;
};
