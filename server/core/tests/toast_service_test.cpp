// The toast service as the footer sees it: the order of its announcements, which toast each one
// names, and when a toast goes away by itself. Hide timers are read or fired, never waited out.
#include "server/core/toast_service.h"

#include "server/core/text_preview.h"
#include "tests/support/wait_until.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <utility>
#include <vector>

namespace {

// Every announcement in order: the toast shown, or null for toastHidden().
class Announcements {
public:
  explicit Announcements(ToastService &service) {
    QObject::connect(&service, &ToastService::toastActivated, &m_context,
                     [this](const Toast *toast) { seen.push_back(toast); });
    QObject::connect(&service, &ToastService::toastHidden, &m_context, [this] { seen.push_back(nullptr); });
  }
  std::vector<const Toast *> take() { return std::exchange(seen, {}); }

  std::vector<const Toast *> seen;

private:
  QObject m_context;
};

QTimer *hideTimer(const Toast *toast) { return toast->findChild<QTimer *>(); }

// Runs the deletions that dropped toasts scheduled.
void deleteDroppedToasts() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

TEST(ToastServiceTest, NewToastReplacesTheOldOne) {
  ToastService service;
  service.success(QStringLiteral("First"));
  QPointer<Toast> first = service.current();
  ASSERT_TRUE(first);

  Announcements announcements(service);
  service.failure(QStringLiteral("Second"), QStringLiteral("details"));
  Toast *second = service.current();
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, first.data());
  EXPECT_EQ(announcements.take(), (std::vector<const Toast *>{nullptr, second}));
  EXPECT_EQ(second->title(), "Second");
  EXPECT_EQ(second->message(), "details");
  EXPECT_EQ(second->style(), ToastStyle::danger);

  // The dropped toast's timer fires late, then the event loop deletes it (its destructor asks
  // once more): the second toast stays and nothing is announced.
  ASSERT_TRUE(first);
  EXPECT_TRUE(QMetaObject::invokeMethod(hideTimer(first), "timeout"));
  deleteDroppedToasts();
  EXPECT_TRUE(first.isNull());
  EXPECT_EQ(service.current(), second);
  EXPECT_TRUE(announcements.take().empty());
}

TEST(ToastServiceTest, HideTimerTakesTheToastDown) {
  ToastService service;
  // Every caller's toast stays 2 s.
  for (const auto show : {&ToastService::success, &ToastService::failure}) {
    (service.*show)(QStringLiteral("t"), {});
    const QTimer *timer = hideTimer(service.current());
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(timer->isActive());
    EXPECT_TRUE(timer->isSingleShot());
    EXPECT_EQ(timer->interval(), 2000);
  }

  // A short duration, waited for as an event.
  service.setToast(QStringLiteral("Copied"), ToastStyle::success, {}, 5);
  Announcements announcements(service);
  ASSERT_TRUE(testsupport::waitUntil([&] { return !announcements.seen.empty(); }));
  EXPECT_EQ(announcements.take(), (std::vector<const Toast *>{nullptr}));
  EXPECT_EQ(service.current(), nullptr);
}

TEST(ToastServiceTest, DynamicToastUpdatesInPlaceWithoutTimer) {
  ToastService service;
  service.success(QStringLiteral("Saved"));
  Announcements announcements(service);

  service.dynamic(QStringLiteral("Indexing"), QStringLiteral("1 files"));
  Toast *spinner = service.current();
  ASSERT_NE(spinner, nullptr);
  EXPECT_EQ(spinner->style(), ToastStyle::dynamic);
  EXPECT_EQ(hideTimer(spinner), nullptr);
  EXPECT_EQ(announcements.take(), (std::vector<const Toast *>{nullptr, spinner}));

  // Title then message: one announcement each, always of the same toast.
  service.dynamic(QStringLiteral("Indexing ~"), QStringLiteral("2 files"));
  EXPECT_EQ(service.current(), spinner);
  EXPECT_EQ(spinner->title(), "Indexing ~");
  EXPECT_EQ(spinner->message(), "2 files");
  EXPECT_EQ(announcements.take(), (std::vector<const Toast *>{spinner, spinner}));

  // A dynamic toast stays until its owner asks it to go.
  emit spinner->destroyRequested();
  EXPECT_EQ(service.current(), nullptr);
  EXPECT_EQ(announcements.take(), (std::vector<const Toast *>{nullptr}));
}

TEST(ToastServiceTest, DynamicStyleNeverHidesByItself) {
  ToastService service;
  service.setToast(QStringLiteral("Working"), ToastStyle::dynamic, {}, 1);
  Toast *toast = service.current();
  ASSERT_NE(toast, nullptr);
  EXPECT_EQ(hideTimer(toast), nullptr);
  Announcements announcements(service);
  testsupport::settle(std::chrono::milliseconds(50)); // far past the 1 ms it was given
  EXPECT_EQ(service.current(), toast);
  EXPECT_TRUE(announcements.take().empty());
}

TEST(ToastServiceTest, ClearAlwaysAnnouncesHidden) {
  ToastService service;
  Announcements announcements(service);
  service.clear();
  EXPECT_EQ(announcements.take(), (std::vector<const Toast *>{nullptr}));

  service.success(QStringLiteral("Done"));
  QPointer<Toast> toast = service.current();
  announcements.take();
  service.clear();
  EXPECT_EQ(service.current(), nullptr);
  EXPECT_EQ(announcements.take(), (std::vector<const Toast *>{nullptr}));
  deleteDroppedToasts();
  EXPECT_TRUE(toast.isNull());
  EXPECT_TRUE(announcements.take().empty());
}

// A toast is one line of the footer, whoever sets its texts and however long they are.
TEST(ToastServiceTest, TextsAreCutToOneLine) {
  const QString huge(1 << 20, u'h');
  const QString line = core::shownLine(huge);
  ASSERT_LT(line.size(), 2 * core::kMaxShownLineChars);
  ToastService service;
  service.failure(huge, huge);
  EXPECT_EQ(service.current()->title(), line);
  EXPECT_EQ(service.current()->message(), line);
  service.dynamic(QStringLiteral("Working"), QStringLiteral("a while"));
  service.dynamic(huge, huge);
  EXPECT_EQ(service.current()->title(), line);
  EXPECT_EQ(service.current()->message(), line);
  service.success(QStringLiteral("Saved"), QStringLiteral("Short texts stay whole"));
  EXPECT_EQ(service.current()->title(), QStringLiteral("Saved"));
  EXPECT_EQ(service.current()->message(), QStringLiteral("Short texts stay whole"));
}

} // namespace
