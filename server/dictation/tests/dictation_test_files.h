// What the store tests share: a private data folder, the warnings a store logs, and a folder that
// refuses new files even to root.
#pragma once

#include "tests/support/log_capture.h"
#include "tests/support/temp_profile.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace dictationtest {

namespace fs = std::filesystem;

// A fresh profile whose data folder is not made yet.
class StoreFolder {
public:
  fs::path dir() const { return fs::path(m_profile.root().toStdString()) / "data"; }
  fs::path file(const char *name) const { return dir() / name; }

private:
  testsupport::TempProfile m_profile;
};

// The warnings logged while it lives.
class Warnings {
public:
  std::vector<std::string> all() const { return m_log.texts(QtWarningMsg); }
  bool any(const std::string &part) const {
    const std::vector<std::string> lines = all();
    return std::ranges::any_of(lines, [&part](const std::string &line) { return line.find(part) != std::string::npos; });
  }

private:
  testsupport::LogCapture m_log;
};

// A store file whose saves cannot be made while this lives, whichever thread makes them: a
// folder that holds a file stands under the temporary file's name, which no open for writing
// takes and no failed save removes, for root as for anyone (a permission that root lacks holds
// only on the thread that gave it up, and the history writes on the thread pool).
class BlockedSaves {
public:
  explicit BlockedSaves(const fs::path &file) : m_temporary(fs::path(file) += ".tmp") {
    fs::create_directories(m_temporary);
    std::ofstream(m_temporary / "keep") << "so that the failed save cannot remove it";
  }
  ~BlockedSaves() {
    std::error_code ignored;
    fs::remove_all(m_temporary, ignored);
  }
  BlockedSaves(const BlockedSaves &) = delete;
  BlockedSaves &operator=(const BlockedSaves &) = delete;

private:
  fs::path m_temporary;
};

// A folder in which no file can be made or renamed while this lives. Root passes every permission
// check, so for root the thread also gives up that power meanwhile (the styles and vocabulary
// stores write on the calling thread).
class ClosedFolder {
public:
  explicit ClosedFolder(fs::path folder) : m_folder(std::move(folder)) {
    fs::permissions(m_folder, fs::perms::owner_read | fs::perms::owner_exec, fs::perm_options::replace);
    if (::geteuid() != 0)
      return;
    syscall(SYS_capget, &m_header, m_saved);
    __user_cap_data_struct lowered[2] = {m_saved[0], m_saved[1]};
    lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_FOWNER));
    m_lowered = syscall(SYS_capset, &m_header, lowered) == 0;
  }
  ~ClosedFolder() {
    if (m_lowered)
      syscall(SYS_capset, &m_header, m_saved);
    fs::permissions(m_folder, fs::perms::owner_all, fs::perm_options::replace);
  }
  ClosedFolder(const ClosedFolder &) = delete;
  ClosedFolder &operator=(const ClosedFolder &) = delete;

private:
  fs::path m_folder;
  __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct m_saved[2]{};
  bool m_lowered = false;
};

// The names in a folder, sorted.
inline std::vector<std::string> namesIn(const fs::path &folder) {
  std::vector<std::string> names;
  std::error_code ignored;
  for (const fs::directory_entry &entry : fs::directory_iterator(folder, ignored))
    names.push_back(entry.path().filename().string());
  std::ranges::sort(names);
  return names;
}

} // namespace dictationtest
