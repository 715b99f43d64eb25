// ModelDownload against local servers that play the model hub (range requests, 416, 429, 500s,
// cut connections, a redirect to a second server): the state it ends in, its text, the requests
// it made and what is left on disk. Retry delays are read from the armed timer, which the test
// fires itself.
#include "server/ai/model_download.h"

#include "server/core/directories.h"
#include "server/core/text_utils.h"
#include "tests/support/local_http_server.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_profile.h"
#include "tests/support/wait_until.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using State = ModelDownload::State;
using testsupport::CannedResponse;
using testsupport::ReceivedRequest;

// Deterministic content of 100,000 bytes, so every comparison is repeatable. The i / 7 term keeps
// the pattern from repeating every 256 bytes: byte 0 is 0 while byte 256 is 36 (33536 + 36, low
// byte). A resume that joins the file at a wrong offset therefore shows up as different bytes.
QByteArray modelBytes() {
  QByteArray bytes;
  for (int i = 0; i < 100'000; ++i)
    bytes.append(char((i * 131 + i / 7) & 0xff));
  return bytes;
}

std::string sha256Of(const QByteArray &bytes) {
  return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().toStdString();
}

// A file that cannot be opened gives a marker text instead of an empty array, so a missing file is
// not mistaken for an empty one and a failed comparison says which it was.
QByteArray fileBytes(const fs::path &path) {
  QFile file(core::pathText(path));
  if (!file.open(QIODevice::ReadOnly))
    return "<missing>";
  return file.readAll();
}

// Tests call this before any download has run, so the directory may not exist yet. The stream is a
// temporary that closes at the end of the statement, which puts the bytes on disk before the
// download looks at them.
void writeBytes(const fs::path &path, const QByteArray &bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary).write(bytes.constData(), bytes.size());
}

class ModelDownloadTest : public ::testing::Test {
protected:
  ModelDownloadTest() {
    // The responder reads `scripted` and `content` when a request arrives, so a test can refill
    // `scripted` between downloads without registering a new responder.
    hub.setResponder("/model.bin", [this](const ReceivedRequest &request) {
      if (!scripted.empty()) {
        // Copied out before the erase, which would leave a reference to the front element
        // dangling.
        CannedResponse next = scripted.front();
        scripted.erase(scripted.begin());
        return next;
      }
      return testsupport::fileResponse(content, request);
    });
  }

  fs::path destination() const { return core::dataDir() / "models" / "model.bin"; }
  fs::path partial() const { return core::dataDir() / "models" / "model.bin.part"; }

  // Builds a download but does not start it. A negative size stands for the real size of
  // `content`, while 0 is handed on as it is. An empty url means the hub's own file.
  std::unique_ptr<ModelDownload> make(std::string sha256 = {}, std::int64_t size = -1,
                                      std::optional<QString> token = std::nullopt, QUrl url = {}) {
    auto download = std::make_unique<ModelDownload>(ModelDownload::Request{
        url.isEmpty() ? hub.url("/model.bin") : url, destination(), std::move(sha256),
        size < 0 ? std::int64_t(content.size()) : size, std::move(token)});
    // Connected before the caller can run start(), because a refusal is reported from inside
    // start() itself. The slots write to the fixture, so `errors` and `cancels` add up over all
    // downloads of one test unless the test clears them.
    QObject::connect(download.get(), &ModelDownload::finished, [this](const fs::path &path) { finishedPath = path; });
    QObject::connect(download.get(), &ModelDownload::failed, [this](const QString &error) { errors.push_back(error); });
    QObject::connect(download.get(), &ModelDownload::cancelled, [this] { ++cancels; });
    QObject::connect(download.get(), &ModelDownload::progress, [this](qint64 received, qint64 total) {
      lastProgress = {received, total};
    });
    return download;
  }

  // Looks the timer up by its object name among the download's children, so renaming it in
  // ModelDownload breaks each test that reads a delay.
  QTimer *retryTimer(ModelDownload &download) { return download.findChild<QTimer *>("retryTimer"); }

  // Until the download has ended, or waits for its retry timer.
  bool settled(ModelDownload &download) {
    // WaitingToRetry counts as settled because the real delays run from seconds to minutes.
    // Callers check the exact state afterwards, since this alone does not tell success from
    // failure.
    return testsupport::waitUntil([&] {
      return download.state() == State::Finished || download.state() == State::Failed ||
             download.state() == State::Cancelled || download.state() == State::WaitingToRetry;
    });
  }

