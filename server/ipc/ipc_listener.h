// The listening end of the IPC endpoint: takes connections off the endpoint and hands each one
// over as a QLocalSocket.
//
// QLocalServer is not used for this here: when accept() fails (EMFILE once the process is out of
// descriptors, ENFILE, ENOBUFS) it closes the listener and deletes the socket file, so a server
// that was short of descriptors for a moment stays unreachable for the rest of its run while it
// still holds the single-instance lock. This listener stays open through any such failure: the
// client that could not be taken is refused (a spare descriptor is given up for the moment it
// takes to accept and close it), the failure is logged once per episode, and listening goes on.
// The socket file stays until the listener is closed, and only a file that is still ours is
// removed then. On Windows the endpoint is a named pipe, served by QLocalServer.
//
// Before each client is taken the admission is asked; while it says no, clients wait where the
// system keeps them (the listen queue, the pipe's pending instances) until resume().
//
// A client taken here is handed over at once while the owner says so (setHandOverAtOnce); else,
// until it has sent something, it waits as a bare descriptor in one epoll set watched through a
// single notifier, so that any number of them cost the event loop nothing (a socket notifier each
// would be polled in every turn, and added and removed one by one in a list). It is handed over
// once it has sent something; one that hangs up first is closed here. On Windows every client is
// handed over at once.
//
// Lives on the GUI thread.
#pragma once

#include <QObject>
#include <QString>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QLocalSocket;

class IpcListener : public QObject {
public:
  // Gets every accepted connection, which it then owns.
  using Accepted = std::function<void(QLocalSocket *socket)>;
  // Whether the next waiting client may be taken now.
  using Admission = std::function<bool()>;
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  explicit IpcListener(Accepted accepted, QObject *parent = nullptr);
  ~IpcListener() override; // close()

  // Listens on `address` (a socket file whose folder the caller has made private; a file of that
  // name is replaced). The socket file is readable and writable by the current user only.
  std::expected<void, std::string> listen(const std::string &address);
  bool isListening() const;
  // Stops listening and removes the socket file if it is still the one this listener made.
  void close();

  // Asked before each client is taken; none is taken while it says no, until resume().
  void setAdmission(Admission admission) { m_admission = std::move(admission); }
  // Takes waiting clients again (from the next turn of the event loop), asking the admission
  // first. Nothing when no client is held back.
  void resume();
  // Whether clients are held back because the admission said no.
  bool isHolding() const { return m_holding; }

  // Whether a client is handed over as soon as it is taken, silent or not (always, unless set).
  void setHandOverAtOnce(std::function<bool()> atOnce) { m_handOverAtOnce = std::move(atOnce); }
  // The clock that times how long taken clients have been silent (steady_clock unless set).
  void setClock(Clock clock) { m_clock = std::move(clock); }
  // Clients taken that have sent nothing yet, and are not handed over.
  std::size_t silentCount() const;
  // When the silent client taken first was taken; nothing when there is none.
  std::optional<std::chrono::steady_clock::time_point> oldestSilentSince() const;
  // Closes the silent client taken first, if it was taken at `before` or earlier; false when there
  // is none such.
  bool dropOldestSilent(std::chrono::steady_clock::time_point before);
  // Clients taken off the endpoint since listening began, silent or handed over.
  std::uint64_t takenConnections() const { return m_taken; }

  // The address, once listening.
  QString fullServerName() const { return m_address; }

  // Connections that could not be accepted since listening began (out of descriptors or buffers).
  std::uint64_t failedAccepts() const { return m_failedAccepts; }

private:
  struct Native;

  void acceptPending();
  // Gives a taken client over as a QLocalSocket (closes it when it cannot be wrapped).
  void handOver(int fd);
  // Hands over the silent clients that have sent something, closes those that hung up.
  void serveSilent();
  std::chrono::steady_clock::time_point now() const { return m_clock ? m_clock() : std::chrono::steady_clock::now(); }

  // Whether the admission lets the next client in; holds clients back when it does not.
  bool admitNext();

  Accepted m_accepted;
  Admission m_admission;
  bool m_holding = false;
  QString m_address;
  std::uint64_t m_failedAccepts = 0;
  std::uint64_t m_taken = 0;
  Clock m_clock;
  std::function<bool()> m_handOverAtOnce;
  std::unique_ptr<Native> m_native;
};
