#include "server/platform/windows/windows_clipboard_server.h"

#include "server/platform/windows/wide_text.h"
#include "server/platform/windows/windows_image_mime.h"

#include "win32/clipboard_owner.h"
#include "win32/process.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QMimeData>
#include <QTimer>
#include <QtEndian>

#include <array>
#include <utility>
#include <vector>

Q_LOGGING_CATEGORY(lcWindowsClipboard, "orvanta.platform.clipboard")

QString WindowsClipboardServer::formatMimeType(const QString &formatName) {
  return QStringLiteral("application/x-qt-windows-mime;value=\"%1\"").arg(formatName);
}

WindowsClipboardServer::WindowsClipboardServer(QObject *parent) : AbstractClipboardServer(parent) {
  if (QGuiApplication::platformName() == QLatin1String("windows"))
    m_imageMime = std::make_unique<WindowsImageMime>();
  m_retryTimer.setSingleShot(true);
  m_retryTimer.setInterval(kRetryMs);
  connect(&m_retryTimer, &QTimer::timeout, this, [this] { captureClipboard(true); });
}

WindowsClipboardServer::~WindowsClipboardServer() = default;

bool WindowsClipboardServer::isActivatable() const {
#ifdef _WIN32
  return QGuiApplication::platformName() == QLatin1String("windows");
#else
  return true;
#endif
}

bool WindowsClipboardServer::start() {
  // A second start must not report each change twice.
  disconnect(QGuiApplication::clipboard(), nullptr, this, nullptr);
  m_capturing = true;
  connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, &WindowsClipboardServer::clipboardChanged);
  return true;
}

void WindowsClipboardServer::clipboardChanged() {
  // The first change of a pass of the event loop is read as it comes, so that a write of the
  // program's own is reported while it happens; the others of that pass are read as one, at its
  // end. A read of another program's data waits for that program's answer, and by then the
  // clipboard holds the last change of the pass whatever came before it: a program that copies
  // thousands of times in a row and answers late costs two reads per pass, not one per copy, and
  // its last copy is the one recorded.
  if (m_passQueued) {
    m_changedInPass = true;
    return;
  }
  m_passQueued = true;
  QMetaObject::invokeMethod(this, &WindowsClipboardServer::endPass, Qt::QueuedConnection);
  captureClipboard(false);
}

void WindowsClipboardServer::endPass() {
  m_passQueued = false;
  if (std::exchange(m_changedInPass, false) && m_capturing)
    captureClipboard(false);
}

bool WindowsClipboardServer::stop() {
  disconnect(QGuiApplication::clipboard(), nullptr, this, nullptr);
  m_capturing = false;
  m_changedInPass = false;
  m_retryTimer.stop();
  return true;
}

bool WindowsClipboardServer::setMimeData(QMimeData *data, const ClipboardCopyOptions &options) {
  if (options.marked()) {
    const QByteArray zero(4, '\0');
    for (const QString &name : {kExcludeFromMonitor, kCanIncludeInHistory, kCanUploadToCloud})
      data->setData(formatMimeType(name), zero);
  }
  QGuiApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
  return true;
}

void WindowsClipboardServer::captureClipboard(bool retry) {
  const QMimeData *data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
  const QStringList formats = data ? data->formats() : QStringList();
  if (formats.isEmpty()) {
    // Another program may still hold the clipboard open.
    if (!retry) {
      if (!m_retryTimer.isActive())
        m_retryTimer.start();
    } else {
      qCWarning(lcWindowsClipboard) << "Windows: clipboard still unreadable after retry, selection lost";
    }
    return;
  }
  // What is on the clipboard now is read: a retry still waiting has nothing left to do.
  m_retryTimer.stop();
  if (formats.contains(formatMimeType(kExcludeFromMonitor)) || formats.contains(formatMimeType(kViewerIgnore))) {
    qCInfo(lcWindowsClipboard) << "Windows: dropping selection excluded from monitoring";
    return;
  }
  if (const QString history = formatMimeType(kCanIncludeInHistory); formats.contains(history)) {
    const QByteArray value = data->data(history);
    if (value.size() >= 4 && qFromLittleEndian<quint32>(value.constData()) == 0) {
      qCInfo(lcWindowsClipboard) << "Windows: dropping selection excluded from clipboard history";
      return;
    }
  }
  std::optional<ClipboardSelection> selection = mimeDataToSelection(data);
  if (!selection)
    return;
  selection->source = clipboardSourceApplication();
  emit selectionAdded(*selection);
}

std::optional<QString> WindowsClipboardServer::clipboardSourceApplication() {
  HWND window = GetClipboardOwner();
  if (!window)
    window = GetForegroundWindow();
  if (!window)
    return std::nullopt;
  DWORD processId = 0;
  GetWindowThreadProcessId(window, &processId);
  if (processId == 0)
    return std::nullopt;
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
  if (!process)
    return std::nullopt;
  std::optional<QString> result;
  std::array<WCHAR, 130> aumid{};
  UINT32 length = UINT32(aumid.size());
  if (GetApplicationUserModelId(process, &length, aumid.data()) == LONG(ERROR_SUCCESS) && length > 1) {
    result = win::fromWide(aumid.data(), length - 1);
  } else {
    std::vector<WCHAR> path(8192);
    DWORD size = DWORD(path.size());
    if (QueryFullProcessImageNameW(process, 0, path.data(), &size) && size > 0)
      result = win::fromWide(path.data(), size);
  }
  CloseHandle(process);
  return result;
}
