// Tells the GUI thread that a Windows event object was signalled, as QWinEventNotifier does on
// Windows. The stand-in's events are eventfds, so elsewhere a socket notifier watches the
// descriptor and reading it resets the event (auto-reset, as the registry watch needs).
//
// GUI thread only.
#pragma once

#include "win32/win32.h"

#include <QObject>

class RegistryChangeNotifier : public QObject {
  Q_OBJECT

public:
  // `event` is not owned and must outlive the notifier.
  explicit RegistryChangeNotifier(HANDLE event, QObject *parent = nullptr);

signals:
  void activated();
};
