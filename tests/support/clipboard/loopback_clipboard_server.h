// A clipboard server for tests: it records every write with its options and reports it back as a
// platform server would, except data the program marked (concealed or transient), which a real
// platform keeps out of histories too. A test can make it refuse writes, or keep quiet about them
// (and confirm one later with selectionWritten).
//
// GUI thread only.
#pragma once

#include "server/clipboard/abstract_clipboard_server.h"
#include "server/clipboard/clipboard_selection.h"

#include <QStringList>

#include <vector>

namespace testsupport {

class LoopbackClipboardServer : public AbstractClipboardServer {
public:
  bool start() override { return true; }
  QString id() const override { return QStringLiteral("loopback"); }
  bool observesChanges() const override { return true; }
  int priority() const override { return 1; }
  bool isActivatable() const override { return true; }
  bool stop() override { return true; }
  bool setMimeData(QMimeData *data, const ClipboardCopyOptions &options) override;

  struct Write {
    QStringList formats;
    ClipboardCopyOptions options;
    QString text;
  };
  std::vector<Write> written;
  QList<ClipboardDataOffer> lastData; // the formats of the last write with their bytes
  bool refuse = false;
  bool reportsWrites = true;
};

// The factory a ClipboardService takes: it makes one loopback server and points `server` at it.
ClipboardServerFactory loopbackClipboardFactory(LoopbackClipboardServer *&server);

} // namespace testsupport
