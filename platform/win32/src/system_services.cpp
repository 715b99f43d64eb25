// The simulated machine behind the wallpaper, volume, power and signature calls.
//
// Handles handed out here (tokens, certificate stores, messages, certificate contexts) are heap
// objects that carry a tag, so a foreign handle is told apart from ours.
#include "win32/system_services.h"

#ifndef _WIN32

#include "platform/win32/src/desktop_text.h"
#include "platform/win32/src/last_error.h"
#include "platform/win32/src/shell_objects.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <set>

// Answers Windows calls for wallpaper, volume, power and file signatures from the state in
// SimulatedMachine, and records many of them there for later inspection. Audio goes from the
// device enumerator to a device and on to its volume object, none of which holds state of its own.
// Shutdown needs a token, the privilege's LUID and AdjustTokenPrivileges() before ExitWindowsEx()
// lets it through. For signatures, CryptQueryObject() yields a store and a message; the message
// gives the issuer and serial number by which the store finds the certificate. Handles are checked
// against a table of live addresses before their memory is read.
const CLSID CLSID_DesktopWallpaper = {0xC2CF3110, 0x460E, 0x4FC1, {0xB9, 0xD0, 0x8A, 0x1C, 0x0C, 0x9C, 0xC4, 0xBD}};
const IID IID_IDesktopWallpaper = {0xB92B56A9, 0x8B55, 0x4E14, {0x9A, 0x89, 0x01, 0x99, 0xBB, 0xB6, 0xF9, 0x3B}};
const CLSID CLSID_MMDeviceEnumerator = {0xBCDE0395, 0xE52F, 0x467C, {0x8E, 0x3D, 0xC4, 0x57, 0x92, 0x91, 0x69, 0x2E}};
const IID IID_IMMDeviceEnumerator = {0xA95664D2, 0x9614, 0x4F35, {0xA7, 0x46, 0xDE, 0x8D, 0xB6, 0x36, 0x17, 0xE6}};
const IID IID_IAudioEndpointVolume = {0x5CDF2C82, 0x841E, 0x4546, {0x97, 0x22, 0x0C, 0xF7, 0x40, 0x78, 0x22, 0x9A}};
const GUID WINTRUST_ACTION_GENERIC_VERIFY_V2 = {
    0x00AAC56B, 0xCD44, 0x11D0, {0x8C, 0xC2, 0x00, 0xC0, 0x4F, 0xC2, 0x95, 0xEE}};

namespace {

const IID IID_IMMDevice = {0xD666063F, 0x1587, 0x4E43, {0x81, 0xF1, 0xB9, 0x48, 0xE8, 0x07, 0x36, 0x3F}};
constexpr DWORD ERROR_PRIVILEGE_NOT_HELD = 1314;
// LookupPrivilegeValueW() hands this number out and AdjustTokenPrivileges() compares against it;
// the two must agree, as nothing else identifies the privilege.
constexpr LONG kShutdownPrivilegeLow = 19;

using win32sim::SimulatedMachine;
using Lock = std::lock_guard<std::recursive_mutex>;

// The mutex behind this object is recursive because calls that hold it use helpers that lock it
// again, as CryptQueryObject() does with keepHandle().
SimulatedMachine &machine() { return SimulatedMachine::instance(); }

// --- IDesktopWallpaper ---

class DesktopWallpaper final : public win32sim::Counted<IDesktopWallpaper> {
public:
  DesktopWallpaper() : Counted(IID_IDesktopWallpaper) {}

  HRESULT SetWallpaper(LPCWSTR monitorId, LPCWSTR wallpaper) override {
    Lock lock(machine().mutex);
    if (!wallpaper)
      return E_POINTER;
    // A failure set in advance is returned before the call is recorded, so wallpaperCalls lists
    // the successful calls alone.
    if (FAILED(machine().setWallpaperResult))
      return machine().setWallpaperResult;
    // A null monitor id means every monitor in this interface; it is recorded as nullopt, which
    // keeps it apart from an empty id.
    std::optional<std::string> monitor;
    if (monitorId)
      monitor = win32sim::utf8(monitorId);
    machine().wallpaperCalls.push_back({monitor, win32sim::utf8(wallpaper)});
    return S_OK;
  }

