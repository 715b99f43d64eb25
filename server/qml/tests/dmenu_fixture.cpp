/*
 * Feeds a dmenu picker with lines of text and pushes it on the shared navigation stack. The files
 * that lines may name are written into a temporary folder that lives as long as the fixture.
 */
#include "server/qml/tests/dmenu_fixture.h"

#include "server/launcher/dmenu/dmenu_view_host.h"
#include "server/views/navigation_controller.h"
#include "server/views/section_list_model.h"
#include "tests/support/launcher/headless_launcher.h"

#include <QFile>

DMenuFixture::DMenuFixture(testsupport::HeadlessLauncher &launcher, QObject *parent)
    : QObject(parent), m_launcher(launcher) {}

QStringList DMenuFixture::makeFiles(const QStringList &names) {
  QStringList paths;
  for (const QString &name : names) {
    const QString path = m_folder.filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
      file.write("text\n");
    paths.push_back(path);
  }
  return paths;
}

QObject *DMenuFixture::open(const QString &lines, bool noQuickLook) {
  // On an empty stack a plain list goes first, so the picker has a view beneath it.
  if (m_launcher.nav().viewCount() == 0)
    m_launcher.nav().pushView(new ListViewHost);
  auto *host = new DMenuViewHost({.rawContent = lines.toStdString(), .noQuickLook = noQuickLook});
  m_launcher.nav().pushView(host);
  return host->listModel();
}
