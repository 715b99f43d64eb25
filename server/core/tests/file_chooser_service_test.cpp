/*
 * Drives the file chooser service through its requests and outcome calls, with the test playing
 * the part of the QML dialogs. A request makes the service active, and it stays so until a call
 * such as acceptFallbackSave(), cancel() or notifyFallbackDone() ends it; a second request in
 * between is refused. The fixture writes signals and save completions into one list, so the tests
 * check their order as well as their number. The last tests cover the path helpers, which need no
 * request.
 */
#include "server/core/file_chooser_service.h"

#include <QDir>
#include <QTemporaryDir>
#include <QFileInfo>
#include <QFile>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <memory>
#include <utility>

namespace fs = std::filesystem;

using namespace Qt::StringLiterals;

namespace {

// Records the service's signals, and the completions of save requests, in the order they happen.
class FileChooserTest : public testing::Test {
protected:
  // The "closed" entry carries the flag of dialogClosed: "resume" for true, "leave" for false. No
  // test expects a "selected:" entry, so a stray filesSelected fails the next list comparison.
  FileChooserTest() {
    QObject::connect(&service, &FileChooserService::activeChanged, [this] { events << "active"; });
    QObject::connect(&service, &FileChooserService::dialogOpened, [this] { events << "opened"; });
    QObject::connect(&service, &FileChooserService::dialogClosed,
                     [this](bool resume) { events << (resume ? "closed:resume" : "closed:leave"); });
    QObject::connect(&service, &FileChooserService::filesSelected,
                     [this](const QStringList &paths) { events << "selected:" + paths.join('|'); });
    QObject::connect(&service, &FileChooserService::fallbackSaveRequested, [this](const QUrl &file) {
      events << "save-dialog";
      suggested = file;
    });
  }

  // A completion that records its answer; `slot` tells the answers of two requests apart.
  FileChooserService::SaveCompletion recordInto(std::optional<std::optional<fs::path>> &slot) {
    // The outer optional tells whether an answer came, the inner one whether it holds a path.
    // `slot` is captured by reference and must live until the request ends.
    return [this, &slot](std::optional<fs::path> path) {
      slot = std::move(path);
      events << "completed";
    };
  }

  // Empties the list too, so each check sees just what happened since the last call.
  QStringList takeEvents() { return std::exchange(events, {}); }

