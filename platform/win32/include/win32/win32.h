// The Windows platform calls that Orvanta makes, under their own names and types.
//
// On Windows this is the system's headers. Elsewhere it declares only the subset our code
// uses, written from what our code needs of each call, and `orvanta_platform_win32` implements it:
// with the real thing where the host has it (files, processes, sockets, cryptography), and
// with the simulated desktop of simulated_desktop.h where it has not (input, windows,
// clipboard, registry, shell). Add a declaration here only together with its first caller.
#pragma once

#ifdef _WIN32
// windows.h defines a few NTSTATUS codes itself; keep them out so ntstatus.h can give them all.
#define WIN32_NO_STATUS
#include <windows.h>
#undef WIN32_NO_STATUS
#include <ntstatus.h>
#include <bcrypt.h>
#include <winver.h>
// Exported by ntdll but declared only in the driver kit's headers.
extern "C" NTSYSAPI NTSTATUS NTAPI RtlGetVersion(PRTL_OSVERSIONINFOW versionInformation);
#else

#include <cstdint>

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using BOOL = int;
using LONG = std::int32_t;
using UINT = unsigned int;
using WCHAR = char16_t;
using HANDLE = void *;
using HWND = struct HWND__ *;
using HMODULE = struct HINSTANCE__ *;
using LPSTR = char *;
using LPWSTR = WCHAR *;
using LPDWORD = DWORD *;
using SHORT = std::int16_t;
// Integers as wide as a pointer, as messages and input records carry them.
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using LONG_PTR = std::intptr_t;
using UINT_PTR = std::uintptr_t;
using DWORD_PTR = std::uintptr_t;
using ULONG_PTR = std::uintptr_t;

struct POINT {
  LONG x;
  LONG y;
};

struct RECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
};

inline constexpr BOOL TRUE = 1;
inline constexpr BOOL FALSE = 0;

inline constexpr DWORD ERROR_SUCCESS = 0;
inline constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;

// The calling thread's last error code, set by the calls below when they fail.
DWORD GetLastError();
// Sets it, as libraries of the program do to report their own codes.
void SetLastError(DWORD code);

// The logged-on user's name in `buffer` (UTF-8, NUL-terminated). On input `size` is the
// buffer's size in bytes; on success it becomes the bytes written including the NUL. When
// the buffer is too small the call fails with ERROR_INSUFFICIENT_BUFFER and `size` is the
// size needed.
BOOL GetUserNameA(LPSTR buffer, LPDWORD size);

// The running executable's full path in `buffer`, `size` UTF-16 units long. Returns the
// units written without the NUL, or 0 on failure. A path that does not fit is cut to
// `size` - 1 units and `size` is returned, with ERROR_INSUFFICIENT_BUFFER.
DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size);

// The user's regional-format locale ("de-DE") in `localeName`, `size` UTF-16 units long. Returns
// the units written including the NUL, or 0 on failure (ERROR_INSUFFICIENT_BUFFER when it does
// not fit). The simulated session's name is the simulated desktop's userLocaleName.
inline constexpr int LOCALE_NAME_MAX_LENGTH = 85;
int GetUserDefaultLocaleName(LPWSTR localeName, int size);

// The host's process id, and the calling thread's id (non-zero, and unique among the threads
// running now).
DWORD GetCurrentProcessId();
DWORD GetCurrentThreadId();

// --- Named pipes, client end --------------------------------------------------------------
//
// Only the client side of "\\.\pipe\NAME" with synchronous byte-mode I/O: CreateFileA opens
// it, ReadFile and WriteFile move bytes, CloseHandle closes it. Here a pipe is the local socket
// that QLocalServer listens on for that name, at win32sim::pipeSocketPath (named_pipe.h). Other
// paths, overlapped I/O and the other creation modes are not simulated and fail.

using LPCSTR = const char *;
using LPVOID = void *;
using LPCVOID = const void *;
using LPSECURITY_ATTRIBUTES = struct SECURITY_ATTRIBUTES *;
using LPOVERLAPPED = struct OVERLAPPED *;

inline const HANDLE INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(~std::uintptr_t(0));

