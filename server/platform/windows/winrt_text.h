// WinRT texts and errors as the rest of the program sees them. A failing WinRT call raises
// winrt::hresult_error; where a caller catches it, it logs a fixed text followed by
// winrtErrorMessage of the error.
#pragma once

#include "win32/winrt.h"

#include <QString>

// The same UTF-16 text; empty for an empty or absent WinRT string.
QString hstringToQString(const winrt::hstring &text);

// The same text as a WinRT string.
winrt::hstring qStringToHstring(const QString &text);

// The error's message: the description the failing call attached (or the system's text for its
// HRESULT), without trailing white space.
QString winrtErrorMessage(const winrt::hresult_error &error);
