/*
 * Converts text between WinRT and Qt by passing UTF-16 code units with an explicit length, so an
 * embedded null does not cut the text short.
 */
#include "server/platform/windows/winrt_text.h"

QString hstringToQString(const winrt::hstring &text) {
  if (text.empty())
    return {};
  return QString::fromUtf16(reinterpret_cast<const char16_t *>(text.c_str()), qsizetype(text.size()));
}

winrt::hstring qStringToHstring(const QString &text) {
#ifdef _WIN32
  // wchar_t is 16 bits wide on Windows, so the cast maps code units one to one.
  return winrt::hstring(std::wstring_view(reinterpret_cast<const wchar_t *>(text.utf16()), std::size_t(text.size())));
#else
  return winrt::hstring(std::u16string_view(reinterpret_cast<const char16_t *>(text.utf16()), std::size_t(text.size())));
#endif
}

QString winrtErrorMessage(const winrt::hresult_error &error) {
  QString message = hstringToQString(error.message());
  while (!message.isEmpty() && message.back().isSpace())
    message.chop(1);
  return message;
}
