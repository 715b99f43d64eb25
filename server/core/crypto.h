// The program's own cryptography: random bytes, HKDF-SHA256 key derivation and AES-256-GCM
// sealing, all through the platform's CNG calls. The database keys come from here
// (generateRandomKey for the master key, deriveKey for each database) and the clipboard
// history seals its payloads with encryptAesGcm.
//
// A sealed payload is nonce (12 random bytes) | ciphertext (as long as the plaintext) | tag
// (16 bytes), with no version byte, key id or associated data.
//
// Nothing here throws or logs, and any thread may call any function: the CNG providers are
// opened once, on first use, and shared read-only for the rest of the process; each call
// makes and destroys its own key object. A provider that failed to open stays absent, and
// its functions fail at once from then on.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <vector>

namespace core {

inline constexpr std::size_t kKeySize = 32;        // AES-256, and every derived key
inline constexpr std::size_t kGcmNonceSize = 12;
inline constexpr std::size_t kGcmTagSize = 16;
inline constexpr std::size_t kSealOverhead = kGcmNonceSize + kGcmTagSize;

enum class CryptoError {
  InvalidKey,      // not 32 bytes; sealing also reports a failed generator or cipher this way
  PayloadTooShort, // fewer bytes than a nonce and a tag
  DecryptFailed,   // wrong key, or the payload was changed
};

// Fills `out` from the system-preferred random generator; false when it fails.
bool secureRandomBytes(std::span<std::uint8_t> out);

// 32 fresh random bytes, or nothing when the generator fails.
std::optional<std::array<std::uint8_t, kKeySize>> generateRandomKey();

// Fills all of `out` (at most 8160 bytes) with HKDF-SHA256 (RFC 5869) output. An empty salt
// means 32 zero bytes, the RFC's default. False on any failure.
bool hkdfSha256(std::span<const std::uint8_t> secret, std::span<const std::uint8_t> salt,
                std::span<const std::uint8_t> info, std::span<std::uint8_t> out);

// A 32-byte key for `info` from `secret`: HKDF-SHA256 with an empty salt. Nothing on failure.
std::optional<std::array<std::uint8_t, kKeySize>> deriveKey(std::span<const std::uint8_t> secret,
                                                            std::span<const std::uint8_t> info);

// One-shot AES-GCM without associated data over the caller's buffers. The output must be
// exactly as long as the input; `tag` is the tag's length (16 in this program). Decryption
// fails on a wrong tag and then leaves the output zeroed.
bool aesGcmEncryptRaw(std::span<const std::uint8_t> key, std::span<const std::uint8_t> nonce,
                      std::span<const std::uint8_t> plaintext, std::span<std::uint8_t> ciphertext,
                      std::span<std::uint8_t> tag);
bool aesGcmDecryptRaw(std::span<const std::uint8_t> key, std::span<const std::uint8_t> nonce,
                      std::span<const std::uint8_t> ciphertext, std::span<std::uint8_t> plaintext,
                      std::span<const std::uint8_t> tag);

// The sealed payload of `plaintext` under a 32-byte key, with a fresh nonce.
std::expected<std::vector<std::uint8_t>, CryptoError> encryptAesGcm(std::span<const std::uint8_t> plaintext,
                                                                    std::span<const std::uint8_t> key);

// The plaintext of a sealed payload; never a partial one.
std::expected<std::vector<std::uint8_t>, CryptoError> decryptAesGcm(std::span<const std::uint8_t> sealed,
                                                                    std::span<const std::uint8_t> key);

} // namespace core
