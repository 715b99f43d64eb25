#include "server/desktop/dummy_window_manager.h"

QString DummyWindowManager::id() const { return QStringLiteral("dummy"); }

QString DummyWindowManager::displayName() const { return QStringLiteral("Dummy (No window manager available)"); }
