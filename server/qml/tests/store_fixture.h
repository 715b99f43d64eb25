// "stores" in the QML tests: both extension stores served by a local HTTP server on 127.0.0.1
// (listings, search answers, the own store's list, PNG images, a bundle ZIP), the extension
// registry over a folder of the launcher's profile, and the real listing and page hosts pushed on
// the launcher of "launcherFixture". Links that reach the opener are written down.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class LauncherFixture;
namespace testsupport {
class FakeAppDatabase;
class LocalHttpServer;
} // namespace testsupport

class StoreFixture : public QObject {
  Q_OBJECT

public:
  StoreFixture(LauncherFixture &launcher, QObject *parent);
  ~StoreFixture() override;

  // "http://127.0.0.1:<port>".
  Q_INVOKABLE QString baseUrl() const;
  // `json` answers `target` (path and query as sent) after `delayMs`.
  Q_INVOKABLE void serveJson(const QString &target, const QString &json, int delayMs = 0);
  // A square PNG of one colour answers `path`.
  Q_INVOKABLE void servePng(const QString &path, const QString &color, int size = 64);
  // A ZIP of one bundle whose package.json is named `name` answers `path`.
  Q_INVOKABLE void serveBundle(const QString &path, const QString &name);
  // Installs a bundle as the extension `id` from a test ZIP, as the stores' install does; true
  // once the registry holds it.
  Q_INVOKABLE bool install(const QString &id);
  Q_INVOKABLE bool uninstall(const QString &id);
  // How many requests asked for a target that contains `part`.
  Q_INVOKABLE int requestCount(const QString &part) const;

  // The hosts, pushed over the launcher's root view.
  Q_INVOKABLE QObject *pushRaycastListing();
  Q_INVOKABLE QObject *pushOrvantaListing();
  // Pages that fetch their record: the Raycast store's by author and name, the own store's by
  // the author's handle and name.
  Q_INVOKABLE QObject *pushRaycastPage(const QString &author, const QString &name);
  Q_INVOKABLE QObject *pushOrvantaPage(const QString &handle, const QString &name);
  // The launcher's current view host.
  Q_INVOKABLE QObject *currentHost() const;
  // Runs the action of that title of the current view's panel; false when there is none.
  Q_INVOKABLE bool runAction(const QString &title);

  // What reached the platform's opener, as "launch browser [<target>]", in order.
  Q_INVOKABLE QStringList openedTargets() const;
  // Gives `target` a default opener, so that a host letting it through would open it.
  Q_INVOKABLE void offerOpener(const QString &target);
  Q_INVOKABLE void clearOpened();

private:
  void ensureServices();
  QByteArray bundleZip(const QString &name) const;

  LauncherFixture &m_launcher;
  std::unique_ptr<testsupport::LocalHttpServer> m_server;
  testsupport::FakeAppDatabase *m_apps = nullptr;
  bool m_ready = false;
};