  HRESULT GetMonitorDevicePathAt(UINT monitorIndex, LPWSTR *monitorId) override {
    Lock lock(machine().mutex);
    if (!monitorId)
      return E_POINTER;
    *monitorId = nullptr;
    // A monitor listed as failing still counts in GetMonitorDevicePathCount(), so a caller that
    // loops up to the count can meet E_FAIL in the middle and valid monitors after it.
    if (monitorIndex >= machine().monitors.size() ||
        std::ranges::find(machine().failingMonitorIndices, monitorIndex) != machine().failingMonitorIndices.end())
      return E_FAIL;
    const win32sim::SimulatedMonitor &monitor = machine().monitors[monitorIndex];
    // The interface path stands in when no separate wallpaper path is set, so a monitor can report
    // the same path to both APIs or a different one to each.
    const std::u16string path =
        win32sim::utf16(monitor.wallpaperPath.empty() ? monitor.interfacePath : monitor.wallpaperPath);
    // The string passes to the caller, who frees it with CoTaskMemFree. The length is in UTF-16
    // units, so one more unit is needed for the terminator before multiplying by the unit size.
    auto *copy = static_cast<LPWSTR>(CoTaskMemAlloc((path.size() + 1) * sizeof(WCHAR)));
    win32sim::copyWide(path, copy, path.size() + 1);
    *monitorId = copy;
    return S_OK;
  }

  HRESULT GetMonitorDevicePathCount(UINT *count) override {
    Lock lock(machine().mutex);
    if (!count)
      return E_POINTER;
    *count = UINT(machine().monitors.size());
    return S_OK;
  }

  HRESULT SetPosition(DESKTOP_WALLPAPER_POSITION position) override {
    Lock lock(machine().mutex);
    if (FAILED(machine().setPositionResult))
      return machine().setPositionResult;
    machine().positions.push_back(position);
    return S_OK;
  }
};

// --- Core Audio ---

class EndpointVolume final : public win32sim::Counted<IAudioEndpointVolume> {
public:
  // Keeps no level or mute flag: all volume objects share the machine's. Each call looks at
  // hasPlaybackDevice again, so an object obtained earlier starts to fail once the device is gone.
  EndpointVolume() : Counted(IID_IAudioEndpointVolume) {}

  HRESULT SetMasterVolumeLevelScalar(float level, LPCGUID) override {
    Lock lock(machine().mutex);
    if (!machine().hasPlaybackDevice)
      return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
    // Both ends are allowed, so 0.0 and 1.0 are stored; a level such as 1.5 is refused and the old
    // one stays.
    if (level < 0.0F || level > 1.0F)
      return E_INVALIDARG;
    machine().volumeLevel = level;
    return S_OK;
  }
  HRESULT GetMasterVolumeLevelScalar(float *level) override {
    Lock lock(machine().mutex);
    if (!level)
      return E_POINTER;
    if (!machine().hasPlaybackDevice)
      return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
    *level = machine().volumeLevel;
    return S_OK;
  }
  HRESULT SetMute(BOOL mute, LPCGUID) override {
    Lock lock(machine().mutex);
    if (!machine().hasPlaybackDevice)
      return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
    // Any non-zero BOOL means muted, so both sides are compared as bool. Muting with 5 when
    // already muted changes nothing and gives S_FALSE, which is still a success code.
    const bool changed = machine().muted != (mute != FALSE);
    machine().muted = mute != FALSE;
    return changed ? S_OK : S_FALSE;
  }
  HRESULT GetMute(BOOL *mute) override {
    Lock lock(machine().mutex);
    if (!mute)
      return E_POINTER;
    if (!machine().hasPlaybackDevice)
      return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
    *mute = machine().muted ? TRUE : FALSE;
    return S_OK;
  }
};

class Device final : public win32sim::Counted<IMMDevice> {
public:
  Device() : Counted(IID_IMMDevice) {}

