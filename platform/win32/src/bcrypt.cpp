// The CNG calls of win32.h on OpenSSL 3: random bytes from RAND_bytes, HKDF from the "HKDF"
// EVP_KDF with SHA-256, AES-GCM from EVP_aes_*_gcm. Real cryptography, so data sealed here
// opens on Windows and back.
//
// Handles point at small objects whose first member tells their kind, so that a handle of the
// wrong kind (an AES key given to the HKDF calls, a key given as a provider) is refused instead
// of misread. Providers are read-only once set up and may be shared by threads; each key object
// belongs to one caller at a time, as with CNG.
#include "win32/win32.h"

#ifndef _WIN32

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/params.h>
#include <openssl/rand.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr ULONG kGcmNonceSize = 12;
constexpr ULONG kGcmMinTagSize = 12;
constexpr ULONG kGcmMaxTagSize = 16;
constexpr ULONG kHkdfMaxOutput = 255 * 32; // RFC 5869: at most 255 blocks of the hash's size

// OpenSSL counts in int; longer buffers go through in pieces of this size.
constexpr ULONG kChunk = 1u << 30;

enum class Kind : std::uint32_t {
  HkdfProvider = 0x6b646668,
  AesProvider = 0x70736561,
  HkdfKey = 0x6b6b6668,
  AesKey = 0x6b736561,
};

struct Object {
  Kind kind;
};

// Key material, wiped when freed.
struct Secret {
  std::vector<unsigned char> bytes;
  ~Secret() { OPENSSL_cleanse(bytes.data(), bytes.size()); }
};

struct Provider : Object {
  EVP_KDF *kdf = nullptr; // HKDF providers only
  bool gcm = false;       // AES providers: the chaining mode was set to GCM
  ~Provider() { EVP_KDF_free(kdf); }
};

struct HkdfKey : Object {
  EVP_KDF *kdf = nullptr; // a reference of its own, so it outlives a closed provider
  Secret secret;
  bool sha256 = false;
  bool finalized = false;
  std::vector<unsigned char> salt;
  ~HkdfKey() { EVP_KDF_free(kdf); }
};

struct AesKey : Object {
  const EVP_CIPHER *cipher = nullptr;
  bool gcm = false; // copied from the provider when the key is made
  Secret key;
};

template <typename T> T *objectAs(PVOID handle, Kind kind, Kind otherKind) {
  auto *object = static_cast<Object *>(handle);
  return object && (object->kind == kind || object->kind == otherKind) ? static_cast<T *>(object) : nullptr;
}

Provider *asProvider(PVOID handle) { return objectAs<Provider>(handle, Kind::HkdfProvider, Kind::AesProvider); }
HkdfKey *asHkdfKey(PVOID handle) { return objectAs<HkdfKey>(handle, Kind::HkdfKey, Kind::HkdfKey); }
AesKey *asAesKey(PVOID handle) { return objectAs<AesKey>(handle, Kind::AesKey, Kind::AesKey); }

// A wide text given as a property value: `size` bytes, the terminating zero optional.
bool wideValueIs(const UCHAR *input, ULONG size, std::u16string_view expected) {
  if (size % sizeof(WCHAR) != 0)
    return false;
  std::u16string text(size / sizeof(WCHAR), u'\0');
  std::copy_n(input, size, reinterpret_cast<unsigned char *>(text.data()));
  if (!text.empty() && text.back() == u'\0')
    text.pop_back();
  return text == expected;
}

// OpenSSL refuses null pointers even for empty byte strings.
unsigned char *nonNull(unsigned char *bytes) {
  static unsigned char empty = 0;
  return bytes ? bytes : &empty;
}

const EVP_CIPHER *aesGcmCipher(ULONG keySize) {
  switch (keySize) {
  case 16:
    return EVP_aes_128_gcm();
  case 24:
    return EVP_aes_192_gcm();
  case 32:
    return EVP_aes_256_gcm();
  default:
    return nullptr;
  }
}

bool cipherUpdate(EVP_CIPHER_CTX *context, unsigned char *out, const unsigned char *in, ULONG size) {
  for (ULONG done = 0; done < size;) {
    const int piece = int(std::min(size - done, kChunk));
    int written = 0;
    if (EVP_CipherUpdate(context, out ? out + done : nullptr, &written, in + done, piece) != 1 || written != piece)
      return false;
    done += ULONG(piece);
  }
  return true;
}

