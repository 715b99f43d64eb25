// Installing a downloaded release of the program. The platform decides once whether this
// installation may update itself, names the release asset to download, and installs it: it
// reports progress through stageChanged and then exactly one of finished or failed. After
// finished the caller quits the program through quitForInstall, so the setup can replace its
// files.
#pragma once

#include <QObject>
#include <QString>

class AbstractUpdateInstaller : public QObject {
  Q_OBJECT

public:
  using QObject::QObject;

  virtual bool canSelfUpdate() const = 0;
  // The file name of the release asset to download.
  virtual QString setupAssetName() const = 0;
  // The signals may come from another thread; receivers connect queued.
  virtual void install(const QString &setupPath, const QString &expectedVersion) = 0;
  virtual void quitForInstall() = 0;

signals:
  void stageChanged(const QString &stage);
  void finished();
  void failed(const QString &error);
};
