// The usage report against a local stand-in of the web API, with the clock in the test's hand:
// the state file, when a report is due, what it carries and what a failed one leaves.
#include "server/updates/telemetry_service.h"

#include "server/updates/updates_records.h"
#include "tests/support/local_http_server.h"
#include "tests/support/log_capture.h"
#include "tests/support/scoped_state.h"
#include "tests/support/temp_profile.h"
#include "tests/support/wait_until.h"

#include "build_info.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;
using testsupport::CannedResponse;

namespace {

// In seconds since the epoch, the unit of Environment::now. The tests move the clock by adding to
// it instead of waiting.
constexpr std::int64_t kStart = 1'700'000'000;
// Both paths include the "/v1" that the fixture appends to the server's address in
// ORVANTA_API_URL; change the two together.
const QString kReportPath = QStringLiteral("/v1/telemetry/system-info");
const QString kForgetPath = QStringLiteral("/v1/telemetry/forget");

// A missing file reads as an empty string, so comparing with the exact text also proves that the
// file was written.
std::string telemetryFileText(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class TelemetryServiceTest : public ::testing::Test {
protected:
  // `server` is declared before `api`, so its address is known when the variable is set, and the
  // variable is set before a test makes a service. Both routes succeed unless a test says
  // otherwise.
  TelemetryServiceTest() : api("ORVANTA_API_URL", server.baseUrl().toString() + QStringLiteral("/v1")) {
    server.setResponse(kReportPath, {.status = 200, .body = R"({"ok":true})", .contentType = "application/json"});
    server.setResponse(kForgetPath, {.status = 200, .body = R"({"message":"done"})", .contentType = "application/json"});
  }

  std::unique_ptr<TelemetryService> makeService() {
    // The clock reads the fixture's `now` through `this` at each call, so assigning to `now` moves
    // the time of a running service. The service must therefore not outlive the fixture; the tests
    // hold it in a local pointer.
    return std::make_unique<TelemetryService>(TelemetryService::Environment{
        .chassisType = [] { return QStringLiteral("laptop"); },
        .statePath = statePath(),
        .localAppDataDir = fs::path(profile.localAppData().toStdString()),
        .now = [this] { return now; },
    });
  }
  fs::path statePath() const { return fs::path(profile.root().toStdString()) / "state" / "telemetry.json"; }
  void writeState(const std::string &text) {
    fs::create_directories(statePath().parent_path());
    std::ofstream(statePath(), std::ios::binary) << text;
  }
  qsizetype reports() const { return server.requestCount(kReportPath); }
  // Waits for the n-th report and for its answer to be handled.
  bool waitForReports(qsizetype count) {
    const bool arrived = testsupport::waitUntil([&] { return reports() >= count; });
    testsupport::settle(std::chrono::milliseconds(100));
    return arrived;
  }

  testsupport::TempProfile profile;
  testsupport::LocalHttpServer server;
  testsupport::ScopedVariable api;
  std::int64_t now = kStart;
};

TEST_F(TelemetryServiceTest, TheFirstStartMakesAnIdAndReportsOnceWithTheWholeRecord) {
  std::unique_ptr<TelemetryService> telemetry = makeService();
  // The id is written during construction, before any switch is applied, and without a time, since
  // no report has succeeded yet.
  const std::string written = telemetryFileText(statePath());
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\{\"userId\":\"user-[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-"
                                                "[0-9a-f]{12}\"\\}$"))
                  .match(QString::fromStdString(written))
                  .hasMatch())
      << written;
  EXPECT_EQ(reports(), 0) << "nothing is sent before the switch is applied";

