// The audio module as the recorder loads it: a file in its place that is not a whole module of
// this system is refused with its reason, before the system's loader sees it. A module cut short
// ended the process with SIGBUS inside the loader, a FIFO blocked it for good.
#include "server/dictation/audio_device.h"

#include "tests/support/fifo_watchdog.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_profile.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Calls Audio::loadDevice on real files and checks what it returns together with the warnings it
// logs. The built module has to give a device that is not null, without a warning. The refusals
// are rows of a table: each makes what stands at a path of its own, half of them by cutting the
// built module's bytes, and one loop loads that path and checks the short reason returned and the
// longer line logged.
TEST(AudioModule, TheBuiltModuleLoadsAndGivesItsDevice) {
  const testsupport::LogCapture log;
  const std::expected<Audio::Device *, QString> device = Audio::loadDevice(Audio::modulePath());
  ASSERT_TRUE(device) << device.error().toStdString();
  EXPECT_NE(*device, nullptr);
  EXPECT_TRUE(log.texts(QtWarningMsg).empty());
}

TEST(AudioModule, WhatIsNoWholeModuleIsRefusedWithItsReason) {
  const testsupport::TempProfile profile;
  const fs::path folder = fs::path(profile.root().toStdString()) / "modules";
  fs::create_directories(folder);
  const std::string module = testsupport::readFile(Audio::modulePath().toStdString());
  // substr stops at the end of the text, so a module of 30000 bytes or fewer would be written
  // whole by the largest fixed cut and would not be refused.
  ASSERT_GT(module.size(), 30000u);
  // The size is captured by value because the returned function outlives this call; the module's
  // bytes are shared by reference and outlive the table.
  const auto cut = [&](std::size_t size) {
    return [&module, size](const fs::path &path) { testsupport::writeFile(path, module.substr(0, size)); };
  };
  std::unique_ptr<testsupport::FifoWatchdog> fifo;

  struct Case {
    std::string name;
    std::function<void(const fs::path &)> make;
    std::string reason;
    // Left out, it is found in any line, so such a row checks only the start of the warning.
    std::string logged = {}; // what the log line says besides
  };
  const std::string cutShort = "The audio module is cut short";
  const std::vector<Case> cases = {
      {"empty", cut(0), cutShort, "the file holds 0"},
      {"inside the ELF header", cut(40), cutShort, "the file holds 40"},
      {"4096 bytes", cut(4096), cutShort, "the file holds 4096"},
      {"10000 bytes", cut(10000), cutShort, "the file holds 10000"},
      {"30000 bytes", cut(30000), cutShort, "the file holds 30000"},
      {"all but its last byte", cut(module.size() - 1), cutShort,
       "its headers place " + std::to_string(module.size()) + " bytes, the file holds " +
           std::to_string(module.size() - 1)},
      {"missing", [](const fs::path &) {}, "The audio module is missing"},
      {"a folder", [](const fs::path &path) { fs::create_directory(path); },
       "The audio module is not a regular file"},
      {"a FIFO",
       [&fifo](const fs::path &path) {
         fifo = std::make_unique<testsupport::FifoWatchdog>(path);
         // A fatal failure here leaves only this lambda; the loop's ASSERT_NO_FATAL_FAILURE is
         // what ends the test.
         ASSERT_TRUE(fifo->made());
       },
       "The audio module is not a regular file"},
      {"a link to /dev/zero", [](const fs::path &path) { fs::create_symlink("/dev/zero", path); },
       "The audio module is not a regular file"},
      {"a text file", [](const fs::path &path) { testsupport::writeFile(path, "not a module\n"); },
       "The audio module is not for this system"},
      {"a module whose entry gives no device",
       [](const fs::path &path) { fs::copy_file(ORVANTA_NULL_AUDIO_MODULE, path); },
       "The audio module gives no device"},
  };
  int index = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Counted from 1, so the missing module is looked for in case-7, a folder that exists but
    // stays empty.
    const fs::path path = folder / ("case-" + std::to_string(++index)) / "liborvanta_dictation_multimedia.so";
    fs::create_directories(path.parent_path());
    ASSERT_NO_FATAL_FAILURE(c.make(path));
    // Made after the case's file and anew in each round, so the one warning expected below comes
    // from this load.
    const testsupport::LogCapture log;
    const std::expected<Audio::Device *, QString> device = Audio::loadDevice(QString::fromStdString(path.string()));
    ASSERT_FALSE(device);
    EXPECT_EQ(device.error().toStdString(), c.reason);
    // The log names the file and says more.
    const std::vector<std::string> warnings = log.texts(QtWarningMsg);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_TRUE(warnings[0].starts_with("Recorder: the audio module " + path.string() + " ")) << warnings[0];
    EXPECT_NE(warnings[0].find(c.logged), std::string::npos) << warnings[0];
    if (fifo) {
      EXPECT_FALSE(fifo->fired()) << "the FIFO was waited on";
    }
    // Without this the cases after the FIFO would check its watchdog again.
    fifo.reset();
  }
}

} // namespace
