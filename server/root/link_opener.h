// The QML singleton "LinkOpener": how a view opens a link it shows (a form field's help text, and
// the views that reuse it). Such links often come from extension data, and the shell opens
// whatever it is handed, so only the links core::openableLink lets through (web, mail and the
// program's own deep links) go to the application index's default opener; anything else is
// logged and dropped.
//
// GUI thread only.
#pragma once

#include <QObject>
#include <QString>

class LinkOpener : public QObject {
  Q_OBJECT

public:
  using QObject::QObject;

  // True when the link was handed to its opener.
  Q_INVOKABLE bool open(const QString &link);
};