  telemetry->setSystemInfoEnabled(true);
  ASSERT_TRUE(waitForReports(1));
  const testsupport::ReceivedRequest &request = server.received().back();
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.header("user-agent"), "orvanta/v" + QByteArray(build_info::version));
  EXPECT_EQ(request.header("content-type"), "application/json");
  EXPECT_FALSE(request.hasHeader("authorization"));

  const QJsonObject body = QJsonDocument::fromJson(request.body).object();
  // Together with the loop below, which looks for 14 names, this rules out any additional key: a
  // new field in the report has to be added in both places.
  EXPECT_EQ(body.keys().size(), 14);
  // The keys in the order they are sent.
  QStringList order;
  for (const QString &key : {"userId", "desktops", "orvantaVersion", "qtVersion", "displayProtocol", "architecture",
                             "operatingSystem", "buildProvenance", "locale", "screens", "chassisType", "kernelVersion",
                             "productId", "productVersion"})
    order.append(QStringLiteral("\"%1\":").arg(key));
  qsizetype at = 0;
  for (const QString &key : order) {
    // Each search starts one past the previous hit: "userId" is found at 1, so "desktops" is
    // looked for from 2. A key that is missing or came earlier gives -1, which fails the check
    // against `at`.
    const qsizetype found = QString::fromUtf8(request.body).indexOf(key, at);
    EXPECT_GE(found, at) << key.toStdString();
    at = found + 1;
  }
  EXPECT_EQ(body["userId"].toString().toStdString(), telemetry->userId());
  EXPECT_EQ(body["desktops"].toArray().first().toString(), "explorer");
  EXPECT_EQ(body["orvantaVersion"].toString(), "v" + QString::fromUtf8(build_info::version));
  EXPECT_EQ(body["chassisType"].toString(), "laptop");
  EXPECT_EQ(body["qtVersion"].toString(), QT_VERSION_STR);

  // The recorded time is the injected clock's, and it goes to memory and file alike once the
  // answer has been accepted.
  EXPECT_EQ(telemetry->systemInfoLastSentAt(), std::uint64_t(kStart));
  EXPECT_EQ(telemetryFileText(statePath()),
            R"({"userId":")" + telemetry->userId() + R"(","systemInfoLastSentAt":)" + std::to_string(kStart) + "}");
}

