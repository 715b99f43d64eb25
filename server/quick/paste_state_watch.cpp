#include "server/quick/paste_state_watch.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMetaMethod>
#include <QQuickItem>
#include <QQuickWindow>

#include <iterator>
#include <utility>
#include <vector>

namespace {

// The slot through which Qt's text inputs follow the clipboard: TextInput's and TextEdit's alike.
// Looked up by the C++ class, never cached by an item's own type: a QML component's type goes when
// the component cache is trimmed, and another may take its address.
QMetaMethod pasteSlot(const QObject *item) {
  static const char *const classes[] = {"QQuickTextInput", "QQuickTextEdit"};
  static QMetaMethod methods[std::size(classes)];
  for (std::size_t i = 0; i < std::size(classes); ++i) {
    if (!item->inherits(classes[i]))
      continue;
    if (!methods[i].isValid()) {
      const int index = item->metaObject()->indexOfSlot("q_canPasteChanged()");
      // The method belongs to the class that declares it, which lives as long as the program.
      if (index >= 0)
        methods[i] = item->metaObject()->method(index);
    }
    return methods[i];
  }
  return {};
}

QMetaMethod dataChangedSignal() { return QMetaMethod::fromSignal(&QClipboard::dataChanged); }

// Every item under `root`, `root` included.
template <typename Visit> void forEachItem(QQuickItem *root, Visit visit) {
  std::vector<QQuickItem *> pending{root};
  while (!pending.empty()) {
    QQuickItem *item = pending.back();
    pending.pop_back();
    visit(item);
    const QList<QQuickItem *> children = item->childItems();
    pending.insert(pending.end(), children.begin(), children.end());
  }
}

} // namespace

PasteStateWatch::PasteStateWatch(QObject *parent) : QObject(parent) {
  connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, &PasteStateWatch::clipboardChanged);
  detachAll();
}

PasteStateWatch::~PasteStateWatch() = default;

void PasteStateWatch::clipboardChanged() {
  ++m_changes;
  m_changedInPass = true;
  if (m_passQueued)
    return;
  // The inputs' own connections come after this one when they were made later, and one taken
  // while the signal is being delivered is skipped: no input asks for this change.
  m_passQueued = true;
  detachAll();
  QMetaObject::invokeMethod(this, &PasteStateWatch::endPass, Qt::QueuedConnection);
}

void PasteStateWatch::endPass() {
  m_passQueued = false;
  if (!std::exchange(m_changedInPass, false))
    return;
  for (const QPointer<QQuickWindow> &window : std::as_const(m_windows))
    if (window && window->isVisible())
      refresh(window);
}

void PasteStateWatch::detachAll() {
  m_windows.removeIf([](const QPointer<QQuickWindow> &window) { return window.isNull(); });
  for (QWindow *candidate : QGuiApplication::allWindows()) {
    auto *window = qobject_cast<QQuickWindow *>(candidate);
    if (!window)
      continue;
    if (!m_windowChanges.contains(window)) {
      m_windowChanges.insert(window, m_changes);
      m_windows.append(window);
      connect(window, &QWindow::visibleChanged, this,
              [this, window](bool visible) { windowVisibilityChanged(window, visible); });
      connect(window, &QObject::destroyed, this, [this, window] { m_windowChanges.remove(window); });
    }
    forEachItem(window->contentItem(), [this](QQuickItem *item) { detach(item); });
  }
}

void PasteStateWatch::detach(QQuickItem *item) {
  if (m_detached.contains(item))
    return;
  const QMetaMethod slot = pasteSlot(item);
  if (!slot.isValid())
    return;
  QObject::disconnect(QGuiApplication::clipboard(), dataChangedSignal(), item, slot);
  m_detached.insert(item);
  connect(item, &QObject::destroyed, this, [this, item] { m_detached.remove(item); });
}

void PasteStateWatch::refresh(QQuickWindow *window) {
  m_windowChanges.insert(window, m_changes);
  ++m_refreshes;
  forEachItem(window->contentItem(), [this](QQuickItem *item) { refreshItem(item); });
}

void PasteStateWatch::refreshItem(QQuickItem *item) {
  const QMetaMethod slot = pasteSlot(item);
  if (!slot.isValid())
    return;
  detach(item);
  // The first input asks the clipboard; the others read the answer the platform keeps.
  slot.invoke(item, Qt::DirectConnection);
}

void PasteStateWatch::windowVisibilityChanged(QQuickWindow *window, bool visible) {
  if (!visible || m_windowChanges.value(window) == m_changes)
    return;
  // Not inside the show: the question may wait for another program.
  QMetaObject::invokeMethod(this, [this, guard = QPointer<QQuickWindow>(window)] {
    if (guard && guard->isVisible() && m_windowChanges.value(guard) != m_changes)
      refresh(guard);
  }, Qt::QueuedConnection);
}
