// Whole-file reads and writes for tests that lay out a profile or read back what was written.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>

namespace testsupport {

// Writes text as the whole file, making its folders first; a failed write fails the test.
inline void writeFile(const std::filesystem::path &path, const std::string &text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  ASSERT_TRUE(out.good()) << path;
}

// A folder no store can write in, as a full disk or missing rights leave it, made without the
// mount rights tests lack: the folder moved aside and a regular file in its place, so writes in it
// fail with "Not a directory". unblock(), or the end of the scope, puts the folder back.
class BlockedFolder {
public:
  explicit BlockedFolder(std::filesystem::path folder)
      : m_folder(std::move(folder)), m_away(std::filesystem::path(m_folder).concat(".away")) {
    std::filesystem::rename(m_folder, m_away);
    writeFile(m_folder, "not a folder");
  }
  ~BlockedFolder() { unblock(); }
  BlockedFolder(const BlockedFolder &) = delete;
  BlockedFolder &operator=(const BlockedFolder &) = delete;

  void unblock() {
    if (!std::exchange(m_blocked, false))
      return;
    std::filesystem::remove(m_folder);
    std::filesystem::rename(m_away, m_folder);
  }

private:
  std::filesystem::path m_folder;
  std::filesystem::path m_away;
  bool m_blocked = true;
};

// The whole file, or an empty text when it cannot be read.
inline std::string readFile(const std::filesystem::path &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The same for Qt's paths and bytes.
inline void writeFile(const QString &path, const QByteArray &content) {
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
  ASSERT_EQ(file.write(content), content.size());
}

inline QByteArray readFile(const QString &path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace testsupport