  FileChooserService service;
  QStringList events;
  QUrl suggested;
};

TEST_F(FileChooserTest, OpenRequestRunsUntilTheDialogReportsBack) {
  // The return value reads backwards: false means the request was taken and a dialog is to be
  // shown, while true below means it was refused.
  EXPECT_FALSE(service.openDialog(true, false, true)) << "false tells QML to show its own dialog";
  EXPECT_TRUE(service.active());
  EXPECT_EQ(takeEvents(), (QStringList{"active", "opened"}));

  EXPECT_TRUE(service.openDialog(false, true, false)) << "refused while the first dialog shows";
  EXPECT_TRUE(takeEvents().isEmpty());

  service.notifyFallbackDone();
  EXPECT_FALSE(service.active());
  EXPECT_EQ(takeEvents(), (QStringList{"active", "closed:resume"}));

  EXPECT_FALSE(service.openDialog(true, false, false)) << "idle again";
}

TEST_F(FileChooserTest, AcceptedSaveCompletesWithThePathAndLetsTheWindowClose) {
  std::optional<std::optional<fs::path>> answer;
  service.saveFile({"report.csv", fs::path("/data/reports")}, recordInto(answer));
  EXPECT_TRUE(service.active());
  EXPECT_EQ(takeEvents(), (QStringList{"active", "opened", "save-dialog"}));
  // The proposal is the request's folder joined with its file name.
  EXPECT_EQ(suggested, QUrl::fromLocalFile("/data/reports/report.csv"));
  EXPECT_FALSE(answer) << "nothing is answered before the dialog closes";

  service.acceptFallbackSave(QUrl::fromLocalFile("/data/reports/final.csv"));
  ASSERT_TRUE(answer);
  EXPECT_EQ(*answer, fs::path("/data/reports/final.csv"));
  EXPECT_FALSE(service.active());
  // The completion runs before activeChanged and dialogClosed, so the caller has its path before
  // the window hears that the dialog is gone.
  EXPECT_EQ(takeEvents(), (QStringList{"completed", "active", "closed:leave"}));

  service.acceptFallbackSave(QUrl::fromLocalFile("/data/reports/again.csv"));
  EXPECT_TRUE(takeEvents().isEmpty()) << "the request is over";
}

TEST_F(FileChooserTest, RejectedOrCancelledSaveCompletesWithoutPathAndResumesTheWindow) {
  for (const bool reject : {true, false}) {
    SCOPED_TRACE(reject ? "rejected" : "cancelled");
    std::optional<std::optional<fs::path>> answer;
    // The service is the same in both passes, so the second also shows that a rejected save leaves
    // it ready for a new one.
    service.saveFile({"report.csv", fs::path("/data")}, recordInto(answer));
    takeEvents();
    if (reject)
      service.rejectFallbackSave();
    else
      service.cancel();
    ASSERT_TRUE(answer);
    EXPECT_EQ(*answer, std::nullopt);
    EXPECT_FALSE(service.active());
    EXPECT_EQ(takeEvents(), (QStringList{"completed", "active", "closed:resume"}));
  }
}

TEST_F(FileChooserTest, SecondRequestIsRefusedWhileTheFirstDialogShows) {
  std::optional<std::optional<fs::path>> first;
  std::optional<std::optional<fs::path>> second;
  service.saveFile({"a.txt", fs::path("/data")}, recordInto(first));
  takeEvents();

  service.saveFile({"b.txt", fs::path("/elsewhere")}, recordInto(second));
  ASSERT_TRUE(second) << "the second save is answered at once";
  EXPECT_EQ(*second, std::nullopt);
  EXPECT_EQ(takeEvents(), QStringList{"completed"}) << "and opens nothing";
  // The refused request must not replace the first one's proposal.
  EXPECT_EQ(suggested, QUrl::fromLocalFile("/data/a.txt"));
  EXPECT_TRUE(service.openDialog(true, false, false));
  EXPECT_FALSE(first);

  service.acceptFallbackSave(QUrl::fromLocalFile("/data/a.txt"));
  ASSERT_TRUE(first) << "the first save still gets its answer";
  EXPECT_EQ(*first, fs::path("/data/a.txt"));

  // The other way round: a save while an open request runs.
  ASSERT_FALSE(service.openDialog(true, false, false));
  std::optional<std::optional<fs::path>> third;
  service.saveFile({"c.txt", fs::path("/data")}, recordInto(third));
  ASSERT_TRUE(third);
  // Open and save requests shut each other out: one dialog at a time, whichever kind came first.
  EXPECT_EQ(*third, std::nullopt);
}

TEST_F(FileChooserTest, SaveOutcomesWithoutAPendingSaveDoNothing) {
  service.acceptFallbackSave(QUrl::fromLocalFile("/data/a.txt"));
  service.rejectFallbackSave();
  service.cancel();
  // cancel() ends an open request too, so its silence here comes from the service being idle.
  EXPECT_TRUE(takeEvents().isEmpty()) << "idle: not even dialogClosed";

  ASSERT_FALSE(service.openDialog(true, false, false));
  takeEvents();
  // Only the two save outcomes are tried here: cancel() would end the open request, as the next
  // test shows.
  service.acceptFallbackSave(QUrl::fromLocalFile("/data/a.txt"));
  service.rejectFallbackSave();
  EXPECT_TRUE(takeEvents().isEmpty()) << "an open request is not a save";
  EXPECT_TRUE(service.active());
}

TEST_F(FileChooserTest, CancelEndsAnOpenRequestWithoutSelection) {
  ASSERT_FALSE(service.openDialog(true, false, true));
  takeEvents();
  service.cancel();
  EXPECT_FALSE(service.active());
  EXPECT_EQ(takeEvents(), (QStringList{"active", "closed:resume"}));
}

TEST_F(FileChooserTest, SaveWithoutDirectoryProposesTheDownloadFolder) {
  // The completion is left empty, so the service has to cope with having nothing to call when the
  // request ends.
  service.saveFile({"notes.txt", std::nullopt}, {});
  const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
  ASSERT_FALSE(downloads.isEmpty());
  EXPECT_EQ(suggested.toLocalFile(), QDir(downloads).filePath("notes.txt"));
  service.rejectFallbackSave();
  EXPECT_FALSE(service.active()) << "an empty completion still lets the request end";
}

TEST_F(FileChooserTest, NonAsciiNamesSurviveBothWays) {
  std::optional<std::optional<fs::path>> answer;
  // The folder is built from a u8 literal so that its bytes are read as UTF-8 on any platform; the
  // name is a plain string.
  service.saveFile({"résumé 📄.pdf", fs::path(u8"/data/Ünterlagen")}, recordInto(answer));
  EXPECT_EQ(suggested.toLocalFile(), QString::fromUtf8("/data/Ünterlagen/résumé 📄.pdf"));

  service.acceptFallbackSave(QUrl::fromLocalFile(QString::fromUtf8("/data/Ünterlagen/Lebenslauf ü.pdf")));
  ASSERT_TRUE(answer && *answer);
  EXPECT_EQ(**answer, fs::path(u8"/data/Ünterlagen/Lebenslauf ü.pdf"));
}

TEST_F(FileChooserTest, AcceptedUrlThatIsNoLocalFileCountsAsNoChoice) {
  std::optional<std::optional<fs::path>> answer;
  service.saveFile({"a.txt", fs::path("/data")}, recordInto(answer));
  takeEvents();
  // The dialog was accepted, yet the URL names no local path, so the request ends like a rejected
  // one, with "closed:resume".
  service.acceptFallbackSave(QUrl("https://example.com/a.txt"));
  ASSERT_TRUE(answer);
  EXPECT_EQ(*answer, std::nullopt);
  EXPECT_EQ(takeEvents(), (QStringList{"completed", "active", "closed:resume"}));
}

TEST(FileChooserService, DestroyingDropsAPendingSaveUncalled) {
  bool called = false;
  {
    // The inner block destroys the service while the save is still pending.
    FileChooserService service;
    service.saveFile({"a.txt", fs::path("/data")}, [&called](std::optional<fs::path>) { called = true; });
  }
  EXPECT_FALSE(called);
}

TEST(FileChooserService, LocalPathDropsTrailingSeparatorExceptOnRoots) {
  // A trailing separator goes, as in "/home/ann/Downloads/", but "/" alone stays, or the path
  // would be empty. "%20" is decoded to a space, and a URL that is not local gives an empty
  // string.
  const struct {
    const char *url;
    QString path;
  } cases[] = {
      {"file:///home/ann/report.txt", "/home/ann/report.txt"},
      {"file:///home/ann/Downloads/", "/home/ann/Downloads"},
      {"file:///", "/"},
      {"file:///home/a%20b/", "/home/a b"},
      {"https://example.com/a/", ""},
#ifdef Q_OS_WIN
      {"file:///C:/", "C:\\"},
      {"file:///C:/dir/", "C:\\dir"},
      {"file:///C:/dir/file.txt", "C:\\dir\\file.txt"},
#else
      // The same drive URLs read as ordinary paths here; a drive root still keeps its "/".
      {"file:///C:/", "/C:/"},
      {"file:///C:/dir/", "/C:/dir"},
#endif
  };
  FileChooserService service;
  for (const auto &c : cases)
    EXPECT_EQ(service.toLocalPath(QUrl(c.url)), c.path) << c.url;
}

// A folder as a person types it into the folder chooser: a leading "~" is the home folder, spaces
// around the text are no part of it, a relative text or a file names no folder, and the folder
// above a root is none.
TEST(FileChooserService, ReadsAFolderAsAPersonTypesIt) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  ASSERT_TRUE(QDir(folder.path()).mkpath(u"a b/inner"_s));
  QFile file(folder.filePath(u"notes.txt"_s));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  const QString base = folder.path();

