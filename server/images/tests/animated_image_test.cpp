// Animated GIFs played on the animation thread: detection, frame order and loops, the decoded size,
// the styling of frames, and what happens when the owner cancels or goes away. The GIFs are written
// byte by byte here, so each test states exactly what its file holds.
#include "server/images/animated_image.h"

#include "server/images/image_rendering.h"
#include "tests/support/test_images.h"
#include "tests/support/wait_until.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMovie>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

using namespace std::chrono_literals;
using testsupport::gifFrames;
using testsupport::kGifPalette;
using testsupport::makeGif;
using testsupport::settle;
using testsupport::waitUntil;
using ZephPainter::ImageMaskType;

namespace {

// Runs fn on the thread the object lives on and waits for it.
void runOn(QObject *object, const std::function<void()> &fn) {
  // Blocks until fn has run, so fn may capture the caller's locals by reference. Calling this from
  // the object's own thread would deadlock.
  QMetaObject::invokeMethod(object, fn, Qt::BlockingQueuedConnection);
}

// The movie lives on the worker's thread, so its state is read there. The worker must be alive and
// hold a QMovie child.
QMovie::MovieState stateOf(AnimFrameWorker *worker) {
  QMovie::MovieState state = QMovie::Running;
  runOn(worker, [&] { state = worker->findChild<QMovie *>()->state(); });
  return state;
}

QColor centreColor(const QImage &frame) { return frame.pixelColor(frame.width() / 2, frame.height() / 2).toRgb(); }

// Stands in for the image stream: the context of the frames, and the owner of the cancel flag.
struct Player {
  std::shared_ptr<std::atomic<bool>> cancelled = std::make_shared<std::atomic<bool>>(false);
  std::unique_ptr<QObject> context = std::make_unique<QObject>();
  std::vector<QImage> received;
  bool allOnGuiThread = true;
  AnimFrameWorker *worker = nullptr;

  bool start(const QByteArray &bytes, QSize size, const AnimationStyle &style = {}) {
    worker = startGifAnimation(bytes, size, style, cancelled, context.get(), [this](const QImage &frame) {
      allOnGuiThread = allOnGuiThread && QThread::currentThread() == QCoreApplication::instance()->thread();
      received.push_back(frame);
    });
    return worker != nullptr;
  }

  std::vector<QColor> colors() const {
    std::vector<QColor> result;
    for (const QImage &frame : received)
      result.push_back(centreColor(frame));
    return result;
  }

  // What the image stream's destructor does.
  void destroy() {
    // The flag goes first, then the worker is left to its own thread for deletion; a plain delete
    // here would destroy it on the wrong thread. Dropping the context last discards frames still
    // queued for it.
    cancelled->store(true);
    if (worker)
      worker->deleteLater();
    context.reset();
  }

  // Without the check, a player already destroyed by the test would call deleteLater on a dangling
  // worker. The context has to go here and not with the members: received is declared after it and
  // would be destroyed first, while frames could still arrive.
  ~Player() {
    if (context)
      destroy();
  }
};

// Records the thread each object of a playing animation is destroyed on.
struct Teardown {
  // Written on the thread that destroys the object and polled from the test's thread, hence
  // atomic; null means not destroyed yet.
  std::atomic<QThread *> movie = nullptr;
  std::atomic<QThread *> buffer = nullptr;
  std::atomic<QThread *> worker = nullptr;

  // The connections are made on the worker's thread, so neither child can go away there between
  // the lookup and the connect. They have no context object, so the functor runs directly on the
  // thread that emits destroyed, which is the one to record. They refer to this object, which must
  // outlive the animation.
  void watch(AnimFrameWorker *playing) {
    runOn(playing, [&] {
      auto record = [](std::atomic<QThread *> &slot) {
        return [&slot] { slot.store(QThread::currentThread()); };
      };
      QObject::connect(playing, &QObject::destroyed, record(worker));
      QObject::connect(playing->findChild<QMovie *>(), &QObject::destroyed, record(movie));
      QObject::connect(playing->findChild<QBuffer *>(), &QObject::destroyed, record(buffer));
    });
  }

