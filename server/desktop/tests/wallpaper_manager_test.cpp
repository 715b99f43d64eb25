// The wallpaper manager's backend choice and path check, the release file's reading, and the
// placeholders of the audio and media controls.
#include "server/desktop/media_control.h"
#include "server/desktop/wallpaper_manager.h"

#include "tests/support/test_files.h"

#include <QTemporaryDir>
#include <QFuture>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Records what it was asked and answers with `answer`.
class TestWallpaperBackend final : public AbstractWallpaperBackend {
public:
  TestWallpaperBackend(bool available, std::vector<WallpaperRequest> *requests, int *destroyed)
      : m_available(available), m_requests(requests), m_destroyed(destroyed) {}
  // Several backends share one counter, so a test can see how many candidates the manager has let
  // go while the manager itself is still alive.
  ~TestWallpaperBackend() override { ++*m_destroyed; }

  std::string id() const override { return "test"; }
  bool isAvailable() const override { return m_available; }
  bool supportsPerScreen() const override { return true; }
  QFuture<WallpaperResult> setWallpaper(const WallpaperRequest &request) override {
    m_requests->push_back(request);
    // The manager has no such text of its own, so reading it back shows that a request reached a
    // backend and that the backend's answer came through unchanged.
    return QtFuture::makeReadyValueFuture(WallpaperResult(std::unexpected(QStringLiteral("backend says no"))));
  }

private:
  bool m_available;
  std::vector<WallpaperRequest> *m_requests;
  int *m_destroyed;
};

// Expects a finished future first, because result() blocks until there is one. Success becomes a
// null string, so comparing with an error text also fails when the call succeeded.
QString errorOf(QFuture<WallpaperResult> future) {
  EXPECT_TRUE(future.isFinished());
  const WallpaperResult result = future.result();
  return result ? QString() : result.error();
}

TEST(WallpaperManager, WithoutAnAvailableBackendNothingIsSupported) {
  int destroyed = 0;
  std::vector<WallpaperRequest> requests;
  int asked = 0;
  WallpaperManager manager([&] {
    ++asked;
    std::vector<std::unique_ptr<AbstractWallpaperBackend>> candidates;
    candidates.push_back(std::make_unique<TestWallpaperBackend>(false, &requests, &destroyed));
    return candidates;
  });
  EXPECT_FALSE(manager.isSupported());
  // The backend is checked before the path, so this error comes whether or not the file exists. It
  // is the second call that needs a backend, yet the factory count below stays at 1.
  EXPECT_EQ(errorOf(manager.setWallpaper({.path = "/etc/hostname", .screen = {}, .placement = {}})),
            "Setting the wallpaper is not supported in the current environment");
  EXPECT_EQ(asked, 1);
  // The refused candidate dies with the list the factory returned, not with the manager.
  EXPECT_EQ(destroyed, 1);
  EXPECT_TRUE(requests.empty());

  // Without a factory the std::function is empty, and calling it would throw; the manager has to
  // test it first.
  WallpaperManager none;
  EXPECT_FALSE(none.isSupported());
}

TEST(WallpaperManager, OnlyARegularFileReachesTheFirstAvailableBackend) {
  QTemporaryDir dir;
  const std::string folder = dir.filePath("pictures ä").toStdString();
  const std::string image = folder + "/sky.png";
  // Built from UTF-8 bytes as the manager does it, so the "ä" in the folder name goes through the
  // same conversion on both sides.
  testsupport::writeFile(std::filesystem::path(std::u8string(image.begin(), image.end())), "png");
  const std::string fifo = dir.filePath("pipe").toStdString();
  // A pipe exists but is not a regular file, so it tells a check of the file type from a mere
  // check for existence.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);

  int destroyed = 0;
  std::vector<WallpaperRequest> requests;
  WallpaperManager manager([&] {
    std::vector<std::unique_ptr<AbstractWallpaperBackend>> candidates;
    candidates.push_back(std::make_unique<TestWallpaperBackend>(false, &requests, &destroyed));
    candidates.push_back(std::make_unique<TestWallpaperBackend>(true, &requests, &destroyed));
    candidates.push_back(std::make_unique<TestWallpaperBackend>(true, &requests, &destroyed));
    return candidates;
  });
  EXPECT_TRUE(manager.isSupported());
  // The first candidate is unavailable and the third comes after the chosen one, so both are gone
  // and only the second is left.
  EXPECT_EQ(destroyed, 2);

  for (const std::string &path : {folder, fifo, folder + "/missing.png"})
    EXPECT_EQ(errorOf(manager.setWallpaper({.path = path, .screen = {}, .placement = {}})),
              "No such file: " + QString::fromStdString(path));
  EXPECT_TRUE(requests.empty());

  const WallpaperRequest request{.path = image, .screen = "HDMI-1", .placement = WallpaperPlacement::Tile};
  EXPECT_EQ(errorOf(manager.setWallpaper(request)), "backend says no");
  // Stops the test here when nothing arrived, since the lines below index into the list.
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].path, image);
  EXPECT_EQ(requests[0].screen, "HDMI-1");
  EXPECT_EQ(requests[0].placement, WallpaperPlacement::Tile);
}

