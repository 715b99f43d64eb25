/*
 * Wraps the platform's CNG calls for random bytes, HKDF-SHA256 and AES-GCM behind span-based
 * functions that report failure through their return values. Encryption and decryption meet in
 * aesGcm; it and hkdfSha256 each take a shared provider handle and build a KeyObject on it for the
 * one call. encryptAesGcm and decryptAesGcm add the sealed layout on top, cutting one buffer into
 * nonce, ciphertext and tag. CNG takes lengths as ULONG, so sizes are tested before they are cast.
 */
#include "server/core/crypto.h"

#include "win32/win32.h"

#include <algorithm>
#include <limits>

namespace core {

namespace {

// ULONG has 32 bits on Windows while size_t may have 64. Without this test a length of 4294967312
// would be cast to 16, and CNG would handle 16 bytes and report success.
bool fitsUlong(std::size_t size) { return size <= std::numeric_limits<ULONG>::max(); }

// CNG takes a null output buffer as a question for the needed size and then computes nothing,
// so empty data is always passed as a valid pointer with length 0. CNG never writes to inputs;
// its parameters are simply not declared const.
PUCHAR bufferOf(std::span<const std::uint8_t> bytes) {
  // Static, so that its address stays valid after the return.
  static std::uint8_t empty = 0;
  return bytes.empty() ? &empty : const_cast<PUCHAR>(bytes.data());
}

// For property values, which CNG takes as bytes. Callers pass sizeof of the literal, so the
// terminating null is counted: L"SHA256" is 7 wide characters, 14 bytes.
PUCHAR wideTextBytes(const WCHAR *text) { return reinterpret_cast<PUCHAR>(const_cast<WCHAR *>(text)); }

// The providers are opened on first use (static initialisation is thread-safe) and kept for
// the life of the process. A provider that fails to open stays null: there is no retry.
BCRYPT_ALG_HANDLE hkdfProvider() {
  static const BCRYPT_ALG_HANDLE provider = []() -> BCRYPT_ALG_HANDLE {
    BCRYPT_ALG_HANDLE handle = nullptr;
    return NT_SUCCESS(BCryptOpenAlgorithmProvider(&handle, BCRYPT_HKDF_ALGORITHM, nullptr, 0)) ? handle : nullptr;
  }();
  return provider;
}

BCRYPT_ALG_HANDLE aesGcmProvider() {
  static const BCRYPT_ALG_HANDLE provider = []() -> BCRYPT_ALG_HANDLE {
    BCRYPT_ALG_HANDLE handle = nullptr;
    if (!NT_SUCCESS(BCryptOpenAlgorithmProvider(&handle, BCRYPT_AES_ALGORITHM, nullptr, 0)))
      return nullptr;
    // Keys take their chaining mode from the provider they are made on. Setting it inside the
    // initialiser means no thread can get the handle before it is in GCM mode.
    if (!NT_SUCCESS(BCryptSetProperty(handle, BCRYPT_CHAINING_MODE, wideTextBytes(BCRYPT_CHAIN_MODE_GCM),
                                      ULONG(sizeof(BCRYPT_CHAIN_MODE_GCM)), 0))) {
      BCryptCloseAlgorithmProvider(handle, 0);
      return nullptr;
    }
    return handle;
  }();
  return provider;
}

// A key object for the length of one call.
class KeyObject {
public:
  KeyObject(BCRYPT_ALG_HANDLE provider, std::span<const std::uint8_t> secret) {
    // The null object buffer with size 0 makes CNG allocate the key object's memory itself. A null
    // provider, an oversized secret and a refused key all end as a null handle, so callers test
    // only operator bool.
    if (!provider || !fitsUlong(secret.size()) ||
        !NT_SUCCESS(BCryptGenerateSymmetricKey(provider, &m_handle, nullptr, 0, bufferOf(secret),
                                               ULONG(secret.size()), 0)))
      m_handle = nullptr;
  }
  ~KeyObject() {
    if (m_handle)
      BCryptDestroyKey(m_handle);
  }
  // A copy would destroy the same handle twice.
  KeyObject(const KeyObject &) = delete;
  KeyObject &operator=(const KeyObject &) = delete;

