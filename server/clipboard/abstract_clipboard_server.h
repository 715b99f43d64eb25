// The platform's clipboard as the history sees it. A clipboard server reports every change of the
// system clipboard that it can read as a ClipboardSelection and writes content back; the service
// owns exactly one, chosen at construction by ClipboardServerFactory among the servers that can
// run here, with DummyClipboardServer (which copies but never reports) when none can.
//
// GUI thread only: servers live on the clipboard's thread.
#pragma once

#include "server/clipboard/clipboard_selection.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QMimeData;

// How one write reaches the clipboard. Concealed and transient data must not be recorded: the
// service marks it "orvanta/concealed", and servers may add their platform's own exclusion marks.
struct ClipboardCopyOptions {
  bool concealed = false;
  bool transient = false; // written for the program's own purpose (a paste, a restore)
  std::optional<QString> sourceApp;

  bool marked() const { return concealed || transient; }
};

class AbstractClipboardServer : public QObject {
  Q_OBJECT

public:
  using QObject::QObject;

  virtual bool start() = 0;
  virtual QString id() const = 0;
  // Whether the server sees the system clipboard's changes at all (the dummy does not).
  virtual bool observesChanges() const = 0;
  // Rank among activatable servers, higher wins.
  virtual int priority() const = 0;
  virtual bool isActivatable() const = 0;
  virtual bool stop() = 0;
  // Puts the data on the system clipboard; the data is the server's from here on.
  virtual bool setMimeData(QMimeData *data, const ClipboardCopyOptions &options) = 0;

signals:
  void selectionAdded(const ClipboardSelection &selection);
  void selectionWritten();
  void primarySelectionChanged(const QString &text);
};

// The fallback: copies through QClipboard, reports nothing.
class DummyClipboardServer : public AbstractClipboardServer {
  Q_OBJECT

public:
  using AbstractClipboardServer::AbstractClipboardServer;

  bool start() override { return true; }
  QString id() const override { return QStringLiteral("dummy"); }
  bool observesChanges() const override { return false; }
  int priority() const override { return 1; }
  bool isActivatable() const override { return true; }
  bool stop() override { return true; }
  bool setMimeData(QMimeData *data, const ClipboardCopyOptions &options) override;
};

class ClipboardServerFactory {
public:
  using Maker = std::function<std::unique_ptr<AbstractClipboardServer>()>;

  template <class Server> void registerServer() {
    m_makers.push_back([] { return std::make_unique<Server>(); });
  }
  void registerServer(Maker maker) { m_makers.push_back(std::move(maker)); }

  // The activatable server of highest priority, or a new DummyClipboardServer when none is; the
  // servers not chosen are destroyed at once.
  std::unique_ptr<AbstractClipboardServer> createServer() const;

private:
  std::vector<Maker> m_makers;
};
