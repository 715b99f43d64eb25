// The QML singleton "LinkOpener": how a view opens a link it shows (a form field's help text, and
// the views that reuse it). Such links often come from extension data, and the shell opens
// whatever it is handed, so only the links core::openableLink lets through (web, mail and the
// program's own deep links) go to the application index's default opener; anything else is
// logged and dropped. Every engine has its own, over the application service of the registry its
// window entered for it.
//
// GUI thread only.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class AppService;

class LinkOpener : public QObject {
  Q_OBJECT

public:
  // Without an application service every link fails to open.
  explicit LinkOpener(AppService *apps, QObject *parent = nullptr);

  // True when the link was handed to its opener.
  Q_INVOKABLE bool open(const QString &link);

private:
  QPointer<AppService> m_apps;
};
