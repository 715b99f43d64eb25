/*
 * Builds argument lists for the command-line tools xdotool, xprop and xwininfo, runs them against
 * one X display and parses what they print. Calls to xdotool pass through run(), which judges
 * success and stores the error text that lastError() returns. The two queries about transient
 * parents and stacking order go through xOutput() instead, and decimalId() turns their hexadecimal
 * ids into the decimal strings that xdotool prints, so ids from either source can be compared as
 * text. Apart from that error text no state is kept between calls, so a key or button pressed by
 * one call stays down until another releases it.
 */
#include "tests/support/xdotool.h"

#include "tests/support/program_runner.h"

#include <QProcessEnvironment>
#include <QRegularExpression>

namespace testsupport {

// Output is handed over even when the call fails, since the searches read it without looking at
// the returned status. The error text is replaced on every call, also a successful one, so it has
// to be read before the next call.
bool XdoTool::run(const QStringList &arguments, QByteArray *output) const {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  // The inherited environment may name another display, such as the developer's own; replacing it
  // keeps the input on the display under test.
  environment.insert(QStringLiteral("DISPLAY"), m_display);
  const ProgramRun result = runCommand(QStringLiteral("xdotool"), arguments, environment);
  m_lastError = QString::fromLocal8Bit(result.standardError);
  if (!result.started)
    m_lastError = QStringLiteral("xdotool did not start");
  if (output)
    *output = result.standardOutput;
  return result.started && !result.timedOut && !result.crashed && result.exitCode == 0;
}

// The "--" ends the options, so a text such as "-5" is typed rather than parsed as one.
bool XdoTool::type(const QString &text) const { return run({QStringLiteral("type"), QStringLiteral("--"), text}); }

bool XdoTool::key(const QStringList &chords) const { return run(QStringList{QStringLiteral("key")} + chords); }

bool XdoTool::typeAhead(const QStringList &chordsAndTexts, int delayMs) const {
  // One `key` command for all of it: xdotool's key and type each take every argument after them,
  // so a text is pressed as the keys of its letters, digits and spaces.
  QStringList arguments{QStringLiteral("key"), QStringLiteral("--delay"), QString::number(delayMs)};
  // Arguments are only collected in this loop and nothing is pressed before it ends. The entries
  // "Down", "text:a 1" become the keys Down, a, space, 1.
  for (const QString &entry : chordsAndTexts) {
    if (!entry.startsWith(QStringLiteral("text:"))) {
      arguments << entry;
      continue;
    }
    // Skips the five characters of "text:". The ASCII limit matters because isLetterOrNumber()
    // also accepts letters such as é, while for ASCII letters and digits the character itself is
    // the key's name.
    for (const QChar c : entry.mid(5)) {
      if (c == u' ')
        arguments << QStringLiteral("space");
      else if (c.isLetterOrNumber() && c.unicode() < 128)
        arguments << QString(c);
      else {
        // Refusing here leaves the display untouched: the valid entries before the bad character
        // have not been sent either.
        m_lastError = QStringLiteral("typeAhead types letters, digits and spaces only, not \"%1\"").arg(c);
        return false;
      }
    }
  }
  return run(arguments);
}

bool XdoTool::keyDown(const QString &key) const { return run({QStringLiteral("keydown"), key}); }

bool XdoTool::keyUp(const QString &key) const { return run({QStringLiteral("keyup"), key}); }

bool XdoTool::mouseMove(QPoint position) const {
  return run({QStringLiteral("mousemove"), QString::number(position.x()), QString::number(position.y())});
}

bool XdoTool::mouseDown(int button) const { return run({QStringLiteral("mousedown"), QString::number(button)}); }

bool XdoTool::mouseUp(int button) const { return run({QStringLiteral("mouseup"), QString::number(button)}); }

// The search takes a regular expression, so the title is escaped and anchored at both ends:
// "Settings (1)" matches its brackets literally, and "Settings" does not also find "Settings -
// About".
QStringList XdoTool::visibleWindows(const QString &title) const {
  QByteArray output;
  // No match is exit status 1 with nothing printed: an empty list either way.
  run({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
       QLatin1Char('^') + QRegularExpression::escape(title) + QLatin1Char('$')},
      &output);
  // The ids come one per line; skipping empty parts keeps the final newline from adding an empty
  // id.
  return QString::fromUtf8(output).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QStringList XdoTool::visibleWindowsOf(qint64 pid) const {
  QByteArray output;
  run({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"), QString::number(pid)},
      &output);
  return QString::fromUtf8(output).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

bool XdoTool::focus(const QString &window) const { return run({QStringLiteral("windowfocus"), window}); }

QString XdoTool::focusedWindow() const {
  QByteArray output;
  // With -f xdotool reports the very window that holds the focus; without it, it climbs to an
  // ancestor that has a WM_CLASS.
  if (!run({QStringLiteral("getwindowfocus"), QStringLiteral("-f")}, &output))
    return {};
  return QString::fromUtf8(output).trimmed();
}

bool XdoTool::resize(const QString &window, QSize size) const {
  return run({QStringLiteral("windowsize"), window, QString::number(size.width()), QString::number(size.height())});
}

// Parses NAME=value lines. The move calls keep the size and the set calls keep the top left
// corner, so the order of the lines does not matter: X=10 and WIDTH=640 give left 10 and width 640
// either way round.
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
    // Reached only for the four names above; other numeric lines, such as the window's id, are
    // passed over. A partial answer thus yields no rectangle rather than one with default sides.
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
  // For "1280 1024" this gives two parts. value() returns an empty array for a missing part, which
  // toInt() reports as not a number, so short output ends in no size instead of an index out of
  // range.
  const QList<QByteArray> sides = output.trimmed().split(' ');
  bool wide = false;
  bool high = false;
  const QSize size(sides.value(0).toInt(&wide), sides.value(1).toInt(&high));
  if (!wide || !high)
    return std::nullopt;
  return size;
}

namespace {

// The output of one of the X utilities beside xdotool, on the same display.
QString xOutput(const QString &display, const QString &program, const QStringList &arguments) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("DISPLAY"), display);
  const ProgramRun result = runCommand(program, arguments, environment);
  return result.exitCode == 0 ? QString::fromUtf8(result.standardOutput) : QString();
}

// xdotool's decimal form of the hexadecimal ids the other utilities print.
QString decimalId(const QString &hex) {
  // For example "1a00003" becomes "27262979".
  bool ok = false;
  const qulonglong id = hex.toULongLong(&ok, 16);
  return ok ? QString::number(id) : QString();
}

} // namespace

QString XdoTool::transientFor(const QString &window) const {
  const QString text = xOutput(m_display, QStringLiteral("xprop"), {QStringLiteral("-id"), window,
                                                                    QStringLiteral("WM_TRANSIENT_FOR")});
  // The pattern captures the digits after 0x. When the property is not set xprop prints no such
  // id, and the result is empty.
  const QRegularExpressionMatch found = QRegularExpression(QStringLiteral("window id # 0x([0-9a-fA-F]+)")).match(text);
  return found.hasMatch() ? decimalId(found.captured(1)) : QString();
}

QStringList XdoTool::stackFromTop() const {
  // QueryTree gives the children bottom first; xwininfo prints them top first.
  const QString text = xOutput(m_display, QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-children")});
  QStringList windows;
  // Only lines that begin with blanks and then an id are children; the lines naming the root and
  // parent windows have words before theirs.
  const QRegularExpression child(QStringLiteral("^\\s+0x([0-9a-fA-F]+) "));
  for (const QString &line : text.split(QLatin1Char('\n'))) {
    const QRegularExpressionMatch found = child.match(line);
    if (found.hasMatch())
      windows.append(decimalId(found.captured(1)));
  }
  return windows;
}

} // namespace testsupport
