// main() of every GoogleTest binary: a GUI application on the offscreen platform unless a
// platform is chosen, so tests of GUI-thread objects run without a display.
//
// In a sanitized build the programs that a test starts write their sanitizer reports into a
// folder of this process, and a report found there fails the run: a test that expects a child to
// fail accepts any non-zero status, so the child's status alone would not tell. What the tests
// leave running is ended as the program exits (tests/support/leftover_processes.h).
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>

#include "tests/support/leftover_processes.h"
#include "tests/support/sanitizers.h"

namespace {

// Points the options that children inherit at `folder`; this process read its own at start.
void sendChildReportsTo(const QString &folder) {
  for (const char *name : {"ASAN_OPTIONS", "UBSAN_OPTIONS"}) {
    QByteArray options = qgetenv(name);
    if (!options.isEmpty())
      options += ':';
    qputenv(name, options + "log_path=" + QFile::encodeName(folder) + "/report");
  }
}

// Prints each report of `folder` and returns how many there were.
int printChildReports(const QString &folder) {
  const QFileInfoList reports = QDir(folder).entryInfoList(QDir::Files, QDir::Name);
  for (const QFileInfo &report : reports) {
    QFile file(report.filePath());
    if (file.open(QIODevice::ReadOnly))
      std::fprintf(stderr, "Sanitizer report of a child program (%s):\n%s\n", qPrintable(report.fileName()),
                   file.readAll().constData());
  }
  return int(reports.size());
}

} // namespace

int main(int argc, char **argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Before any child starts: its orphans stay this process's.
  testsupport::watchLeftoverProcesses();
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  const bool sanitized = testsupport::underAddressSanitizer();
  const QTemporaryDir childReports;
  if (sanitized)
    sendChildReportsTo(childReports.path());
  QGuiApplication app(argc, argv);
  int status = RUN_ALL_TESTS();
  if (sanitized && printChildReports(childReports.path()) > 0)
    status = 1;
  return status;
}
