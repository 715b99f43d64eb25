// The calls that act on the machine itself: the desktop wallpaper (IDesktopWallpaper with the
// display devices), the default playback device's volume (Core Audio), power and session
// actions with the shutdown privilege, and the Authenticode checks of a signed file.
//
// On Windows these are the system's own. Elsewhere they act on the simulated machine below,
// whose control API tests use to give monitors, a playback device, power capabilities, token
// rights and file signers, and to read back every call that would have changed the machine.
// The simulated machine lives in memory only and starts over with SimulatedDesktop::reset.
#pragma once

#ifdef _WIN32
#include <windows.h>
#include <shobjidl.h>
#include <mmdeviceapi.h>
#include <endpointvolume.h>
#include <powrprof.h>
#include <wincrypt.h>
#include <wintrust.h>
#include <softpub.h>
#else

#include "win32/shell.h"

#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

using BOOLEAN = std::uint8_t;
using LPCGUID = const GUID *;
using HCERTSTORE = void *;
using HCRYPTMSG = void *;

inline constexpr DWORD ERROR_NOT_FOUND = 1168;
inline constexpr DWORD ERROR_NOT_ALL_ASSIGNED = 1300;
inline constexpr DWORD ERROR_NO_SUCH_PRIVILEGE = 1313;

// --- The desktop wallpaper ----------------------------------------------------------------

enum DESKTOP_WALLPAPER_POSITION {
  DWPOS_CENTER = 0,
  DWPOS_TILE = 1,
  DWPOS_STRETCH = 2,
  DWPOS_FIT = 3,
  DWPOS_FILL = 4,
  DWPOS_SPAN = 5,
};

struct IDesktopWallpaper : IUnknown {
  // A null monitor id sets the image on every monitor.
  virtual HRESULT SetWallpaper(LPCWSTR monitorId, LPCWSTR wallpaper) = 0;
  // The monitor's device path in task memory (CoTaskMemFree it).
  virtual HRESULT GetMonitorDevicePathAt(UINT monitorIndex, LPWSTR *monitorId) = 0;
  virtual HRESULT GetMonitorDevicePathCount(UINT *count) = 0;
  // Applies to every monitor.
  virtual HRESULT SetPosition(DESKTOP_WALLPAPER_POSITION position) = 0;
};

extern const CLSID CLSID_DesktopWallpaper;
extern const IID IID_IDesktopWallpaper;

struct DISPLAY_DEVICEW {
  DWORD cb;
  WCHAR DeviceName[32];
  WCHAR DeviceString[128];
  DWORD StateFlags;
  WCHAR DeviceID[128];
  WCHAR DeviceKey[128];
};

inline constexpr DWORD EDD_GET_DEVICE_INTERFACE_NAME = 0x1;

// With a display's name ("\\.\DISPLAY1"), the display's monitors by index; DeviceID holds the
// monitor's device interface path under EDD_GET_DEVICE_INTERFACE_NAME. FALSE past the last one
// or for an unknown display. `cb` must hold the record's size.
BOOL EnumDisplayDevicesW(LPCWSTR device, DWORD deviceIndex, DISPLAY_DEVICEW *displayDevice, DWORD flags);

// --- Core Audio ---------------------------------------------------------------------------

enum EDataFlow { eRender = 0, eCapture = 1, eAll = 2 };
enum ERole { eConsole = 0, eMultimedia = 1, eCommunications = 2 };

struct IAudioEndpointVolume : IUnknown {
  virtual HRESULT SetMasterVolumeLevelScalar(float level, LPCGUID eventContext) = 0;
  virtual HRESULT GetMasterVolumeLevelScalar(float *level) = 0;
  virtual HRESULT SetMute(BOOL mute, LPCGUID eventContext) = 0;
  virtual HRESULT GetMute(BOOL *mute) = 0;
};

struct IMMDevice : IUnknown {
  // Only IID_IAudioEndpointVolume, without activation parameters.
  virtual HRESULT Activate(REFIID iid, DWORD context, PROPVARIANT *activationParams, void **object) = 0;
};

struct IMMDeviceEnumerator : IUnknown {
  // Only eRender; HRESULT_FROM_WIN32(ERROR_NOT_FOUND) when there is no playback device.
  virtual HRESULT GetDefaultAudioEndpoint(EDataFlow dataFlow, ERole role, IMMDevice **endpoint) = 0;
};

