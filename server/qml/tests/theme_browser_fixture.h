// "themeBrowser" in the QML tests: the theme browser pushed on the launcher of "launcherFixture",
// over the process's theme service, which "Theme" follows; so a test sees a preview recolour
// everything and the launcher's departure restore the configured theme.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

namespace testsupport {
class HeadlessLauncher;
}

// Writes one theme file into the user's theme folder, without rescanning. False, writing nothing,
// when that folder is not inside the launcher's private profile.
bool writeProfileThemeFile(testsupport::HeadlessLauncher &launcher, const QString &fileName, const QByteArray &text);

class ThemeBrowserFixture : public QObject {
  Q_OBJECT

public:
  ThemeBrowserFixture(testsupport::HeadlessLauncher &launcher, QObject *parent);

  // Writes two theme files, a dark and a light one, into the user's theme folder and rescans.
  // False, writing nothing, when that folder is not inside the launcher's private profile.
  Q_INVOKABLE bool addThemeFiles();
  // Pushes a new browser and gives its list model.
  Q_INVOKABLE QObject *open();
  // Escape in the launcher window.
  Q_INVOKABLE void escape();
  Q_INVOKABLE QString currentThemeId() const;

private:
  testsupport::HeadlessLauncher &m_launcher;
};