  HRESULT Activate(REFIID iid, DWORD, PROPVARIANT *activationParams, void **object) override {
    if (!object)
      return E_POINTER;
    *object = nullptr;
    // The volume interface is the only one offered, and only without activation parameters. The
    // new object starts with one reference, which becomes the caller's, so no AddRef follows.
    if (activationParams || !(iid == IID_IAudioEndpointVolume))
      return E_NOINTERFACE;
    *object = static_cast<IAudioEndpointVolume *>(new EndpointVolume());
    return S_OK;
  }
};

class DeviceEnumerator final : public win32sim::Counted<IMMDeviceEnumerator> {
public:
  DeviceEnumerator() : Counted(IID_IMMDeviceEnumerator) {}

  HRESULT GetDefaultAudioEndpoint(EDataFlow dataFlow, ERole, IMMDevice **endpoint) override {
    if (!endpoint)
      return E_POINTER;
    *endpoint = nullptr;
    Lock lock(machine().mutex);
    // Only the playback direction has an endpoint; asking for a capture device gives the same
    // error as a machine without playback. The role is ignored.
    if (dataFlow != eRender || !machine().hasPlaybackDevice)
      return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
    *endpoint = new Device();
    return S_OK;
  }
};

// --- Handles ---

constexpr std::uint32_t kTokenTag = 0x4E4B4F54;   // "TOKN"
constexpr std::uint32_t kSignedTag = 0x4E474953;  // "SIGN"
constexpr std::uint32_t kCertTag = 0x54524543;    // "CERT"

// A token carries nothing but its tag. The enabled privilege is kept in the machine, so it is
// shared by all tokens and stays enabled after the token is closed.
struct Token {
  std::uint32_t tag = kTokenTag;
};

// Addresses of the tokens and signed files now in use. The function does not lock, so callers must
// hold the machine's mutex, as the three helpers below do.
std::set<const void *> &liveHandles() {
  static std::set<const void *> handles;
  return handles;
}

bool takeHandle(const void *handle) {
  Lock lock(machine().mutex);
  return liveHandles().erase(handle) == 1;
}

void keepHandle(const void *handle) {
  Lock lock(machine().mutex);
  liveHandles().insert(handle);
}

// Has to come before any read of a handle's tag: for a foreign or freed pointer, that read would
// touch memory that is not ours.
bool isLive(const void *handle) {
  Lock lock(machine().mutex);
  return liveHandles().contains(handle);
}

// The store and the message of one signed file: both handles point at one of these, each
// holding a reference.
struct SignedFile {
  std::uint32_t tag = kSignedTag;
  win32sim::SimulatedSigner signer;
  int references = 2;
};

// The context points at info, and info.Subject points into subject, so an object must stay at its
// address once filled in. Holding it by unique_ptr allows the map to take it over without moving
// it.
struct Certificate {
  CERT_CONTEXT context{};
  CERT_INFO info{};
  std::string subject;
  std::vector<std::uint8_t> thumbprint;
};

// Certificate contexts handed out, by the address of their context.
std::map<const void *, std::unique_ptr<Certificate>> &certificates() {
  static std::map<const void *, std::unique_ptr<Certificate>> made;
  return made;
}

// Expects a handle already found live. The first of the two closes only lowers the count; the last
// takes the address out of the table before deleting, so that a freed object is not reported as
// live.
void releaseSigned(void *handle) {
  auto *file = static_cast<SignedFile *>(handle);
  if (--file->references == 0) {
    takeHandle(file);
    delete file;
  }
}

} // namespace

