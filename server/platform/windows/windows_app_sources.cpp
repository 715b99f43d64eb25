#include "server/platform/windows/windows_app_sources.h"

#include "server/platform/windows/com_ptr.h"
#include "server/platform/windows/wide_text.h"

#include "win32/registry.h"
#include "win32/win32.h"

#include <array>

namespace winapps {

namespace {

using win::fromWide;
using win::toWide;

// The desktop-absolute parsing name of the File Explorer item that the Start Menu links to.
constexpr QStringView kFileExplorerItem = u"::{52205FD8-5DFB-447D-801A-D0B52F2E83E1}";

constexpr std::array<QStringView, 9> kGameSchemes = {
    u"steam:",  u"com.epicgames.launcher:", u"goggalaxy:", u"uplay:",       u"ubisoft:",
    u"battlenet:", u"origin:",               u"link2ea:",   u"amazon-games:",
};

constexpr DWORD kUrlUnits = 2048;
constexpr int kArgumentUnits = 1024;
constexpr DWORD kExpandUnits = 1024;
constexpr DWORD kAppPathValueBytes = 2048;
constexpr DWORD kSubkeyNameUnits = 256;

// A name that the shell handed out in task memory, freed afterwards.
QString takeTaskText(PWSTR text) {
  QString result = fromWide(text);
  CoTaskMemFree(text);
  return result;
}

// The target named by the link's item identifier list: its file-system path, or explorer.exe in
// the Windows directory for the File Explorer item.
QString idListTarget(IShellLinkW &link) {
  PIDLIST_ABSOLUTE idList = nullptr;
  if (FAILED(link.GetIDList(&idList)) || !idList)
    return {};
  QString target;
  PWSTR name = nullptr;
  const bool hasPath = SUCCEEDED(SHGetNameFromIDList(idList, SIGDN_FILESYSPATH, &name));
  target = takeTaskText(name);
  if (!hasPath || target.isEmpty()) {
    target.clear();
    name = nullptr;
    const bool named = SUCCEEDED(SHGetNameFromIDList(idList, SIGDN_DESKTOPABSOLUTEPARSING, &name));
    const QString parsingName = takeTaskText(name);
    const QString windowsDirectory = qEnvironmentVariable("WINDIR");
    if (named && parsingName.compare(kFileExplorerItem, Qt::CaseInsensitive) == 0 && !windowsDirectory.isEmpty())
      target = win::pathText(win::toPath(windowsDirectory) / "explorer.exe");
  }
  ILFree(idList);
  return target;
}

// The default value of one "App Paths" subkey, cleaned up; empty when it is no string.
QString appPathValue(HKEY appPaths, const WCHAR *subkey, REGSAM view) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(appPaths, subkey, 0, KEY_READ | view, &key) != ERROR_SUCCESS)
    return {};
  std::array<WCHAR, kAppPathValueBytes / sizeof(WCHAR)> buffer{};
  DWORD size = kAppPathValueBytes;
  DWORD type = REG_NONE;
  const LSTATUS status =
      RegQueryValueExW(key, nullptr, nullptr, &type, reinterpret_cast<LPBYTE>(buffer.data()), &size);
  RegCloseKey(key);
  if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ))
    return {};
  QString text = fromWide(buffer.data(), size / sizeof(WCHAR));
  while (text.endsWith(QChar(0)))
    text.chop(1);
  if (text.size() > 1 && text.startsWith(u'"') && text.endsWith(u'"'))
    text = text.mid(1, text.size() - 2);
  // Windows expands REG_SZ values too, so App Paths entries may rely on it.
  return expandEnvironment(text);
}

} // namespace

std::optional<std::filesystem::path> knownFolderPath(REFKNOWNFOLDERID folder) {
  PWSTR path = nullptr;
  const bool found = SUCCEEDED(SHGetKnownFolderPath(folder, KF_FLAG_DEFAULT, nullptr, &path));
  const QString text = takeTaskText(path);
  if (!found || text.isEmpty())
    return std::nullopt;
  return win::toPath(text);
}

ResolvedLink resolveShellLink(const std::filesystem::path &linkPath) {
  win::ComPtr<IShellLinkW> link;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.put())))
    return {};
  const auto file = link.as<IPersistFile>(IID_IPersistFile);
  if (!file || FAILED(file->Load(win::widePath(linkPath).c_str(), STGM_READ)))
    return {};

  ResolvedLink resolved;
  std::array<WCHAR, MAX_PATH> path{};
  if (SUCCEEDED(link->GetPath(path.data(), MAX_PATH, nullptr, 0)) && path[0] != 0)
    resolved.target = fromWide(path.data());
  else
    resolved.target = idListTarget(*link.get());

  std::array<WCHAR, kArgumentUnits> arguments{};
  if (SUCCEEDED(link->GetArguments(arguments.data(), kArgumentUnits)))
    resolved.arguments = fromWide(arguments.data()).trimmed();
  std::array<WCHAR, MAX_PATH> directory{};
  if (SUCCEEDED(link->GetWorkingDirectory(directory.data(), MAX_PATH)))
    resolved.workingDirectory = expandEnvironment(fromWide(directory.data()));

  if (const auto store = link.as<IPropertyStore>(IID_IPropertyStore)) {
    PROPVARIANT value;
    PropVariantInit(&value);
    if (SUCCEEDED(store->GetValue(PKEY_AppUserModel_ID, &value)) && value.vt == VT_LPWSTR)
      resolved.appUserModelId = fromWide(value.pwszVal);
    PropVariantClear(&value);
  }
  return resolved;
}

