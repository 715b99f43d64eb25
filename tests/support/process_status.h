// What the kernel says of a running process of the test's, for tests that bound its memory.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstddef>
#include <optional>

namespace testsupport {

// A field of /proc/<pid>/status in bytes ("VmHWM": the peak resident size); none when the
// process or the field is not there.
inline std::optional<std::size_t> statusBytes(qint64 pid, const QByteArray &field) {
  QFile status(QStringLiteral("/proc/%1/status").arg(pid));
  if (!status.open(QIODevice::ReadOnly))
    return std::nullopt;
  for (const QByteArray &line : status.readAll().split('\n'))
    if (line.startsWith(field + ':'))
      return std::size_t(line.mid(field.size() + 1).trimmed().split(' ').value(0).toULongLong()) * 1024;
  return std::nullopt;
}

} // namespace testsupport