inline constexpr DWORD GENERIC_READ = 0x80000000u;
inline constexpr DWORD GENERIC_WRITE = 0x40000000u;
inline constexpr DWORD OPEN_EXISTING = 3;

inline constexpr DWORD ERROR_FILE_NOT_FOUND = 2;  // no server has the pipe open
inline constexpr DWORD ERROR_ACCESS_DENIED = 5;   // the pipe belongs to someone else
inline constexpr DWORD ERROR_INVALID_HANDLE = 6;
inline constexpr DWORD ERROR_GEN_FAILURE = 31;    // anything else the host reports
inline constexpr DWORD ERROR_NOT_SUPPORTED = 50;  // a path, mode or flag the stand-in does not simulate
inline constexpr DWORD ERROR_INVALID_PARAMETER = 87;
inline constexpr DWORD ERROR_BROKEN_PIPE = 109;   // read: the server's end was closed
inline constexpr DWORD ERROR_FILENAME_EXCED_RANGE = 206;
inline constexpr DWORD ERROR_PIPE_BUSY = 231;     // the server takes no more connections now
inline constexpr DWORD ERROR_NO_DATA = 232;       // write: the server's end was closed

// Opens the client end of the pipe `fileName` ("\\.\pipe\" and the pipe's name). Simulated
// only as our client calls it: `desiredAccess` GENERIC_READ | GENERIC_WRITE, share mode 0, no
// security attributes, OPEN_EXISTING, flags 0 (synchronous), no template. One attempt, no
// waiting: no server gives ERROR_FILE_NOT_FOUND, a server that takes no more connections
// ERROR_PIPE_BUSY, a pipe whose folder is not private to the user ERROR_ACCESS_DENIED. Returns
// INVALID_HANDLE_VALUE on failure.
HANDLE CreateFileA(LPCSTR fileName, DWORD desiredAccess, DWORD shareMode, LPSECURITY_ATTRIBUTES securityAttributes,
                   DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE templateFile);

// Blocks until at least one byte has arrived (or the pipe ends) and reads up to
// `numberOfBytesToRead` bytes; `overlapped` must be null. The server's end closed: FALSE with
// ERROR_BROKEN_PIPE and 0 bytes read.
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD numberOfBytesToRead, LPDWORD numberOfBytesRead,
              LPOVERLAPPED overlapped);

// Writes up to `numberOfBytesToWrite` bytes, blocking while the pipe is full; `overlapped` must be
// null. The server's end closed: FALSE with ERROR_NO_DATA.
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD numberOfBytesToWrite, LPDWORD numberOfBytesWritten,
               LPOVERLAPPED overlapped);

// Closes a pipe handle of CreateFileA or a process or job handle (process.h); any other value
// fails with ERROR_INVALID_HANDLE.
BOOL CloseHandle(HANDLE object);

// --- bcrypt (CNG): random bytes, HKDF-SHA256 and AES-GCM ---------------------------------
//
// Implemented with OpenSSL. Only what our code calls: the system-preferred random generator,
// the "HKDF" provider with SHA-256, and the "AES" provider in GCM mode with one-shot calls
// (no chained calls, 12-byte nonces, 12- to 16-byte tags). Anything else fails with
// STATUS_NOT_SUPPORTED or STATUS_INVALID_PARAMETER rather than doing something different.

using ULONG = std::uint32_t;
using ULONGLONG = std::uint64_t;
using UCHAR = std::uint8_t;
using PUCHAR = UCHAR *;
using PVOID = void *;
using LPCWSTR = const WCHAR *;
using NTSTATUS = LONG;
using BCRYPT_HANDLE = PVOID;
using BCRYPT_ALG_HANDLE = PVOID;
using BCRYPT_KEY_HANDLE = PVOID;

// Failures are negative; 0 and the other non-negative codes are success.
constexpr bool NT_SUCCESS(NTSTATUS status) { return status >= 0; }

