// A Windows desktop laid out in a temporary folder for the application database's tests: the
// four known folders, a Windows directory (SystemRoot, WINDIR) and a Program Files directory
// (ProgramW6432) point into it, and helpers put shortcuts, programs and registry values on it.
// The simulated desktop is reset when the world is made and when it goes, and the three
// variables are restored.
#pragma once

#include "server/platform/windows/windows_app_database.h"
#include "win32/simulated_desktop.h"

#include "tests/support/scoped_state.h"
#include "tests/support/test_files.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace testworld {

namespace fs = std::filesystem;
using win32sim::RegistryView;
using win32sim::SimulatedDesktop;

inline constexpr const char *kAppPathsKey = R"(SOFTWARE\Microsoft\Windows\CurrentVersion\App Paths)";
inline constexpr const char *kFileExplorerItem = "::{52205FD8-5DFB-447D-801A-D0B52F2E83E1}";

using testsupport::ScopedVariable;

class World {
public:
  World()
      : root(fs::path(m_dir.path().toStdString())), commonPrograms(root / "ProgramData/Start Menu/Programs"),
        userPrograms(root / "Users/me/Start Menu/Programs"), userDesktop(root / "Users/me/Desktop"),
        publicDesktop(root / "Users/Public/Desktop"), windows(root / "Windows"), programFiles(root / "Program Files"),
        m_systemRoot("SystemRoot", text(windows)), m_windir("WINDIR", text(windows)),
        m_programFiles("ProgramW6432", text(programFiles)) {
    desktop().reset();
    for (const fs::path &folder : {commonPrograms, userPrograms, userDesktop, publicDesktop, windows, programFiles})
      fs::create_directories(folder);
    desktop().setKnownFolder(win32sim::KnownFolder::CommonPrograms, commonPrograms.string());
    desktop().setKnownFolder(win32sim::KnownFolder::Programs, userPrograms.string());
    desktop().setKnownFolder(win32sim::KnownFolder::Desktop, userDesktop.string());
    desktop().setKnownFolder(win32sim::KnownFolder::PublicDesktop, publicDesktop.string());
  }
  ~World() { desktop().reset(); }
  World(const World &) = delete;
  World &operator=(const World &) = delete;

  static SimulatedDesktop &desktop() { return SimulatedDesktop::instance(); }
  static QString text(const fs::path &path) { return QString::fromStdString(path.string()); }
  // "win32:" and the lower-cased text, as identifiers are made.
  static QString win32Id(const QString &rest) { return QStringLiteral("win32:") + rest.toLower(); }
  static QString win32Id(const fs::path &path) { return win32Id(text(path)); }

  // A ".lnk" file on disk with its data.
  fs::path link(const fs::path &path, win32sim::ShellLinkData data) const {
    testsupport::writeFile(path, "L");
    desktop().setShellLink(path.string(), std::move(data));
    return path;
  }
  fs::path link(const fs::path &path, const fs::path &target, const std::string &arguments = {}) const {
    return link(path, win32sim::ShellLinkData{.path = target.string(), .arguments = arguments});
  }

  // A program on disk, with a version resource describing it when a description is given.
  fs::path program(const fs::path &path, const std::optional<std::string> &description = std::nullopt) const {
    testsupport::writeFile(path, "MZ");
    if (description)
      desktop().setVersionInfo(path.string(), win32sim::VersionInfo{{{0x0409, 0x04B0}},
                                                                    {{0x0409, 0x04B0, "FileDescription", *description}}});
    return path;
  }

  fs::path file(const fs::path &path, const std::string &content = "x") const {
    testsupport::writeFile(path, content);
    return path;
  }

  // The default value of an "App Paths" subkey.
  void appPath(const std::string &name, const std::string &value, std::uint32_t type = 1,
               RegistryView view = RegistryView::LocalMachine64) const {
    desktop().setRegistryString(view, std::string(kAppPathsKey) + '\\' + name, "", value, type);
  }

private:
  QTemporaryDir m_dir;

public:
  const fs::path root;
  const fs::path commonPrograms;
  const fs::path userPrograms;
  const fs::path userDesktop;
  const fs::path publicDesktop;
  const fs::path windows;
  const fs::path programFiles;

private:
  ScopedVariable m_systemRoot;
  ScopedVariable m_windir;
  ScopedVariable m_programFiles;
};

inline std::string text(const QString &value) { return value.toStdString(); }

// The ids of the database's applications, in its order.
inline std::vector<std::string> ids(const WindowsAppDatabase &database) {
  std::vector<std::string> result;
  for (const ApplicationPtr &application : database.list())
    result.push_back(application->id().toStdString());
  return result;
}

} // namespace testworld
