// The launcher window's title: its own name, with the command it shows in brackets; a rename of a
// visible window waits until the new view's page has been drawn.
#include "server/launcher/launcher_window.h"

#include "server/core/application_context.h"
#include "server/views/navigation_controller.h"

#include <QQuickWindow>

#include <utility>

namespace {

// The title waits for this many swapped frames when it changes while the window shows a command:
// the page of the new view is drawn before the window is renamed.
constexpr int kTitleDelayFrames = 2;

} // namespace

void LauncherWindow::updateWindowTitle() {
  if (!m_window)
    return;
  const NavigationController *navigation = m_context.navigation;
  QString title = m_baseTitle;
  if (!navigation->isAtRoot()) {
    if (const AbstractCmd *command = navigation->activeCommand())
      title = QStringLiteral("%1 [%2]").arg(m_baseTitle, QString::fromStdString(command->uniqueId().toString()));
  }
  m_pendingTitle.clear();
  if (m_window->title() == title)
    return;
  // Renaming a visible window that already names a command waits for the new page to be drawn.
  if (m_window->isVisible() && m_window->title() != m_baseTitle) {
    m_pendingTitle = title;
    applyPendingTitle(kTitleDelayFrames);
    return;
  }
  m_window->setTitle(title);
}

void LauncherWindow::applyPendingTitle(int framesLeft) {
  // frameSwapped comes from the render side; queued, the handler runs here on the GUI thread.
  connect(
      m_window, &QQuickWindow::frameSwapped, this,
      [this, framesLeft] {
        if (m_pendingTitle.isEmpty() || !m_window)
          return;
        if (framesLeft > 1) {
          applyPendingTitle(framesLeft - 1);
          return;
        }
        m_window->setTitle(std::exchange(m_pendingTitle, QString()));
      },
      Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
}