  bool done() const { return movie.load() && buffer.load() && worker.load(); }
};

} // namespace

TEST(AnimatedImage, DetectsGifSignaturesAndAnimation) {
  struct Case {
    const char *name;
    QByteArray bytes;
    bool gif;
    bool animated;
  };
  const QByteArray twoFrames = makeGif({4, 4}, gifFrames({0, 1}));
  // Only the first three bytes differ from the valid file, so a rejection can come only from the
  // case of the signature.
  QByteArray lowerCase = twoFrames;
  lowerCase.replace(0, 3, "gif");
  // Six signature bytes are enough for isGifData, five are not; isAnimatedGif also needs a second
  // frame, with or without a loop count.
  const std::vector<Case> cases = {
      {"five bytes", "GIF89", false, false},
      {"GIF87a with anything after", "GIF87a\x01\x02", true, false},
      {"GIF89a alone", "GIF89a", true, false},
      {"signature in lower case", lowerCase, false, false},
      {"one frame", makeGif({4, 4}, gifFrames({0})), true, false},
      {"two frames", twoFrames, true, true},
      {"two frames, looping", makeGif({4, 4}, gifFrames({0, 1}), 0), true, true},
      {"empty", QByteArray(), false, false},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(isGifData(c.bytes), c.gif) << c.name;
    EXPECT_EQ(isAnimatedGif(c.bytes), c.animated) << c.name;
  }
}

TEST(AnimatedImage, AnimationThreadIsOneNamedRunningThread) {
  QThread *thread = animationThread();
  ASSERT_NE(thread, nullptr);
  EXPECT_EQ(thread, animationThread());
  EXPECT_EQ(thread->objectName(), QStringLiteral("GifAnimation"));
  EXPECT_TRUE(thread->isRunning());
  EXPECT_NE(thread, QCoreApplication::instance()->thread());
}

TEST(AnimatedImage, StillOrBrokenBytesAreLeftToTheStillDecoder) {
  // One frame, a valid signature with rubbish after it, and nothing at all: each must give a null
  // worker and no late frame.
  for (const QByteArray &bytes : {makeGif({8, 8}, gifFrames({0})), QByteArray("GIF89a not really"), QByteArray()}) {
    Player player;
    EXPECT_FALSE(player.start(bytes, {16, 16}));
    settle(50ms);
    EXPECT_TRUE(player.received.empty());
  }
}

TEST(AnimatedImage, PlaysFramesInOrderOnTheGuiThreadAndStopsAfterOnePlay) {
  Player player;
  ASSERT_TRUE(player.start(makeGif({8, 8}, gifFrames({0, 1, 2})), {8, 8}));
  EXPECT_EQ(player.worker->thread(), animationThread());

  // Both conditions are needed: the movie is also not running before it starts, and it can stop
  // while its last frames are still queued for this thread.
  ASSERT_TRUE(waitUntil([&] { return stateOf(player.worker) == QMovie::NotRunning && player.received.size() >= 3; }));
  settle();
  EXPECT_EQ(player.colors(), (std::vector<QColor>{Qt::red, Qt::green, Qt::blue}));
  EXPECT_TRUE(player.allOnGuiThread);
}

TEST(AnimatedImage, RepeatsAsTheLoopCountSays) {
  // The looping extension counts the repeats after the first play.
  Player player;
  ASSERT_TRUE(player.start(makeGif({8, 8}, gifFrames({0, 1, 2}), 1), {8, 8}));

  // One repeat makes two plays of three frames, so 2 * 3 = 6.
  ASSERT_TRUE(waitUntil([&] { return stateOf(player.worker) == QMovie::NotRunning && player.received.size() >= 6; }));
  settle();
  EXPECT_EQ(player.colors(), (std::vector<QColor>{Qt::red, Qt::green, Qt::blue, Qt::red, Qt::green, Qt::blue}));
}