  FileChooserService service;
  // Having a parent does not depend on being a folder: a missing entry and a plain file both have
  // one although isFolder() is false. A trailing separator does not count as a level, so "a b/"
  // gives the folder above "a b" and not "a b" itself. Text that is relative or empty gives an
  // empty parent.
  const struct {
    QString typed;
    bool folder;
    QString parent;
  } cases[] = {
      {base + u"/a b"_s, true, QDir::toNativeSeparators(base)},
      {u"  "_s + base + u"/a b/inner  "_s, true, QDir::toNativeSeparators(base + u"/a b"_s)},
      {base + u"/a b/"_s, true, QDir::toNativeSeparators(base)},
      {base + u"/notes.txt"_s, false, QDir::toNativeSeparators(base)},
      {base + u"/missing"_s, false, QDir::toNativeSeparators(base)},
      {u"a b"_s, false, QString()},
      {QString(), false, QString()},
      {u"~"_s, true, QDir::toNativeSeparators(QFileInfo(QDir::homePath()).path())},
      {u"/"_s, true, QString()},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.typed.toStdString());
    EXPECT_EQ(service.isFolder(c.typed), c.folder);
    EXPECT_EQ(service.parentFolder(c.typed), c.parent);
  }
  EXPECT_EQ(service.folderUrl(base + u"/a b/"_s), QUrl::fromLocalFile(base + u"/a b"_s));
  // No folder "x" is made here: the URL is built without asking that it exist.
  EXPECT_EQ(service.folderUrl(u"~/x"_s), QUrl::fromLocalFile(QDir::homePath() + u"/x"_s));
  EXPECT_EQ(service.folderUrl(u" "_s), QUrl());
}

} // namespace
