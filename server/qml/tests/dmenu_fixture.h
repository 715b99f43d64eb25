// "dmenuFixture" in the QML tests: the dmenu picker pushed on the launcher of "launcherFixture",
// over lines of which some name files it writes into a folder of its own.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace testsupport {
class HeadlessLauncher;
}

class DMenuFixture : public QObject {
  Q_OBJECT

public:
  DMenuFixture(testsupport::HeadlessLauncher &launcher, QObject *parent);

  // Writes files of these names and gives their absolute paths.
  Q_INVOKABLE QStringList makeFiles(const QStringList &names);
  // Pushes a picker over these lines and gives its list model.
  Q_INVOKABLE QObject *open(const QString &lines, bool noQuickLook);

private:
  testsupport::HeadlessLauncher &m_launcher;
  QTemporaryDir m_folder;
};
