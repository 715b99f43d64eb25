#include "server/platform/windows/hresult_text.h"

#include "server/platform/windows/winrt_text.h"

namespace win {

QString hresultText(HRESULT result) {
  const QString message = winrtErrorMessage(winrt::hresult_error(winrt::hresult{result}));
  if (!message.isEmpty())
    return message;
  return QStringLiteral("0x%1").arg(std::uint32_t(result), 8, 16, QLatin1Char('0'));
}

} // namespace win
