#include "server/platform/windows/winrt_text.h"

QString hstringToQString(const winrt::hstring &text) {
  if (text.empty())
    return {};
  return QString::fromUtf16(reinterpret_cast<const char16_t *>(text.c_str()), qsizetype(text.size()));
}

QString winrtErrorMessage(const winrt::hresult_error &error) {
  QString message = hstringToQString(error.message());
  while (!message.isEmpty() && message.back().isSpace())
    message.chop(1);
  return message;
}
