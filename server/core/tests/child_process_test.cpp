// core::prepareChildProcess in a process whose soft descriptor limit was raised after it was kept:
// children started either way QProcess starts them get the kept limit back, and a modifier of
// the caller's own still runs in them.
#include "server/core/child_process.h"

#include "tests/support/core/raised_descriptor_limit.h"
#include "tests/support/wait_until.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

TEST(ChildProcess, EveryStartGetsTheKeptSoftLimitAndKeepsItsOwnModifier) {
  testsupport::RaisedDescriptorLimit limits;
  // If raising changed nothing, a child that kept the raised limit would report the same number as
  // one that got the old limit back, and the comparison below could not tell them apart.
  if (limits.raised() == limits.started())
    GTEST_SKIP() << "the hard descriptor limit leaves nothing to raise";
  struct Case {
    const char *name;
    bool detached;
    bool ownModifier;
  };
  const Case cases[] = {
      {"start", false, false},
      {"start with a modifier", false, true},
      {"startDetached", true, false},
      {"startDetached with a modifier", true, true},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(test.name);
    QTemporaryDir folder;
    const std::string report = folder.filePath(QStringLiteral("limit")).toStdString();
    const std::string mask = folder.filePath(QStringLiteral("umask")).toStdString();
    QProcess process;
    if (test.ownModifier)
      core::prepareChildProcess(process, [] { ::umask(061); });
    else
      core::prepareChildProcess(process);
    process.setProgram(QStringLiteral("/bin/sh"));
    // The shell writes the mask first, so once the limit report can be read the mask file is
    // complete, and one wait covers both.
    process.setArguments({QStringLiteral("-c"),
                          QString::fromStdString("umask > '" + mask + "'; " + testsupport::reportSoftLimitInto(report))});
    if (test.detached) {
      ASSERT_TRUE(process.startDetached());
    } else {
      process.start();
      ASSERT_TRUE(process.waitForFinished(int(std::chrono::milliseconds(testsupport::kBusyMachineLimit).count())));
    }
    // A detached child cannot be waited for through QProcess, so its report file is the sign that
    // it ran.
    ASSERT_TRUE(testsupport::waitUntil([&] { return testsupport::reportedSoftLimit(report).has_value(); },
                                       testsupport::kBusyMachineLimit));
    EXPECT_EQ(testsupport::reportedSoftLimit(report), limits.started());
    std::ifstream maskFile(mask);
    std::string written;
    maskFile >> written;
    // Checked both ways: octal 061 is printed as 0061 when the modifier ran, and without one the
    // file has to hold something else. That supposes the tests themselves do not run under a mask
    // of 061.
    EXPECT_EQ(written == "0061", test.ownModifier) << written;
  }
}

} // namespace
