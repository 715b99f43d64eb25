// Scanning a large simulated desktop with the Windows application database: 2,000 Start Menu
// shortcuts in 50 folders, 300 packages and 200 "App Paths" keys. The scan runs on the GUI
// thread, so its time is time the launcher does not answer. "Cold" reads the packages again (as
// after a catalog change); "cached packages" is the rescan after a folder change. Reports
// milliseconds per scan. Run as `tools/dev exec -- build/bin/bench_app_database`.
#include "server/platform/windows/windows_app_database.h"

#include "win32/simulated_desktop.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using win32sim::SimulatedDesktop;

constexpr int kShortcuts = 2000;
constexpr int kShortcutFolders = 50;
constexpr int kPackages = 300;
constexpr int kAppPaths = 200;

// The database's timer and folder watcher need an event dispatcher.
void ensureApplication() {
  // An application that already exists is kept, since Qt allows only one per process.
  if (QCoreApplication::instance())
    return;
  // QCoreApplication holds argc by reference and keeps using argv, so both must live as long as
  // the application. As statics built before it, they are also destroyed after it.
  static int argc = 1;
  static char name[] = "bench_app_database";
  static char *argv[] = {name, nullptr};
  static QCoreApplication application(argc, argv);
}

void touch(const fs::path &path) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << "x";
}

// The large desktop, laid out once for all benchmarks.
struct LargeDesktop {
  // The temporary folder is ready before this body runs, because members are initialised first,
  // wherever they are declared. The desktop is reset before anything is set on it.
  LargeDesktop() {
    if (!dir.isValid())
      throw std::runtime_error("no temporary folder");
    const fs::path root = dir.path().toStdString();
    const fs::path common = root / "ProgramData/Start Menu/Programs";
    const fs::path user = root / "Users/me/Start Menu/Programs";
    const fs::path programs = root / "Program Files";
    SimulatedDesktop &desktop = SimulatedDesktop::instance();
    desktop.reset();
    fs::create_directories(common);
    fs::create_directories(user);
    desktop.setKnownFolder(win32sim::KnownFolder::CommonPrograms, common.string());
    desktop.setKnownFolder(win32sim::KnownFolder::Programs, user.string());
    qputenv("SystemRoot", (root / "Windows").string().c_str());
    qputenv("ProgramW6432", programs.string().c_str());

    for (int i = 0; i < kShortcuts; ++i) {
      // Odd numbers go to the user's root, even ones to the common root. As 50 is even, each
      // vendor number falls under one root only: shortcut 7 gives the user's "Vendor 7", 52 the
      // common "Vendor 2". That makes 50 folders of 40 links.
      const fs::path folder = (i % 2 ? user : common) / ("Vendor " + std::to_string(i % kShortcutFolders));
      const fs::path link = folder / ("Application " + std::to_string(i) + ".lnk");
      touch(link);
      // The link's target is only recorded, and no app.exe is written. Every fifth shortcut has
      // arguments: number 10 gets "--profile 10", number 11 none.
      desktop.setShellLink(link.string(), {.path = (programs / ("App" + std::to_string(i)) / "app.exe").string(),
                                           .arguments = i % 5 ? "" : "--profile " + std::to_string(i)});
    }
    std::vector<win32sim::SimulatedPackage> packages;
    for (int i = 0; i < kPackages; ++i) {
      const std::string name = "Vendor.Package" + std::to_string(i);
      packages.push_back({.fullName = name + "_1.0.0.0_x64__8wekyb3d8bbwe",
                          .installedLocation = (programs / "WindowsApps" / name).string(),
                          .appListEntries = {{name + "_8wekyb3d8bbwe!App", "Package " + std::to_string(i)}}});
    }
    desktop.setPackages(std::move(packages));
    for (int i = 0; i < kAppPaths; ++i) {
      const fs::path exe = programs / ("Tool" + std::to_string(i)) / "tool.exe";
      touch(exe);
      // The number pair in the first list is repeated in the string's entry, so the description
      // belongs to a listed translation.
      desktop.setVersionInfo(exe.string(), win32sim::VersionInfo{{{0x0409, 0x04B0}},
                                                                 {{0x0409, 0x04B0, "FileDescription",
                                                                   "Tool " + std::to_string(i)}}});
      // The number is in the key's name but in the file's folder: key tool7.exe points to
      // Tool7/tool.exe.
      desktop.setRegistryString(win32sim::RegistryView::LocalMachine64,
                                R"(SOFTWARE\Microsoft\Windows\CurrentVersion\App Paths\tool)" + std::to_string(i) +
                                    ".exe",
                                "", exe.string());
    }
  }
  QTemporaryDir dir;
};

// Built on the first call and shared by both benchmarks. The simulated state is global, so callers
// may ignore the returned reference.
LargeDesktop &largeDesktop() {
  static LargeDesktop desktop;
  return desktop;
}

// 2000 + 300 + 200 = 2500, which holds only while the scan merges or drops no entry.
constexpr std::size_t kExpectedApplications = kShortcuts + kPackages + kAppPaths;

void BM_ScanCold(benchmark::State &state) {
  ensureApplication();
  largeDesktop();
  WindowsAppDatabase database;
  for (auto _ : state) {
    state.PauseTiming();
    // Raised before every scan, as one event would make only the next scan cold, and with the
    // timer paused so that its own cost is not counted.
    SimulatedDesktop::instance().raisePackageEvent(win32sim::PackageEvent::Updating, true);
    state.ResumeTiming();
    database.scan();
  }
  // Checked after the timed loop, so a scan that lost entries reports an error instead of a
  // flattering time.
  if (database.list().size() != kExpectedApplications)
    state.SkipWithError("the desktop did not scan whole");
}
BENCHMARK(BM_ScanCold)->Unit(benchmark::kMillisecond);

void BM_ScanCachedPackages(benchmark::State &state) {
  ensureApplication();
  largeDesktop();
  WindowsAppDatabase database;
  for (auto _ : state)
    database.scan();
  if (database.list().size() != kExpectedApplications)
    state.SkipWithError("the desktop did not scan whole");
}
BENCHMARK(BM_ScanCachedPackages)->Unit(benchmark::kMillisecond);

} // namespace
