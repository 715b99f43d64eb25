#include "tests/support/xdotool.h"

#include "tests/support/program_runner.h"

#include <QProcessEnvironment>
#include <QRegularExpression>

namespace testsupport {

bool XdoTool::run(const QStringList &arguments, QByteArray *output) const {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("DISPLAY"), m_display);
  const ProgramRun result = runCommand(QStringLiteral("xdotool"), arguments, environment);
  m_lastError = QString::fromLocal8Bit(result.standardError);
  if (!result.started)
    m_lastError = QStringLiteral("xdotool did not start");
  if (output)
    *output = result.standardOutput;
  return result.started && !result.timedOut && !result.crashed && result.exitCode == 0;
}

bool XdoTool::type(const QString &text) const { return run({QStringLiteral("type"), QStringLiteral("--"), text}); }

bool XdoTool::key(const QStringList &chords) const { return run(QStringList{QStringLiteral("key")} + chords); }

bool XdoTool::keyDown(const QString &key) const { return run({QStringLiteral("keydown"), key}); }

bool XdoTool::keyUp(const QString &key) const { return run({QStringLiteral("keyup"), key}); }

bool XdoTool::mouseMove(QPoint position) const {
  return run({QStringLiteral("mousemove"), QString::number(position.x()), QString::number(position.y())});
}

bool XdoTool::mouseDown(int button) const { return run({QStringLiteral("mousedown"), QString::number(button)}); }

bool XdoTool::mouseUp(int button) const { return run({QStringLiteral("mouseup"), QString::number(button)}); }

QStringList XdoTool::visibleWindows(const QString &title) const {
  QByteArray output;
  // No match is exit status 1 with nothing printed: an empty list either way.
  run({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
       QLatin1Char('^') + QRegularExpression::escape(title) + QLatin1Char('$')},
      &output);
  return QString::fromUtf8(output).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QStringList XdoTool::visibleWindowsOf(qint64 pid) const {
  QByteArray output;
  run({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"), QString::number(pid)},
      &output);
  return QString::fromUtf8(output).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QString XdoTool::focusedWindow() const {
  QByteArray output;
  if (!run({QStringLiteral("getwindowfocus"), QStringLiteral("-f")}, &output))
    return {};
  return QString::fromUtf8(output).trimmed();
}

std::optional<QRect> XdoTool::geometry(const QString &window) const {
  QByteArray output;
  if (!run({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window}, &output))
    return std::nullopt;
  QRect rect;
  int found = 0;
  for (const QByteArray &line : output.split('\n')) {
    const qsizetype equals = line.indexOf('=');
    if (equals < 0)
      continue;
    const QByteArray name = line.left(equals);
    bool ok = false;
    const int value = line.mid(equals + 1).toInt(&ok);
    if (!ok)
      continue;
    if (name == "X")
      rect.moveLeft(value);
    else if (name == "Y")
      rect.moveTop(value);
    else if (name == "WIDTH")
      rect.setWidth(value);
    else if (name == "HEIGHT")
      rect.setHeight(value);
    else
      continue;
    ++found;
  }
  if (found != 4)
    return std::nullopt;
  return rect;
}

std::optional<QSize> XdoTool::displaySize() const {
  QByteArray output;
  if (!run({QStringLiteral("getdisplaygeometry")}, &output))
    return std::nullopt;
  const QList<QByteArray> sides = output.trimmed().split(' ');
  bool wide = false;
  bool high = false;
  const QSize size(sides.value(0).toInt(&wide), sides.value(1).toInt(&high));
  if (!wide || !high)
    return std::nullopt;
  return size;
}

} // namespace testsupport
