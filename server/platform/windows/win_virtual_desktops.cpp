#include "server/platform/windows/win_virtual_desktops.h"

#include "server/platform/windows/registry_change_notifier.h"
#include "server/platform/windows/wide_text.h"

#include "win32/clipboard_owner.h"

#include <QCoreApplication>
#include <QLoggingCategory>

#include <array>
#include <cstring>

Q_LOGGING_CATEGORY(lcVirtualDesktops, "orvanta.platform.desktops")

namespace {

constexpr const WCHAR *kDesktopsKey = u"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\VirtualDesktops";
constexpr DWORD kNotifyFilter = REG_NOTIFY_CHANGE_NAME | REG_NOTIFY_CHANGE_LAST_SET;

// A value of exactly one GUID.
std::optional<GUID> readGuid(const WCHAR *key, const WCHAR *value) {
  GUID guid{};
  DWORD size = sizeof guid;
  if (RegGetValueW(HKEY_CURRENT_USER, key, value, RRF_RT_REG_BINARY, nullptr, &guid, &size) != ERROR_SUCCESS ||
      size != sizeof guid)
    return std::nullopt;
  return guid;
}

QString hex(HRESULT result) { return QStringLiteral("0x%1").arg(std::uint32_t(result), 8, 16, QLatin1Char('0')); }

} // namespace

namespace Win {

VirtualDesktops::VirtualDesktops(QObject *parent) : QObject(parent) {
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  m_comInitialised = com == S_OK || com == S_FALSE;
  const HRESULT created = CoCreateInstance(CLSID_VirtualDesktopManager, nullptr, CLSCTX_ALL,
                                           IID_IVirtualDesktopManager, reinterpret_cast<void **>(&m_manager));
  if (FAILED(created)) {
    m_manager = nullptr;
    qCWarning(lcVirtualDesktops).noquote() << "VirtualDesktops: failed to create IVirtualDesktopManager" << hex(created);
  }
  reload();
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kDesktopsKey, 0, KEY_NOTIFY, &m_key) != ERROR_SUCCESS) {
    // No notification: the first reading stays for the object's life.
    m_key = nullptr;
    return;
  }
  m_event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  if (!m_event)
    return;
  m_notifier = new RegistryChangeNotifier(m_event, this);
  connect(m_notifier, &RegistryChangeNotifier::activated, this, &VirtualDesktops::onRegistryChanged);
  arm();
}

VirtualDesktops::~VirtualDesktops() {
  delete m_notifier;
  if (m_key)
    RegCloseKey(m_key);
  if (m_event)
    CloseHandle(m_event);
  m_desktops.clear();
  if (m_manager)
    m_manager->Release();
  if (m_comInitialised)
    CoUninitialize();
}

QString VirtualDesktops::guidText(const GUID &guid) {
  std::array<WCHAR, 39> text{};
  if (StringFromGUID2(guid, text.data(), int(text.size())) == 0)
    return {};
  return win::fromWide(text.data());
}

void VirtualDesktops::reload() {
  std::vector<DesktopEntry> desktops;
  DWORD size = 0;
  const bool sized = RegGetValueW(HKEY_CURRENT_USER, kDesktopsKey, u"VirtualDesktopIDs", RRF_RT_REG_BINARY, nullptr,
                                  nullptr, &size) == ERROR_SUCCESS;
  if (sized && size != 0 && size % sizeof(GUID) == 0) {
    std::vector<BYTE> bytes(size);
    if (RegGetValueW(HKEY_CURRENT_USER, kDesktopsKey, u"VirtualDesktopIDs", RRF_RT_REG_BINARY, nullptr, bytes.data(),
                     &size) == ERROR_SUCCESS) {
      for (std::size_t i = 0; i < bytes.size() / sizeof(GUID); ++i) {
        GUID guid{};
        std::memcpy(&guid, bytes.data() + i * sizeof(GUID), sizeof guid);
        DesktopEntry entry{guidText(guid), {}};
        const win::WideString nameKey =
            win::toWide(QString::fromUtf16(kDesktopsKey) + QStringLiteral("\\Desktops\\") + entry.id);
        std::array<WCHAR, 256> name{};
        DWORD nameSize = DWORD(name.size() * sizeof(WCHAR));
        if (RegGetValueW(HKEY_CURRENT_USER, nameKey.c_str(), u"Name", RRF_RT_REG_SZ, nullptr, name.data(),
                         &nameSize) == ERROR_SUCCESS)
          entry.name = win::fromWide(name.data());
        if (entry.name.isEmpty())
          entry.name = QCoreApplication::translate("virtual-desktops", "Desktop %1").arg(i + 1);
        desktops.push_back(std::move(entry));
      }
    }
  }
  m_desktops = std::move(desktops);
}

void VirtualDesktops::arm() {
  RegNotifyChangeKeyValue(m_key, TRUE, kNotifyFilter, m_event, TRUE);
}

void VirtualDesktops::onRegistryChanged() {
  reload();
  // Each arming reports one change.
  arm();
  emit changed();
}

QString VirtualDesktops::currentDesktopId() const {
  std::optional<GUID> current = readGuid(kDesktopsKey, u"CurrentVirtualDesktop");
  if (!current) {
    DWORD session = 0;
    if (ProcessIdToSessionId(GetCurrentProcessId(), &session)) {
      const win::WideString sessionKey = win::toWide(
          QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\SessionInfo\\%1\\VirtualDesktops")
              .arg(session));
      current = readGuid(sessionKey.c_str(), u"CurrentVirtualDesktop");
    }
  }
  if (current)
    return guidText(*current);
  if (m_manager)
    if (HWND foreground = GetForegroundWindow()) {
      GUID desktop{};
      if (SUCCEEDED(m_manager->GetWindowDesktopId(foreground, &desktop)) && !(desktop == GUID_NULL))
        return guidText(desktop);
    }
  return m_desktops.empty() ? QString() : m_desktops.front().id;
}

bool VirtualDesktops::isOnCurrentDesktop(HWND window) const {
  BOOL onCurrent = TRUE;
  if (!m_manager || FAILED(m_manager->IsWindowOnCurrentVirtualDesktop(window, &onCurrent)))
    return true;
  return onCurrent != FALSE;
}

std::optional<QString> VirtualDesktops::desktopIdOf(HWND window) const {
  GUID desktop{};
  if (!m_manager || FAILED(m_manager->GetWindowDesktopId(window, &desktop)) || desktop == GUID_NULL)
    return std::nullopt;
  return guidText(desktop);
}

bool VirtualDesktops::moveWindowToDesktop(HWND window, const QString &desktopId) {
  if (!m_manager)
    return false;
  const win::WideString text = win::toWide(desktopId);
  GUID desktop{};
  if (FAILED(CLSIDFromString(text.c_str(), &desktop)))
    return false;
  const HRESULT moved = m_manager->MoveWindowToDesktop(window, desktop);
  if (FAILED(moved)) {
    qCWarning(lcVirtualDesktops).noquote() << "VirtualDesktops: MoveWindowToDesktop failed" << hex(moved);
    return false;
  }
  return true;
}

} // namespace Win
