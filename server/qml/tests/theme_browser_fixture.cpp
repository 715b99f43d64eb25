/*
 * Puts theme files where the process-wide theme service looks for them and drives a theme browser
 * on the launcher. A test normally adds the files first, then opens the browser, whose list model
 * it gets, and compares currentThemeId before and after moving through the list or escaping. The
 * theme service is shared by the process, so a theme change made here is seen beyond this object.
 */
#include "server/qml/tests/theme_browser_fixture.h"

#include "server/launcher/launcher_window.h"
#include "server/launcher/view_leaving.h"
#include "server/themes/theme_service.h"
#include "server/themes/views/theme_view_host.h"
#include "server/views/list_view_host.h"
#include "server/views/navigation_controller.h"
#include "server/views/section_list_model.h"
#include "tests/support/launcher/headless_launcher.h"

#include <QFile>

#include <filesystem>

bool writeProfileThemeFile(testsupport::HeadlessLauncher &launcher, const QString &fileName, const QByteArray &text) {
  const std::vector<std::filesystem::path> &folders = ThemeService::installed()->database()->directories();
  // The first directory counts as the user's folder; with none there is nowhere to write.
  if (folders.empty())
    return false;
  const QString folder = QString::fromStdU16String(folders.front().u16string());
  // The slash after the root keeps a sibling from passing: with the root /tmp/p1, the folder
  // /tmp/p10/themes is refused.
  if (!folder.startsWith(launcher.profile().root() + u'/'))
    return false;
  QFile file(folder + u'/' + fileName);
  // An existing file of that name is replaced, and a short write counts as failure.
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
}

ThemeBrowserFixture::ThemeBrowserFixture(testsupport::HeadlessLauncher &launcher, QObject *parent)
    : QObject(parent), m_launcher(launcher) {}

bool ThemeBrowserFixture::addThemeFiles() {
  const auto write = [&](const QString &name, const QByteArray &text) {
    return writeProfileThemeFile(m_launcher, name, text);
  };
  // The second file is only tried when the first was written. The two differ on purpose in shape:
  // the dark one names no accent, the light one has an empty description.
  const bool written =
      write(QStringLiteral("harbour.toml"), "[meta]\nname = 'Harbour Night'\ndescription = 'Deep sea blues'\n"
                                            "variant = 'dark'\n[colors.core]\nbackground = '#0b1622'\n"
                                            "foreground = '#d8e2ec'\n[colors.accents]\nred = '#e06c75'\n"
                                            "blue = '#61afef'\ncyan = '#56b6c2'\ngreen = '#98c379'\n"
                                            "magenta = '#c678dd'\norange = '#d19a66'\n") &&
      write(QStringLiteral("paper.toml"), "[meta]\nname = 'Paper Light'\ndescription = ''\nvariant = 'light'\n"
                                          "[colors.core]\nbackground = '#fbf8f1'\nforeground = '#2b2a27'\n"
                                          "accent = '#3a6ea5'\n[colors.accents]\nred = '#c0392b'\n"
                                          "blue = '#2e6db4'\ncyan = '#16a3a8'\ngreen = '#3f8f3a'\n"
                                          "magenta = '#a23e8c'\norange = '#d8741c'\n");
  // The scan runs even after a failed write, so the service reflects whatever is on disk.
  ThemeService::installed()->database()->scan();
  return written;
}

QObject *ThemeBrowserFixture::open() {
  // Escape goes back to the view beneath.
  if (m_launcher.nav().viewCount() == 0)
    m_launcher.nav().pushView(new ListViewHost);
  // Each call pushes another browser on top of the earlier ones. The caller gets the list model,
  // not the host.
  auto *host = new ThemeViewHost();
  m_launcher.nav().pushView(host);
  return host->listModel();
}

void ThemeBrowserFixture::escape() { m_launcher.launcher().leaving()->escape(); }

QString ThemeBrowserFixture::currentThemeId() const { return ThemeService::installed()->theme()->id(); }