namespace win32sim {

SimulatedMachine &SimulatedMachine::instance() {
  static SimulatedMachine simulated;
  return simulated;
}

// Restores a machine without monitors or signers, with a playback device at half volume. Handles
// and certificate contexts given out earlier are not touched, so their holders can still close
// them.
void SimulatedMachine::reset() {
  Lock lock(mutex);
  monitors.clear();
  wallpaperServiceFailure.reset();
  failingMonitorIndices.clear();
  setWallpaperResult = S_OK;
  setPositionResult = S_OK;
  wallpaperCalls.clear();
  positions.clear();
  hasPlaybackDevice = true;
  volumeLevel = 0.5F;
  muted = false;
  // The account has the privilege but it is not yet enabled, so after a reset ExitWindowsEx()
  // refuses to power off or reboot until AdjustTokenPrivileges() has run.
  shutdownPrivilegeAssigned = true;
  shutdownPrivilegeEnabled = false;
  exitWindowsCalls.clear();
  suspendCalls.clear();
  lockCount = 0;
  suspendSucceeds = true;
  powerCapabilities = {};
  platformRole = PlatformRoleDesktop;
  signers.clear();
  trustResults.clear();
  trustCalls.clear();
}

// Returns false for a handle of another kind and leaves it alone. The tag can be read before the
// kind is known because it is the first member of both Token and SignedFile; it must stay there.
bool closeTokenObject(HANDLE object) {
  if (!isLive(object) || static_cast<Token *>(object)->tag != kTokenTag)
    return false;
  takeHandle(object);
  delete static_cast<Token *>(object);
  return true;
}

HRESULT createDesktopWallpaper(REFIID iid, void **object) {
  {
    Lock lock(machine().mutex);
    if (machine().wallpaperServiceFailure)
      return *machine().wallpaperServiceFailure;
  }
  auto *wallpaper = new DesktopWallpaper();
  const HRESULT result = wallpaper->QueryInterface(iid, object);
  // Gives back the reference from construction. After a successful query the count goes from 2 to
  // 1, the caller's; after a failed one it goes from 1 to 0 and the object is deleted.
  wallpaper->Release();
  return result;
}

HRESULT createDeviceEnumerator(REFIID iid, void **object) {
  auto *enumerator = new DeviceEnumerator();
  const HRESULT result = enumerator->QueryInterface(iid, object);
  enumerator->Release();
  return result;
}

} // namespace win32sim

BOOL EnumDisplayDevicesW(LPCWSTR device, DWORD deviceIndex, DISPLAY_DEVICEW *displayDevice, DWORD flags) {
  if (!device || !displayDevice || displayDevice->cb != sizeof(DISPLAY_DEVICEW))
    return win32sim::fail(ERROR_INVALID_PARAMETER);
  Lock lock(machine().mutex);
  const std::string display = win32sim::utf8(device);
  DWORD index = 0;
  for (const win32sim::SimulatedMonitor &monitor : machine().monitors) {
    if (win32sim::asciiLower(monitor.displayName) != win32sim::asciiLower(display))
      continue;
    // Only monitors on the named display advance the index. With monitors on displays 1, 2 and 1,
    // index 1 of display 1 is the third: the first uses up index 0 and the second is skipped
    // before counting.
    if (index++ != deviceIndex)
      continue;
    // The size is put back after the structure is cleared, since the caller may pass the same
    // structure to the next call, which checks cb.
    const DWORD size = displayDevice->cb;
    *displayDevice = DISPLAY_DEVICEW{};
    displayDevice->cb = size;
    win32sim::copyWide(win32sim::utf16(display + "\\Monitor" + std::to_string(deviceIndex)), displayDevice->DeviceName,
                       32);
    win32sim::copyWide(u"Generic PnP Monitor", displayDevice->DeviceString, 128);
    // Without this flag DeviceID stays empty, so a caller that needs the interface path has to ask
    // for it.
    if (flags & EDD_GET_DEVICE_INTERFACE_NAME)
      win32sim::copyWide(win32sim::utf16(monitor.interfacePath), displayDevice->DeviceID, 128);
    return TRUE;
  }
  return FALSE;
}

