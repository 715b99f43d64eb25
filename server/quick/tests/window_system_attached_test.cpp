// The attached window-system types: the window material and the shortcut inhibitor follow their
// item from window to window through a backend, the null backends change nothing, and the popup
// placement writes the positioner hints on a popup's own window.
#include "server/quick/popup_positioner.h"
#include "server/quick/shortcut_inhibitor.h"
#include "server/quick/window_material.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A backend that is available and writes down every call.
class RecordingMaterialBackend : public WindowMaterialBackend {
public:
  // Both calls below answer true, so the attached type under test meets a backend that never turns
  // a request down.
  bool isAvailable() override { return true; }
  // The region is copied into the record, because the reference need not outlive the call.
  bool applyMaterial(QWindow *window, int radius, const QRect &region) override {
    calls.push_back({"apply", window, radius, region});
    return true;
  }
  // A clear carries neither radius nor region; they are recorded as 0 and an empty rectangle so
  // both kinds of call fit one list.
  bool clearMaterial(QWindow *window) override {
    calls.push_back({"clear", window, 0, {}});
    return true;
  }

  // The window is held as a bare address to compare with; the record does not keep it alive.
  struct Call {
    std::string what;
    QWindow *window;
    int radius;
    QRect region;
  };
  // In order of arrival. Tests empty it between steps, so that the indexes after each step start
  // at 0 again.
  std::vector<Call> calls;
};

// Keeps inhibits and releases in one list, so a test can check their order against each other and
// not only their number.
class RecordingInhibitManager : public AbstractShortcutInhibitManager {
public:
  bool isAvailable() override { return true; }
  bool inhibit(QWindow *window) override {
    calls.push_back({"inhibit", window});
    return true;
  }
  void release(QWindow *window) override { calls.push_back({"release", window}); }

  struct Call {
    std::string what;
    QWindow *window;
    // Lets a test compare the whole list with an expected one in a single check; windows are equal
    // when their addresses are.
    bool operator==(const Call &) const = default;
  };
  std::vector<Call> calls;
};

// create() makes the platform window without showing it. Material is applied only once that
// surface exists, so tests that are not about the waiting start from here.
std::unique_ptr<QQuickWindow> createdWindow(QRect geometry = {100, 100, 300, 200}) {
  auto window = std::make_unique<QQuickWindow>();
  window->setGeometry(geometry);
  window->create();
  return window;
}

// The holders are process-wide: each test installs its own and takes it away again.
template <typename Holder> class HolderScope {
public:
  // Only the address is installed. The holder has to be declared before its scope: locals go in
  // reverse order, so the pointer is reset before the holder is destroyed.
  HolderScope(Holder &holder, void (*set)(Holder *)) : m_set(set) { set(&holder); }
  ~HolderScope() { m_set(nullptr); }

private:
  void (*m_set)(Holder *);
};

TEST(WindowMaterialTest, NullBackendOnlySignals) {
  WindowMaterialHolder holder{std::make_unique<NullWindowMaterialBackend>()};
  HolderScope scope(holder, setWindowMaterialHolder);
  auto window = createdWindow();
  // The attached object comes back as a plain QObject, hence the cast. Here it is attached to the
  // window itself, in other tests to an item inside one.
  auto *material = qobject_cast<WindowMaterialAttached *>(WindowMaterial::qmlAttachedProperties(window.get()));
  QSignalSpy enabled(material, &WindowMaterialAttached::enabledChanged);
  QSignalSpy radius(material, &WindowMaterialAttached::radiusChanged);
  QSignalSpy region(material, &WindowMaterialAttached::regionChanged);

  material->setEnabled(true);
  material->setRadius(12);
  material->setRadius(12);
  // The first assignment signals although it equals the default; a repeat does not.
  material->setRegion(QRect());
  material->setRegion(QRect());
  material->setRegion(QRect(0, 0, 10, 10));
  // Each setter signals once per change even though nothing can be drawn: the second radius of 12
  // is silent, and of the three regions the repeated empty one is.
  EXPECT_EQ(enabled.count(), 1);
  EXPECT_EQ(radius.count(), 1);
  EXPECT_EQ(region.count(), 2);
  EXPECT_FALSE(material->supportsRegionalBlur());
}

