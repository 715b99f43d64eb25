// "listDetail" in the QML tests: the list-with-detail views' real hosts on the launcher of
// "launcherFixture". The clipboard history over a real service and "clipboard.db" in the test
// profile with a loopback clipboard server, and the browser bookmarks and history over scripted
// browsers, each opened through its extension's command as the root search opens it; the file
// search over files this fixture writes; the dmenu picker.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantList>

#include <memory>

class AbstractCommandRepository;
class BrowserExtensionService;
class ClipboardService;
class LauncherFixture;
class ServiceRegistry;

class ListDetailFixture : public QObject {
  Q_OBJECT

public:
  ListDetailFixture(LauncherFixture &launcher, QObject *parent);
  ~ListDetailFixture() override;

  // The clipboard history's host, pushed and loaded; the service is made on first use.
  Q_INVOKABLE QObject *openClipboard();
  // Stores one selection of one offer and gives the entry's id once it is in.
  Q_INVOKABLE QString copy(const QString &mime, const QString &utf8);
  Q_INVOKABLE QString copyImage(int w, int h);
  Q_INVOKABLE QString copyFiles(const QStringList &paths);
  Q_INVOKABLE bool pin(const QString &id);
  Q_INVOKABLE bool setKeywords(const QString &id, const QString &keywords);
  Q_INVOKABLE void setMonitoring(bool on);
  Q_INVOKABLE int clipboardKindFilter() const;

  // Files in the fixture's folder; the path of what was made.
  Q_INVOKABLE QString writeText(const QString &name, const QString &utf8);
  // `size` bytes of "a", with `tail` (UTF-8) replacing the last bytes.
  Q_INVOKABLE QString writeSized(const QString &name, int size, const QString &tail = {});
  Q_INVOKABLE QString writeImage(const QString &name, int w, int h);
  Q_INVOKABLE QString writeSvg(const QString &name);
  Q_INVOKABLE QString makeFolder(const QString &name);
  Q_INVOKABLE QString folder() const { return m_files.path(); }
  // A text file in the profile's home folder.
  Q_INVOKABLE QString writeHomeText(const QString &name, const QString &utf8);

  Q_INVOKABLE QObject *openSearchFiles();
  Q_INVOKABLE QObject *openDMenu(const QString &lines, bool noQuickLook = false, bool noMetadata = false);

  // "browse-bookmarks" or "browse-history" of the "browser-extension" commands.
  Q_INVOKABLE QObject *openBrowser(const QString &command);
  // A browser that granted bookmarks and history, answering through the next two.
  Q_INVOKABLE void connectBrowser(const QString &id, const QString &name);
  Q_INVOKABLE void disconnectBrowser(const QString &id);
  // Rows of "id", "title", "url", "folder" (names) and "added" (ms since the epoch).
  Q_INVOKABLE void answerBookmarks(const QString &browser, const QVariantList &rows);
  // Rows of "id", "title", "url", "visited" (ms since the epoch) and "visits".
  Q_INVOKABLE void answerHistory(const QString &browser, const QVariantList &rows);
  // Runs the action of this title in the launcher's current action panel.
  Q_INVOKABLE bool runAction(const QString &title);

private:
  struct World;

  ServiceRegistry &services() const;
  ClipboardService *clipboard();
  BrowserExtensionService *browsers();
  World &world();
  void adopt(std::shared_ptr<AbstractCommandRepository> extension);
  QObject *launch(const AbstractCommandRepository &extension, const QString &id);

  LauncherFixture &m_launcher;
  QTemporaryDir m_files;
  std::unique_ptr<World> m_world;
};
