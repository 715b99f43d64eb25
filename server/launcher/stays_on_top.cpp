// Keeps the launcher window above other programs' windows while it shows; see the header.
#include "server/launcher/stays_on_top.h"

#include "server/quick/x11_connection.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <vector>

// Watches the X11 root window's children and restacks the launcher window when another program's
// window covers it. Showing the window resets the raise count and, while the root is not yet
// known, selects the root's substructure events. nativeEventFilter() picks out the events of other
// top-level windows and queues raiseOverCovering(), which restacks the window and then calls
// raiseOwnDialogs(). m_raiseQueued folds a burst of events into one look, and m_raises limits the
// work of one show. Without an X11 connection no filter is installed.
Q_LOGGING_CATEGORY(lcStaysOnTop, "orvanta.launcher.window")

namespace {

#if ORVANTA_X11_FOCUS

using x11::madeHere;
using x11::Reply;

// One of this program's windows, or the frame a window manager put around one.
bool ours(xcb_connection_t *connection, xcb_window_t window) {
  if (madeHere(connection, window))
    return true;
  // A manager's frame has a foreign id, so it is known by a direct child that was made here.
  // Deeper levels are not searched.
  const Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr),
                                           &std::free);
  if (!tree)
    return false;
  const xcb_window_t *children = xcb_query_tree_children(tree.get());
  for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i)
    if (madeHere(connection, children[i]))
      return true;
  return false;
}

// Edges in the root's coordinates, right and bottom lying just outside the window. The comparisons
// are strict, so windows that merely touch do not overlap: one ending at right 100 and one
// starting at left 100 give 100 < 100, false.
struct StackedFrame {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool overlaps(const StackedFrame &other) const {
    return left < other.right && other.left < right && top < other.bottom && other.top < bottom;
  }
};

// X gives x and y at the outer corner of the border but width and height without it, so both
// borders are added: x 10, width 200 and border_width 1 give left 10 and right 212.
StackedFrame frameOf(const xcb_get_geometry_reply_t &geometry) {
  const int border = 2 * geometry.border_width;
  return StackedFrame{geometry.x, geometry.y, geometry.x + geometry.width + border, geometry.y + geometry.height + border};
}

#endif

} // namespace

StaysOnTop::StaysOnTop(QObject *parent) : QObject(parent) {
#if ORVANTA_X11_FOCUS
  if (x11::connection()) {
    QCoreApplication::instance()->installNativeEventFilter(this);
    m_filtering = true;
  }
#endif
}

StaysOnTop::~StaysOnTop() {
  if (m_filtering)
    QCoreApplication::instance()->removeNativeEventFilter(this);
}

void StaysOnTop::setWindow(QWindow *window) {
  if (m_window)
    disconnect(m_window, nullptr, this, nullptr);
  m_window = window;
  if (!window || !m_filtering)
    return;
  connect(window, &QWindow::visibleChanged, this, &StaysOnTop::visibleChanged);
  // A window that is already shown emits no visibleChanged, so it is treated as if it had just
  // appeared.
  if (window->isVisible())
    visibleChanged(true);
}

void StaysOnTop::visibleChanged(bool visible) {
  if (!visible || !m_window)
    return;
  m_raises = 0;
#if ORVANTA_X11_FOCUS
  // The windows that map or move among the root's children, once for the program. (The window's
  // own visibility says nothing here: the server draws a translucent window aside, unobscured.)
  xcb_connection_t *connection = x11::connection();
  if (!connection || m_root != XCB_NONE)
    return;
  const Reply<xcb_query_tree_reply_t> tree(
      xcb_query_tree_reply(connection, xcb_query_tree(connection, xcb_window_t(m_window->winId())), nullptr),
      &std::free);
  if (!tree)
    return;
  m_root = tree->root;
  const Reply<xcb_get_window_attributes_reply_t> attributes(
      xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, m_root), nullptr), &std::free);
  if (!attributes)
    return;
  // Setting the mask replaces the one this connection had on the root. The new bit is added to
  // your_event_mask, or the events already selected there would stop arriving.
  const std::uint32_t mask = attributes->your_event_mask | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  xcb_change_window_attributes(connection, m_root, XCB_CW_EVENT_MASK, &mask);
  xcb_flush(connection);
#endif
}

bool StaysOnTop::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) {
#if ORVANTA_X11_FOCUS
  if (eventType != "xcb_generic_event_t" || !m_window || !m_window->isVisible() || m_raiseQueued ||
      m_raises >= kRaisesPerShow)
    return false;
  const auto *event = static_cast<const xcb_generic_event_t *>(message);
  xcb_window_t parent = XCB_NONE;
  xcb_window_t window = XCB_NONE;
  // The high bit marks an event that a client sent with SendEvent; masked off, it is handled like
  // one from the server.
  switch (event->response_type & 0x7f) {
  case XCB_MAP_NOTIFY: {
    const auto *map = reinterpret_cast<const xcb_map_notify_event_t *>(event);
    parent = map->event;
    window = map->window;
    break;
  }
  case XCB_CONFIGURE_NOTIFY: {
    const auto *configure = reinterpret_cast<const xcb_configure_notify_event_t *>(event);
    parent = configure->event;
    window = configure->window;
    break;
  }
  case XCB_CIRCULATE_NOTIFY: {
    const auto *circulate = reinterpret_cast<const xcb_circulate_notify_event_t *>(event);
    parent = circulate->event;
    window = circulate->window;
    break;
  }
  default:
    return false;
  }
  // The window's own raise comes back as a ConfigureNotify too; passing over it keeps one raise
  // from queueing the next look.
  xcb_connection_t *connection = x11::connection();
  // Another program's window, or a dialog of this one that may have mapped below the window.
  if (parent != m_root || !connection || window == xcb_window_t(m_window->winId()))
    return false;
  // Out of the event's delivery, once for a burst: finding the cover takes a few round trips.
  m_raiseQueued = true;
  QTimer::singleShot(0, this, &StaysOnTop::raiseOverCovering);
#else
  Q_UNUSED(eventType);
  Q_UNUSED(message);
#endif
  return false;
}