// BCryptEncrypt and BCryptDecrypt: the same checks, then one GCM pass.
NTSTATUS aesGcm(bool encrypt, BCRYPT_KEY_HANDLE key, PUCHAR input, ULONG inputSize, PVOID paddingInfo, PUCHAR iv,
                ULONG ivSize, PUCHAR output, ULONG outputSize, ULONG *resultSize, ULONG flags) {
  AesKey *aes = asAesKey(key);
  if (!aes)
    return STATUS_INVALID_HANDLE;
  if (!resultSize || iv || ivSize || flags || (!input && inputSize))
    return STATUS_INVALID_PARAMETER;
  *resultSize = 0;
  if (!aes->gcm)
    return STATUS_NOT_SUPPORTED;
  auto *info = static_cast<BCRYPT_AUTHENTICATED_CIPHER_MODE_INFO *>(paddingInfo);
  if (!info || info->cbSize != sizeof(*info) || info->dwInfoVersion != BCRYPT_AUTHENTICATED_CIPHER_MODE_INFO_VERSION)
    return STATUS_INVALID_PARAMETER;
  // Chained calls (a payload in several pieces) are not something our code does.
  if (info->dwFlags || info->pbMacContext || info->cbMacContext)
    return STATUS_NOT_SUPPORTED;
  if (!info->pbNonce || info->cbNonce != kGcmNonceSize || !info->pbTag || info->cbTag < kGcmMinTagSize ||
      info->cbTag > kGcmMaxTagSize || (!info->pbAuthData && info->cbAuthData))
    return STATUS_INVALID_PARAMETER;
  // As with CNG, a null output asks only for the size: nothing is computed, no tag is written.
  if (!output) {
    *resultSize = inputSize;
    return STATUS_SUCCESS;
  }
  if (outputSize < inputSize)
    return STATUS_BUFFER_TOO_SMALL;

  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  if (!context)
    return STATUS_NO_MEMORY;
  const int direction = encrypt ? 1 : 0;
  bool ok = EVP_CipherInit_ex(context.get(), aes->cipher, nullptr, nullptr, nullptr, direction) == 1 &&
            EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, int(kGcmNonceSize), nullptr) == 1 &&
            EVP_CipherInit_ex(context.get(), nullptr, nullptr, aes->key.bytes.data(), info->pbNonce, direction) == 1 &&
            cipherUpdate(context.get(), nullptr, info->pbAuthData, info->cbAuthData) &&
            cipherUpdate(context.get(), output, input, inputSize);
  if (ok && !encrypt)
    ok = EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, int(info->cbTag), info->pbTag) == 1;
  int finalSize = 0;
  const bool tagMatches = ok && EVP_CipherFinal_ex(context.get(), output + inputSize, &finalSize) == 1;
  if (ok && encrypt)
    ok = tagMatches && EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, int(info->cbTag), info->pbTag) == 1;
  if (!ok || !tagMatches) {
    // Never leave unauthenticated plaintext (or half a ciphertext) behind.
    OPENSSL_cleanse(output, inputSize);
    return ok && !encrypt ? STATUS_AUTH_TAG_MISMATCH : STATUS_UNSUCCESSFUL;
  }
  *resultSize = inputSize;
  return STATUS_SUCCESS;
}

} // namespace

NTSTATUS BCryptOpenAlgorithmProvider(BCRYPT_ALG_HANDLE *algorithm, LPCWSTR algorithmId, LPCWSTR implementation,
                                     ULONG flags) {
  if (!algorithm || !algorithmId || implementation || flags)
    return STATUS_INVALID_PARAMETER;
  *algorithm = nullptr;
  const std::u16string_view id(algorithmId);
  auto provider = std::unique_ptr<Provider>(new (std::nothrow) Provider);
  if (!provider)
    return STATUS_NO_MEMORY;
  if (id == BCRYPT_HKDF_ALGORITHM) {
    provider->kind = Kind::HkdfProvider;
    provider->kdf = EVP_KDF_fetch(nullptr, OSSL_KDF_NAME_HKDF, nullptr);
    if (!provider->kdf)
      return STATUS_NOT_FOUND;
  } else if (id == BCRYPT_AES_ALGORITHM) {
    provider->kind = Kind::AesProvider;
  } else {
    return STATUS_NOT_FOUND;
  }
  *algorithm = provider.release();
  return STATUS_SUCCESS;
}

