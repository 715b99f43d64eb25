// `orvanta dmenu` against the built orvanta-server in a temporary profile: the lines go in on
// standard input, and a picker left without a pick ends the client with nothing printed. What
// one picker may carry is bounded: the client refuses more and says why, and a picker of the
// most it may carry leaves the server answering.
#include "tests/support/process_status.h"
#include "tests/support/program_runner.h"
#include "tests/support/server_process.h"
#include "tests/support/temp_profile.h"
#include "tests/support/wait_until.h"

#include "common/request_limits.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <memory>
#include <optional>

namespace {

std::unique_ptr<QProcess> startPicker(const testsupport::TempProfile &profile, const QByteArray &lines) {
  auto picker = std::make_unique<QProcess>();
  picker->setProcessEnvironment(profile.environment());
  picker->start(testsupport::programPath(QStringLiteral("orvanta")), {QStringLiteral("dmenu")});
  EXPECT_TRUE(picker->waitForStarted());
  picker->write(lines);
  // Nothing else turns this process's event loop: write and close here.
  EXPECT_TRUE(picker->waitForBytesWritten());
  picker->closeWriteChannel();
  return picker;
}

// The first picker stands under the second one (or, once the server has a root view, is popped
// by it); either way it gets no pick. The second is popped by another client's link.
TEST(DMenuProgramTest, PopWithoutPickPrintsNothing) {
  testsupport::TempProfile profile;
  auto server = std::make_unique<testsupport::ServerProcess>(profile, QStringList{});
  ASSERT_TRUE(server->waitForLog("Orvanta server successfully started.")) << server->log().toStdString();

  const auto first = startPicker(profile, "one\ntwo\n");
  ASSERT_TRUE(server->waitForLog("dmenu: picker shown", 1))
      << server->log().toStdString() << first->readAllStandardError().toStdString();
  const auto second = startPicker(profile, "red\ngreen\nblue\n");
  ASSERT_TRUE(server->waitForLog("dmenu: picker shown", 2)) << server->log().toStdString();

  const testsupport::ProgramRun pop = testsupport::runProgram(
      QStringLiteral("orvanta"), {QStringLiteral("link"), QStringLiteral("orvanta://pop_current")}, profile.environment());
  EXPECT_EQ(pop.exitCode, 0) << pop.standardError.toStdString();

  ASSERT_TRUE(second->waitForFinished(20000)) << server->log().toStdString();
  EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second->exitCode(), 1);
  EXPECT_EQ(second->readAllStandardOutput().toStdString(), "");
  EXPECT_EQ(second->readAllStandardError().toStdString(), "");

  server->stop();
  ASSERT_TRUE(first->waitForFinished(20000));
  EXPECT_EQ(first->exitCode(), 1);
  EXPECT_EQ(first->readAllStandardOutput().toStdString(), "");
}

// Reads its input from a file: a client that refuses early never reads it all, which a pipe the
// test writes into would not survive.
std::unique_ptr<QProcess> startPickerOnFile(const testsupport::TempProfile &profile, const QByteArray &input,
                                            const QString &device = {}) {
  QString path = device;
  if (path.isEmpty()) {
    path = profile.tmp() + QStringLiteral("/picker-input");
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    EXPECT_EQ(file.write(input), input.size());
  }
  auto picker = std::make_unique<QProcess>();
  picker->setProcessEnvironment(profile.environment());
  picker->setStandardInputFile(path);
  picker->start(testsupport::programPath(QStringLiteral("orvanta")), {QStringLiteral("dmenu")});
  EXPECT_TRUE(picker->waitForStarted());
  return picker;
}

bool pings(const testsupport::TempProfile &profile) {
  return testsupport::runProgram(QStringLiteral("orvanta"), {QStringLiteral("ping")}, profile.environment()).exitCode == 0;
}