inline constexpr NTSTATUS STATUS_SUCCESS = 0;
inline constexpr NTSTATUS STATUS_UNSUCCESSFUL = NTSTATUS(0xC0000001u);
inline constexpr NTSTATUS STATUS_INVALID_HANDLE = NTSTATUS(0xC0000008u);
inline constexpr NTSTATUS STATUS_INVALID_PARAMETER = NTSTATUS(0xC000000Du);
inline constexpr NTSTATUS STATUS_NO_MEMORY = NTSTATUS(0xC0000017u);
inline constexpr NTSTATUS STATUS_BUFFER_TOO_SMALL = NTSTATUS(0xC0000023u);
inline constexpr NTSTATUS STATUS_NOT_SUPPORTED = NTSTATUS(0xC00000BBu);
inline constexpr NTSTATUS STATUS_NOT_FOUND = NTSTATUS(0xC0000225u);
inline constexpr NTSTATUS STATUS_AUTH_TAG_MISMATCH = NTSTATUS(0xC000A002u);

// Names of algorithms and properties, as arrays so that sizeof gives the byte length with the
// terminating zero, as with the platform's wide literals.
inline constexpr WCHAR BCRYPT_HKDF_ALGORITHM[] = u"HKDF";
inline constexpr WCHAR BCRYPT_AES_ALGORITHM[] = u"AES";
inline constexpr WCHAR BCRYPT_SHA256_ALGORITHM[] = u"SHA256";
inline constexpr WCHAR BCRYPT_CHAINING_MODE[] = u"ChainingMode";
inline constexpr WCHAR BCRYPT_CHAIN_MODE_GCM[] = u"ChainingModeGCM";
inline constexpr WCHAR BCRYPT_HKDF_HASH_ALGORITHM[] = u"HkdfHashAlgorithm";
inline constexpr WCHAR BCRYPT_HKDF_SALT_AND_FINALIZE[] = u"HkdfSaltAndFinalize";

inline constexpr ULONG BCRYPT_USE_SYSTEM_PREFERRED_RNG = 0x00000002;

// Opens a provider for `algorithm` ("HKDF" or "AES"; others give STATUS_NOT_FOUND). The
// implementation must be null and flags 0. A provider may be shared by threads once set up.
NTSTATUS BCryptOpenAlgorithmProvider(BCRYPT_ALG_HANDLE *algorithm, LPCWSTR algorithmId, LPCWSTR implementation,
                                     ULONG flags);
NTSTATUS BCryptCloseAlgorithmProvider(BCRYPT_ALG_HANDLE algorithm, ULONG flags);

// Sets a property of a provider or key; `input` holds `inputSize` bytes (wide texts with their
// terminating zero). On an AES provider: BCRYPT_CHAINING_MODE, only to BCRYPT_CHAIN_MODE_GCM.
// On an HKDF key: BCRYPT_HKDF_HASH_ALGORITHM (only BCRYPT_SHA256_ALGORITHM), then
// BCRYPT_HKDF_SALT_AND_FINALIZE with the salt, after which the key takes no more properties.
NTSTATUS BCryptSetProperty(BCRYPT_HANDLE object, LPCWSTR property, PUCHAR input, ULONG inputSize, ULONG flags);

// A key object from `secret`: for AES 16, 24 or 32 bytes; for HKDF the input keying material,
// any length. `keyObject` must be null (the key's memory is managed by the call).
NTSTATUS BCryptGenerateSymmetricKey(BCRYPT_ALG_HANDLE algorithm, BCRYPT_KEY_HANDLE *key, PUCHAR keyObject,
                                    ULONG keyObjectSize, PUCHAR secret, ULONG secretSize, ULONG flags);
NTSTATUS BCryptDestroyKey(BCRYPT_KEY_HANDLE key);

struct BCryptBuffer {
  ULONG cbBuffer;
  ULONG BufferType;
  PVOID pvBuffer;
};

struct BCryptBufferDesc {
  ULONG ulVersion;
  ULONG cBuffers;
  BCryptBuffer *pBuffers;
};

inline constexpr ULONG BCRYPTBUFFER_VERSION = 0;
inline constexpr ULONG KDF_HKDF_INFO = 0x14;

