// A fresh, private profile for one test: LOCALAPPDATA, HOME and TMPDIR point into a new
// temporary folder and XDG_RUNTIME_DIR is unset for as long as the object lives; all four are
// restored afterwards. A test may set XDG_RUNTIME_DIR itself meanwhile; it is restored too.
#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

#include <optional>
#include <vector>

namespace testsupport {

class TempProfile {
public:
  TempProfile();
  ~TempProfile();
  TempProfile(const TempProfile &) = delete;
  TempProfile &operator=(const TempProfile &) = delete;

  QString root() const { return m_root.path(); }
  QString localAppData() const;
  QString home() const;
  QString tmp() const;

  // The current process environment with the profile's variables, for child programs.
  QProcessEnvironment environment() const;

  // Every file (not folder) below the profile's root, relative to it, sorted.
  QStringList files() const;

  // A server started in this profile shows the first-run window; otherwise (the default) the
  // profile's first server process finds the onboarding completed, so that it shows only the
  // launcher.
  void keepFirstRun() { m_firstRun = true; }
  bool firstRun() const { return m_firstRun; }
  // Records the onboarding as completed, as the first-run window's last step does, unless the
  // profile holds an onboarding state already. For servers run inside the test's own process.
  void completeOnboarding() const;

private:
  QTemporaryDir m_root;
  bool m_firstRun = false;
  std::vector<std::pair<QByteArray, std::optional<QByteArray>>> m_saved;
};

} // namespace testsupport