TEST(ReadOsRelease, ReadsTheThreeKeys) {
  struct Case {
    const char *name;
    std::string text;
    QString prettyName, id, versionId;
  };
  // Lines count only when they split at '=' into exactly two parts: "PRETTY_NAME=a=b" gives three
  // and is skipped, so the name stays empty, and "ID=x=y" leaves the earlier "first" in place. The
  // empty piece after the last newline gives one part and is skipped too.
  const std::vector<Case> cases{
      {"double quotes removed", "PRETTY_NAME=\"Debian GNU/Linux 13 (trixie)\"\nID=debian\nVERSION_ID=\"13\"\n",
       "Debian GNU/Linux 13 (trixie)", "debian", "13"},
      {"single quotes removed", "ID='arch'\n", "", "arch", ""},
      {"a lone quote kept", "ID=\"\nVERSION_ID='\n", "", "\"", "'"},
      {"mixed quotes kept", "ID=\"arch'\n", "", "\"arch'", ""},
      {"two '=' ignored", "ID=first\nPRETTY_NAME=a=b\nID=x=y\n", "", "first", ""},
      {"a later key wins", "ID=first\nID=second\n", "", "second", ""},
      {"other case ignored", "id=lower\nName=x\n", "", "", ""},
  };
  QTemporaryDir dir;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path file = dir.filePath("os-release").toStdString();
    testsupport::writeFile(file, c.text);
    const OsRelease release = readOsRelease(file);
    EXPECT_TRUE(release.found);
    EXPECT_EQ(release.prettyName, c.prettyName);
    EXPECT_EQ(release.id, c.id);
    EXPECT_EQ(release.versionId, c.versionId);
  }
}

TEST(ReadOsRelease, NoFileIsNotFound) {
  QTemporaryDir dir;
  const std::string fifo = dir.filePath("fifo").toStdString();
  // Nobody writes to this pipe, so an ordinary blocking open for reading would hang the test.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const std::filesystem::path &path : {std::filesystem::path(dir.filePath("none").toStdString()),
                                            std::filesystem::path(fifo)}) {
    const OsRelease release = readOsRelease(path);
    EXPECT_FALSE(release.found);
    EXPECT_TRUE(release.prettyName.isEmpty() && release.id.isEmpty() && release.versionId.isEmpty());
  }
}

TEST(MediaControlPlaceholders, RefuseEveryChange) {
  DummyAudioControl audio;
  DummyMediaControl media;
  EXPECT_EQ(audio.id(), u"dummy");
  EXPECT_EQ(media.id(), u"dummy");
  EXPECT_FALSE(media.isUsable());
  // A refused volume change is an empty optional, not a volume of zero; the mute and play calls
  // refuse with false.
  EXPECT_EQ(audio.setVolume(0.5F), std::nullopt);
  EXPECT_EQ(audio.adjustVolume(0.05F), std::nullopt);
  EXPECT_FALSE(audio.toggleMute());
  EXPECT_TRUE(media.players().empty());
  EXPECT_EQ(media.activePlayer(), std::nullopt);
  EXPECT_FALSE(media.playPause("x"));
}

} // namespace
