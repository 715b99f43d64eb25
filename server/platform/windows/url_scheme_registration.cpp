#include "server/platform/windows/url_scheme_registration.h"

#include "server/platform/windows/wide_text.h"

#include "common/paths.h"
#include "win32/registry.h"

#include <QLoggingCategory>
#include <QString>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>

Q_LOGGING_CATEGORY(lcUrlScheme, "orvanta.urlscheme")

namespace urlschemes {

namespace {

constexpr std::string_view kSchemes[] = {"orvanta", "raycast", "com.raycast"};
constexpr std::string_view kProductScheme = "orvanta";

// The default value of a key below HKEY_CURRENT_USER, if it is a string.
std::optional<QString> readDefault(const QString &key) {
  const win::WideString path = win::toWide(key);
  DWORD size = 0;
  if (RegGetValueW(HKEY_CURRENT_USER, path.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, nullptr, &size) != ERROR_SUCCESS)
    return std::nullopt;
  win::WideString text(size / sizeof(WCHAR) + 1, WCHAR(0));
  size = DWORD(text.size() * sizeof(WCHAR));
  if (RegGetValueW(HKEY_CURRENT_USER, path.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, text.data(), &size) !=
      ERROR_SUCCESS)
    return std::nullopt;
  text.resize(size / sizeof(WCHAR));
  while (!text.empty() && text.back() == WCHAR(0))
    text.pop_back();
  return win::fromWide(text.data(), text.size());
}

void writeString(HKEY key, LPCWSTR name, const win::WideString &value) {
  RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE *>(value.c_str()),
                 DWORD((value.size() + 1) * sizeof(WCHAR)));
}

// Sets the default value (and, for the scheme's own key, "URL Protocol") of one key.
void writeKey(const QString &path, const QString &defaultValue, bool urlProtocol) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, win::toWide(path).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return;
  writeString(key, nullptr, win::toWide(defaultValue));
  if (urlProtocol)
    writeString(key, win::toWide(u"URL Protocol").c_str(), {});
  RegCloseKey(key);
}

} // namespace

bool commandNamesUrlHandler(QStringView command) {
  const QString text = command.trimmed().toString();
  QString program;
  if (text.startsWith(u'"')) {
    const qsizetype end = text.indexOf(u'"', 1);
    program = text.mid(1, end < 0 ? -1 : end - 1);
  } else {
    program = text.section(u' ', 0, 0);
  }
  const qsizetype slash = std::max(program.lastIndexOf(u'\\'), program.lastIndexOf(u'/'));
  const QString name = program.mid(slash + 1);
  const QString handler = QString::fromLatin1(kHandlerName);
  return name.compare(handler, Qt::CaseInsensitive) == 0 ||
         name.compare(handler + QStringLiteral(".exe"), Qt::CaseInsensitive) == 0;
}

void registerUrlSchemes() {
  const auto handler = core::findHelperBinary(std::string(kHandlerName));
  if (!handler) {
    qCWarning(lcUrlScheme, "url-scheme: orvanta-url-handler binary not found, skipping registration");
    return;
  }
  const QString command = QStringLiteral("\"%1\" \"%2\"").arg(win::pathText(*handler), QStringLiteral("%1"));
  const QString icon = win::pathText(core::currentExecutablePath()) + QStringLiteral(",0");
  for (const std::string_view scheme : kSchemes) {
    const QString name = QString::fromLatin1(scheme);
    const QString root = QStringLiteral("Software\\Classes\\") + name;
    const QString commandKey = root + QStringLiteral("\\shell\\open\\command");
    // The borrowed schemes stay with another program that already opens them.
    if (scheme != kProductScheme)
      if (const auto existing = readDefault(commandKey); existing && !existing->trimmed().isEmpty() &&
                                                         !commandNamesUrlHandler(*existing))
        continue;
    writeKey(root, QStringLiteral("URL:") + name, true);
    writeKey(root + QStringLiteral("\\DefaultIcon"), icon, false);
    writeKey(commandKey, command, false);
  }
}

} // namespace urlschemes
