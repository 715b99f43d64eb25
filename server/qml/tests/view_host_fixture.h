// "viewHosts" in the QML tests: real view hosts and the initial properties they hand their
// components, so a test loads a component exactly as the launcher window would. Extension view
// hosts are pushed on the launcher of "launcherFixture" and fed render payload texts; what they
// would send to the extension, and which links reach the platform's opener, is written down.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class LauncherFixture;
namespace testsupport {
class FakeAppDatabase;
}

class ViewHostFixture : public QObject {
  Q_OBJECT
  Q_PROPERTY(QStringList sent READ sent NOTIFY sentChanged)

public:
  ViewHostFixture(LauncherFixture &launcher, QObject *parent);

  // What an EmptyViewHost passes to "EmptyView"; with `withIcon` a built-in icon, else an invalid
  // one.
  Q_INVOKABLE QVariantMap emptyViewProperties(const QString &title, const QString &description, bool withIcon) const;

  // A Now Playing view over two players (one playing, one paused) pushed on the launcher; its
  // list model.
  Q_INVOKABLE QObject *pushNowPlayingHost();
  // A new ExtensionViewHost pushed on the launcher (over its root view) and told it is shown.
  Q_INVOKABLE QObject *pushExtensionHost();
  // Renders the one-view payload whose root node is the JSON text `root` into `host`.
  Q_INVOKABLE void render(QObject *host, const QString &root);
  // Stops the clock the relative times of `host`'s list read at `isoTime` (ISO 8601).
  Q_INVOKABLE void setListClock(QObject *host, const QString &isoTime);
  // Runs out the timer after which `host`'s list reads its relative times again.
  Q_INVOKABLE void refreshListTimes(QObject *host);
  // Every handler activation as "handler [arguments as compact JSON]".
  QStringList sent() const { return m_sent; }
  // Forgets the activations and what reached the opener.
  Q_INVOKABLE void clearSent();
  // Gives `target` a default opener, so that a host letting it through would open it.
  Q_INVOKABLE void offerOpener(const QString &target);
  // What reached the platform's opener, as "launch browser [<target>]", in order.
  Q_INVOKABLE QStringList openedTargets() const;

signals:
  void sentChanged();

private:
  LauncherFixture &m_launcher;
  testsupport::FakeAppDatabase *m_apps = nullptr;
  QStringList m_sent;
};
