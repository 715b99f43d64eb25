// The clipboard server on Windows: watches the system clipboard through Qt, drops the changes
// that other programs ask clipboard managers to leave alone (the exclusion formats below), names
// the application the data came from, and marks the program's own concealed or transient writes
// so that other clipboard managers and the system's clipboard history skip them too.
//
// GUI thread only.
#pragma once

#include "server/clipboard/abstract_clipboard_server.h"

#include <QString>

#include <QTimer>

#include <memory>
#include <optional>

class WindowsImageMime;

class WindowsClipboardServer : public AbstractClipboardServer {
  Q_OBJECT

public:
  // How Qt shows a Windows clipboard format name as a MIME type.
  static QString formatMimeType(const QString &formatName);
  static inline const QString kExcludeFromMonitor = QStringLiteral("ExcludeClipboardContentFromMonitorProcessing");
  static inline const QString kViewerIgnore = QStringLiteral("Clipboard Viewer Ignore");
  static inline const QString kCanIncludeInHistory = QStringLiteral("CanIncludeInClipboardHistory");
  static inline const QString kCanUploadToCloud = QStringLiteral("CanUploadToCloudClipboard");
  // How long an unreadable clipboard gets before the one retry.
  static constexpr int kRetryMs = 100;

  // Makes the PNG converter when Qt runs on its Windows platform, which alone has a use for it.
  explicit WindowsClipboardServer(QObject *parent = nullptr);
  ~WindowsClipboardServer() override;

  bool start() override;
  QString id() const override { return QStringLiteral("windows"); }
  bool observesChanges() const override { return true; }
  int priority() const override { return 1; }
  // On Windows, whether Qt runs on its Windows platform; on the stand-in always, so that capture
  // runs on whatever clipboard Qt has.
  bool isActivatable() const override;
  bool stop() override;
  bool setMimeData(QMimeData *data, const ClipboardCopyOptions &options) override;

  // The package's application user model id of the process owning the clipboard (or, without
  // an owner, of the foreground window), else its executable's full path; none when neither
  // can be told.
  static std::optional<QString> clipboardSourceApplication();

  // Null off Qt's Windows platform.
  const WindowsImageMime *imageMime() const { return m_imageMime.get(); }

private:
  void clipboardChanged();
  void endPass();
  void captureClipboard(bool retry);

  std::unique_ptr<WindowsImageMime> m_imageMime;
  // The one retry waiting, for however many unreadable changes came meanwhile: a flood of changes
  // costs one timer and one warning per wait, not one each.
  QTimer m_retryTimer;
  // Between start and stop.
  bool m_capturing = false;
  // This pass of the event loop saw a change, which was read, and whether more came after it
  // (read as one when the pass ends).
  bool m_passQueued = false;
  bool m_changedInPass = false;
};
