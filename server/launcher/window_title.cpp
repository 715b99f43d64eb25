// The launcher window's title; see the header.
#include "server/launcher/window_title.h"

#include "server/views/navigation_controller.h"

#include <QQuickWindow>

#include <utility>

namespace {

// The title waits for this many swapped frames when it changes while the window shows a command:
// the page of the new view is drawn before the window is renamed.
constexpr int kTitleDelayFrames = 2;

} // namespace

WindowTitle::WindowTitle(const NavigationController &navigation, QObject *parent)
    : QObject(parent), m_navigation(navigation) {}

void WindowTitle::setWindow(QQuickWindow *window) {
  m_window = window;
  m_baseTitle = window ? window->title() : QString();
}

void WindowTitle::update() {
  if (!m_window)
    return;
  QString title = m_baseTitle;
  if (!m_navigation.isAtRoot()) {
    if (const AbstractCmd *command = m_navigation.activeCommand())
      title = QStringLiteral("%1 [%2]").arg(m_baseTitle, QString::fromStdString(command->uniqueId().toString()));
  }
  m_pendingTitle.clear();
  if (m_window->title() == title)
    return;
  // Renaming a visible window that already names a command waits for the new page to be drawn.
  if (m_window->isVisible() && m_window->title() != m_baseTitle) {
    m_pendingTitle = title;
    applyPending(kTitleDelayFrames);
    return;
  }
  m_window->setTitle(title);
}

void WindowTitle::applyPending(int framesLeft) {
  // frameSwapped comes from the render side; queued, the handler runs here on the GUI thread.
  connect(
      m_window, &QQuickWindow::frameSwapped, this,
      [this, framesLeft] {
        if (m_pendingTitle.isEmpty() || !m_window)
          return;
        if (framesLeft > 1) {
          applyPending(framesLeft - 1);
          return;
        }
        m_window->setTitle(std::exchange(m_pendingTitle, QString()));
      },
      Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
}
