// Pastes content into the window the user worked in before the launcher came up: the content goes
// on the clipboard, the service waits until the clipboard server has seen the write (at most
// 400 ms) and until the focus has left the program's own window (at most 1000 polls of 5 ms),
// then the backend sends the keystroke and the clipboard is asked to put the user's own content
// back 800 ms later. Callers get their answer at once; the paste follows on timers.
//
// At most one paste is in flight: a new request stops the timers of the one before, which is then
// never pasted. A paste dropped for want of focus leaves its content on the clipboard.
//
// GUI thread only: the calls, the clipboard's signal and every timer.
#pragma once

#include "server/clipboard/abstract_clipboard_server.h"
#include "server/clipboard/abstract_paste_service.h"
#include "server/clipboard/clipboard_selection.h"
#include "server/desktop/abstract_application.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>

class ClipboardService;
class QWindow;
class WindowManager;

class PasteService : public QObject {
public:
  // The application that owns windows of this class or with this id; null when unknown.
  using AppLookup = std::function<ApplicationPtr(const QString &windowClass)>;
  // The program's window that has the focus, or null; a seam for tests.
  using FocusWindow = std::function<QWindow *()>;

  static constexpr int kPollIntervalMs = 5;
  static constexpr std::int32_t kMaxPolls = 1000;
  static constexpr int kConfirmationTimeoutMs = 400;
  static constexpr int kFocusedDelayMs = 30;
  static constexpr int kUntrackedDelayMs = 150;
  static constexpr int kRestoreDelayMs = 800;

  // The clipboard and the window manager are not owned and outlive the service.
  PasteService(ClipboardService &clipboard, WindowManager &windowManager, AppLookup findApp,
               std::unique_ptr<AbstractPasteService> backend, QObject *parent = nullptr);
  ~PasteService() override;

  // True when the content is on the clipboard and the paste is under way. `immediate`: the target
  // already has the focus, so no focus transfer is awaited.
  bool pasteContent(const ClipboardContent &content, const ClipboardCopyOptions &options, bool immediate);
  bool supportsPaste() const;

  void setFocusWindowSource(FocusWindow source) { m_focusWindow = std::move(source); }

  // For tests: the timers as they are armed.
  const QTimer &focusPollTimer() const { return m_focusPollTimer; }
  const QTimer &confirmationTimer() const { return m_confirmationTimer; }
  const QTimer &keystrokeTimer() const { return m_keystrokeTimer; }
  std::int32_t pollCount() const { return m_pollCount; }

private:
  void confirmed();
  void confirmationTimedOut();
  void afterClipboardWrite();
  void pollFocus();
  void schedulePaste(int delayMs);
  void performPaste();
  bool ownWindowHasFocus() const;
  // The focused window of the program carries "orvantaPasteTarget" set to true.
  bool ownWindowIsPasteTarget() const;

  ClipboardService &m_clipboard;
  WindowManager &m_windowManager;
  AppLookup m_findApp;
  std::unique_ptr<AbstractPasteService> m_backend;
  FocusWindow m_focusWindow;
  bool m_immediate = false;
  bool m_pending = false;
  bool m_awaitingConfirmation = false;
  QTimer m_focusPollTimer;
  QTimer m_confirmationTimer;
  QTimer m_keystrokeTimer;
  QElapsedTimer m_sinceRequest;
  std::int32_t m_pollCount = 0;
};
