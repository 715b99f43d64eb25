// The programs the run-program view offers: every entry of every PATH folder, gathered on the
// global thread pool each time the view opens and ranked against what the user types, and the
// check whether a typed program name can run at all.
//
// A ProgramDb belongs to one view and lives on the GUI thread; only the scan leaves it, and the
// scan touches nothing but its own list, which reaches `programs` through a future.
#pragma once

#include <QFutureWatcher>
#include <QObject>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace core {

struct ScoredProgram {
  std::filesystem::path path;
  std::int32_t score = 0; // percent of a perfect match, 0 to 100

  bool operator==(const ScoredProgram &) const = default;
};

class ProgramDb : public QObject {
  Q_OBJECT

public:
  explicit ProgramDb(QObject *parent = nullptr);
  ~ProgramDb() override;

  // Starts a scan; the one running before it is no longer watched and its list is dropped.
  void backgroundScan();

  // Every program best first, equal scores in scan order; an empty query gives all, in scan order,
  // scored 0. Empty until the first scan finished.
  std::vector<ScoredProgram> search(std::string_view query) const;

  // The list of the last finished scan.
  const std::vector<std::filesystem::path> &programs() const { return m_programs; }

signals:
  void backgroundScanFinished();

private:
  void onScanFinished();

  QFutureWatcher<std::vector<std::filesystem::path>> *m_watcher;
  std::vector<std::filesystem::path> m_programs;
  std::vector<std::string> m_utf8; // the same paths as UTF-8, made once per scan for ranking
};

// Every entry (files, links, folders alike) of every folder of pathDirectories(), in PATH order
// and in the order the file system lists each folder. Folders that cannot be read add nothing.
std::vector<std::filesystem::path> scanPrograms();

// The program a typed name runs: the name itself when it is an existing regular file (relative to
// the current folder), else the first PATH folder holding a regular file of that name. No
// extension is added, and folders never count.
std::optional<std::filesystem::path> findProgram(std::string_view name);

} // namespace core
