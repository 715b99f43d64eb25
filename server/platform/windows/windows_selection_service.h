// The text selected in the window the user came from, on Windows. UI Automation is asked first:
// the focused control's text-pattern selection, which leaves the clipboard alone. Otherwise the
// target is made to copy its selection, first with WM_COPY and, when the clipboard does not move,
// with a synthesised Control+C once the target has the keyboard focus; the clipboard is watched
// for up to a second and the user's own content is then written back, marked so that the history
// does not record it.
//
// Control+C is never sent to a console or a terminal: with nothing selected it would interrupt
// the program running there. Such a target that ignores WM_COPY gives no text.
//
// At most one clipboard capture runs at a time. A capture that had to bring the target to the
// front lends the foreground away; isForegroundLent tells the launcher, for one second after each
// switch, that losing the focus was no choice of the user's.
//
// GUI thread only: the automation calls, the WM_COPY send (bounded to 50 ms), the poll timer.
#pragma once

#include "server/desktop/abstract_selection_service.h"

#include <QPointer>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class ClipboardService;
class QTimer;
class WindowManager;

class WindowsSelectionService : public AbstractSelectionService {
  Q_OBJECT

public:
  // Whether the application that owns windows of this class (an executable path or application
  // id) is a terminal.
  using TerminalLookup = std::function<bool(const QString &windowClass)>;
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  static inline const QString kUnableError = QStringLiteral("Unable to get selected text");
  static inline const QString kBusyError = QStringLiteral("A selection capture is already in progress");
  static constexpr int kPollIntervalMs = 10;
  static constexpr int kFocusWaitMs = 400;
  static constexpr int kCopyWaitMs = 1000;
  static constexpr int kCopyMessageTimeoutMs = 50;
  static constexpr std::chrono::milliseconds kForegroundLendTime{1000};
  // The last key of the copy keystroke: a code that no key produces.
  static constexpr unsigned kCopyEndKey = 0xFF;

  // Neither is owned; both outlive the service.
  WindowsSelectionService(ClipboardService &clipboard, WindowManager &windowManager, TerminalLookup isTerminal = {},
                          QObject *parent = nullptr);
  ~WindowsSelectionService() override;

  QFuture<std::expected<QString, QString>> getSelectedText() override;
  bool isForegroundLent() const override;

  // For tests: a clock of their own, and the capture's polls driven by hand (advanceCapture, one
  // poll interval each) instead of by the timer.
  void setClock(Clock clock) { m_clock = std::move(clock); }
  void setManualPolling(bool manual) { m_manualPolling = manual; }
  // Runs one poll of the capture under way; false when none is.
  bool advanceCapture();
  bool captureInProgress() const { return m_captureInProgress; }

private:
  struct CopyState;

  // The handles as integers, so that the header needs no platform types.
  QFuture<std::expected<QString, QString>> startClipboardCapture(std::uintptr_t target, std::uintptr_t focus,
                                                                 bool terminal);
  void pollCopyState();
  void finishCapture(const std::expected<QString, QString> &result);
  void lendForeground();

  ClipboardService &m_clipboard;
  WindowManager &m_windowManager;
  TerminalLookup m_isTerminal;
  Clock m_clock;
  std::optional<std::chrono::steady_clock::time_point> m_foregroundLentAt;
  bool m_captureInProgress = false;
  bool m_manualPolling = false;
  std::shared_ptr<CopyState> m_copy;
  QPointer<QTimer> m_timer;
};
