/*
 * Carries one paste through a chain of timers and signals: clipboard write, confirmation, focus
 * transfer, short delay, keystroke, restore. m_pending marks a request still to be pasted and
 * m_awaitingConfirmation the wait for the server; a step that finds its flag cleared returns
 * without effect. The restore snapshot is held before the write, released again when the write
 * fails or the paste is dropped, and otherwise followed by scheduleRestore once the keystroke is
 * sent.
 */
#include "server/clipboard/paste_service.h"

#include "server/clipboard/clipboard_service.h"
#include "server/desktop/window_manager.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QWindow>

#include <utility>

Q_LOGGING_CATEGORY(lcPaste, "orvanta.paste")

PasteService::PasteService(ClipboardService &clipboard, WindowManager &windowManager, AppLookup findApp,
                           std::unique_ptr<AbstractPasteService> backend, QObject *parent)
    : QObject(parent), m_clipboard(clipboard), m_windowManager(windowManager), m_findApp(std::move(findApp)),
      m_backend(std::move(backend)), m_focusWindow([] { return QGuiApplication::focusWindow(); }) {
  m_focusPollTimer.setInterval(kPollIntervalMs);
  connect(&m_focusPollTimer, &QTimer::timeout, this, &PasteService::pollFocus);
  m_confirmationTimer.setSingleShot(true);
  m_confirmationTimer.setInterval(kConfirmationTimeoutMs);
  connect(&m_confirmationTimer, &QTimer::timeout, this, &PasteService::confirmationTimedOut);
  m_keystrokeTimer.setSingleShot(true);
  connect(&m_keystrokeTimer, &QTimer::timeout, this, &PasteService::performPaste);
  connect(&m_clipboard, &ClipboardService::selectionObserved, this, &PasteService::confirmed);
}

PasteService::~PasteService() = default;

bool PasteService::supportsPaste() const { return m_backend->supportsPaste(); }

bool PasteService::pasteContent(const ClipboardContent &content, const ClipboardCopyOptions &options, bool immediate) {
  if (!supportsPaste()) {
    qCWarning(lcPaste) << "pasteContent called but the current platform cannot paste, ignoring...";
    return false;
  }
  m_focusPollTimer.stop();
  m_confirmationTimer.stop();
  // The delay before the keystroke belongs to the request it replaces, too.
  m_keystrokeTimer.stop();
  m_awaitingConfirmation = false;
  m_immediate = immediate;
  m_sinceRequest.start();

  // Read once before the write, so that arming the wait and the direct call further down take the
  // same branch even if the server's state changes in between.
  const bool confirms = m_clipboard.isServerAvailable();
  m_pending = true;
  // What the person had stays the content to restore, whatever this write is reported as.
  m_clipboard.holdRestoreSnapshot();
  // Armed before the write: a server that reports the write while it happens confirms it.
  if (confirms) {
    m_awaitingConfirmation = true;
    m_confirmationTimer.start();
  }
  if (!m_clipboard.copyContent(content, options)) {
    m_awaitingConfirmation = false;
    m_confirmationTimer.stop();
    m_pending = false;
    m_clipboard.releaseRestoreSnapshot();
    return false;
  }
  if (!confirms)
    afterClipboardWrite();
  return true;
}

void PasteService::confirmed() {
  // The first observation after a request counts; later ones find the flag cleared and start no
  // second paste.
  if (!m_awaitingConfirmation)
    return;
  m_awaitingConfirmation = false;
  m_confirmationTimer.stop();
  afterClipboardWrite();
}

void PasteService::confirmationTimedOut() {
  if (!m_awaitingConfirmation)
    return;
  m_awaitingConfirmation = false;
  qCWarning(lcPaste) << "Paste: clipboard write was not confirmed in time, pasting anyway";
  afterClipboardWrite();
}

void PasteService::afterClipboardWrite() {
  if (!m_pending)
    return;
  // Three waits: 30 ms when the target already has the focus, polling when focus can be followed,
  // and a blind 150 ms when it cannot.
  if (m_immediate) {
    schedulePaste(kFocusedDelayMs);
  } else if (m_windowManager.provider()->canTrackFocus()) {
    m_pollCount = 0;
    m_focusPollTimer.start();
  } else {
    schedulePaste(kUntrackedDelayMs);
  }
}

void PasteService::pollFocus() {
  ++m_pollCount;
  // While a window of the program has the focus no outside window is looked up; such a window ends
  // the polling only if it is marked as a paste target.
  const WindowManager::WindowPtr candidate =
      ownWindowHasFocus() ? nullptr : m_windowManager.focusedExternalWindow();
  if (candidate || ownWindowIsPasteTarget()) {
    m_focusPollTimer.stop();
    schedulePaste(kFocusedDelayMs);
  } else if (m_pollCount >= kMaxPolls) {
    // Reached after 1000 polls of 5 ms, about five seconds. No keystroke is sent, so the snapshot
    // is released here instead of by a scheduled restore.
    m_focusPollTimer.stop();
    qCWarning(lcPaste) << "Paste: timed out waiting for focus transfer, dropping paste";
    m_pending = false;
    m_clipboard.releaseRestoreSnapshot();
  }
}

void PasteService::schedulePaste(int delayMs) {
  m_keystrokeTimer.setInterval(delayMs);
  m_keystrokeTimer.start();
}

void PasteService::performPaste() {
  if (!m_pending)
    return;
  // Cleared before the backend runs, so a second call for the same request sends nothing.
  m_pending = false;

  WindowManager::WindowPtr target;
  // For a paste into the program's own window the target stays null, and the backend then gets
  // null for both window and application.
  if (!((m_immediate && ownWindowHasFocus()) || ownWindowIsPasteTarget()))
    target = m_windowManager.focusedWindow();
  ApplicationPtr application;
  if (target) {
    application = m_findApp ? m_findApp(target->wmClass()) : nullptr;
    qCInfo(lcPaste).nospace() << "Pasting to " << target->title() << " (class=" << target->wmClass()
                              << ",app=" << (application ? application->id() : QStringLiteral("<none>")) << ") "
                              << m_sinceRequest.elapsed() << " ms after request";
  } else {
    qCInfo(lcPaste) << "Pasting to unknown window" << m_sinceRequest.elapsed() << "ms after request";
  }
  m_backend->paste(target.get(), application.get());
  // Counted from the keystroke, because the target fetches the clipboard only after it has handled
  // the keys.
  m_clipboard.scheduleRestore(kRestoreDelayMs);
}

bool PasteService::ownWindowHasFocus() const { return m_focusWindow() != nullptr; }

bool PasteService::ownWindowIsPasteTarget() const {
  const QWindow *window = m_focusWindow();
  return window && window->property("orvantaPasteTarget").toBool();
}