TEST(WindowMaterialTest, FollowsItsItemToAnotherWindow) {
  auto backend = std::make_unique<RecordingMaterialBackend>();
  // Taken before the move below: the holder then owns the backend, but the object stays at its
  // address, so the reference holds for as long as the holder lives.
  RecordingMaterialBackend &calls = *backend;
  WindowMaterialHolder holder{std::move(backend)};
  HolderScope scope(holder, setWindowMaterialHolder);
  auto first = createdWindow({0, 0, 300, 200});
  auto second = createdWindow({0, 0, 640, 480});
  QQuickItem item(first->contentItem());
  auto *material = new WindowMaterialAttached(&item);
  EXPECT_TRUE(material->supportsRegionalBlur());

  // Without a region the whole window is blurred; nothing is cleared that was never applied.
  material->setRadius(8);
  // The material is still off, so a new radius is only remembered; the apply after setEnabled()
  // carries the 8.
  EXPECT_TRUE(calls.calls.empty());
  material->setEnabled(true);
  // An assertion and not an expectation, since the lines after it index into the list.
  ASSERT_EQ(calls.calls.size(), 1u);
  EXPECT_EQ(calls.calls[0].what, "apply");
  EXPECT_EQ(calls.calls[0].window, first.get());
  EXPECT_EQ(calls.calls[0].radius, 8);
  EXPECT_EQ(calls.calls[0].region, QRect(0, 0, 300, 200));

  calls.calls.clear();
  // Moving the item to the other window's content item changes its window. The first window has to
  // be cleared before the second is applied, which the two indexes check.
  item.setParentItem(second->contentItem());
  ASSERT_EQ(calls.calls.size(), 2u);
  EXPECT_EQ(calls.calls[0].what, "clear");
  EXPECT_EQ(calls.calls[0].window, first.get());
  EXPECT_EQ(calls.calls[1].what, "apply");
  EXPECT_EQ(calls.calls[1].window, second.get());
  EXPECT_EQ(calls.calls[1].region, QRect(0, 0, 640, 480));

  // A set region replaces the whole window; switching off clears the material once.
  calls.calls.clear();
  // Three changes but two calls: the region applies again at once, switching off clears, and the
  // radius set while off calls nothing.
  material->setRegion(QRect(5, 5, 50, 20));
  material->setEnabled(false);
  material->setRadius(4);
  ASSERT_EQ(calls.calls.size(), 2u);
  EXPECT_EQ(calls.calls[0].region, QRect(5, 5, 50, 20));
  EXPECT_EQ(calls.calls[1].what, "clear");
}

TEST(WindowMaterialTest, WaitsForThePlatformSurface) {
  auto backend = std::make_unique<RecordingMaterialBackend>();
  RecordingMaterialBackend &calls = *backend;
  WindowMaterialHolder holder{std::move(backend)};
  HolderScope scope(holder, setWindowMaterialHolder);
  // Not made by createdWindow(), because this test needs a window that has no platform surface
  // yet.
  QQuickWindow window;
  window.resize(100, 50);
  auto *material = new WindowMaterialAttached(&window);
  material->setEnabled(true);
  EXPECT_TRUE(calls.calls.empty());
  window.create();
  ASSERT_EQ(calls.calls.size(), 1u);
  EXPECT_EQ(calls.calls[0].region, QRect(0, 0, 100, 50));
  // A new surface gets the material again.
  window.destroy();
  // The list was not emptied, so 2 is the first apply plus a single further call for the destroy
  // and create together.
  window.create();
  EXPECT_EQ(calls.calls.size(), 2u);
}

