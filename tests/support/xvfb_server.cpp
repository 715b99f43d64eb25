#include "tests/support/xvfb_server.h"

#include "tests/support/program_runner.h"
#include "tests/support/wait_until.h"
#include "tests/support/xdotool.h"
#include "tests/support/xwd_image.h"

#include <QColor>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cstdlib>

namespace testsupport {

XvfbServer::XvfbServer(QSize screenSize) : m_size(screenSize) {
  if (!m_framebuffer.isValid()) {
    m_error = QStringLiteral("no folder for the screen file");
    return;
  }
  // Now and then a display that Xvfb named takes no client (seen under a full parallel test run):
  // such a server is replaced by a new one rather than failing every test that draws on it.
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (start() && reachable())
      return;
    stop();
    m_display.clear();
  }
}

bool XvfbServer::start() {
  m_process.setStandardErrorFile(m_framebuffer.filePath(QStringLiteral("xvfb.log")), QIODevice::Append);
  // The display number comes on standard output once the server accepts clients. -noreset: by
  // default the server resets when its last client leaves, and a program started again at that
  // moment (a restart test) finds no display to connect to.
  m_process.start(QStringLiteral("Xvfb"),
                  {QStringLiteral("-noreset"), QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                   QStringLiteral("%1x%2x24").arg(m_size.width()).arg(m_size.height()),
                   QStringLiteral("-fbdir"), m_framebuffer.path(), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                   QStringLiteral("-nolisten"), QStringLiteral("unix"), QStringLiteral("+extension"),
                   QStringLiteral("GLX")});
  if (!m_process.waitForStarted()) {
    m_error = QStringLiteral("Xvfb did not start: ") + m_process.errorString();
    return false;
  }
  QByteArray output;
  QDeadlineTimer deadline(30000);
  while (!output.contains('\n')) {
    if (deadline.hasExpired() || m_process.state() == QProcess::NotRunning) {
      m_error = QStringLiteral("Xvfb named no display") + xvfbLog();
      return false;
    }
    m_process.waitForReadyRead(int(qMin<qint64>(deadline.remainingTime(), 1000)));
    output += m_process.readAllStandardOutput();
  }
  m_display = QLatin1Char(':') + QString::fromLatin1(output.left(output.indexOf('\n')).trimmed());
  return true;
}

bool XvfbServer::reachable() {
  const XdoTool xdo(m_display);
  if (waitUntil([&] { return xdo.displaySize().has_value(); }))
    return true;
  m_error = QStringLiteral("Xvfb named display %1, which takes no client: %2").arg(m_display, xdo.lastError()) + xvfbLog();
  return false;
}

QString XvfbServer::xvfbLog() const {
  QFile log(m_framebuffer.filePath(QStringLiteral("xvfb.log")));
  return log.open(QIODevice::ReadOnly) ? QStringLiteral("\n") + QString::fromLocal8Bit(log.readAll()) : QString();
}

void XvfbServer::stop() {
  if (m_process.state() == QProcess::NotRunning)
    return;
  m_process.terminate();
  if (!m_process.waitForFinished(10000)) {
    m_process.kill();
    m_process.waitForFinished();
  }
}

void XvfbServer::kill() {
  if (m_process.state() == QProcess::NotRunning)
    return;
  m_process.kill();
  m_process.waitForFinished();
}

XvfbServer::~XvfbServer() { stop(); }

QProcessEnvironment XvfbServer::environment(QProcessEnvironment base) const {
  base.insert(QStringLiteral("DISPLAY"), m_display);
  base.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  base.insert(QStringLiteral("QSG_RHI_BACKEND"), QStringLiteral("opengl"));
  base.insert(QStringLiteral("LIBGL_ALWAYS_SOFTWARE"), QStringLiteral("1"));
  // The renderer is logged, so a test can tell that it drew on llvmpipe.
  base.insert(QStringLiteral("QSG_INFO"), QStringLiteral("1"));
  base.remove(QStringLiteral("QT_QUICK_BACKEND"));
  base.remove(QStringLiteral("XAUTHORITY"));
  // In the sanitized build, what Mesa and Qt's X11 services leave behind is not reported; nor is
  // the count of suppressed leaks, which would otherwise read as a child's sanitizer report.
  const QString suppressions = QStringLiteral("suppressions=") +
                               supportFilePath(QStringLiteral("lsan-system-gl.supp")) +
                               QStringLiteral(":print_suppressions=0");
  const QString lsan = base.value(QStringLiteral("LSAN_OPTIONS"));
  base.insert(QStringLiteral("LSAN_OPTIONS"), lsan.isEmpty() ? suppressions : lsan + QLatin1Char(':') + suppressions);
  return base;
}

QImage XvfbServer::screen() const { return readXwdFile(m_framebuffer.filePath(QStringLiteral("Xvfb_screen0"))); }

bool XvfbServer::drawnOver(const QImage &before, const QImage &now, const QRect &frame) {
  int changed = 0;
  int all = 0;
  for (int y = frame.top() + 4; y < frame.bottom() - 4; y += 3)
    for (int x = frame.left() + 4; x < frame.right() - 4; x += 3) {
      if (!now.valid(x, y) || !before.valid(x, y))
        continue;
      ++all;
      const QColor is(now.pixel(x, y));
      const QColor was(before.pixel(x, y));
      changed += std::max({std::abs(is.red() - was.red()), std::abs(is.green() - was.green()),
                           std::abs(is.blue() - was.blue())}) > 24;
    }
  return all > 0 && changed * 8 > all;
}

bool XvfbServer::waitUntilStill() const {
  QImage now = screen();
  QElapsedTimer still;
  still.start();
  return waitUntil([&] {
    const QImage read = screen();
    if (read != now) {
      now = read;
      still.restart();
    }
    return still.elapsed() >= 200;
  }, kBusyMachineLimit);
}

bool XvfbServer::waitUntilChangedFrom(const QImage &before) const {
  return waitUntil([&] { return screen() != before; }, kBusyMachineLimit) && waitUntilStill();
}

} // namespace testsupport