TEST(AnimatedImage, KeepsTheFrameDelaysOfTheFile) {
  // The second frame is shown for a minute: the third cannot have come while the test waits.
  Player player;
  // Each pair is a palette index and a delay in hundredths of a second: 1 is 10 ms, 6000 is 60 s.
  ASSERT_TRUE(player.start(makeGif({8, 8}, {{0, 1}, {1, 6000}, {2, 1}}), {8, 8}));

  ASSERT_TRUE(waitUntil([&] { return player.received.size() >= 2; }));
  settle();
  EXPECT_EQ(player.colors(), (std::vector<QColor>{Qt::red, Qt::green}));
  EXPECT_EQ(stateOf(player.worker), QMovie::Running);
}

TEST(AnimatedImage, DecodesAtMostAtTheRequestedSize) {
  struct Case {
    QSize animation;
    QSize requested;
    QSize played;
  };
  // The frame is scaled by the smaller of the two ratios, but never enlarged: 100 by 50 into 100
  // by 20 gives min(1, 0.4) = 0.4, so 40 by 20. An invalid or empty request keeps the file's own
  // size.
  const std::vector<Case> cases = {
      {{400, 200}, {64, 64}, {64, 32}},
      {{200, 400}, {64, 64}, {32, 64}},
      {{32, 16}, {64, 64}, {32, 16}},
      {{100, 50}, {100, 20}, {40, 20}},
      {{40, 20}, QSize(), {40, 20}},
      {{40, 20}, {0, 0}, {40, 20}},
  };
  for (const Case &c : cases) {
    Player player;
    ASSERT_TRUE(player.start(makeGif(c.animation, gifFrames({0, 1})), c.requested));
    ASSERT_TRUE(waitUntil([&] { return player.received.size() >= 2; })) << c.animation.width();
    for (const QImage &frame : player.received)
      EXPECT_EQ(frame.size(), c.played) << c.animation.width() << "x" << c.animation.height() << " at "
                                        << c.requested.width() << "x" << c.requested.height();
  }
}

TEST(AnimatedImage, FramesGetOnlyTheMaskBadgeAndMargins) {
  struct Case {
    const char *name;
    AnimationStyle style;
  };
  const std::vector<Case> cases = {
      {"plain", {}},
      {"circle", {ImageMaskType::Circle, std::nullopt, false}},
      {"rounded with badge", {ImageMaskType::RoundedRectangle, QStringLiteral("check"), false}},
      {"margins", {ImageMaskType::None, std::nullopt, true}},
      {"all three", {ImageMaskType::Circle, QStringLiteral("check"), true}},
  };
  for (const Case &c : cases) {
    Player player;
    ASSERT_TRUE(player.start(makeGif({32, 32}, gifFrames({0, 2})), {32, 32}, c.style));
    ASSERT_TRUE(waitUntil([&] { return player.received.size() >= 2; })) << c.name;

    for (int i = 0; i < 2; ++i) {
      // The expected frame starts as one plain colour and goes through the ImageRendering helpers
      // in the order mask, badge, margins. The comparison below is exact, so a single pixel styled
      // differently fails.
      QImage expected(32, 32, QImage::Format_ARGB32_Premultiplied);
      expected.fill(i == 0 ? Qt::red : Qt::blue);
      ImageRendering::applyIconStyle(expected, QColor(), QColor(), QSize(), c.style.mask);
      if (c.style.badge)
        ImageRendering::drawBadge(expected, *c.style.badge);
      if (c.style.safetyMargins)
        ImageRendering::applySafetyMargins(expected);
      const QImage actual = player.received[i].convertToFormat(QImage::Format_ARGB32_Premultiplied);
      EXPECT_EQ(actual, expected) << c.name << ", frame " << i;
    }
    const QImage first = player.received[0];
    // Checks the corner without the helpers: if they did nothing, expected and actual would still
    // be equal. The plain case must keep its opaque corner.
    const bool cornerCleared = c.style.mask != ImageMaskType::None || c.style.safetyMargins;
    EXPECT_EQ(first.pixelColor(0, 0).alpha() == 0, cornerCleared) << c.name;
  }
}

