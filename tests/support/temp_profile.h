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

private:
  QTemporaryDir m_root;
  std::vector<std::pair<QByteArray, std::optional<QByteArray>>> m_saved;
};

} // namespace testsupport
