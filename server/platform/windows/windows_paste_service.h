// The paste keystroke on Windows: PasteService has put the content on the clipboard and moved the
// focus to the target; this presses Control+V there, after letting go of the modifiers the user
// still holds from the shortcut that started the paste, so they do not turn it into another
// combination. The keystroke is unmarked: the program's own keyboard hooks see it as typed.
//
// GUI thread only.
#pragma once

#include "server/clipboard/abstract_paste_service.h"

class WindowsPasteService : public AbstractPasteService {
public:
  bool supportsPaste() const override { return true; }
  // True when every record was injected.
  bool paste(const AbstractWindowManager::AbstractWindow *window, const AbstractApplication *application) override;

  static bool sendPasteKeystroke();
};