QString shellDisplayName(const std::filesystem::path &path) {
  win::ComPtr<IShellItem> item;
  if (FAILED(SHCreateItemFromParsingName(win::widePath(path).c_str(), nullptr, IID_IShellItem, item.put())))
    return {};
  PWSTR name = nullptr;
  const bool named = SUCCEEDED(item->GetDisplayName(SIGDN_NORMALDISPLAY, &name));
  const QString text = takeTaskText(name);
  return named ? text : QString();
}

QString internetShortcutUrl(const std::filesystem::path &path) {
  std::array<WCHAR, kUrlUnits> url{};
  GetPrivateProfileStringW(toWide(u"InternetShortcut").c_str(), toWide(u"URL").c_str(), toWide(u"").c_str(),
                           url.data(), kUrlUnits, win::widePath(path).c_str());
  return fromWide(url.data());
}

QString internetShortcutLabel(const QString &url) {
  const QString lower = url.toLower();
  for (QStringView scheme : kGameSchemes)
    if (lower.startsWith(scheme))
      return QStringLiteral("Game");
  if (lower.startsWith(u"http://") || lower.startsWith(u"https://"))
    return QStringLiteral("Link");
  return {};
}

QString versionDescription(const std::filesystem::path &exePath) {
  const win::WideString file = win::widePath(exePath);
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeW(file.c_str(), &handle);
  if (size == 0)
    return {};
  std::vector<BYTE> block(size);
  if (!GetFileVersionInfoW(file.c_str(), handle, size, block.data()))
    return {};

  struct Translation {
    WORD language;
    WORD codePage;
  };
  std::vector<Translation> translations;
  void *data = nullptr;
  UINT length = 0;
  if (VerQueryValueW(block.data(), toWide(u"\\VarFileInfo\\Translation").c_str(), &data, &length) && data) {
    const auto *listed = static_cast<const Translation *>(data);
    translations.assign(listed, listed + length / sizeof(Translation));
  }
  // US English in Unicode, which most resources carry whatever they list.
  translations.push_back({0x0409, 0x04B0});

  for (QStringView key : {QStringView(u"FileDescription"), QStringView(u"ProductName")}) {
    for (const Translation &translation : translations) {
      const QString query = QStringLiteral("\\StringFileInfo\\%1%2\\%3")
                                .arg(translation.language, 4, 16, QChar(u'0'))
                                .arg(translation.codePage, 4, 16, QChar(u'0'))
                                .arg(key);
      if (!VerQueryValueW(block.data(), toWide(query).c_str(), &data, &length) || !data || length <= 1)
        continue;
      QString value = fromWide(static_cast<const WCHAR *>(data), length);
      if (const qsizetype end = value.indexOf(QChar(0)); end >= 0)
        value.truncate(end);
      value = value.trimmed();
      if (!value.isEmpty())
        return value;
    }
  }
  return {};
}

QString expandEnvironment(const QString &text) {
  std::array<WCHAR, kExpandUnits> expanded{};
  const DWORD needed = ExpandEnvironmentStringsW(toWide(text).c_str(), expanded.data(), kExpandUnits);
  if (needed == 0 || needed > kExpandUnits)
    return text;
  return fromWide(expanded.data());
}

std::vector<QString> appPathsCandidates() {
  struct Root {
    HKEY key;
    REGSAM view;
  };
  const Root roots[] = {{HKEY_LOCAL_MACHINE, KEY_WOW64_64KEY}, {HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY}, {HKEY_CURRENT_USER, 0}};
  const win::WideString appPathsKey = toWide(u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths");
  std::vector<QString> candidates;
  for (const Root &root : roots) {
    HKEY appPaths = nullptr;
    if (RegOpenKeyExW(root.key, appPathsKey.c_str(), 0, KEY_READ | root.view, &appPaths) != ERROR_SUCCESS)
      continue;
    for (DWORD index = 0;; ++index) {
      std::array<WCHAR, kSubkeyNameUnits> name{};
      DWORD nameLength = kSubkeyNameUnits;
      if (RegEnumKeyExW(appPaths, index, name.data(), &nameLength, nullptr, nullptr, nullptr, nullptr) !=
          ERROR_SUCCESS)
        break;
      if (QString value = appPathValue(appPaths, name.data(), root.view); !value.isEmpty())
        candidates.push_back(std::move(value));
    }
    RegCloseKey(appPaths);
  }
  return candidates;
}

bool isUninstaller(const std::filesystem::path &path) {
  return win::pathText(path.filename()).toLower().contains(u"unins");
}

bool isUnder(const std::filesystem::path &path, const std::filesystem::path &directory) {
  QString prefix = win::pathText(directory).toLower();
  const QChar separator(char16_t(std::filesystem::path::preferred_separator));
  if (!prefix.endsWith(separator))
    prefix += separator;
  return win::pathText(path).toLower().startsWith(prefix);
}

} // namespace winapps