extern const CLSID CLSID_MMDeviceEnumerator;
extern const IID IID_IMMDeviceEnumerator;
extern const IID IID_IAudioEndpointVolume;

// --- Token privileges ---------------------------------------------------------------------

inline constexpr DWORD TOKEN_QUERY = 0x0008;
inline constexpr DWORD TOKEN_ADJUST_PRIVILEGES = 0x0020;
inline constexpr DWORD SE_PRIVILEGE_ENABLED = 0x00000002;
inline constexpr WCHAR SE_SHUTDOWN_NAME[] = u"SeShutdownPrivilege";

struct LUID {
  DWORD LowPart;
  LONG HighPart;
};

struct LUID_AND_ATTRIBUTES {
  LUID Luid;
  DWORD Attributes;
};

struct TOKEN_PRIVILEGES {
  DWORD PrivilegeCount;
  LUID_AND_ATTRIBUTES Privileges[1];
};

// The pseudo handle of the running process.
HANDLE GetCurrentProcess();
// Only the current process; the token handle is closed with CloseHandle.
BOOL OpenProcessToken(HANDLE process, DWORD desiredAccess, HANDLE *token);
// Only the local system (null) and SE_SHUTDOWN_NAME.
BOOL LookupPrivilegeValueW(LPCWSTR systemName, LPCWSTR name, LUID *luid);
// Succeeds also when a privilege is not assigned to the token; the last error is then
// ERROR_NOT_ALL_ASSIGNED, else ERROR_SUCCESS.
BOOL AdjustTokenPrivileges(HANDLE token, BOOL disableAll, TOKEN_PRIVILEGES *newState, DWORD bufferLength,
                           TOKEN_PRIVILEGES *previousState, DWORD *returnLength);

// --- Power and session --------------------------------------------------------------------

inline constexpr UINT EWX_LOGOFF = 0x00000000;
inline constexpr UINT EWX_REBOOT = 0x00000002;
inline constexpr UINT EWX_POWEROFF = 0x00000008;
inline constexpr UINT EWX_FORCEIFHUNG = 0x00000010;
inline constexpr DWORD SHTDN_REASON_FLAG_PLANNED = 0x80000000u;

// Power off and reboot need the shutdown privilege enabled in the process token
// (ERROR_PRIVILEGE_NOT_HELD otherwise); log off needs none.
BOOL ExitWindowsEx(UINT flags, DWORD reason);
BOOLEAN SetSuspendState(BOOLEAN hibernate, BOOLEAN force, BOOLEAN wakeupEventsDisabled);
BOOL LockWorkStation();

// The fields our code reads; the rest of the system's record is left out.
struct SYSTEM_POWER_CAPABILITIES {
  BOOLEAN PowerButtonPresent;
  BOOLEAN SleepButtonPresent;
  BOOLEAN LidPresent;
  BOOLEAN SystemS1;
  BOOLEAN SystemS2;
  BOOLEAN SystemS3;
  BOOLEAN SystemS4;
  BOOLEAN SystemS5;
  BOOLEAN HiberFilePresent;
  BOOLEAN AoAc;
};

BOOLEAN GetPwrCapabilities(SYSTEM_POWER_CAPABILITIES *capabilities);

enum POWER_PLATFORM_ROLE {
  PlatformRoleUnspecified = 0,
  PlatformRoleDesktop = 1,
  PlatformRoleMobile = 2,
  PlatformRoleWorkstation = 3,
  PlatformRoleEnterpriseServer = 4,
  PlatformRoleSOHOServer = 5,
  PlatformRoleAppliancePC = 6,
  PlatformRolePerformanceServer = 7,
  PlatformRoleSlate = 8,
  PlatformRoleMaximum = 9,
};

inline constexpr ULONG POWER_PLATFORM_ROLE_V2 = 0x00000002;

POWER_PLATFORM_ROLE PowerDeterminePlatformRoleEx(ULONG version);

// --- Authenticode signers -----------------------------------------------------------------

struct CRYPT_INTEGER_BLOB {
  DWORD cbData;
  BYTE *pbData;
};
using CERT_NAME_BLOB = CRYPT_INTEGER_BLOB;

// The fields our code reads.
struct CERT_INFO {
  DWORD dwVersion;
  CRYPT_INTEGER_BLOB SerialNumber;
  CERT_NAME_BLOB Issuer;
  CERT_NAME_BLOB Subject;
};

