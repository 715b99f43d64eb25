// The footer toast of an indexer's own scan: one spinner retitled while the scan runs, closed at
// its end, and never in the way of a toast someone else shows; reports from the indexer's thread
// arrive on the GUI thread.
#include "server/app/indexing_toast.h"

#include "server/core/toast_service.h"
#include "tests/support/root/fake_file_indexer.h"
#include "tests/support/temp_profile.h"
#include "tests/support/wait_until.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

class IndexingToastTest : public testing::Test {
protected:
  IndexingToastTest() { connectIndexingToast(indexer, toasts); }

  void report(bool finished, const std::string &below, std::int64_t count) {
    emit indexer.scanStatusChanged({.finished = finished, .path = home / below, .fileCount = count});
  }

  testsupport::TempProfile profile;
  std::filesystem::path home = profile.home().toStdString();
  testsupport::FakeFileIndexer indexer;
  ToastService toasts;
};

TEST_F(IndexingToastTest, OneSpinnerFollowsTheScanAndClosesAtItsEnd) {
  report(false, "Documents", 0);
  Toast *toast = toasts.current();
  ASSERT_TRUE(toast);
  EXPECT_EQ(toast->style(), ToastStyle::dynamic);
  EXPECT_EQ(toast->title(), QStringLiteral("Indexing ~/Documents"));
  EXPECT_EQ(toast->message(), QString());

  int updated = 0;
  QObject::connect(toast, &Toast::updated, [&updated] { ++updated; });
  report(false, "Documents/Photos", 1500);
  EXPECT_EQ(toasts.current(), toast);
  EXPECT_EQ(toast->title(), QStringLiteral("Indexing ~/Documents/Photos"));
  EXPECT_EQ(toast->message(), QStringLiteral("1.5K files"));
  EXPECT_GT(updated, 0);

  report(true, "Documents", 1800);
  EXPECT_EQ(toasts.current(), nullptr);
}

TEST_F(IndexingToastTest, AnotherToastIsNeitherReplacedNorClosed) {
  toasts.success(QStringLiteral("Copied to clipboard"));
  report(false, "Music", 10);
  ASSERT_TRUE(toasts.current());
  EXPECT_EQ(toasts.current()->title(), QStringLiteral("Copied to clipboard"));
  report(true, "Music", 10);
  ASSERT_TRUE(toasts.current());
  EXPECT_EQ(toasts.current()->title(), QStringLiteral("Copied to clipboard"));

  // Once that one is gone the scan shows again; a toast that replaced the spinner stays at the end.
  toasts.clear();
  report(false, "Music", 20);
  ASSERT_TRUE(toasts.current());
  toasts.setToast(QStringLiteral("Installing extension"), ToastStyle::dynamic);
  report(true, "Music", 20);
  ASSERT_TRUE(toasts.current());
  EXPECT_EQ(toasts.current()->title(), QStringLiteral("Installing extension"));
}

TEST_F(IndexingToastTest, ReportsFromTheIndexersThreadAreShownOnTheGuiThread) {
  std::thread([&] { report(false, "Videos", 3); }).join();
  EXPECT_EQ(toasts.current(), nullptr);
  ASSERT_TRUE(testsupport::waitUntil([&] { return toasts.current() != nullptr; }));
  EXPECT_EQ(toasts.current()->title(), QStringLiteral("Indexing ~/Videos"));
  EXPECT_EQ(toasts.current()->message(), QStringLiteral("3 files"));
}

} // namespace
