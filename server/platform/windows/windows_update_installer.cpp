#include "server/platform/windows/windows_update_installer.h"

#include "server/core/child_process.h"
#include "server/platform/windows/wide_text.h"
#include "server/updates/version.h"

#include "win32/registry.h"
#include "win32/system_services.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QProcess>
#include <QThreadPool>

#include <array>
#include <system_error>
#include <vector>

Q_LOGGING_CATEGORY(lcUpdateInstaller, "orvanta.platform.updates")

namespace {

// The setup's install location as it recorded it under the per-user uninstall key; none when
// missing or empty.
std::optional<std::filesystem::path> installLocation(const QString &applicationId) {
  const win::WideString key =
      win::toWide(QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\") + applicationId +
                  QStringLiteral("_is1"));
  const win::WideString value = win::toWide(u"InstallLocation");
  DWORD size = 0;
  if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), value.c_str(), RRF_RT_REG_SZ, nullptr, nullptr, &size) !=
      ERROR_SUCCESS)
    return std::nullopt;
  win::WideString text(size / sizeof(WCHAR) + 1, WCHAR(0));
  size = DWORD(text.size() * sizeof(WCHAR));
  if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), value.c_str(), RRF_RT_REG_SZ, nullptr, text.data(), &size) !=
      ERROR_SUCCESS)
    return std::nullopt;
  text.resize(size / sizeof(WCHAR));
  while (!text.empty() && text.back() == WCHAR(0))
    text.pop_back();
  if (text.empty())
    return std::nullopt;
  return win::toPath(win::fromWide(text.data(), text.size()));
}

// The same directory on disk, by file identity; an error counts as not the same.
bool sameDirectory(const std::filesystem::path &a, const std::filesystem::path &b) {
  std::error_code error;
  const bool same = std::filesystem::equivalent(a, b, error);
  return !error && same;
}

void removeEntries(const std::filesystem::path &folder) {
  std::error_code error;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    std::error_code ignored;
    std::filesystem::remove_all(it->path(), ignored);
  }
}

// The four numbers of the file version resource, or none.
std::optional<std::array<unsigned, 4>> fileVersion(const std::filesystem::path &file) {
  const win::WideString path = win::widePath(file);
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
  if (size == 0)
    return std::nullopt;
  std::vector<BYTE> block(size);
  if (!GetFileVersionInfoW(path.c_str(), handle, size, block.data()))
    return std::nullopt;
  LPVOID value = nullptr;
  UINT length = 0;
  const win::WideString root = win::toWide(u"\\");
  if (!VerQueryValueW(block.data(), root.c_str(), &value, &length) || !value || length < sizeof(VS_FIXEDFILEINFO))
    return std::nullopt;
  const auto *fixed = static_cast<const VS_FIXEDFILEINFO *>(value);
  return std::array<unsigned, 4>{fixed->dwFileVersionMS >> 16, fixed->dwFileVersionMS & 0xFFFF,
                                 fixed->dwFileVersionLS >> 16, fixed->dwFileVersionLS & 0xFFFF};
}

// WinVerifyTrust's verdict on the file's signature; the state it keeps is released again.
LONG verifyTrust(const std::filesystem::path &file) {
  const win::WideString path = win::widePath(file);
  WINTRUST_FILE_INFO fileInfo{};
  fileInfo.cbStruct = sizeof fileInfo;
  fileInfo.pcwszFilePath = path.c_str();
  WINTRUST_DATA data{};
  data.cbStruct = sizeof data;
  data.dwUIChoice = WTD_UI_NONE;
  data.fdwRevocationChecks = WTD_REVOKE_NONE;
  data.dwUnionChoice = WTD_CHOICE_FILE;
  data.pFile = &fileInfo;
  data.dwStateAction = WTD_STATEACTION_VERIFY;
  data.dwProvFlags = WTD_CACHE_ONLY_URL_RETRIEVAL;
  GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
  const auto window = static_cast<HWND>(INVALID_HANDLE_VALUE);
  const LONG result = WinVerifyTrust(window, &action, &data);
  data.dwStateAction = WTD_STATEACTION_CLOSE;
  WinVerifyTrust(window, &action, &data);
  return result;
}

} // namespace