NTSTATUS BCryptCloseAlgorithmProvider(BCRYPT_ALG_HANDLE algorithm, ULONG flags) {
  Provider *provider = asProvider(algorithm);
  if (!provider)
    return STATUS_INVALID_HANDLE;
  if (flags)
    return STATUS_INVALID_PARAMETER;
  delete provider;
  return STATUS_SUCCESS;
}

NTSTATUS BCryptSetProperty(BCRYPT_HANDLE object, LPCWSTR property, PUCHAR input, ULONG inputSize, ULONG flags) {
  auto *target = static_cast<Object *>(object);
  if (!target)
    return STATUS_INVALID_HANDLE;
  if (!property || flags || (!input && inputSize))
    return STATUS_INVALID_PARAMETER;
  const std::u16string_view name(property);

  if (Provider *provider = asProvider(object); provider && provider->kind == Kind::AesProvider) {
    if (name != BCRYPT_CHAINING_MODE || !wideValueIs(input, inputSize, BCRYPT_CHAIN_MODE_GCM))
      return STATUS_NOT_SUPPORTED;
    provider->gcm = true;
    return STATUS_SUCCESS;
  }
  if (HkdfKey *key = asHkdfKey(object)) {
    if (key->finalized)
      return STATUS_INVALID_PARAMETER;
    if (name == BCRYPT_HKDF_HASH_ALGORITHM) {
      if (!wideValueIs(input, inputSize, BCRYPT_SHA256_ALGORITHM))
        return STATUS_NOT_SUPPORTED;
      key->sha256 = true;
      return STATUS_SUCCESS;
    }
    if (name == BCRYPT_HKDF_SALT_AND_FINALIZE) {
      if (!key->sha256) // the hash decides what the salt means, so it comes first
        return STATUS_INVALID_PARAMETER;
      try {
        key->salt.assign(input, input + inputSize);
      } catch (const std::bad_alloc &) {
        return STATUS_NO_MEMORY;
      }
      key->finalized = true;
      return STATUS_SUCCESS;
    }
    return STATUS_NOT_SUPPORTED;
  }
  if (asProvider(object) || asAesKey(object))
    return STATUS_NOT_SUPPORTED;
  return STATUS_INVALID_HANDLE;
}

NTSTATUS BCryptGenerateSymmetricKey(BCRYPT_ALG_HANDLE algorithm, BCRYPT_KEY_HANDLE *key, PUCHAR keyObject,
                                    ULONG keyObjectSize, PUCHAR secret, ULONG secretSize, ULONG flags) {
  Provider *provider = asProvider(algorithm);
  if (!provider)
    return STATUS_INVALID_HANDLE;
  if (!key || keyObject || keyObjectSize || flags || (!secret && secretSize))
    return STATUS_INVALID_PARAMETER;
  *key = nullptr;
  try {
    if (provider->kind == Kind::HkdfProvider) {
      auto hkdf = std::make_unique<HkdfKey>();
      hkdf->kind = Kind::HkdfKey;
      if (EVP_KDF_up_ref(provider->kdf) != 1)
        return STATUS_UNSUCCESSFUL;
      hkdf->kdf = provider->kdf;
      hkdf->secret.bytes.assign(secret, secret + secretSize);
      *key = hkdf.release();
      return STATUS_SUCCESS;
    }
    const EVP_CIPHER *cipher = aesGcmCipher(secretSize);
    if (!cipher)
      return STATUS_INVALID_PARAMETER;
    auto aes = std::make_unique<AesKey>();
    aes->kind = Kind::AesKey;
    aes->cipher = cipher;
    aes->gcm = provider->gcm;
    aes->key.bytes.assign(secret, secret + secretSize);
    *key = aes.release();
    return STATUS_SUCCESS;
  } catch (const std::bad_alloc &) {
    return STATUS_NO_MEMORY;
  }
}