// Input past the limits never reaches the server: the client names what it refused and why.
TEST(DMenuProgramTest, TheClientRefusesWhatAPickerCannotCarry) {
  testsupport::TempProfile profile;
  testsupport::ServerProcess server(profile, QStringList{});
  ASSERT_TRUE(server.waitForLog("Orvanta server successfully started.")) << server.log().toStdString();

  const struct {
    const char *name;
    QByteArray input;
    std::string error;
    QString device;
  } cases[] = {
      {"an endless input", {}, "Failed to invoke dmenu: the input exceeds the limit of 268435456 bytes\n",
       QStringLiteral("/dev/zero")},
      {"a 15 MiB line", QByteArray(15 * 1024 * 1024, 'x'),
       "Failed to invoke dmenu: line 1 of 15728640 bytes exceeds the limit of 16384 bytes per line\n", {}},
      {"a line one byte too long", "a\n" + QByteArray(ipc::kMaxDMenuLineBytes + 1, 'x') + "\n",
       "Failed to invoke dmenu: line 2 of 16385 bytes exceeds the limit of 16384 bytes per line\n", {}},
      {"a line too many", QByteArray(ipc::kMaxDMenuLines + 1, '\n'),
       "Failed to invoke dmenu: the input has more than 8000000 lines\n", {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const auto picker = startPickerOnFile(profile, c.input, c.device);
    ASSERT_TRUE(picker->waitForFinished(60000));
    EXPECT_EQ(picker->exitCode(), 1);
    EXPECT_EQ(picker->readAllStandardError().toStdString(), c.error);
    EXPECT_EQ(picker->readAllStandardOutput().toStdString(), "");
  }
  EXPECT_FALSE(server.log().contains("dmenu: picker shown"));

  // The search text a link puts in the launcher is bounded the same way, whatever asks.
  const testsupport::ProgramRun toggle = testsupport::runProgram(
      QStringLiteral("orvanta"), {QStringLiteral("toggle"), QStringLiteral("-q"), QString(16385, u'q')},
      profile.environment());
  EXPECT_EQ(toggle.exitCode, 1);
  EXPECT_EQ(toggle.standardError.toStdString(),
            "Failed to toggle: fallbackText of 16385 bytes exceeds the limit of 16384 bytes\n");
}

using testsupport::statusBytes;

// The most a picker may carry: its most lines, in all but a few bytes of its most text, which
// travels in pieces. It shows, a fresh client is answered while it is open, it still ends with
// its one answer, and the server's peak memory grows by no more than the text, 24 bytes a line
// and the rows of a filter (measured in the plain build: the sanitizers' shadow memory means
// nothing here).
TEST(DMenuProgramTest, AMaximalPickerLeavesTheServerAnswering) {
  testsupport::TempProfile profile;
  auto server = std::make_unique<testsupport::ServerProcess>(profile, QStringList{});
  ASSERT_TRUE(server->waitForLog("Orvanta server successfully started.")) << server->log().toStdString();
  ASSERT_TRUE(testsupport::waitUntil([&] { return pings(profile); }, std::chrono::seconds(60)));
  const std::optional<std::size_t> before = statusBytes(server->pid(), "VmHWM");

  // Lines of 31 bytes and a line feed: 8 million of them fill the text to its limit.
  constexpr std::size_t kLineBytes = ipc::kMaxDMenuBytes / ipc::kMaxDMenuLines;
  QByteArray input;
  input.reserve(qsizetype(ipc::kMaxDMenuBytes));
  const QByteArray filler(qsizetype(kLineBytes - 9), 'x');
  for (std::size_t line = 0; line < ipc::kMaxDMenuLines; ++line)
    input.append(QByteArray::number(qlonglong(10000000 + line))).append(filler).append('\n');
  ASSERT_LE(std::size_t(input.size()), ipc::kMaxDMenuBytes);
  ASSERT_GT(std::size_t(input.size()), ipc::kMaxDMenuBytes - ipc::kMaxDMenuLines);
  const auto picker = startPickerOnFile(profile, input);
  input = {};
  ASSERT_TRUE(server->waitForLog("dmenu: picker shown")) << server->log().toStdString()
                                                         << picker->readAllStandardError().toStdString();
  EXPECT_TRUE(testsupport::waitUntil([&] { return pings(profile); }, std::chrono::seconds(60)));
  // The lines are split on the pool after the picker shows: its memory is the server's once its
  // resident size has held for a second.
  std::optional<std::size_t> resident;
  QElapsedTimer still;
  EXPECT_TRUE(testsupport::waitUntil([&] {
    const std::optional<std::size_t> now = statusBytes(server->pid(), "VmRSS");
    if (!now || !resident || *now / (1024 * 1024) != *resident / (1024 * 1024)) {
      resident = now;
      still.start();
    }
    return still.elapsed() >= 1000;
  }, std::chrono::seconds(120)));

  const testsupport::ProgramRun close = testsupport::runProgram(
      QStringLiteral("orvanta"), {QStringLiteral("close")}, profile.environment());
  EXPECT_EQ(close.exitCode, 0) << close.standardError.toStdString();
  ASSERT_TRUE(picker->waitForFinished(120000)) << server->log().toStdString();
  EXPECT_EQ(picker->exitCode(), 1);
  EXPECT_EQ(picker->readAllStandardOutput().toStdString(), "");
  EXPECT_TRUE(pings(profile));

  const std::optional<std::size_t> peak = statusBytes(server->pid(), "VmHWM");
  ASSERT_TRUE(before && peak);
  constexpr std::size_t MiB = 1024 * 1024;
  std::cout << "orvanta-server peak memory (VmHWM) with a picker of " << ipc::kMaxDMenuLines << " lines in "
            << ipc::kMaxDMenuBytes / MiB << " MiB: " << *before / MiB << " MiB before, " << *peak / MiB
            << " MiB at its peak, " << resident.value_or(0) / MiB << " MiB while it showed\n";
#if !defined(__SANITIZE_ADDRESS__)
  // The text twice (the pieces held, then put together), each line's 24 bytes and a row of 12
  // bytes a line for the filter, with room for the rest of the server's own growth.
  EXPECT_LE(*peak, *before + 2 * ipc::kMaxDMenuBytes + 36 * ipc::kMaxDMenuLines + 128 * MiB);
#endif
}

} // namespace