  // Fires the armed retry timer.
  void fire(ModelDownload &download) {
    // The failed assertions in here only leave this helper, not the test that called it.
    QTimer *timer = retryTimer(download);
    ASSERT_TRUE(timer->isActive());
    // Stopped first, so the real timeout cannot come later and start a second retry.
    timer->stop();
    // QTimer::timeout is a private signal that outside code cannot emit, so it is invoked by name.
    // In the same thread this runs the connected slots before returning.
    ASSERT_TRUE(QMetaObject::invokeMethod(timer, "timeout"));
  }

  // Checks success from both sides: the signal carried the final path, and the disk holds the
  // whole file there with no partial file beside it. `errors` must be empty, so a test that
  // provoked a failure earlier has to clear it first.
  void expectInstalled() {
    EXPECT_EQ(finishedPath, destination());
    EXPECT_EQ(fileBytes(destination()), content);
    EXPECT_FALSE(fs::exists(partial()));
    EXPECT_TRUE(errors.empty()) << errors.value(0).toStdString();
  }

  // Declared first, so the profile exists before the server and the other members and is destroyed
  // after them.
  testsupport::TempProfile profile;
  testsupport::LocalHttpServer hub;
  QByteArray content = modelBytes();
  std::vector<CannedResponse> scripted; // answered first, in order, then the file itself
  // Empty until `finished` has been emitted.
  std::optional<fs::path> finishedPath;
  QStringList errors;
  int cancels = 0;
  // A start value that no byte count can equal, so a missing progress report fails the comparison.
  std::pair<qint64, qint64> lastProgress{-2, -2};
};

// The partial file already has the expected 100,000 bytes, so only the digest check and the move
// to the final name remain.
TEST_F(ModelDownloadTest, ACompletePartialFileIsVerifiedWithoutARequest) {
  writeBytes(partial(), content);
  // The digest is compared without regard to case.
  auto download = make(QString::fromStdString(sha256Of(content)).toUpper().toStdString());
  download->start();
  ASSERT_TRUE(settled(*download));
  EXPECT_EQ(download->state(), State::Finished);
  expectInstalled();
  EXPECT_TRUE(hub.received().isEmpty());
}

