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

// How many connections the clipboard's dataChanged has. QObject::receivers is protected; a pointer
// to it taken through a class of our own calls it on any object.
int clipboardReceivers() {
  struct Receivers : QObject {
    static int of(const QObject *sender) { return (sender->*&Receivers::receivers)(SIGNAL(dataChanged())); }
  };
  return Receivers::of(QGuiApplication::clipboard());
}

// Every item of `window`: those under its content item, and those its objects hold that are in no
// scene, as a closed pop-up's content is: a pop-up takes its items out of the window while it is
// closed, yet its inputs still follow the clipboard. A window within it counts on its own.
template <typename Visit> void forEachItem(QQuickWindow *window, Visit visit) {
  std::vector<QObject *> pending{window};
  while (!pending.empty()) {
    QObject *object = pending.back();
    pending.pop_back();
    auto *item = qobject_cast<QQuickItem *>(object);
    if (item) {
      visit(item);
      const QList<QQuickItem *> children = item->childItems();
      pending.insert(pending.end(), children.begin(), children.end());
    }
    // An item in a scene is reached from its parent item; one in none, only from its owner.
    for (QObject *child : object->children()) {
      auto *childItem = qobject_cast<QQuickItem *>(child);
      if (childItem ? !childItem->parentItem() : !child->isWindowType())
        pending.push_back(child);
    }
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
  // The inputs' own connections come after this one when they were made later, and one taken
  // while the signal is being delivered is skipped: no input asks for this change. Within a pass
  // the inputs are looked for again only when a connection came since, as one made by an input
  // created during the pass: a flood's pass may hold thousands of changes.
  if (m_passQueued) {
    if (clipboardReceivers() != m_receivers)
      detachAll();
    return;
  }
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
    forEachItem(window, [this](QQuickItem *item) { detach(item); });
  }
  m_receivers = clipboardReceivers();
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
  forEachItem(window, [this](QQuickItem *item) { refreshItem(item); });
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