// The pseudo-handle with all bits set, as on Windows. It is not in the live table;
// OpenProcessToken() recognises it by value.
HANDLE GetCurrentProcess() { return reinterpret_cast<HANDLE>(~std::uintptr_t(0)); }

BOOL OpenProcessToken(HANDLE process, DWORD, HANDLE *token) {
  if (!token || process != GetCurrentProcess())
    return win32sim::fail(ERROR_INVALID_HANDLE);
  auto *made = new Token();
  keepHandle(made);
  *token = made;
  return TRUE;
}

// Knows the local machine and the shutdown privilege alone; the name is compared exactly,
// including case.
BOOL LookupPrivilegeValueW(LPCWSTR systemName, LPCWSTR name, LUID *luid) {
  if (systemName || !name || !luid)
    return win32sim::fail(ERROR_INVALID_PARAMETER);
  if (std::u16string_view(name) != SE_SHUTDOWN_NAME)
    return win32sim::fail(ERROR_NO_SUCH_PRIVILEGE);
  *luid = LUID{DWORD(kShutdownPrivilegeLow), 0};
  return TRUE;
}

// Returns TRUE even when a privilege could not be granted, as Windows does, so the caller must
// read the last error. If the account lacks the shutdown privilege, the result is TRUE with
// ERROR_NOT_ALL_ASSIGNED.
BOOL AdjustTokenPrivileges(HANDLE token, BOOL disableAll, TOKEN_PRIVILEGES *newState, DWORD, TOKEN_PRIVILEGES *,
                           DWORD *) {
  if (!isLive(token) || static_cast<Token *>(token)->tag != kTokenTag)
    return win32sim::fail(ERROR_INVALID_HANDLE);
  if (disableAll || !newState)
    return win32sim::fail(ERROR_INVALID_PARAMETER);
  Lock lock(machine().mutex);
  bool allAssigned = true;
  for (DWORD i = 0; i < newState->PrivilegeCount; ++i) {
    const LUID_AND_ATTRIBUTES &entry = newState->Privileges[i];
    if (entry.Luid.LowPart != DWORD(kShutdownPrivilegeLow) || !machine().shutdownPrivilegeAssigned) {
      allAssigned = false;
      continue;
    }
    // An entry without the enabled attribute switches the privilege off again.
    machine().shutdownPrivilegeEnabled = (entry.Attributes & SE_PRIVILEGE_ENABLED) != 0;
  }
  // Set on full success too, so that an older error is not taken for the outcome of this call.
  win32sim::setLastError(allAssigned ? ERROR_SUCCESS : ERROR_NOT_ALL_ASSIGNED);
  return TRUE;
}

BOOL ExitWindowsEx(UINT flags, DWORD reason) {
  Lock lock(machine().mutex);
  // The force-if-hung flag is taken out so that it does not hide a power-off or reboot from the
  // privilege check; the record below keeps the flags as passed.
  const UINT action = flags & ~EWX_FORCEIFHUNG;
  if ((action == EWX_POWEROFF || action == EWX_REBOOT) && !machine().shutdownPrivilegeEnabled)
    return win32sim::fail(ERROR_PRIVILEGE_NOT_HELD);
  machine().exitWindowsCalls.push_back({flags, reason});
  return TRUE;
}

BOOLEAN SetSuspendState(BOOLEAN hibernate, BOOLEAN force, BOOLEAN wakeupEventsDisabled) {
  Lock lock(machine().mutex);
  // A refused suspend is not recorded, so suspendCalls counts the accepted ones.
  if (!machine().suspendSucceeds) {
    win32sim::setLastError(ERROR_NOT_SUPPORTED);
    return 0;
  }
  machine().suspendCalls.push_back({hibernate != 0, force != 0, wakeupEventsDisabled != 0});
  return 1;
}

BOOL LockWorkStation() {
  Lock lock(machine().mutex);
  ++machine().lockCount;
  return TRUE;
}

BOOLEAN GetPwrCapabilities(SYSTEM_POWER_CAPABILITIES *capabilities) {
  if (!capabilities)
    return 0;
  Lock lock(machine().mutex);
  *capabilities = machine().powerCapabilities;
  return 1;
}