NTSTATUS BCryptDestroyKey(BCRYPT_KEY_HANDLE key) {
  if (HkdfKey *hkdf = asHkdfKey(key)) {
    delete hkdf;
    return STATUS_SUCCESS;
  }
  if (AesKey *aes = asAesKey(key)) {
    delete aes;
    return STATUS_SUCCESS;
  }
  return STATUS_INVALID_HANDLE;
}

NTSTATUS BCryptKeyDerivation(BCRYPT_KEY_HANDLE key, BCryptBufferDesc *parameters, PUCHAR derived, ULONG derivedSize,
                             ULONG *resultSize, ULONG flags) {
  HkdfKey *hkdf = asHkdfKey(key);
  if (!hkdf)
    return STATUS_INVALID_HANDLE;
  if (!derived || !resultSize || flags)
    return STATUS_INVALID_PARAMETER;
  *resultSize = 0;
  if (!hkdf->finalized || derivedSize == 0 || derivedSize > kHkdfMaxOutput)
    return STATUS_INVALID_PARAMETER;

  const BCryptBuffer *info = nullptr;
  if (parameters) {
    if (parameters->ulVersion != BCRYPTBUFFER_VERSION || (parameters->cBuffers && !parameters->pBuffers))
      return STATUS_INVALID_PARAMETER;
    for (ULONG i = 0; i < parameters->cBuffers; ++i) {
      const BCryptBuffer &buffer = parameters->pBuffers[i];
      if (buffer.BufferType != KDF_HKDF_INFO)
        return STATUS_NOT_SUPPORTED;
      if (info || (!buffer.pvBuffer && buffer.cbBuffer))
        return STATUS_INVALID_PARAMETER;
      info = &buffer;
    }
  }

  std::unique_ptr<EVP_KDF_CTX, decltype(&EVP_KDF_CTX_free)> context(EVP_KDF_CTX_new(hkdf->kdf), EVP_KDF_CTX_free);
  if (!context)
    return STATUS_NO_MEMORY;
  char digest[] = "SHA256";
  auto *infoBytes = info ? static_cast<unsigned char *>(info->pvBuffer) : nullptr;
  const ULONG infoSize = info ? info->cbBuffer : 0;
  const OSSL_PARAM params[] = {
      OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
      OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, nonNull(hkdf->secret.bytes.data()),
                                        hkdf->secret.bytes.size()),
      OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, nonNull(hkdf->salt.data()), hkdf->salt.size()),
      OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, nonNull(infoBytes), infoSize),
      OSSL_PARAM_construct_end(),
  };
  if (EVP_KDF_derive(context.get(), derived, derivedSize, params) != 1)
    return STATUS_UNSUCCESSFUL;
  *resultSize = derivedSize;
  return STATUS_SUCCESS;
}

NTSTATUS BCryptEncrypt(BCRYPT_KEY_HANDLE key, PUCHAR input, ULONG inputSize, PVOID paddingInfo, PUCHAR iv,
                       ULONG ivSize, PUCHAR output, ULONG outputSize, ULONG *resultSize, ULONG flags) {
  return aesGcm(true, key, input, inputSize, paddingInfo, iv, ivSize, output, outputSize, resultSize, flags);
}

NTSTATUS BCryptDecrypt(BCRYPT_KEY_HANDLE key, PUCHAR input, ULONG inputSize, PVOID paddingInfo, PUCHAR iv,
                       ULONG ivSize, PUCHAR output, ULONG outputSize, ULONG *resultSize, ULONG flags) {
  return aesGcm(false, key, input, inputSize, paddingInfo, iv, ivSize, output, outputSize, resultSize, flags);
}

NTSTATUS BCryptGenRandom(BCRYPT_ALG_HANDLE algorithm, PUCHAR buffer, ULONG bufferSize, ULONG flags) {
  if (algorithm || flags != BCRYPT_USE_SYSTEM_PREFERRED_RNG || (!buffer && bufferSize))
    return STATUS_INVALID_PARAMETER;
  for (ULONG done = 0; done < bufferSize;) {
    const int piece = int(std::min(bufferSize - done, kChunk));
    if (RAND_bytes(buffer + done, piece) != 1)
      return STATUS_UNSUCCESSFUL;
    done += ULONG(piece);
  }
  return STATUS_SUCCESS;
}

#endif
