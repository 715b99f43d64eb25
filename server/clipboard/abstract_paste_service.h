// The platform's half of pasting: whether it can paste into another window at all, and sending
// the paste keystroke to the focused one. PasteService does the rest.
//
// GUI thread only.
#pragma once

#include "server/desktop/abstract_window_manager.h"

class AbstractApplication;

class AbstractPasteService {
public:
  virtual ~AbstractPasteService() = default;
  virtual bool supportsPaste() const = 0;
  // Either may be null. The answer is the platform's; nobody acts on it.
  virtual bool paste(const AbstractWindowManager::AbstractWindow *window, const AbstractApplication *application) = 0;
};