void StaysOnTop::raiseOverCovering() {
  // Cleared before any early return, or no later event could queue another look.
  m_raiseQueued = false;
#if ORVANTA_X11_FOCUS
  xcb_connection_t *connection = x11::connection();
  if (!connection || !m_window || !m_window->isVisible() || m_raises >= kRaisesPerShow)
    return;
  const xcb_window_t self = xcb_window_t(m_window->winId());
  const Reply<xcb_query_tree_reply_t> own(xcb_query_tree_reply(connection, xcb_query_tree(connection, self), nullptr),
                                          &std::free);
  // A window that a manager has framed is stacked by the manager.
  if (!own || own->parent != own->root)
    return;
  const Reply<xcb_query_tree_reply_t> tree(
      xcb_query_tree_reply(connection, xcb_query_tree(connection, own->root), nullptr), &std::free);
  const Reply<xcb_get_geometry_reply_t> ownGeometry(
      xcb_get_geometry_reply(connection, xcb_get_geometry(connection, self), nullptr), &std::free);
  if (!tree || !ownGeometry)
    return;
  const StackedFrame frame = frameOf(*ownGeometry);

  // The root's children, bottom first: what lies above the window may cover it.
  const xcb_window_t *children = xcb_query_tree_children(tree.get());
  const int count = xcb_query_tree_children_length(tree.get());
  int at = 0;
  // If the window is not among the children, at ends at count and nothing is collected below.
  while (at < count && children[at] != self)
    ++at;
  struct Above {
    xcb_window_t window;
    xcb_get_window_attributes_cookie_t attributes;
    xcb_get_geometry_cookie_t geometry;
  };
  // All requests are sent before the first reply is awaited, so many windows cost about one round
  // trip instead of two each.
  std::vector<Above> above;
  for (int i = at + 1; i < count; ++i)
    above.push_back({children[i], xcb_get_window_attributes(connection, children[i]),
                     xcb_get_geometry(connection, children[i])});
  xcb_window_t cover = XCB_NONE;
  // The children run upwards, so the last match wins and cover is the topmost covering window:
  // with A and then B covering, it ends as B. ours() is asked last because it may need a query of
  // its own.
  for (const Above &candidate : above) {
    const Reply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(connection, candidate.attributes, nullptr), &std::free);
    const Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(connection, candidate.geometry, nullptr),
                                                   &std::free);
    if (attributes && geometry && attributes->map_state == XCB_MAP_STATE_VIEWABLE &&
        attributes->_class == XCB_WINDOW_CLASS_INPUT_OUTPUT && frameOf(*geometry).overlaps(frame) &&
        !ours(connection, candidate.window))
      cover = candidate.window;
  }
  if (cover != XCB_NONE) {
    // Just above it: a window of this program above that one stays above.
    const std::uint32_t values[] = {cover, XCB_STACK_MODE_ABOVE};
    xcb_configure_window(connection, self, XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, values);
    ++m_raises;
    qCInfo(lcStaysOnTop) << "Launcher: the window raises itself over another program's window that covered it";
  }
  // Runs after the raise, which may have lifted the window over its own dialogs, and also when
  // nothing covered it.
  raiseOwnDialogs();
  xcb_flush(connection);
#endif
}

void StaysOnTop::raiseOwnDialogs() {
#if ORVANTA_X11_FOCUS
  xcb_connection_t *connection = x11::connection();
  if (!connection || !m_window)
    return;
  const xcb_window_t self = xcb_window_t(m_window->winId());
  // The order is asked for afresh: the server handles requests in sequence, so the reply already
  // includes a raise requested just before.
  const Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(connection, xcb_query_tree(connection, m_root), nullptr),
                                           &std::free);
  if (!tree)
    return;
  const xcb_window_t *children = xcb_query_tree_children(tree.get());
  const int count = xcb_query_tree_children_length(tree.get());
  const xcb_window_t *end = children + count;
  const xcb_window_t *selfAt = std::find(children, end, self);
  if (selfAt == end)
    return;
  for (QWindow *dialog : QGuiApplication::topLevelWindows()) {
    // handle() is checked because winId() would create a native window for a dialog that has none
    // yet.
    if (dialog == m_window || !dialog->isVisible() || dialog->transientParent() != m_window || !dialog->handle())
      continue;
    // The root's child that holds it: the dialog itself, or the frame a manager put around it.
    xcb_window_t frame = xcb_window_t(dialog->winId());
    // Climbs one parent at a time until frame is a direct child of the root, since only siblings
    // can be stacked against each other.
    for (;;) {
      const Reply<xcb_query_tree_reply_t> up(xcb_query_tree_reply(connection, xcb_query_tree(connection, frame), nullptr),
                                             &std::free);
      if (!up || up->parent == XCB_NONE)
        break;
      if (up->parent == m_root)
        break;
      frame = up->parent;
    }
    if (std::find(children, selfAt, frame) == selfAt)
      continue; // above the window already, or not among the root's children
    const std::uint32_t values[] = {self, XCB_STACK_MODE_ABOVE};
    xcb_configure_window(connection, frame, XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, values);
    // Counts toward the same kRaisesPerShow as the window's own raises.
    ++m_raises;
    qCInfo(lcStaysOnTop) << "Launcher: a dialog of the window that lay below it is raised above it";
  }
#endif
}