TEST(ShortcutInhibitorTest, HoldsTheTopOfTheTransientChainAndFollowsTheItem) {
  auto manager = std::make_unique<RecordingInhibitManager>();
  RecordingInhibitManager &calls = *manager;
  ShortcutInhibitorHolder holder{std::move(manager)};
  HolderScope scope(holder, setShortcutInhibitorHolder);
  auto main = createdWindow();
  auto dialog = createdWindow();
  // Set before the inhibitor is switched on, so the chain from the dialog up to main already
  // stands when the window to inhibit is looked for.
  dialog->setTransientParent(main.get());
  auto unrelated = createdWindow();
  QQuickItem item(dialog->contentItem());
  auto *inhibitor = new ShortcutInhibitorAttached(&item);

  inhibitor->setEnabled(true);
  using Call = RecordingInhibitManager::Call;
  // The item sits in the dialog, yet the inhibit goes to main, the top of the dialog's chain.
  EXPECT_EQ(calls.calls, (std::vector<Call>{{"inhibit", main.get()}}));
  item.setParentItem(unrelated->contentItem());
  // The old window is released before the new one is inhibited. The unrelated window has no
  // transient parent, so it is the top of its own chain.
  EXPECT_EQ(calls.calls, (std::vector<Call>{{"inhibit", main.get()}, {"release", main.get()},
                                             {"inhibit", unrelated.get()}}));
  inhibitor->setEnabled(false);
  EXPECT_EQ(calls.calls.back(), (Call{"release", unrelated.get()}));
}

TEST(ShortcutInhibitorTest, DummyManagerChangesNothing) {
  ShortcutInhibitorHolder holder{std::make_unique<DummyShortcutInhibitManager>()};
  HolderScope scope(holder, setShortcutInhibitorHolder);
  auto window = createdWindow();
  auto *inhibitor = new ShortcutInhibitorAttached(window.get());
  QSignalSpy changes(inhibitor, &ShortcutInhibitorAttached::enabledChanged);
  inhibitor->setEnabled(true);
  inhibitor->setEnabled(true);
  // The property changes and signals with the dummy as well; the second assignment is no change.
  EXPECT_EQ(changes.count(), 1);
}

// What PopupPositioner reads of a QML Popup.
class FakePopup : public QObject {
  Q_OBJECT
  Q_PROPERTY(QQuickItem *contentItem READ contentItem NOTIFY contentItemChanged)
  Q_PROPERTY(QQuickItem *parent READ parentItem CONSTANT)
  Q_PROPERTY(QQuickItem *anchorItem MEMBER anchorItem)

public:
  QQuickItem *contentItem() const { return content; }
  QQuickItem *parentItem() const { return parentOfPopup; }
  // Signals on every call, without comparing. This is the only notice the class gives of a new
  // content item.
  void setContentItem(QQuickItem *item) {
    content = item;
    emit contentItemChanged();
  }

  QQuickItem *content = nullptr;
  QQuickItem *parentOfPopup = nullptr;
  // Has no notify signal, so after setting it a test needs another change, such as a new
  // alignment, before the placement is worked out again.
  QQuickItem *anchorItem = nullptr;

signals:
  void contentItemChanged();
};

