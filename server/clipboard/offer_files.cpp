/*
 * Seals, opens, names, writes, reads and deletes the files that hold the bytes of stored offers. A
 * write goes from the plain bytes through optional sealing to a replacement of the whole file. A
 * read hands back the stored bytes untouched, so the caller still has to pass them to
 * decodeOfferData with the type its row records. No state is kept between calls: folder, id and
 * key come in as arguments, and failures go back as return values.
 */
#include "server/clipboard/offer_files.h"

#include "server/core/crypto.h"
#include "server/core/file_io.h"

#include <QFile>

#include <span>
#include <system_error>

namespace clipboard {
namespace {

// Far above any clipboard content; only a limit for what is read back whole.
constexpr std::uintmax_t kMaxPayloadFileSize = std::uintmax_t{4} * 1024 * 1024 * 1024;

// The span borrows the array's buffer, so the array must outlive it and stay unchanged meanwhile;
// both uses below end within one call.
std::span<const std::uint8_t> bytesOf(const QByteArray &bytes) {
  return {reinterpret_cast<const std::uint8_t *>(bytes.constData()), std::size_t(bytes.size())};
}

QByteArray toBytes(const std::vector<std::uint8_t> &bytes) {
  return QByteArray(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size()));
}

QString pathText(const std::filesystem::path &path) { return QString::fromStdU16String(path.u16string()); }

} // namespace

std::expected<QByteArray, QString> encryptPayload(const PayloadKey &key, const QByteArray &bytes) {
  auto sealed = core::encryptAesGcm(bytesOf(bytes), key);
  if (!sealed)
    return std::unexpected(QStringLiteral("Encryption failed"));
  return toBytes(*sealed);
}

std::expected<QByteArray, QString> decryptPayload(const PayloadKey &key, const QByteArray &bytes) {
  auto plain = core::decryptAesGcm(bytesOf(bytes), key);
  if (!plain)
    return std::unexpected(QStringLiteral("Decryption failed"));
  return toBytes(*plain);
}

std::expected<QByteArray, OfferDataError> decodeOfferData(const QByteArray &stored, ClipboardEncryptionType type,
                                                          const std::optional<PayloadKey> &key) {
  // The row's type decides, not the key: a plain row comes back as it is even when a key is given.
  if (type != ClipboardEncryptionType::Encrypted)
    return stored;
  if (!key)
    return std::unexpected(OfferDataError::EncryptedWithoutKey);
  auto plain = decryptPayload(*key, stored);
  if (!plain)
    return std::unexpected(OfferDataError::DecryptionFailed);
  return *plain;
}

std::filesystem::path payloadPath(const std::filesystem::path &payloadDir, const QString &offerId) {
  return payloadDir / offerId.toStdString();
}

core::WriteResult writePayloadFile(const std::filesystem::path &path, const QByteArray &bytes,
                                   const std::optional<PayloadKey> &key) {
  QByteArray content = bytes;
  // Eleven bytes make a file of 11 without a key and of 39 with one.
  if (key) {
    auto sealed = encryptPayload(*key, bytes);
    if (!sealed)
      return std::unexpected(core::madeNoText("Failed to encrypt clipboard selection"));
    content = std::move(*sealed);
  }
  return core::replaceFile(path, std::string_view(content.constData(), std::size_t(content.size())));
}

std::optional<QByteArray> readPayloadFile(const std::filesystem::path &path) {
  // Read on the GUI thread: anything but a regular file in the payload folder (a FIFO) is refused
  // rather than waited on.
  const auto bytes = core::readRegularFile(path, kMaxPayloadFileSize);
  if (!bytes)
    return std::nullopt;
  return QByteArray(bytes->data(), qsizetype(bytes->size()));
}

QStringList deletePayloadFiles(const std::filesystem::path &payloadDir, const QStringList &offerIds) {
  QStringList kept;
  for (const QString &id : offerIds) {
    const std::filesystem::path path = payloadPath(payloadDir, id);
    std::error_code error;
    // `remove` returns false both for a file that was not there and for a failure. `error` is
    // there to keep it from throwing, so one bad file does not end the loop.
    if (!std::filesystem::remove(path, error))
      kept.push_back(pathText(path));
  }
  return kept;
}

} // namespace clipboard