// Derives `derivedSize` bytes (1 to 8160) from a finalized HKDF key. `parameters` is null or
// holds at most one KDF_HKDF_INFO buffer; `resultSize` receives the bytes written.
NTSTATUS BCryptKeyDerivation(BCRYPT_KEY_HANDLE key, BCryptBufferDesc *parameters, PUCHAR derived, ULONG derivedSize,
                             ULONG *resultSize, ULONG flags);

struct BCRYPT_AUTHENTICATED_CIPHER_MODE_INFO {
  ULONG cbSize;
  ULONG dwInfoVersion;
  PUCHAR pbNonce;
  ULONG cbNonce;
  PUCHAR pbAuthData;
  ULONG cbAuthData;
  PUCHAR pbTag;
  ULONG cbTag;
  PUCHAR pbMacContext;
  ULONG cbMacContext;
  ULONG cbAAD;
  ULONGLONG cbData;
  ULONG dwFlags;
};

inline constexpr ULONG BCRYPT_AUTHENTICATED_CIPHER_MODE_INFO_VERSION = 1;

// Zeroes the record and fills in its size and version (a macro on the platform).
inline void BCRYPT_INIT_AUTH_MODE_INFO(BCRYPT_AUTHENTICATED_CIPHER_MODE_INFO &info) {
  info = {};
  info.cbSize = sizeof(BCRYPT_AUTHENTICATED_CIPHER_MODE_INFO);
  info.dwInfoVersion = BCRYPT_AUTHENTICATED_CIPHER_MODE_INFO_VERSION;
}

// One-shot AES-GCM with an AES key whose provider is in GCM mode. `paddingInfo` is the
// authenticated-cipher record (12-byte nonce, optional associated data, 12- to 16-byte tag, no
// chaining flags); `iv` must be null and `flags` 0. `resultSize` receives the bytes written, which
// equal `inputSize`; with a null `output` nothing is computed and only that size is returned.
// Encrypt writes the tag into pbTag; decrypt checks it and fails with STATUS_AUTH_TAG_MISMATCH,
// leaving the output zeroed.
NTSTATUS BCryptEncrypt(BCRYPT_KEY_HANDLE key, PUCHAR input, ULONG inputSize, PVOID paddingInfo, PUCHAR iv,
                       ULONG ivSize, PUCHAR output, ULONG outputSize, ULONG *resultSize, ULONG flags);
NTSTATUS BCryptDecrypt(BCRYPT_KEY_HANDLE key, PUCHAR input, ULONG inputSize, PVOID paddingInfo, PUCHAR iv,
                       ULONG ivSize, PUCHAR output, ULONG outputSize, ULONG *resultSize, ULONG flags);

// Fills `buffer` with random bytes from the system generator: `algorithm` must be null and
// `flags` BCRYPT_USE_SYSTEM_PREFERRED_RNG.
NTSTATUS BCryptGenRandom(BCRYPT_ALG_HANDLE algorithm, PUCHAR buffer, ULONG bufferSize, ULONG flags);

// --- The running Windows version ----------------------------------------------------------

struct OSVERSIONINFOW {
  ULONG dwOSVersionInfoSize;
  ULONG dwMajorVersion;
  ULONG dwMinorVersion;
  ULONG dwBuildNumber;
  ULONG dwPlatformId;
  WCHAR szCSDVersion[128];
};
using RTL_OSVERSIONINFOW = OSVERSIONINFOW;
using PRTL_OSVERSIONINFOW = RTL_OSVERSIONINFOW *;

inline constexpr ULONG VER_PLATFORM_WIN32_NT = 2;

// The version of the running system, unaffected by the program's compatibility manifest (unlike
// GetVersionExW). `dwOSVersionInfoSize` must hold the record's size, else the call fails with
// STATUS_INVALID_PARAMETER. The simulated system is Windows 10.0 (as Windows 11 reports itself too)
// with the simulated desktop's build number.
NTSTATUS RtlGetVersion(PRTL_OSVERSIONINFOW versionInformation);

// --- Environment, profile files and version resources --------------------------------------

using PUINT = UINT *;

inline constexpr DWORD ERROR_MORE_DATA = 234;
inline constexpr DWORD ERROR_NO_MORE_ITEMS = 259;
inline constexpr DWORD ERROR_RESOURCE_TYPE_NOT_FOUND = 1813;