TEST_F(ModelDownloadTest, DownloadsFromWhereThePartialFileEnds) {
  struct Case {
    const char *name;
    QByteArray partialBytes;
    std::vector<CannedResponse> answers;
    // An empty string stands for a request without a Range header. The length of the list also
    // fixes how many requests are allowed.
    std::vector<QByteArray> ranges; // the Range header of each request
  };
  const QByteArray head = content.left(30'000);
  // The resumed cases hold 30,000 of 100,000 bytes, so the next byte wanted is number 30,000,
  // counted from zero. The overlong case has 100,004 bytes, more than the expected size, and must
  // not be resumed.
  const std::vector<Case> cases{
      {"fresh", {}, {}, {""}},
      {"resumed", head, {}, {"bytes=30000-"}},
      {"longer than the file: from zero", content + "junk", {}, {""}},
      // The whole file in answer to a range: the partial file starts again within the answer.
      {"range ignored", head, {{.status = 200, .body = content}}, {"bytes=30000-"}},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(test.name);
    // All cases share one fixture, so both files are removed. Otherwise the file installed by one
    // case would be found by the next.
    fs::remove(destination());
    fs::remove(partial());
    // The fresh case has to start with no partial file at all, not with an empty one.
    if (!test.partialBytes.isEmpty())
      writeBytes(partial(), test.partialBytes);
    scripted = test.answers;
    finishedPath.reset();
    // The hub keeps the requests of earlier cases, so only those from this index on belong to this
    // case.
    const qsizetype before = hub.received().size();
    testsupport::LogCapture log;
    auto download = make(sha256Of(content));
    download->start();
    ASSERT_TRUE(settled(*download));
    EXPECT_EQ(download->state(), State::Finished);
    expectInstalled();
    std::vector<QByteArray> ranges;
    for (qsizetype i = before; i < hub.received().size(); ++i)
      ranges.push_back(hub.received()[i].header("range"));
    EXPECT_EQ(ranges, test.ranges);
    // Progress counts the bytes already on disk too: the resumed case fetches 70,000 bytes but
    // ends at 100,000 of 100,000.
    EXPECT_EQ(lastProgress, (std::pair<qint64, qint64>{content.size(), content.size()}));
    // Wrapped in a string_view because == on two C strings would compare their addresses.
    if (std::string_view(test.name) == "range ignored") {
      EXPECT_EQ(log.texts(QtWarningMsg),
                std::vector<std::string>{"[download] server ignored range request, restarting from scratch"});
    }
  }
}

// Only the first request is refused. With `scripted` used up, the second gets the real file, and
// it must ask without a range because the 500 bytes were dropped.
TEST_F(ModelDownloadTest, AnAnswerOf416StartsAgainFromZeroAtOnce) {
  writeBytes(partial(), content.left(500));
  scripted = {{.status = 416, .body = "no such range", .contentType = "text/plain"}};
  testsupport::LogCapture log;
  auto download = make();
  download->start();
  // The retry waits no time, so it has run before the test could fire it.
  ASSERT_TRUE(testsupport::waitUntil([&] { return download->state() == State::Finished; }));
  expectInstalled();
  ASSERT_EQ(hub.received().size(), 2);
  EXPECT_EQ(hub.received()[0].header("range"), "bytes=500-");
  EXPECT_EQ(hub.received()[1].header("range"), "") << "truncated first";
  EXPECT_EQ(log.texts(QtWarningMsg),
            std::vector<std::string>{"[download] retrying in 0 s: Server could not resume the download"});
  // Searched rather than compared as a whole, so other info lines may come and go.
  const auto infos = log.texts(QtInfoMsg);
  EXPECT_TRUE(std::ranges::any_of(infos, [](const std::string &line) { return line.ends_with("attempt 2"); }))
      << "it counts as an attempt";
}

TEST_F(ModelDownloadTest, RetriesWaitForTheServersHintOrBackOff) {
  struct Case {
    CannedResponse answer;
    int delayMs;
  };
  // In order: a hint of 600 s is capped at 300 s, blanks around the number are ignored, the t=7
  // field gives 7 s, and a date in Retry-After falls back to the first back-off step of 2 s, just
  // like an answer without a hint.
  const std::vector<Case> cases{
      {{.status = 429, .headers = {{"Retry-After", "600"}}}, 300'000},
      {{.status = 429, .headers = {{"Retry-After", " 12 "}}}, 12'000},
      {{.status = 503, .headers = {{"RateLimit", "limit=10, remaining=0; t=7"}}}, 7'000},
      {{.status = 429, .headers = {{"Retry-After", "Wed, 21 Oct 2015 07:28:00 GMT"}}}, 2'000},
      {{.status = 500}, 2'000},
  };
  for (const Case &test : cases) {
    scripted = {test.answer};
    auto download = make();
    download->start();
    ASSERT_TRUE(settled(*download));
    ASSERT_EQ(download->state(), State::WaitingToRetry) << test.answer.status;
    // One wait must lead to one new request, not to a series of them.
    EXPECT_TRUE(retryTimer(*download)->isSingleShot());
    EXPECT_EQ(retryTimer(*download)->interval(), test.delayMs) << test.answer.status;
    // The download goes first, taking its armed timer with it, so nothing can still use the
    // partial file when it is removed.
    download.reset();
    fs::remove(partial());
  }
}

TEST_F(ModelDownloadTest, SixTransientFailuresGiveUp) {
  writeBytes(partial(), content.left(1000));
  // Six answers for one first attempt and five retries.
  for (int i = 0; i < 6; ++i)
    scripted.push_back({.status = 500, .body = "server trouble", .contentType = "text/plain"});
  auto download = make();
  download->start();
  std::vector<int> delays;
  for (int retry = 0; retry < 5; ++retry) {
    // Depends on fire() having moved the state on before it returned. If it still read
    // WaitingToRetry, this wait would end at once on the old round.
    ASSERT_TRUE(settled(*download));
    ASSERT_EQ(download->state(), State::WaitingToRetry);
    delays.push_back(retryTimer(*download)->interval());
    // Error pages never become part of the model.
    EXPECT_EQ(fileBytes(partial()), content.left(1000));
    fire(*download);
  }
  ASSERT_TRUE(testsupport::waitUntil([&] { return download->state() == State::Failed; }));
  // The delay doubles with each failure: 2 s for the first, 2 s * 2^4 = 32 s for the fifth. The
  // sixth failure ends the download instead of arming the timer again.
  EXPECT_EQ(delays, (std::vector<int>{2000, 4000, 8000, 16000, 32000}));
  ASSERT_EQ(errors.size(), 1);
  EXPECT_TRUE(errors[0].startsWith("Gave up after 6 attempt(s): ")) << errors[0].toStdString();
  EXPECT_EQ(download->lastError(), errors[0]);
  EXPECT_EQ(hub.received().size(), 6);
  // Each attempt resumed from the same offset, so no error body was counted as model data.
  for (const ReceivedRequest &request : hub.received())
    EXPECT_EQ(request.header("range"), "bytes=1000-");
  EXPECT_EQ(fileBytes(partial()), content.left(1000)) << "kept for the next try";
}

TEST_F(ModelDownloadTest, ACutConnectionResumesWhereItStopped) {
  // The answer announces the whole file, but the connection closes after 40,000 bytes of it.
  scripted = {{.status = 200, .body = content, .dropAfter = 40'000}};
  auto download = make();
  download->start();
  ASSERT_TRUE(settled(*download));
  ASSERT_EQ(download->state(), State::WaitingToRetry);
  EXPECT_EQ(retryTimer(*download)->interval(), 2000);
  const std::uintmax_t kept = fs::file_size(partial());
  // How many of the sent bytes arrive before the cut is not fixed, so the test accepts any amount
  // from 1 to 40,000 and works with the real number from here on.
  EXPECT_GT(kept, 0u);
  EXPECT_LE(kept, 40'000u);
  EXPECT_EQ(fileBytes(partial()), content.left(qsizetype(kept)));
  fire(*download);
  ASSERT_TRUE(testsupport::waitUntil([&] { return download->state() == State::Finished; }));
  expectInstalled();
  // The second request must start exactly at the kept size. One byte off would repeat or skip a
  // byte, which expectInstalled() would also notice, as no digest is given here.
  EXPECT_EQ(hub.received().at(1).header("range"), "bytes=" + QByteArray::number(qulonglong(kept)) + '-');
}

TEST_F(ModelDownloadTest, FilesThatFailTheirCheckAreDiscarded) {
  struct Case {
    std::string sha256;
    std::int64_t size;
    QString error;
  };
  // Each case breaks one check only: the first has the right size and a foreign digest, the second
  // no digest and a size of 100,001 where 100,000 bytes arrive.
  const std::vector<Case> cases{
      {sha256Of("other bytes"), content.size(), "Checksum mismatch, the downloaded file was discarded"},
      {{}, content.size() + 1,
       QString("Downloaded file has the wrong size (%1 instead of %2 bytes)").arg(content.size()).arg(content.size() + 1)},
  };
  for (const Case &test : cases) {
    errors.clear();
    auto download = make(test.sha256, test.size);
    download->start();
    // Waits for Failed and not for settled(), because a bad file must end the download rather than
    // lead to a retry.
    ASSERT_TRUE(testsupport::waitUntil([&] { return download->state() == State::Failed; }));
    EXPECT_EQ(errors, QStringList{test.error});
    EXPECT_FALSE(fs::exists(partial()));
    EXPECT_FALSE(fs::exists(destination()));
  }
  // Without a digest or a size, what arrived is taken.
  errors.clear();
  // make() replaces negative sizes only, so this 0 reaches the download and means that the size is
  // unknown.
  auto unchecked = make({}, 0);
  unchecked->start();
  ASSERT_TRUE(testsupport::waitUntil([&] { return unchecked->state() == State::Finished; }));
  expectInstalled();
}

TEST_F(ModelDownloadTest, TheTokenStaysWithItsOriginAndOutOfTheLog) {
  // Declared before the download, so it outlives the request made to it.
  testsupport::LocalHttpServer cdn;
  cdn.setResponder("/blob", [this](const ReceivedRequest &request) { return testsupport::fileResponse(content, request); });
  hub.setResponse("/redirect-here", {.status = 302, .headers = {{"Location", "/model.bin"}}});
  // Together with the line above this makes a chain of two redirects: /redirect-here leads to
  // /model.bin on the same hub, whose scripted answer leads to /blob on the second server. The
  // first Location is relative and has to be resolved against the hub's address.
  scripted = {{.status = 302, .headers = {{"Location", cdn.url("/blob").toEncoded()}}}};
  testsupport::LogCapture log;
  auto download = make(sha256Of(content), -1, QStringLiteral("hf_secret"), hub.url("/redirect-here"));
  download->start();
  ASSERT_TRUE(settled(*download));
  EXPECT_EQ(download->state(), State::Finished);
  expectInstalled();
  // Both hub requests must carry the token, which shows that a redirect alone does not drop it;
  // leaving the origin does.
  ASSERT_EQ(hub.received().size(), 2);
  EXPECT_EQ(hub.received()[0].header("authorization"), "Bearer hf_secret");
  EXPECT_EQ(hub.received()[1].header("authorization"), "Bearer hf_secret") << "same origin: kept";
  ASSERT_EQ(cdn.received().size(), 1);
  EXPECT_FALSE(cdn.received()[0].hasHeader("authorization")) << "another server never sees it";
  for (const testsupport::LogLine &line : log.lines)
    EXPECT_FALSE(line.text.contains("hf_secret")) << line.text;
}

TEST_F(ModelDownloadTest, PlainHttpIsRefusedExceptFromThisMachine) {
  // The .invalid domain is reserved and never resolves, so no real host could be contacted even if
  // the check were gone.
  auto remote = make({}, -1, std::nullopt, QUrl("http://example.invalid/model.bin"));
  remote->start();
  // Read without waiting: the refusal happens inside start(), before any network work.
  EXPECT_EQ(remote->state(), State::Failed);
  EXPECT_EQ(errors, QStringList{"Model downloads need an https address"});
  EXPECT_FALSE(fs::exists(partial())) << "nothing was touched";

  // Nor may a redirect lead there.
  errors.clear();
  scripted = {{.status = 302, .headers = {{"Location", "http://example.invalid/model.bin"}}}};
  auto redirected = make();
  // The hub itself speaks plain http and is accepted as local, so the failure comes from checking
  // the redirect's target.
  redirected->start();
  ASSERT_TRUE(settled(*redirected));
  EXPECT_EQ(redirected->state(), State::Failed);
  EXPECT_EQ(errors, QStringList{"Model downloads need an https address"});
  // Still one request in total: the first download sent none, and the refused redirect was not
  // retried.
  EXPECT_EQ(hub.received().size(), 1);
}

TEST_F(ModelDownloadTest, CancelStopsAtOnceAndKeepsThePartialFile) {
  scripted = {{.status = 500}};
  auto waiting = make();
  waiting->start();
  ASSERT_TRUE(settled(*waiting));
  ASSERT_EQ(waiting->state(), State::WaitingToRetry);
  waiting->cancel();
  EXPECT_EQ(waiting->state(), State::Cancelled);
  EXPECT_EQ(cancels, 1);
  EXPECT_FALSE(retryTimer(*waiting)->isActive());
  // Gives the event loop time in which a request that was still under way would reach the hub.
  testsupport::settle(std::chrono::milliseconds(50));
  EXPECT_EQ(hub.received().size(), 1) << "no further request";
  // A second cancel on an ended download changes nothing and emits no further signal.
  waiting->cancel();
  EXPECT_EQ(cancels, 1);

  // Half-way through an answer that stalls.
  scripted = {{.status = 200, .body = content, .dropAfter = 20'000, .stallAfterDrop = true}};
  auto running = make();
  running->start();
  // The 500 before left no model bytes, so counting starts at zero. The stalled connection stays
  // open, which holds the download in its running state; a closed one would send it to
  // WaitingToRetry.
  ASSERT_TRUE(testsupport::waitUntil([&] { return running->received() == 20'000; }));
  EXPECT_TRUE(running->isActive());
  running->cancel();
  EXPECT_EQ(running->state(), State::Cancelled);
  EXPECT_EQ(cancels, 2);
  // Everything counted as received must be on disk after cancel(), or a later resume would start
  // from the wrong place.
  EXPECT_EQ(fs::file_size(partial()), 20'000u);
  EXPECT_FALSE(fs::exists(destination()));
}

} // namespace