struct CERT_CONTEXT {
  DWORD dwCertEncodingType;
  BYTE *pbCertEncoded;
  DWORD cbCertEncoded;
  CERT_INFO *pCertInfo;
  HCERTSTORE hCertStore;
};
using PCCERT_CONTEXT = const CERT_CONTEXT *;

struct CMSG_SIGNER_INFO {
  DWORD dwVersion;
  CERT_NAME_BLOB Issuer;
  CRYPT_INTEGER_BLOB SerialNumber;
};

inline constexpr DWORD CERT_QUERY_OBJECT_FILE = 0x00000001;
inline constexpr DWORD CERT_QUERY_CONTENT_FLAG_PKCS7_SIGNED_EMBED = 1u << 10;
inline constexpr DWORD CERT_QUERY_FORMAT_FLAG_BINARY = 1u << 1;
inline constexpr DWORD CMSG_SIGNER_INFO_PARAM = 6;
inline constexpr DWORD X509_ASN_ENCODING = 0x00000001;
inline constexpr DWORD PKCS_7_ASN_ENCODING = 0x00010000;
inline constexpr DWORD CERT_FIND_SUBJECT_CERT = 11u << 16;
inline constexpr DWORD CERT_X500_NAME_STR = 3;
inline constexpr DWORD CERT_SHA1_HASH_PROP_ID = 3;
inline constexpr HRESULT CRYPT_E_NO_MATCH = HRESULT(0x80092009u);
inline constexpr HRESULT CRYPT_E_NOT_FOUND = HRESULT(0x80092004u);

// Only a file with an embedded PKCS #7 signature, in binary form; the store and the message are
// those of the file's signer. FALSE (CRYPT_E_NO_MATCH) for an unsigned file.
BOOL CryptQueryObject(DWORD objectType, const void *object, DWORD expectedContentTypeFlags,
                      DWORD expectedFormatTypeFlags, DWORD flags, DWORD *msgAndCertEncodingType,
                      DWORD *contentType, DWORD *formatType, HCERTSTORE *certStore, HCRYPTMSG *message,
                      const void **context);
// Only CMSG_SIGNER_INFO_PARAM of signer 0: a null `data` asks for the size.
BOOL CryptMsgGetParam(HCRYPTMSG message, DWORD paramType, DWORD index, void *data, DWORD *dataSize);
// Only CERT_FIND_SUBJECT_CERT with a CERT_INFO naming issuer and serial number.
PCCERT_CONTEXT CertFindCertificateInStore(HCERTSTORE store, DWORD encodingType, DWORD findFlags, DWORD findType,
                                          const void *findParameter, PCCERT_CONTEXT previous);
// The name as text: the units needed including the zero when `text` is null, else those written.
DWORD CertNameToStrW(DWORD encodingType, CERT_NAME_BLOB *name, DWORD stringType, LPWSTR text, DWORD size);
// Only CERT_SHA1_HASH_PROP_ID: a null `data` asks for the size.
BOOL CertGetCertificateContextProperty(PCCERT_CONTEXT context, DWORD propertyId, void *data, DWORD *dataSize);
BOOL CertFreeCertificateContext(PCCERT_CONTEXT context);
BOOL CryptMsgClose(HCRYPTMSG message);
BOOL CertCloseStore(HCERTSTORE store, DWORD flags);

struct WINTRUST_FILE_INFO {
  DWORD cbStruct;
  LPCWSTR pcwszFilePath;
  HANDLE hFile;
  const GUID *pgKnownSubject;
};

struct WINTRUST_DATA {
  DWORD cbStruct;
  LPVOID pPolicyCallbackData;
  LPVOID pSIPClientData;
  DWORD dwUIChoice;
  DWORD fdwRevocationChecks;
  DWORD dwUnionChoice;
  WINTRUST_FILE_INFO *pFile;
  DWORD dwStateAction;
  HANDLE hWVTStateData;
  WCHAR *pwszURLReference;
  DWORD dwProvFlags;
  DWORD dwUIContext;
};

inline constexpr DWORD WTD_UI_NONE = 2;
inline constexpr DWORD WTD_REVOKE_NONE = 0;
inline constexpr DWORD WTD_CHOICE_FILE = 1;
inline constexpr DWORD WTD_STATEACTION_VERIFY = 1;
inline constexpr DWORD WTD_STATEACTION_CLOSE = 2;
inline constexpr DWORD WTD_CACHE_ONLY_URL_RETRIEVAL = 0x00001000;
inline constexpr LONG TRUST_E_NOSIGNATURE = LONG(0x800B0100u);
inline constexpr LONG CERT_E_UNTRUSTEDROOT = LONG(0x800B0109u);