  explicit operator bool() const { return m_handle != nullptr; }
  BCRYPT_KEY_HANDLE handle() const { return m_handle; }

private:
  BCRYPT_KEY_HANDLE m_handle = nullptr;
};

// `tag` is written when encrypting and read when decrypting. The key's length is left to CNG here;
// encryptAesGcm and decryptAesGcm are the ones that insist on kKeySize.
bool aesGcm(bool encrypt, std::span<const std::uint8_t> key, std::span<const std::uint8_t> nonce,
            std::span<const std::uint8_t> input, std::span<std::uint8_t> output, PUCHAR tag, std::size_t tagSize) {
  const BCRYPT_ALG_HANDLE provider = aesGcmProvider();
  if (!provider || input.size() != output.size() || !fitsUlong(input.size()) || !fitsUlong(nonce.size()) ||
      !fitsUlong(tagSize))
    return false;
  const KeyObject keyObject(provider, key);
  if (!keyObject)
    return false;

  BCRYPT_AUTHENTICATED_CIPHER_MODE_INFO mode;
  // Clears the structure and sets its size and version, so it has to come before the fields below.
  // The associated-data fields stay null.
  BCRYPT_INIT_AUTH_MODE_INFO(mode);
  mode.pbNonce = bufferOf(nonce);
  mode.cbNonce = ULONG(nonce.size());
  mode.pbTag = tag;
  mode.cbTag = ULONG(tagSize);

  ULONG produced = 0;
  const auto call = encrypt ? BCryptEncrypt : BCryptDecrypt;
  // The separate IV arguments are null and 0 because GCM takes its nonce from `mode`. No padding
  // flag is given, so the output is as long as the input.
  const NTSTATUS status = call(keyObject.handle(), bufferOf(input), ULONG(input.size()), &mode, nullptr, 0,
                               bufferOf(output), ULONG(output.size()), &produced, 0);
  return NT_SUCCESS(status) && produced == input.size();
}

} // namespace

bool secureRandomBytes(std::span<std::uint8_t> out) {
  return fitsUlong(out.size()) &&
         NT_SUCCESS(BCryptGenRandom(nullptr, bufferOf(out), ULONG(out.size()), BCRYPT_USE_SYSTEM_PREFERRED_RNG));
}

std::optional<std::array<std::uint8_t, kKeySize>> generateRandomKey() {
  std::array<std::uint8_t, kKeySize> key{};
  if (!secureRandomBytes(key))
    return std::nullopt;
  return key;
}

bool hkdfSha256(std::span<const std::uint8_t> secret, std::span<const std::uint8_t> salt,
                std::span<const std::uint8_t> info, std::span<std::uint8_t> out) {
  const BCRYPT_ALG_HANDLE provider = hkdfProvider();
  if (!provider || !fitsUlong(salt.size()) || !fitsUlong(info.size()) || !fitsUlong(out.size()))
    return false;
  // The order of the next steps is fixed: the secret becomes the key object, the hash is chosen,
  // and setting the salt finalizes the key. Only then can output be derived.
  const KeyObject key(provider, secret);
  if (!key)
    return false;
  if (!NT_SUCCESS(BCryptSetProperty(key.handle(), BCRYPT_HKDF_HASH_ALGORITHM, wideTextBytes(BCRYPT_SHA256_ALGORITHM),
                                    ULONG(sizeof(BCRYPT_SHA256_ALGORITHM)), 0)))
    return false;

  // RFC 5869 reads a missing salt as a string of HashLen zeros; give it so explicitly.
  static constexpr std::array<std::uint8_t, 32> kZeroSalt{};
  const std::span<const std::uint8_t> effectiveSalt = salt.empty() ? std::span<const std::uint8_t>(kZeroSalt) : salt;
  if (!NT_SUCCESS(BCryptSetProperty(key.handle(), BCRYPT_HKDF_SALT_AND_FINALIZE, bufferOf(effectiveSalt),
                                    ULONG(effectiveSalt.size()), 0)))
    return false;

  BCryptBuffer infoBuffer{ULONG(info.size()), KDF_HKDF_INFO, bufferOf(info)};
  BCryptBufferDesc parameters{BCRYPTBUFFER_VERSION, 1, &infoBuffer};
  ULONG derived = 0;
  // Empty info is passed as no parameter list at all.
  const NTSTATUS status = BCryptKeyDerivation(key.handle(), info.empty() ? nullptr : &parameters, out.data(),
                                              ULONG(out.size()), &derived, 0);
  // A shorter result counts as failure too, so a caller never takes a partly filled buffer for a
  // key.
  return NT_SUCCESS(status) && derived == out.size();
}

// The same secret and info give the same key each time, and a different info gives an unrelated
// key, so one secret can serve many purposes.
std::optional<std::array<std::uint8_t, kKeySize>> deriveKey(std::span<const std::uint8_t> secret,
                                                            std::span<const std::uint8_t> info) {
  std::array<std::uint8_t, kKeySize> key{};
  if (!hkdfSha256(secret, {}, info, key))
    return std::nullopt;
  return key;
}

bool aesGcmEncryptRaw(std::span<const std::uint8_t> key, std::span<const std::uint8_t> nonce,
                      std::span<const std::uint8_t> plaintext, std::span<std::uint8_t> ciphertext,
                      std::span<std::uint8_t> tag) {
  // CNG writes the tag through this pointer; the span is of writable bytes, so the cast in
  // bufferOf removes no const here.
  return aesGcm(true, key, nonce, plaintext, ciphertext, bufferOf(tag), tag.size());
}

// CNG compares the tag within the decrypt call and reports a mismatch through its status. The
// output is also zeroed when aesGcm refuses the arguments before decrypting.
bool aesGcmDecryptRaw(std::span<const std::uint8_t> key, std::span<const std::uint8_t> nonce,
                      std::span<const std::uint8_t> ciphertext, std::span<std::uint8_t> plaintext,
                      std::span<const std::uint8_t> tag) {
  if (aesGcm(false, key, nonce, ciphertext, plaintext, bufferOf(tag), tag.size()))
    return true;
  // Whatever a failed call wrote is unauthenticated; don't leave it to the caller.
  std::ranges::fill(plaintext, 0);
  return false;
}

std::expected<std::vector<std::uint8_t>, CryptoError> encryptAesGcm(std::span<const std::uint8_t> plaintext,
                                                                    std::span<const std::uint8_t> key) {
  if (key.size() != kKeySize)
    return std::unexpected(CryptoError::InvalidKey);
  // Allocated at full size so each part is written in place. For 5 bytes of plaintext that is 33:
  // nonce at 0 to 11, ciphertext at 12 to 16, tag at 17 to 32.
  std::vector<std::uint8_t> sealed(plaintext.size() + kSealOverhead);
  const std::span<std::uint8_t> out(sealed);
  const auto nonce = out.first(kGcmNonceSize);
  // The nonce must be filled before the cipher reads it. Repeating one under the same key would
  // break GCM's secrecy and its authentication.
  if (!secureRandomBytes(nonce) ||
      !aesGcmEncryptRaw(key, nonce, plaintext, out.subspan(kGcmNonceSize, plaintext.size()), out.last(kGcmTagSize)))
    return std::unexpected(CryptoError::InvalidKey);
  return sealed;
}

std::expected<std::vector<std::uint8_t>, CryptoError> decryptAesGcm(std::span<const std::uint8_t> sealed,
                                                                    std::span<const std::uint8_t> key) {
  if (key.size() != kKeySize)
    return std::unexpected(CryptoError::InvalidKey);
  // Keeps the subtraction below from wrapping around. Exactly 28 bytes is valid and is a sealed
  // empty plaintext.
  if (sealed.size() < kSealOverhead)
    return std::unexpected(CryptoError::PayloadTooShort);
  std::vector<std::uint8_t> plaintext(sealed.size() - kSealOverhead);
  if (!aesGcmDecryptRaw(key, sealed.first(kGcmNonceSize), sealed.subspan(kGcmNonceSize, plaintext.size()), plaintext,
                        sealed.last(kGcmTagSize)))
    return std::unexpected(CryptoError::DecryptFailed);
  return plaintext;
}

} // namespace core