POWER_PLATFORM_ROLE PowerDeterminePlatformRoleEx(ULONG version) {
  if (version != POWER_PLATFORM_ROLE_V2)
    return PlatformRoleUnspecified;
  Lock lock(machine().mutex);
  return machine().platformRole;
}

BOOL CryptQueryObject(DWORD objectType, const void *object, DWORD expectedContentTypeFlags,
                      DWORD expectedFormatTypeFlags, DWORD, DWORD *msgAndCertEncodingType, DWORD *contentType,
                      DWORD *formatType, HCERTSTORE *certStore, HCRYPTMSG *message, const void **context) {
  if (objectType != CERT_QUERY_OBJECT_FILE || !object ||
      !(expectedContentTypeFlags & CERT_QUERY_CONTENT_FLAG_PKCS7_SIGNED_EMBED) ||
      !(expectedFormatTypeFlags & CERT_QUERY_FORMAT_FLAG_BINARY))
    return win32sim::fail(DWORD(E_INVALIDARG));
  const std::string path = win32sim::normalPath(win32sim::utf8(static_cast<LPCWSTR>(object)));
  std::error_code error;
  // The file must really exist on disk, even when a signer is set for its path. This keeps a file
  // that is not there (ERROR_FILE_NOT_FOUND) apart from one without a signature
  // (CRYPT_E_NO_MATCH).
  if (!std::filesystem::is_regular_file(path, error))
    return win32sim::fail(ERROR_FILE_NOT_FOUND);
  Lock lock(machine().mutex);
  const auto signer = machine().signers.find(path);
  if (signer == machine().signers.end())
    return win32sim::fail(DWORD(CRYPT_E_NO_MATCH));
  // The signer is copied, so the handles keep working if the machine is reset meanwhile. The two
  // references stand for store and message, and each output the caller did not ask for gives one
  // back below: with the message alone, 2 becomes 1 and closing it frees the object.
  auto *file = new SignedFile{.tag = kSignedTag, .signer = signer->second, .references = 2};
  keepHandle(file);
  if (msgAndCertEncodingType)
    *msgAndCertEncodingType = X509_ASN_ENCODING | PKCS_7_ASN_ENCODING;
  if (contentType)
    *contentType = 10; // CERT_QUERY_CONTENT_PKCS7_SIGNED_EMBED
  if (formatType)
    *formatType = 1; // CERT_QUERY_FORMAT_BINARY
  if (context)
    *context = nullptr;
  if (certStore)
    *certStore = file;
  else
    --file->references;
  if (message)
    *message = file;
  else
    --file->references;
  // Reached when neither handle was wanted; nobody could close the object later, so it is freed
  // here.
  if (file->references == 0) {
    takeHandle(file);
    delete file;
  }
  return TRUE;
}

BOOL CryptMsgGetParam(HCRYPTMSG message, DWORD paramType, DWORD index, void *data, DWORD *dataSize) {
  if (!isLive(message) || static_cast<SignedFile *>(message)->tag != kSignedTag || !dataSize)
    return win32sim::fail(ERROR_INVALID_HANDLE);
  if (paramType != CMSG_SIGNER_INFO_PARAM || index != 0)
    return win32sim::fail(DWORD(CRYPT_E_NOT_FOUND));
  const win32sim::SimulatedSigner &signer = static_cast<SignedFile *>(message)->signer;
  // The caller's single buffer holds the structure, then the issuer, then the serial number. An
  // issuer of 10 bytes and a serial number of 4 need the structure's size plus 14, with the serial
  // number 10 bytes into the tail.
  const DWORD needed = DWORD(sizeof(CMSG_SIGNER_INFO) + signer.issuer.size() + signer.serialNumber.size());
  // The usual two-step use: a null buffer asks for the size, and a second call fetches the data. A
  // buffer that is too small also gets the needed size, along with ERROR_MORE_DATA.
  if (!data) {
    *dataSize = needed;
    return TRUE;
  }
  if (*dataSize < needed) {
    *dataSize = needed;
    return win32sim::fail(ERROR_MORE_DATA);
  }
  auto *info = static_cast<CMSG_SIGNER_INFO *>(data);
  auto *tail = static_cast<BYTE *>(data) + sizeof(CMSG_SIGNER_INFO);
  std::memcpy(tail, signer.issuer.data(), signer.issuer.size());
  std::memcpy(tail + signer.issuer.size(), signer.serialNumber.data(), signer.serialNumber.size());
  info->dwVersion = 1;
  // Both blobs point into the caller's buffer, so they outlive the message handle but not the
  // buffer, and copying the buffer elsewhere leaves them pointing at the old one.
  info->Issuer = {DWORD(signer.issuer.size()), tail};
  info->SerialNumber = {DWORD(signer.serialNumber.size()), tail + signer.issuer.size()};
  *dataSize = needed;
  return TRUE;
}

