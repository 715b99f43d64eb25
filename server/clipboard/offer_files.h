// The payload files of the clipboard history: the bytes of every stored offer live in a file of
// their own, named after the offer id, in "clipboard-data" beside "clipboard.db". With a payload
// key a file is sealed with AES-256-GCM (nonce | ciphertext | tag, 28 bytes more than the data);
// each file is read as its own row says, so sealed and plain files live side by side.
//
// Plain functions over paths and keys, callable from any thread: stores and eviction runs use
// them on pool threads. Nothing here logs a key.
#pragma once

#include "server/clipboard/clipboard_selection.h"
#include "server/core/database.h"
#include "server/core/file_io.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <expected>
#include <filesystem>
#include <optional>

// Why offer data could not be read.
enum class OfferDataError {
  EncryptedWithoutKey = 0, // "Data is encrypted"
  DecryptionFailed = 1,    // "Decryption failed"
  DataUnavailable = 2,     // "Data unavailable"
};

using PayloadKey = db::Key;

namespace clipboard {

// Both need a 32-byte key; the texts are "Encryption failed" and "Decryption failed".
std::expected<QByteArray, QString> encryptPayload(const PayloadKey &key, const QByteArray &bytes);
std::expected<QByteArray, QString> decryptPayload(const PayloadKey &key, const QByteArray &bytes);

// The stored bytes as data: plain rows as they are, sealed rows opened with the key.
std::expected<QByteArray, OfferDataError> decodeOfferData(const QByteArray &stored, ClipboardEncryptionType type,
                                                          const std::optional<PayloadKey> &key);

std::filesystem::path payloadPath(const std::filesystem::path &payloadDir, const QString &offerId);

// Writes (creating or replacing) the offer's file, sealed when a key is given, through
// core::replaceFile: never a cut file. Unlike a missing file at read time, a file that cannot be
// written is an error here: the row would point at nothing. The failure as data.
core::WriteResult writePayloadFile(const std::filesystem::path &path, const QByteArray &bytes,
                                              const std::optional<PayloadKey> &key);

// The whole file, or none when it cannot be opened or read.
std::optional<QByteArray> readPayloadFile(const std::filesystem::path &path);

// Deletes each offer's file; the paths that were not deleted (missing or failing).
QStringList deletePayloadFiles(const std::filesystem::path &payloadDir, const QStringList &offerIds);

} // namespace clipboard