TEST_F(TelemetryServiceTest, ARestartWithinADayWaitsForTheHourlyStepThatMakesItDue) {
  writeState(R"({"userId":"user-kept","systemInfoLastSentAt":)" + std::to_string(kStart) + "}");
  // One second short of the interval: 86,399 < 86,400, so neither applying the switch nor the
  // first step may send.
  now = kStart + 86'399;
  std::unique_ptr<TelemetryService> telemetry = makeService();
  EXPECT_EQ(telemetry->userId(), "user-kept");
  telemetry->setSystemInfoEnabled(true);
  EXPECT_TRUE(telemetry->timer()->isActive());
  EXPECT_EQ(telemetry->timer()->interval(), 3'600'000);
  testsupport::settle(std::chrono::milliseconds(100));
  EXPECT_EQ(reports(), 0);

  // Fires the timer's signal by name, which runs the hourly step at once.
  ASSERT_TRUE(QMetaObject::invokeMethod(telemetry->timer(), "timeout"));
  testsupport::settle(std::chrono::milliseconds(100));
  EXPECT_EQ(reports(), 0) << "still within the day";

  // Exactly 86,400 s after the last success, so the limit itself already counts as due.
  now = kStart + 86'400;
  ASSERT_TRUE(QMetaObject::invokeMethod(telemetry->timer(), "timeout"));
  ASSERT_TRUE(waitForReports(1));
  EXPECT_EQ(telemetry->systemInfoLastSentAt(), std::uint64_t(kStart + 86'400));
}

TEST_F(TelemetryServiceTest, AFailedReportChangesNothingAndIsSentAgainAtTheNextStep) {
  // The first case is a 200 with an empty body: the status alone does not make a success, the
  // answer must be usable as well.
  const std::vector<CannedResponse> failures = {
      {.status = 200, .body = "", .contentType = "application/json"},
      {.status = 500, .body = "broken", .contentType = "text/plain"},
  };
  for (const CannedResponse &failure : failures) {
    SCOPED_TRACE(failure.status);
    // Starts each round without a recorded time, because the retry at the end of the previous
    // round stored one and nothing would be due.
    writeState(R"({"userId":"user-kept"})");
    const std::string before = telemetryFileText(statePath());
    // A queued answer serves one request; the next gets the fixture's standing success. That is
    // what lets the second attempt of the round go through.
    server.queueResponse(kReportPath, failure);
    // The server's count runs on over the rounds: the first waits for reports 1 and 2, the second
    // for 3 and 4.
    const qsizetype sent = reports();
    testsupport::LogCapture log;
    std::unique_ptr<TelemetryService> telemetry = makeService();
    telemetry->setSystemInfoEnabled(true);
    ASSERT_TRUE(waitForReports(sent + 1));
    EXPECT_FALSE(telemetry->systemInfoLastSentAt());
    EXPECT_EQ(telemetryFileText(statePath()), before);
    bool warned = false;
    for (const std::string &line : log.texts(QtWarningMsg))
      warned = warned || line.find("Failed to post system info") != std::string::npos;
    EXPECT_TRUE(warned);

    // The clock has not moved. The report is due again only because the failure recorded no time.
    ASSERT_TRUE(QMetaObject::invokeMethod(telemetry->timer(), "timeout"));
    ASSERT_TRUE(waitForReports(sent + 2));
    EXPECT_EQ(telemetry->systemInfoLastSentAt(), std::uint64_t(kStart));
  }
}

TEST_F(TelemetryServiceTest, ATimeInTheFutureIsDue) {
  // The clock is 1,000 s behind the recorded time. If that counted as not due, a clock once set
  // wrongly ahead would silence the reports until the real time had caught up and a day had
  // passed.
  writeState(R"({"userId":"user-kept","systemInfoLastSentAt":)" + std::to_string(kStart + 1000) + "}");
  std::unique_ptr<TelemetryService> telemetry = makeService();
  telemetry->setSystemInfoEnabled(true);
  EXPECT_TRUE(waitForReports(1));
}

TEST_F(TelemetryServiceTest, TheSameSwitchTwiceActsOnceAndOffStopsTheSteps) {
  // The recorded time equals the clock, so no report is due and the test sees the switch alone.
  writeState(R"({"userId":"user-kept","systemInfoLastSentAt":)" + std::to_string(kStart) + "}");
  std::unique_ptr<TelemetryService> telemetry = makeService();
  testsupport::LogCapture log;
  telemetry->setSystemInfoEnabled(true);
  telemetry->setSystemInfoEnabled(true);
  std::size_t enabled = 0;
  for (const std::string &line : log.texts(QtInfoMsg))
    enabled += line.find("Anonymous telemetry is enabled. Learn more:") != std::string::npos ? 1 : 0;
  EXPECT_EQ(enabled, 1u);

  telemetry->setSystemInfoEnabled(false);
  EXPECT_FALSE(telemetry->timer()->isActive());
  // Off was the last value applied, so on is a change again and restarts the timer.
  telemetry->setSystemInfoEnabled(true);
  EXPECT_TRUE(telemetry->timer()->isActive());
}

TEST_F(TelemetryServiceTest, AnEmptyIdIsReplacedAndKept) {
  testsupport::LogCapture log;
  // The unknown key makes the whole file count as unread, so the id in it is not taken over and
  // the service is left without one.
  writeState(R"({"extra":1,"userId":"user-never-read"})");
  std::unique_ptr<TelemetryService> telemetry = makeService();
  EXPECT_TRUE(telemetry->userId().starts_with("user-"));
  EXPECT_NE(telemetry->userId(), "user-never-read");
  // The new file holds only the fresh id; the unknown key is gone.
  EXPECT_EQ(telemetryFileText(statePath()), R"({"userId":")" + telemetry->userId() + R"("})");
  bool warned = false;
  for (const std::string &line : log.texts(QtWarningMsg))
    warned = warned || line.find("Failed to read telemetry state file at") != std::string::npos;
  EXPECT_TRUE(warned);
  // A second service on the same file must find the id there and not make another.
  EXPECT_EQ(makeService()->userId(), telemetry->userId()) << "the new id is the one of the next start";
}

TEST_F(TelemetryServiceTest, ForgetSendsTheIdAndNeverWritesTheFile) {
  writeState(R"({"userId":"user-kept","systemInfoLastSentAt":5})");
  const std::string before = telemetryFileText(statePath());
  std::unique_ptr<TelemetryService> telemetry = makeService();
  // The switch has not been applied here, so forgetting works without it, and no report can get in
  // between: the last request the server received is this one.
  QFuture<bool> forgotten = telemetry->forget();
  ASSERT_TRUE(testsupport::waitUntil([&] { return forgotten.isFinished(); }));
  EXPECT_TRUE(forgotten.result());
  EXPECT_EQ(server.received().back().body, R"({"userId":"user-kept"})");
  EXPECT_EQ(telemetryFileText(statePath()), before);

  // Unlike a queued answer, this replaces the standing one for all later requests to the path.
  server.setResponse(kForgetPath, {.status = 500, .body = "no", .contentType = "text/plain"});
  QFuture<bool> refused = telemetry->forget();
  ASSERT_TRUE(testsupport::waitUntil([&] { return refused.isFinished(); }));
  // An HTTP error ends the future with false, so a caller can simply read the result.
  EXPECT_FALSE(refused.result());
  EXPECT_EQ(telemetryFileText(statePath()), before);
}

} // namespace