PCCERT_CONTEXT CertFindCertificateInStore(HCERTSTORE store, DWORD, DWORD, DWORD findType,
                                          const void *findParameter, PCCERT_CONTEXT previous) {
  // A store holds one certificate, so a search that continues from a previous one ends here with
  // CRYPT_E_NOT_FOUND.
  if (!isLive(store) || static_cast<SignedFile *>(store)->tag != kSignedTag || findType != CERT_FIND_SUBJECT_CERT ||
      !findParameter || previous) {
    win32sim::setLastError(DWORD(CRYPT_E_NOT_FOUND));
    return nullptr;
  }
  const win32sim::SimulatedSigner &signer = static_cast<SignedFile *>(store)->signer;
  const auto *wanted = static_cast<const CERT_INFO *>(findParameter);
  const auto same = [](const CRYPT_INTEGER_BLOB &blob, const auto &bytes) {
    // The lengths are compared first, so memcmp does not read past the shorter of the two.
    return blob.cbData == bytes.size() && std::memcmp(blob.pbData, bytes.data(), bytes.size()) == 0;
  };
  if (!same(wanted->Issuer, signer.issuer) || !same(wanted->SerialNumber, signer.serialNumber)) {
    win32sim::setLastError(DWORD(CRYPT_E_NOT_FOUND));
    return nullptr;
  }
  auto owned = std::make_unique<Certificate>();
  Certificate *certificate = owned.get();
  certificate->subject = signer.subject;
  certificate->thumbprint = signer.thumbprint;
  // Taken after subject has its final text, as a later assignment could move the characters and
  // leave this pointer dangling.
  certificate->info.Subject = {DWORD(certificate->subject.size()),
                               reinterpret_cast<BYTE *>(certificate->subject.data())};
  certificate->context.dwCertEncodingType = X509_ASN_ENCODING;
  certificate->context.pCertInfo = &certificate->info;
  certificate->context.cbCertEncoded = kCertTag;
  Lock lock(machine().mutex);
  // The map becomes the owner, keyed by the pointer the caller receives. Subject and thumbprint
  // are copies, so the context stays usable after the store is closed, until
  // CertFreeCertificateContext() erases it.
  certificates().emplace(&certificate->context, std::move(owned));
  return &certificate->context;
}

// Reads the blob as plain text, which is how CertFindCertificateInStore() fills the subject, not
// as an encoded name. Lengths include the terminator: "CN=A" gives 5 without a buffer, and 3 with
// a buffer of three units.
DWORD CertNameToStrW(DWORD, CERT_NAME_BLOB *name, DWORD, LPWSTR text, DWORD size) {
  if (!name)
    return 0;
  const std::u16string value =
      win32sim::utf16(std::string_view(reinterpret_cast<const char *>(name->pbData), name->cbData));
  if (!text)
    return DWORD(value.size() + 1);
  if (size == 0)
    return 0;
  win32sim::copyWide(value, text, size);
  return DWORD(std::min<std::size_t>(value.size() + 1, size));
}