TEST(AnimatedImage, CancelFlagStopsTheMovieAtItsNextFrame) {
  Player player;
  // A loop count of 0 repeats without end, so the movie can stop only because of the flag; the
  // worker is not deleted before the checks.
  ASSERT_TRUE(player.start(makeGif({8, 8}, gifFrames({0, 1, 2}), 0), {8, 8}));
  ASSERT_TRUE(waitUntil([&] { return player.received.size() >= 3; }));

  player.cancelled->store(true);
  ASSERT_TRUE(waitUntil([&] { return stateOf(player.worker) == QMovie::NotRunning; }));
  settle(); // frames emitted before the flag was seen may still be on their way
  const size_t count = player.received.size();
  settle();
  EXPECT_EQ(player.received.size(), count);
}

TEST(AnimatedImage, OwnerGoingAwayEndsTheAnimationOnItsThread) {
  // Delay 1 is 10 ms and 6000 is a minute. In the second case the next frame is too far off to
  // notice the flag in time, so the deletion has to end the movie.
  for (int delay : {1, 6000}) { // destroyed between quick frames, and while waiting on a long one
    Player player;
    ASSERT_TRUE(player.start(makeGif({8, 8}, gifFrames({0, 1, 2}, delay), 0), {8, 8}));
    ASSERT_TRUE(waitUntil([&] { return !player.received.empty(); }));
    Teardown teardown;
    teardown.watch(player.worker);

    player.destroy();
    // Taken at once, without settling: with the context gone, no queued frame may be delivered any
    // more.
    const size_t count = player.received.size();
    ASSERT_TRUE(waitUntil([&] { return teardown.done(); })) << delay;
    EXPECT_EQ(teardown.movie.load(), animationThread());
    EXPECT_EQ(teardown.buffer.load(), animationThread());
    EXPECT_EQ(teardown.worker.load(), animationThread());
    settle();
    EXPECT_EQ(player.received.size(), count) << delay;
  }
}

TEST(AnimatedImage, DecodingErrorAfterStartKeepsTheFramesSoFar) {
  // A file cut off inside its third frame: the first two play, then nothing more.
  QByteArray bytes = makeGif({8, 8}, gifFrames({0, 1, 2}));
  bytes.chop(12);
  Player player;
  ASSERT_TRUE(player.start(bytes, {8, 8}));
  ASSERT_TRUE(waitUntil([&] { return stateOf(player.worker) == QMovie::NotRunning && player.received.size() >= 2; }));
  settle();
  const std::vector<QColor> colors = player.colors();
  ASSERT_GE(colors.size(), 2u);
  EXPECT_EQ(colors[0], QColor(Qt::red));
  EXPECT_EQ(colors[1], QColor(Qt::green));
}

TEST(AnimatedImage, OwnerGoingAwayBeforeTheMovieStartsPlaysNothing) {
  Player player;
  ASSERT_TRUE(player.start(makeGif({8, 8}, gifFrames({0, 1, 2}), 0), {8, 8}));
  std::atomic<QThread *> workerGone = nullptr;
  // Connected from this thread and not through Teardown::watch, whose blocking call would give the
  // movie time to start. The functor still runs on the thread that deletes the worker.
  QObject::connect(player.worker, &QObject::destroyed, [&] { workerGone.store(QThread::currentThread()); });

  // The test does not wait for events between start and destroy, so even a frame already queued is
  // dropped with the context.
  player.destroy();
  ASSERT_TRUE(waitUntil([&] { return workerGone.load() != nullptr; }));
  EXPECT_EQ(workerGone.load(), animationThread());
  settle();
  EXPECT_TRUE(player.received.empty());
}
