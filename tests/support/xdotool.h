// Real input and window queries on an X display through the xdotool program: keys and pointer
// events go through the XTEST extension, as a user's would.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

namespace testsupport {

class XdoTool {
public:
  explicit XdoTool(QString display) : m_display(std::move(display)) {}

  // Types `text` into the focused window.
  bool type(const QString &text) const;
  // Presses and releases key chords, e.g. "Down", "ctrl+Escape".
  bool key(const QStringList &chords) const;
  // Chords and texts one after the other in one go, `delayMs` between keys, as a person types on
  // without waiting for what the first keys open. An entry that starts with "text:" is typed
  // (letters, digits and spaces), any other is a chord.
  bool typeAhead(const QStringList &chordsAndTexts, int delayMs) const;
  bool keyDown(const QString &key) const;
  bool keyUp(const QString &key) const;
  bool mouseMove(QPoint position) const;
  bool mouseDown(int button = 1) const;
  bool mouseUp(int button = 1) const;

  // Ids of the viewable windows titled exactly `title`.
  QStringList visibleWindows(const QString &title) const;
  // Ids of the viewable windows of process `pid`, titled or not.
  QStringList visibleWindowsOf(qint64 pid) const;
  // Gives `window` the keyboard focus, as a program that sets it does.
  bool focus(const QString &window) const;
  // The window that has the keyboard focus; empty when none can be read.
  QString focusedWindow() const;
  // A window's frame on the screen (root coordinates); none when it cannot be read.
  std::optional<QRect> geometry(const QString &window) const;
  // Resizes `window` as a window manager or a person's drag does, whatever its size hints say.
  bool resize(const QString &window, QSize size) const;
  // The window that `window` is a transient of (its WM_TRANSIENT_FOR), named as xdotool names
  // windows; empty when it has none.
  QString transientFor(const QString &window) const;
  // The root's child windows, the top of the stack first, named as xdotool names windows.
  QStringList stackFromTop() const;
  // The screen's size; none when the display takes no client.
  std::optional<QSize> displaySize() const;

  // The last call's standard error, for a failure message.
  QString lastError() const { return m_lastError; }

private:
  bool run(const QStringList &arguments, QByteArray *output = nullptr) const;

  QString m_display;
  mutable QString m_lastError;
};

} // namespace testsupport