// Copies `source` into `destination` (`size` units) with every %NAME% replaced by the value of
// the process's environment variable NAME; a name that is not set, and a lone %, stay as written.
// Returns the units the result needs including its terminating zero; when that is more than
// `size`, nothing is copied. 0 with ERROR_INVALID_PARAMETER for a null source.
DWORD ExpandEnvironmentStringsW(LPCWSTR source, LPWSTR destination, DWORD size);

// The value of `key` in the `[section]` of the INI file `fileName` (UTF-8, or UTF-16 after its
// byte-order mark): section and key names compare ignoring ASCII case, the value is trimmed of
// blanks. A missing file, section or key gives `defaultValue` (null: empty). At most `size` - 1
// units and a zero are copied; returns the units copied without the zero. Section and key must
// not be null.
DWORD GetPrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue, LPWSTR returned, DWORD size,
                               LPCWSTR fileName);

// The version resource of an executable, as the simulated desktop holds it for that path (the
// file must exist too); 0 with ERROR_RESOURCE_TYPE_NOT_FOUND without one. `handle` is set to 0.
DWORD GetFileVersionInfoSizeW(LPCWSTR fileName, LPDWORD handle);
// Copies the resource into `data` (`length` bytes, at least what GetFileVersionInfoSizeW gave).
BOOL GetFileVersionInfoW(LPCWSTR fileName, DWORD handle, DWORD length, LPVOID data);
// The fixed part of a version resource; only the fields our code reads.
struct VS_FIXEDFILEINFO {
  DWORD dwSignature;
  DWORD dwStrucVersion;
  DWORD dwFileVersionMS;
  DWORD dwFileVersionLS;
  DWORD dwProductVersionMS;
  DWORD dwProductVersionLS;
};

// A value of a copied resource: "\" gives its VS_FIXEDFILEINFO (FALSE without one);
// "\VarFileInfo\Translation" gives the translations as pairs of
// WORDs (language, code page) and `length` in bytes; "\StringFileInfo\LLLLCCCC\Key" (language
// and code page as hexadecimal digits, any case) a zero-terminated wide text and `length` in
// units including the zero. `buffer` points into `block`. FALSE when there is no such value.
BOOL VerQueryValueW(LPCVOID block, LPCWSTR subBlock, LPVOID *buffer, PUINT length);

// Results of COM and shell calls.
using HRESULT = LONG;

constexpr bool SUCCEEDED(HRESULT result) { return result >= 0; }
constexpr bool FAILED(HRESULT result) { return result < 0; }
constexpr HRESULT HRESULT_FROM_WIN32(DWORD code) {
  return code == 0 ? 0 : HRESULT((code & 0x0000FFFFu) | (7u << 16) | 0x80000000u);
}

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOTIMPL = HRESULT(0x80004001u);
inline constexpr HRESULT E_NOINTERFACE = HRESULT(0x80004002u);
inline constexpr HRESULT E_POINTER = HRESULT(0x80004003u);
inline constexpr HRESULT E_FAIL = HRESULT(0x80004005u);
inline constexpr HRESULT E_ACCESSDENIED = HRESULT(0x80070005u);
inline constexpr HRESULT E_OUTOFMEMORY = HRESULT(0x8007000Eu);
inline constexpr HRESULT E_INVALIDARG = HRESULT(0x80070057u);
inline constexpr HRESULT RPC_E_CHANGED_MODE = HRESULT(0x80010106u);
inline constexpr HRESULT CO_E_NOTINITIALIZED = HRESULT(0x800401F0u);
inline constexpr HRESULT REGDB_E_CLASSNOTREG = HRESULT(0x80040154u);

// --- The program's module ------------------------------------------------------------------

inline constexpr DWORD ERROR_MOD_NOT_FOUND = 126;

// Only the running executable is known: a null name gives its handle, which stays the same for
// the life of the process; any name fails with ERROR_MOD_NOT_FOUND.
HMODULE GetModuleHandleW(LPCWSTR moduleName);

#endif
