// The backend used when no platform backend can run: it knows no window and answers no to every
// query. Its id "dummy" is how the facade tells that windows are not available.
#pragma once

#include "server/desktop/abstract_window_manager.h"

class DummyWindowManager final : public AbstractWindowManager {
  Q_OBJECT

public:
  QString id() const override;
  QString displayName() const override;
  std::vector<WindowPtr> listWindows() const override { return {}; }
  WindowPtr getFocusedWindow() const override { return nullptr; }
  bool isActivatable() const override { return false; }
};