BOOL CertGetCertificateContextProperty(PCCERT_CONTEXT context, DWORD propertyId, void *data, DWORD *dataSize) {
  Lock lock(machine().mutex);
  // Looks the context up by address, so a foreign pointer is refused without being read. The lock
  // is held until the bytes are copied, which keeps another thread from freeing the certificate in
  // between.
  const auto found = certificates().find(context);
  if (found == certificates().end() || !dataSize)
    return win32sim::fail(ERROR_INVALID_HANDLE);
  if (propertyId != CERT_SHA1_HASH_PROP_ID)
    return win32sim::fail(DWORD(CRYPT_E_NOT_FOUND));
  const Certificate *certificate = found->second.get();
  const DWORD needed = DWORD(certificate->thumbprint.size());
  if (!data) {
    *dataSize = needed;
    return TRUE;
  }
  if (*dataSize < needed) {
    *dataSize = needed;
    return win32sim::fail(ERROR_MORE_DATA);
  }
  std::memcpy(data, certificate->thumbprint.data(), needed);
  *dataSize = needed;
  return TRUE;
}

BOOL CertFreeCertificateContext(PCCERT_CONTEXT context) {
  if (!context)
    return TRUE;
  Lock lock(machine().mutex);
  // Erasing the entry destroys the certificate along with its subject and thumbprint; a context
  // that is no longer in the map gives ERROR_INVALID_HANDLE.
  if (certificates().erase(context) == 0)
    return win32sim::fail(ERROR_INVALID_HANDLE);
  return TRUE;
}

// Message and store are the same address with a shared count, so they may be closed in either
// order. A null handle counts as closed already.
BOOL CryptMsgClose(HCRYPTMSG message) {
  if (!message)
    return TRUE;
  if (!isLive(message))
    return win32sim::fail(ERROR_INVALID_HANDLE);
  releaseSigned(message);
  return TRUE;
}

BOOL CertCloseStore(HCERTSTORE store, DWORD) {
  if (!store)
    return TRUE;
  if (!isLive(store))
    return win32sim::fail(ERROR_INVALID_HANDLE);
  releaseSigned(store);
  return TRUE;
}

// Returns a status and not a BOOL: 0 means the signature is accepted. Malformed requests are
// turned away before anything is recorded.
LONG WinVerifyTrust(HWND, GUID *actionId, LPVOID data) {
  auto *trust = static_cast<WINTRUST_DATA *>(data);
  if (!actionId || !(*actionId == WINTRUST_ACTION_GENERIC_VERIFY_V2) || !trust ||
      trust->cbStruct != sizeof(WINTRUST_DATA) || trust->dwUnionChoice != WTD_CHOICE_FILE || !trust->pFile ||
      !trust->pFile->pcwszFilePath)
    return LONG(E_INVALIDARG);
  const std::string path = win32sim::normalPath(win32sim::utf8(trust->pFile->pcwszFilePath));
  Lock lock(machine().mutex);
  // Recorded before the action is looked at, so the closing call appears in trustCalls as well as
  // the verifying one.
  machine().trustCalls.push_back(
      {path, trust->dwStateAction, trust->dwUIChoice, trust->fdwRevocationChecks, trust->dwProvFlags});
  if (trust->dwStateAction == WTD_STATEACTION_CLOSE) {
    trust->hWVTStateData = nullptr;
    return 0;
  }
  // Only a non-null marker, with nothing allocated behind it; the closing call sets it back to
  // null.
  trust->hWVTStateData = reinterpret_cast<HANDLE>(std::uintptr_t(1));
  // A result set for the path wins, even over a known signer. Otherwise a path with a signer
  // passes and any other has no signature. Unlike CryptQueryObject(), this does not check that the
  // file exists.
  if (const auto result = machine().trustResults.find(path); result != machine().trustResults.end())
    return result->second;
  return machine().signers.contains(path) ? 0 : TRUST_E_NOSIGNATURE;
}

#endif