TEST(PopupPositionerTest, AlignmentGivesAnchorAndGravity) {
  auto main = createdWindow({0, 0, 400, 300});
  QQuickItem button(main->contentItem());
  button.setPosition({10.4, 20.6});
  button.setSize({50, 30});
  auto popupWindow = std::make_unique<QQuickWindow>();
  popupWindow->setFlags(Qt::Popup);
  QQuickItem content(popupWindow->contentItem());
  FakePopup popup;
  popup.parentOfPopup = &button;
  popup.setContentItem(&content);
  auto *placement = new PopupPositionerAttached(&popup);

  // A property that was never set reads as no edges, the same as a centred placement.
  const auto edges = [&](const char *name) { return popupWindow->property(name).value<Qt::Edges>(); };
  // The default alignment, AlignLeft.
  EXPECT_EQ(edges("_q_waylandPopupAnchor"), Qt::BottomEdge | Qt::LeftEdge);
  // Anchored at the button's bottom left corner and growing down and to the right, so the left
  // edges line up.
  EXPECT_EQ(edges("_q_waylandPopupGravity"), Qt::BottomEdge | Qt::RightEdge);
  EXPECT_EQ(popupWindow->property("_q_waylandPopupConstraintAdjustment").toInt(), 11);
  // Rounded to whole pixels: 10.4 becomes 10 and 20.6 becomes 21.
  EXPECT_EQ(popupWindow->property("_q_waylandPopupAnchorRect").toRect(), QRect(10, 21, 50, 30));

  // Aligning right anchors on the right edge and grows left, while top or bottom is the same side
  // in both. No edges means the centre.
  const struct {
    Qt::Alignment alignment;
    Qt::Edges anchor;
    Qt::Edges gravity;
  } cases[] = {
      {Qt::AlignHCenter | Qt::AlignTop, Qt::TopEdge, Qt::TopEdge},
      {Qt::AlignRight | Qt::AlignBottom, Qt::BottomEdge | Qt::RightEdge, Qt::BottomEdge | Qt::LeftEdge},
      {Qt::AlignRight | Qt::AlignVCenter, Qt::RightEdge, Qt::LeftEdge},
      {Qt::AlignCenter, {}, {}},
  };
  // One placement goes through all rows, so each also checks that the hints of the row before are
  // replaced.
  for (const auto &c : cases) {
    placement->setAlignment(c.alignment);
    EXPECT_EQ(edges("_q_waylandPopupAnchor"), c.anchor) << c.alignment;
    EXPECT_EQ(edges("_q_waylandPopupGravity"), c.gravity) << c.alignment;
  }

  // An anchor item gives the rectangle its top and height.
  QQuickItem field(main->contentItem());
  field.setPosition({200, 100});
  field.setSize({80, 24});
  popup.anchorItem = &field;
  placement->setAlignment(Qt::AlignLeft);
  // Left and width, 10 and 50, are still the button's; top and height, 100 and 24, are the
  // field's.
  EXPECT_EQ(popupWindow->property("_q_waylandPopupAnchorRect").toRect(), QRect(10, 100, 50, 24));
}

TEST(PopupPositionerTest, NoHintsUntilThePopupHasAPopupWindow) {
  auto plain = createdWindow();
  QQuickItem content(plain->contentItem());
  FakePopup popup;
  popup.setContentItem(&content);
  new PopupPositionerAttached(&popup);
  // The content has a window, but an ordinary one, so the property is not even created.
  EXPECT_FALSE(plain->property("_q_waylandPopupAnchor").isValid());

  auto popupWindow = std::make_unique<QQuickWindow>();
  popupWindow->setFlags(Qt::Popup);
  // The popup signals nothing here: the item's own change of window is what brings the hints. This
  // window was never created, so they do not wait for a platform surface.
  content.setParentItem(popupWindow->contentItem());
  EXPECT_TRUE(popupWindow->property("_q_waylandPopupAnchor").isValid());

  // A new content item is followed; the old one is let go.
  auto otherPopupWindow = std::make_unique<QQuickWindow>();
  // A tool tip window gets the hints just as a pop-up does.
  otherPopupWindow->setFlags(Qt::ToolTip);
  QQuickItem otherContent(otherPopupWindow->contentItem());
  popup.setContentItem(&otherContent);
  EXPECT_TRUE(otherPopupWindow->property("_q_waylandPopupAnchor").isValid());
}

TEST(PopupPositionerTest, AvailableGeometryIsTheScreenInItemCoordinates) {
  FakePopup popup;
  auto *placement = new PopupPositionerAttached(&popup);
  QQuickItem loose;
  EXPECT_TRUE(placement->availableGeometry(nullptr).isNull());
  // An item outside any window has no screen to measure, and gives the same null rectangle as no
  // item.
  EXPECT_TRUE(placement->availableGeometry(&loose).isNull());

  auto window = createdWindow({100, 50, 300, 200});
  QQuickItem item(window->contentItem());
  item.setPosition({20, 10});
  const QRect available = window->screen()->availableGeometry();
  const QRectF geometry = placement->availableGeometry(&item);
  EXPECT_EQ(geometry.size(), QSizeF(available.size()));
  // Only the origin moves. With the window at 100,50, the item at 20,10 in it and a screen area
  // starting at 0,0, the result starts at -120,-60.
  EXPECT_EQ(geometry.topLeft(), item.mapFromGlobal(available.topLeft()));
}

} // namespace

#include "window_system_attached_test.moc"