std::optional<SignerIdentity> readSignerIdentity(const std::filesystem::path &file) {
  const win::WideString path = win::widePath(file);
  DWORD encoding = 0;
  HCERTSTORE store = nullptr;
  HCRYPTMSG message = nullptr;
  if (!CryptQueryObject(CERT_QUERY_OBJECT_FILE, path.c_str(), CERT_QUERY_CONTENT_FLAG_PKCS7_SIGNED_EMBED,
                        CERT_QUERY_FORMAT_FLAG_BINARY, 0, &encoding, nullptr, nullptr, &store, &message, nullptr))
    return std::nullopt;
  std::optional<SignerIdentity> identity;
  DWORD size = 0;
  if (CryptMsgGetParam(message, CMSG_SIGNER_INFO_PARAM, 0, nullptr, &size) && size > 0) {
    std::vector<BYTE> buffer(size);
    if (CryptMsgGetParam(message, CMSG_SIGNER_INFO_PARAM, 0, buffer.data(), &size)) {
      const auto *signer = reinterpret_cast<const CMSG_SIGNER_INFO *>(buffer.data());
      CERT_INFO wanted{};
      wanted.Issuer = signer->Issuer;
      wanted.SerialNumber = signer->SerialNumber;
      if (PCCERT_CONTEXT certificate =
              CertFindCertificateInStore(store, encoding, 0, CERT_FIND_SUBJECT_CERT, &wanted, nullptr)) {
        SignerIdentity found;
        if (const DWORD units = CertNameToStrW(X509_ASN_ENCODING, &certificate->pCertInfo->Subject,
                                               CERT_X500_NAME_STR, nullptr, 0);
            units > 1) {
          win::WideString subject(units, WCHAR(0));
          CertNameToStrW(X509_ASN_ENCODING, &certificate->pCertInfo->Subject, CERT_X500_NAME_STR, subject.data(),
                         units);
          found.subject = win::fromWide(subject.data(), units - 1);
        }
        DWORD hashSize = 0;
        if (CertGetCertificateContextProperty(certificate, CERT_SHA1_HASH_PROP_ID, nullptr, &hashSize) &&
            hashSize > 0) {
          QByteArray hash(qsizetype(hashSize), '\0');
          if (CertGetCertificateContextProperty(certificate, CERT_SHA1_HASH_PROP_ID, hash.data(), &hashSize))
            found.thumbprint = hash.left(qsizetype(hashSize));
        }
        if (!found.subject.isEmpty() && !found.thumbprint.isEmpty())
          identity = std::move(found);
        CertFreeCertificateContext(certificate);
      }
    }
  }
  CryptMsgClose(message);
  CertCloseStore(store, 0);
  return identity;
}

WindowsUpdateInstaller::WindowsUpdateInstaller(Options options, QObject *parent)
    : AbstractUpdateInstaller(parent), m_options(std::move(options)) {
  // Not installed by the setup, or run from elsewhere: no self-update, and nothing to say.
  const std::optional<std::filesystem::path> location = installLocation(m_options.applicationId);
  if (!location || !sameDirectory(*location, m_options.executable.parent_path().parent_path()))
    return;
  std::optional<SignerIdentity> identity = readSignerIdentity(m_options.executable);
  if (!identity) {
    qCInfo(lcUpdateInstaller) << "WindowsUpdateInstaller: Running binary is not signed, self update is disabled";
    return;
  }
  m_identity = std::move(identity);
  // Leftovers of an earlier update.
  removeEntries(m_options.downloadFolder);
}

void WindowsUpdateInstaller::install(const QString &setupPath, const QString &expectedVersion) {
  if (!canSelfUpdate()) {
    emit failed(tr("This installation cannot update itself"));
    return;
  }
  QThreadPool::globalInstance()->start(
      [this, setupPath, expectedVersion] { runInstall(setupPath, expectedVersion); });
}

void WindowsUpdateInstaller::quitForInstall() { QCoreApplication::quit(); }

void WindowsUpdateInstaller::runInstall(const QString &setupPath, const QString &expectedVersion) {
  emit stageChanged(tr("Verifying update…"));
  const std::filesystem::path setup = win::toPath(setupPath);
  const std::optional<SignerIdentity> signer = readSignerIdentity(setup);
  if (!signer) {
    emit failed(tr("The update is not signed"));
    return;
  }
  // No revocation check, and a root this machine does not trust is accepted only for the very
  // certificate the running program was signed with.
  const LONG trust = verifyTrust(setup);
  if (trust == CERT_E_UNTRUSTEDROOT && signer->thumbprint == m_identity->thumbprint) {
    // accepted
  } else if (trust != 0) {
    emit failed(tr("Update signature verification failed (0x%1)").arg(std::uint32_t(trust), 8, 16, QLatin1Char('0')));
    return;
  } else if (signer->subject != m_identity->subject) {
    emit failed(tr("Update is signed by %1, expected %2").arg(signer->subject, m_identity->subject));
    return;
  }
  const std::optional<std::array<unsigned, 4>> found = fileVersion(setup);
  if (!found) {
    emit failed(tr("Update has no version information"));
    return;
  }
  const std::vector<unsigned> foundNumbers(found->begin(), found->end());
  const std::optional<std::vector<unsigned>> expected = updates::parseVersion(expectedVersion);
  if (!expected || !updates::sameVersion(*expected, foundNumbers)) {
    const QString foundText =
        QStringLiteral("%1.%2.%3.%4").arg((*found)[0]).arg((*found)[1]).arg((*found)[2]).arg((*found)[3]);
    emit failed(tr("Update version mismatch: expected %1, found %2").arg(expectedVersion, foundText));
    return;
  }
  emit stageChanged(tr("Starting installer…"));
  const QStringList arguments{QStringLiteral("/VERYSILENT"), QStringLiteral("/SUPPRESSMSGBOXES"),
                              QStringLiteral("/NORESTART"),  QStringLiteral("/NOCANCEL"),
                              QStringLiteral("/AUTOUPDATE=1"), QStringLiteral("/LOG=") + win::pathText(m_options.logFile)};
  QProcess installer;
  core::prepareChildProcess(installer);
  installer.setProgram(win::pathText(setup));
  installer.setArguments(arguments);
  if (!installer.startDetached())
    emit failed(tr("Failed to start the installer"));
  else
    emit finished();
}
