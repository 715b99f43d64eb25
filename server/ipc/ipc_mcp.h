// What "Ipc/mcpSend" needs of the MCP server: one per connection, created at the connection's
// first message, fed every message text unread, and emitting whatever it has to send back. The
// MCP server itself (over the AI tool registry) fills this in once it exists.
//
// GUI thread only.
#pragma once

#include <QObject>

#include <string>

class AbstractIpcMcpServer : public QObject {
  Q_OBJECT

public:
  using QObject::QObject;

  // Judges the text itself: a reply to a request may be emitted before this returns, later
  // (a tool that runs asynchronously), or never (text that is no message).
  virtual void handleMessage(const std::string &message) = 0;

signals:
  void messageReady(const std::string &message);
};
