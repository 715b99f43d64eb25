// The system's message text of an HRESULT, as the platform's warnings and error results carry it.
#pragma once

#include "win32/win32.h"

#include <QString>

namespace win {

// The message without trailing white space; the code in hexadecimal when the system has none.
QString hresultText(HRESULT result);

} // namespace win