extern const GUID WINTRUST_ACTION_GENERIC_VERIFY_V2;

// Only WINTRUST_ACTION_GENERIC_VERIFY_V2 on a file. Verify answers the result the machine holds
// for the file (0 for a signed file unless set, TRUST_E_NOSIGNATURE for an unsigned one); close
// releases the state and answers 0.
LONG WinVerifyTrust(HWND window, GUID *actionId, LPVOID data);

namespace win32sim {

// A monitor of a display: the display's name for EnumDisplayDevicesW, the monitor's device
// interface path, and the spelling of that path the wallpaper object lists (empty: the same).
struct SimulatedMonitor {
  std::string displayName{};
  std::string interfacePath{};
  std::string wallpaperPath{};
};

// One IDesktopWallpaper::SetWallpaper call; no monitor is every monitor.
struct WallpaperCall {
  std::optional<std::string> monitorId{};
  std::string path{};

  bool operator==(const WallpaperCall &) const = default;
};

struct ExitWindowsCall {
  UINT flags = 0;
  DWORD reason = 0;

  bool operator==(const ExitWindowsCall &) const = default;
};

struct SuspendCall {
  bool hibernate = false;
  bool force = false;
  bool wakeupEventsDisabled = false;

  bool operator==(const SuspendCall &) const = default;
};

// Who signed a file: the certificate's subject (an X.500 text), its SHA-1 thumbprint, and the
// issuer and serial number that name it in the signature.
struct SimulatedSigner {
  std::string subject{};
  std::vector<std::uint8_t> thumbprint{};
  std::string issuer{"CN=Simulated Code Signing CA"};
  std::vector<std::uint8_t> serialNumber{1, 2, 3, 4};
};

struct TrustCall {
  std::string path{};
  DWORD stateAction = 0;
  DWORD uiChoice = 0;
  DWORD revocationChecks = 0;
  DWORD providerFlags = 0;
};

class SimulatedMachine {
public:
  static SimulatedMachine &instance();
  void reset();

  // Wallpaper: without the service CoCreateInstance fails with `serviceFailure`. Each index of
  // `failingMonitorIndices` makes GetMonitorDevicePathAt fail; the two results make SetWallpaper
  // and SetPosition fail.
  std::vector<SimulatedMonitor> monitors;
  std::optional<HRESULT> wallpaperServiceFailure;
  std::vector<UINT> failingMonitorIndices;
  HRESULT setWallpaperResult = S_OK;
  HRESULT setPositionResult = S_OK;
  std::vector<WallpaperCall> wallpaperCalls;
  std::vector<DESKTOP_WALLPAPER_POSITION> positions;

  // The default playback device; none: GetDefaultAudioEndpoint fails.
  bool hasPlaybackDevice = true;
  float volumeLevel = 0.5F;
  bool muted = false;

  // The shutdown privilege: without it AdjustTokenPrivileges reports ERROR_NOT_ALL_ASSIGNED.
  bool shutdownPrivilegeAssigned = true;
  bool shutdownPrivilegeEnabled = false;
  std::vector<ExitWindowsCall> exitWindowsCalls;
  std::vector<SuspendCall> suspendCalls;
  unsigned lockCount = 0;
  bool suspendSucceeds = true;
  SYSTEM_POWER_CAPABILITIES powerCapabilities{};
  POWER_PLATFORM_ROLE platformRole = PlatformRoleDesktop;

  // Signed files by path (compared after lexical normalisation) and their WinVerifyTrust results.
  std::map<std::string, SimulatedSigner> signers;
  std::map<std::string, LONG> trustResults;
  std::vector<TrustCall> trustCalls;

  // Guards the fields when code under test runs on another thread than the test.
  mutable std::recursive_mutex mutex;

private:
  SimulatedMachine() = default;
};

// Closes a token handle of OpenProcessToken (CloseHandle); false for any other handle.
bool closeTokenObject(HANDLE object);
// The wallpaper object and the device enumerator (system_services.cpp).
HRESULT createDesktopWallpaper(REFIID iid, void **object);
HRESULT createDeviceEnumerator(REFIID iid, void **object);

} // namespace win32sim

#endif
