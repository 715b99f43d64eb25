// The programs the shell lists as able to open an association key (a file extension with its
// dot, a URL scheme, or "Directory").
#pragma once

#include "server/platform/windows/wide_text.h"

#include "win32/shell_launch.h"

#include <QString>

#include <vector>

struct AssocHandlerInfo {
  win::WideString executable; // the handler's program path as the shell reports it
  QString uiName;             // its display name; empty when the shell gives none
};

// The handlers in the shell's order; empty on any failure. A handler whose program path cannot
// be read is left out. Needs COM on the calling thread.
std::vector<AssocHandlerInfo> enumerateAssocHandlers(const win::WideString &key, ASSOC_FILTER filter);
