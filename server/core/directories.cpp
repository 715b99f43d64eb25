#include "server/core/directories.h"

#include <QCoreApplication>
#include <QDir>
#include <QLoggingCategory>

#include <cstdlib>
#include <set>
#include <string_view>

Q_LOGGING_CATEGORY(lcDirectories, "orvanta.directories")

namespace core {

std::filesystem::path baseDir() { return localAppDataVariable().value_or(temporaryDir()) / "orvanta"; }

std::filesystem::path dataDir() { return baseDir() / "data"; }
std::filesystem::path configDir() { return baseDir() / "config"; }
std::filesystem::path cacheDir() { return baseDir() / "cache"; }
std::filesystem::path stateDir() { return serverStateDir(); }
std::filesystem::path runtimeDir() { return serverRuntimeDir(); }
std::filesystem::path localAppDataDir() { return baseDir().parent_path(); }

std::vector<std::filesystem::path> installDataDirs() {
  const std::filesystem::path programDir = QCoreApplication::applicationDirPath().toStdString();
  return {(programDir / "../").lexically_normal()};
}

std::vector<std::filesystem::path> dataDirs(const std::string &subPath) {
  std::vector<std::filesystem::path> dirs{dataDir() / subPath};
  for (const auto &installDir : installDataDirs()) {
    auto dir = installDir / subPath;
    if (dir != dirs.front())
      dirs.push_back(std::move(dir));
  }
  return dirs;
}

void createUserDirectories() {
  for (const auto &dir : {runtimeDir(), dataDir(), stateDir(), configDir(), cacheDir()}) {
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    if (error)
      qCWarning(lcDirectories).noquote() << "Failed to create directory" << QString::fromStdString(dir.string())
                                         << QString::fromStdString(error.message());
  }
}

std::vector<std::filesystem::path> pathDirectories() {
  const char *value = std::getenv("PATH");
  if (!value || !*value)
    return {};
  const char separator = QDir::listSeparator().toLatin1();
  std::vector<std::filesystem::path> dirs;
  std::set<std::filesystem::path> seen;
  std::string_view rest = value;
  while (true) {
    const auto end = rest.find(separator);
    std::filesystem::path dir(rest.substr(0, end)); // pieces as they stand: no trimming, no unquoting
    if (seen.insert(dir).second)
      dirs.push_back(std::move(dir));
    if (end == std::string_view::npos)
      break;
    rest.remove_prefix(end + 1);
  }
  return dirs;
}

} // namespace core
