/*
 * Holds core's key derivation, random bytes and AES-256-GCM to published vectors and to their
 * limits, then drives the BCrypt calls directly. The core tests go from the raw GCM calls, where
 * the caller brings nonce, output and tag buffers, up to sealed payloads, which carry nonce and
 * tag around the ciphertext. Expected bytes are written as hex text and turned into vectors by
 * small helpers, and the constants of GCM case 15 serve both the vector table and the BCrypt
 * tests. Tests of what the BCrypt calls refuse, and of the HKDF property order, are built outside
 * Windows.
 */
#include "server/core/crypto.h"

#include "win32/win32.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Reads two digits at a time, so "0aff" gives 0x0a, 0xff. An odd last digit is dropped without
// notice, and a pair that does not start as a hex number makes std::stoi throw. Writing the bound
// as i + 1 < size keeps empty text from underflowing.
Bytes hex(std::string_view text) {
  Bytes out;
  for (std::size_t i = 0; i + 1 < text.size(); i += 2)
    out.push_back(std::uint8_t(std::stoi(std::string(text.substr(i, 2)), nullptr, 16)));
  return out;
}

// first, first + 1, … (count bytes)
Bytes counting(std::uint8_t first, std::size_t count) {
  Bytes out(count);
  // The cast wraps past 0xff. The longest run used here from a high start, counting(0xb0, 80),
  // ends exactly at 0xff (176 + 79 = 255).
  for (std::size_t i = 0; i < count; ++i)
    out[i] = std::uint8_t(first + i);
  return out;
}

Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes &part : parts)
    out.insert(out.end(), part.begin(), part.end());
  return out;
}

// EXPECT rather than ASSERT, because ASSERT needs a function returning void: a failure marks the
// test and the bytes are returned anyway. Size 0 is used too, for the cases with no key.
Bytes randomBytes(std::size_t size) {
  Bytes out(size);
  EXPECT_TRUE(core::secureRandomBytes(out));
  return out;
}

// No terminating zero is copied: "info" is four bytes.
Bytes bytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

// --- HKDF-SHA256 -------------------------------------------------------------------------

// RFC 5869, appendix A, test cases 1 to 3.
TEST(CryptoHkdf, Rfc5869Vectors) {
  const struct {
    const char *name;
    Bytes ikm, salt, info, okm;
  } cases[] = {
      {"basic", Bytes(22, 0x0b), counting(0x00, 13), counting(0xf0, 10),
       hex("3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ecc4c5bf34007208d5b887185865")},
      {"long inputs", counting(0x00, 80), counting(0x60, 80), counting(0xb0, 80),
       hex("b11e398dc80327a1c8e7f78c596a49344f012eda2d4efad8a050cc4c19afa97c59045a99cac7827271cb41c65e590e09da3275"
           "600c2f09b8367793a9aca3db71cc30c58179ec3e87c14c01d5c1f3434f1d87")},
      {"empty salt and info", Bytes(22, 0x0b), {}, {},
       hex("8da4e775a563c18f715f802a063c5a31b8a11f5c5ee1879ec3454e5f3c738d2d9d201395faa4b61a96c8")},
      {"zero salt spelled out", Bytes(22, 0x0b), Bytes(32, 0), {},
       hex("8da4e775a563c18f715f802a063c5a31b8a11f5c5ee1879ec3454e5f3c738d2d9d201395faa4b61a96c8")},
  };
  // The expected length decides how much is asked for. The last two rows share one result because
  // HMAC pads a short key with zeros, which makes an empty salt and 32 zero bytes the same key.
  for (const auto &c : cases) {
    Bytes okm(c.okm.size(), 0xee);
    ASSERT_TRUE(core::hkdfSha256(c.ikm, c.salt, c.info, okm)) << c.name;
    EXPECT_EQ(okm, c.okm) << c.name;
  }
}

TEST(CryptoHkdf, OutputLengthLimits) {
  const Bytes secret = randomBytes(32);
  // HKDF numbers its output blocks with one byte starting at 1, and a SHA-256 block is 32 bytes,
  // so 255 * 32 = 8160 bytes is the most it can give. One byte more would need a block 256.
  Bytes longest(255 * 32);
  ASSERT_TRUE(core::hkdfSha256(secret, {}, bytesOf("info"), longest));
  // A shorter output is a prefix of a longer one for the same inputs.
  Bytes first(1);
  ASSERT_TRUE(core::hkdfSha256(secret, {}, bytesOf("info"), first));
  EXPECT_EQ(first[0], longest[0]);

  Bytes tooLong(255 * 32 + 1);
  EXPECT_FALSE(core::hkdfSha256(secret, {}, bytesOf("info"), tooLong));
}

TEST(CryptoHkdf, DeriveKeyIsHkdfWithZeroSalt) {
  // The first 32 bytes of RFC 5869's test case 3 (no salt, no info).
  EXPECT_EQ(core::deriveKey(Bytes(22, 0x0b), {}),
            std::optional(std::to_array<std::uint8_t>({0x8d, 0xa4, 0xe7, 0x75, 0xa5, 0x63, 0xc1, 0x8f, 0x71, 0x5f, 0x80,
                                                       0x2a, 0x06, 0x3c, 0x5a, 0x31, 0xb8, 0xa1, 0x1f, 0x5c, 0x5e, 0xe1,
                                                       0x87, 0x9e, 0xc3, 0x45, 0x4e, 0x5f, 0x3c, 0x73, 0x8d, 0x2d})));

  const Bytes master = randomBytes(32);
  const auto database = core::deriveKey(master, bytesOf("database"));
  const auto clipboard = core::deriveKey(master, bytesOf("clipboard"));
  ASSERT_TRUE(database && clipboard);
  // Derivation has to repeat for the same master and info, or what was sealed under a derived key
  // could not be opened again. Changing either input has to change the key.
  EXPECT_EQ(core::deriveKey(master, bytesOf("database")), database);
  EXPECT_NE(*database, *clipboard);
  EXPECT_NE(core::deriveKey(randomBytes(32), bytesOf("database")), database);

  std::array<std::uint8_t, 32> viaHkdf{};
  ASSERT_TRUE(core::hkdfSha256(master, Bytes(32, 0), bytesOf("database"), viaHkdf));
  EXPECT_EQ(viaHkdf, *database);
}

// --- Random bytes ------------------------------------------------------------------------

TEST(CryptoRandom, FillsFreshBytes) {
  const auto a = core::generateRandomKey();
  const auto b = core::generateRandomKey();
  ASSERT_TRUE(a && b);
  // Two random 32-byte keys agree by chance once in 2^256, so a failure here means the bytes are
  // not fresh.
  EXPECT_NE(*a, *b);
  EXPECT_NE(*a, (std::array<std::uint8_t, 32>{}));

  Bytes big(1 << 16, 0);
  ASSERT_TRUE(core::secureRandomBytes(big));
  // Every byte is written: the last stretch is not left zero.
  EXPECT_NE(Bytes(big.end() - 64, big.end()), Bytes(64, 0));
  // An empty request succeeds; randomBytes(0) relies on it.
  EXPECT_TRUE(core::secureRandomBytes({}));
}

// --- One-shot AES-256-GCM ----------------------------------------------------------------

struct GcmVector {
  const char *name;
  // Plaintext and ciphertext have equal lengths, as GCM does not pad; nonces here are 12 bytes and
  // tags 16.
  Bytes key, nonce, plaintext, ciphertext, tag;
};

// The vector table below copies these four constants. Namespace-scope objects in one file are
// initialised from top to bottom, so they have to stay above it.
const Bytes kGcmKey15 = hex("feffe9928665731c6d6a8f9467308308feffe9928665731c6d6a8f9467308308");
const Bytes kGcmNonce15 = hex("cafebabefacedbaddecaf888");
const Bytes kGcmPlaintext15 = hex("d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a72"
                                  "1c3c0c95956809532fcf0e2449a6b525b16aedf5aa0de657ba637b391aafd255");
const Bytes kGcmCiphertext15 = hex("522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa"
                                   "8cb08e48590dbb3da7b08b1056828838c5f61e6393ba7a0abcc9f662898015ad");

// The published GCM test cases 13 to 15 (McGrew and Viega) (256-bit keys, no associated data).
const GcmVector kGcmVectors[] = {
    {"case 13", Bytes(32, 0), Bytes(12, 0), {}, {}, hex("530f8afbc74536b9a963b4f1c4cb738b")},
    {"case 14", Bytes(32, 0), Bytes(12, 0), Bytes(16, 0), hex("cea7403d4d606b6e074ec5d3baf39d18"),
     hex("d0d1c8a799996bf0265b98b5d48ab919")},
    {"case 15", kGcmKey15, kGcmNonce15, kGcmPlaintext15, kGcmCiphertext15, hex("b094dac5d93471bdec1a502270e3cc6c")},
};

TEST(CryptoAesGcm, KnownAnswers) {
  for (const GcmVector &v : kGcmVectors) {
    Bytes ciphertext(v.plaintext.size()), tag(16);
    ASSERT_TRUE(core::aesGcmEncryptRaw(v.key, v.nonce, v.plaintext, ciphertext, tag)) << v.name;
    EXPECT_EQ(ciphertext, v.ciphertext) << v.name;
    EXPECT_EQ(tag, v.tag) << v.name;

    // Filled with 0xee so that bytes the call did not write show up in the comparison.
    Bytes plaintext(v.ciphertext.size(), 0xee);
    ASSERT_TRUE(core::aesGcmDecryptRaw(v.key, v.nonce, v.ciphertext, plaintext, v.tag)) << v.name;
    EXPECT_EQ(plaintext, v.plaintext) << v.name;

    // A sealed payload is exactly nonce | ciphertext | tag.
    EXPECT_EQ(core::decryptAesGcm(concat({v.nonce, v.ciphertext, v.tag}), v.key), v.plaintext) << v.name;
  }
}

TEST(CryptoAesGcm, RawCallsRefuseMismatchedBuffers) {
  const Bytes key = randomBytes(32), nonce = randomBytes(12), plaintext = randomBytes(20);
  const struct {
    const char *name;
    std::size_t keySize, nonceSize, outputSize, tagSize;
  } cases[] = {
      {"short output", 32, 12, 19, 16}, {"long output", 32, 12, 21, 16}, {"31-byte key", 31, 12, 20, 16},
      {"33-byte key", 33, 12, 20, 16},  {"no key", 0, 12, 20, 16},       {"11-byte nonce", 32, 11, 20, 16},
      {"16-byte nonce", 32, 16, 20, 16}, {"17-byte tag", 32, 12, 20, 17}, {"no tag", 32, 12, 20, 0},
  };
  // With a 20-byte plaintext, sizes 32, 12, 20, 16 would be accepted. Each row departs from them
  // in one place, so a refusal points at that size.
  for (const auto &c : cases) {
    const Bytes k = randomBytes(c.keySize), n = randomBytes(c.nonceSize);
    Bytes out(c.outputSize), tag(c.tagSize);
    EXPECT_FALSE(core::aesGcmEncryptRaw(k, n, plaintext, out, tag)) << c.name;
    EXPECT_FALSE(core::aesGcmDecryptRaw(k, n, Bytes(20), out, tag)) << c.name;
  }

  // A 12-byte tag is allowed, and is the 16-byte tag cut short.
  Bytes ciphertext(20), tag16(16), tag12(12);
  ASSERT_TRUE(core::aesGcmEncryptRaw(key, nonce, plaintext, ciphertext, tag16));
  // Repeating key, nonce and plaintext is what makes the two tags comparable, as the tag's length
  // does not enter GCM's computation. For real data a nonce must not repeat under one key.
  ASSERT_TRUE(core::aesGcmEncryptRaw(key, nonce, plaintext, ciphertext, tag12));
  EXPECT_EQ(tag12, Bytes(tag16.begin(), tag16.begin() + 12));
}

TEST(CryptoAesGcm, WrongTagLeavesNoPlaintext) {
  // Index 2 is case 15, whose 64-byte ciphertext gives the call something to release by mistake.
  const GcmVector &v = kGcmVectors[2];
  Bytes tag = v.tag;
  tag[15] ^= 0x01;
  Bytes plaintext(v.ciphertext.size(), 0xee);
  EXPECT_FALSE(core::aesGcmDecryptRaw(v.key, v.nonce, v.ciphertext, plaintext, tag));
  // The buffer started as 0xee, so zeros show that the refused call cleared it, not merely that it
  // left it alone.
  EXPECT_EQ(plaintext, Bytes(v.ciphertext.size(), 0));
}

// --- Sealed payloads ---------------------------------------------------------------------

TEST(CryptoSeal, RoundTripsAnyLength) {
  const Bytes key = randomBytes(32);
  // 15, 16 and 17 lie around the 16-byte AES block, where padding or a partial last block would
  // show.
  for (std::size_t size : {0u, 1u, 15u, 16u, 17u, 1000u, 1u << 20}) {
    const Bytes plaintext = randomBytes(size);
    const auto sealed = core::encryptAesGcm(plaintext, key);
    ASSERT_TRUE(sealed) << size;
    // 12 bytes of nonce and 16 of tag are added whatever the length: 15 bytes become 43, and 1000
    // become 1028.
    EXPECT_EQ(sealed->size(), size + 28);
    EXPECT_EQ(core::decryptAesGcm(*sealed, key), plaintext) << size;
  }
}

TEST(CryptoSeal, EmptyPlaintextIsNonceAndTag) {
  const Bytes key = randomBytes(32);
  const auto sealed = core::encryptAesGcm({}, key);
  ASSERT_TRUE(sealed);
  ASSERT_EQ(sealed->size(), 28u);
  EXPECT_EQ(core::decryptAesGcm(*sealed, key), Bytes());
  // With nothing encrypted there is still a tag, and it depends on the key, so another key is
  // refused rather than giving an empty result.
  EXPECT_EQ(core::decryptAesGcm(*sealed, randomBytes(32)), std::unexpected(core::CryptoError::DecryptFailed));
}

TEST(CryptoSeal, EverySealingHasAFreshNonce) {
  const Bytes key = randomBytes(32), plaintext = bytesOf("the same clipboard text");
  const auto a = core::encryptAesGcm(plaintext, key);
  const auto b = core::encryptAesGcm(plaintext, key);
  ASSERT_TRUE(a && b);
  // The nonce is the first 12 bytes. Were it repeated under one key, GCM would use the same key
  // stream twice and the two ciphertexts would give away the XOR of their plaintexts.
  EXPECT_NE(Bytes(a->begin(), a->begin() + 12), Bytes(b->begin(), b->begin() + 12));
  EXPECT_NE(*a, *b);
  EXPECT_EQ(core::decryptAesGcm(*a, key), plaintext);
  EXPECT_EQ(core::decryptAesGcm(*b, key), plaintext);
}

TEST(CryptoSeal, AnyChangedBitFailsToOpen) {
  const Bytes key = randomBytes(32);
  const auto sealed = core::encryptAesGcm(bytesOf("secret"), key);
  ASSERT_TRUE(sealed);
  // "secret" seals to 34 bytes, so the loop passes through the nonce (0 to 11), the ciphertext (12
  // to 17) and the tag (18 to 33), trying the lowest and the highest bit of each byte.
  for (std::size_t i = 0; i < sealed->size(); ++i) {
    for (std::uint8_t bit : {0x01, 0x80}) {
      Bytes changed = *sealed;
      changed[i] ^= bit;
      EXPECT_EQ(core::decryptAesGcm(changed, key), std::unexpected(core::CryptoError::DecryptFailed))
          << "byte " << i << " bit " << int(bit);
    }
  }
  // Cutting or extending the payload moves the tag.
  EXPECT_EQ(core::decryptAesGcm(std::span(*sealed).first(sealed->size() - 1), key),
            std::unexpected(core::CryptoError::DecryptFailed));
  // The inner {0} is a vector of one zero byte, not an empty one: braces pick the initializer-list
  // constructor.
  EXPECT_EQ(core::decryptAesGcm(concat({*sealed, {0}}), key), std::unexpected(core::CryptoError::DecryptFailed));
}

TEST(CryptoSeal, KeyIsCheckedBeforeThePayload) {
  using core::CryptoError;
  // 16 bytes would be a proper AES-128 key and is refused all the same, as 32 is required.
  for (std::size_t keySize : {0u, 16u, 31u, 33u, 64u}) {
    const Bytes key = randomBytes(keySize);
    EXPECT_EQ(core::encryptAesGcm(bytesOf("x"), key), std::unexpected(CryptoError::InvalidKey)) << keySize;
    // Both key and payload are wrong here, and the key's error has to win.
    EXPECT_EQ(core::decryptAesGcm(Bytes(27), key), std::unexpected(CryptoError::InvalidKey)) << keySize;
    EXPECT_EQ(core::decryptAesGcm(Bytes(40), key), std::unexpected(CryptoError::InvalidKey)) << keySize;
  }
  const Bytes key = randomBytes(32);
  EXPECT_EQ(core::decryptAesGcm({}, key), std::unexpected(CryptoError::PayloadTooShort));
  EXPECT_EQ(core::decryptAesGcm(Bytes(27), key), std::unexpected(CryptoError::PayloadTooShort));
  // 28 bytes is the shortest payload that passes the length check: a nonce, no ciphertext and a
  // tag. It gets as far as the tag, which does not match.
  EXPECT_EQ(core::decryptAesGcm(Bytes(28), key), std::unexpected(CryptoError::DecryptFailed));
}

TEST(CryptoSeal, ThreadsShareTheProviders) {
  const Bytes master = randomBytes(32);
  const auto expectedKey = core::deriveKey(master, bytesOf("clipboard"));
  ASSERT_TRUE(expectedKey);
  // One slot for each thread, so the counts need no lock.
  std::vector<int> failures(8, 0);
  {
    // The jthreads join as this vector leaves the inner block, which is why the counts can be read
    // right after it.
    std::vector<std::jthread> threads;
    for (std::size_t t = 0; t < failures.size(); ++t) {
      // t is captured by value because the loop goes on changing it; what is captured by reference
      // outlives the threads.
      threads.emplace_back([&, t] {
        for (int i = 0; i < 200; ++i) {
          const auto key = core::deriveKey(master, bytesOf("clipboard"));
          // expectedKey is known to hold a value, so a key equal to it holds one too and can be
          // dereferenced below.
          if (key != expectedKey) {
            ++failures[t];
            continue;
          }
          // Parentheses matter: i copies of the byte t, starting with an empty plaintext at i = 0.
          // Braces would make a two-byte vector.
          const Bytes plaintext = Bytes(std::size_t(i), std::uint8_t(t));
          const auto sealed = core::encryptAesGcm(plaintext, *key);
          if (!sealed || core::decryptAesGcm(*sealed, *key) != plaintext)
            ++failures[t];
        }
      });
    }
  }
  EXPECT_EQ(failures, std::vector<int>(8, 0));
}

// --- The CNG calls themselves ------------------------------------------------------------

PUCHAR mutableBytes(const Bytes &bytes) { return const_cast<PUCHAR>(bytes.data()); }

// Gives each test an AES provider in GCM mode and a key made from case 15's bytes. The mode is set
// before the key is generated because the key takes it from the provider. A failed ASSERT in SetUp
// skips the test's body but not TearDown, so the handles start as null and are released only if
// they were obtained, the key before its provider.
class BcryptGcm : public testing::Test {
protected:
  void SetUp() override {
    ASSERT_EQ(BCryptOpenAlgorithmProvider(&provider, BCRYPT_AES_ALGORITHM, nullptr, 0), STATUS_SUCCESS);
    ASSERT_EQ(BCryptSetProperty(provider, BCRYPT_CHAINING_MODE,
                                reinterpret_cast<PUCHAR>(const_cast<WCHAR *>(BCRYPT_CHAIN_MODE_GCM)),
                                sizeof(BCRYPT_CHAIN_MODE_GCM), 0),
              STATUS_SUCCESS);
    ASSERT_EQ(BCryptGenerateSymmetricKey(provider, &key, nullptr, 0, mutableBytes(kGcmKey15), 32, 0), STATUS_SUCCESS);
  }
  void TearDown() override {
    if (key) {
      EXPECT_EQ(BCryptDestroyKey(key), STATUS_SUCCESS);
    }
    if (provider) {
      EXPECT_EQ(BCryptCloseAlgorithmProvider(provider, 0), STATUS_SUCCESS);
    }
  }

  // The result holds pointers into nonce, aad and tag, so these have to live until the call that
  // uses it. The tag is written when encrypting and read when decrypting.
  BCRYPT_AUTHENTICATED_CIPHER_MODE_INFO mode(const Bytes &nonce, const Bytes &aad, Bytes &tag) {
    BCRYPT_AUTHENTICATED_CIPHER_MODE_INFO info;
    // Sets the structure's size and version and zeroes the rest, dwFlags included.
    BCRYPT_INIT_AUTH_MODE_INFO(info);
    info.pbNonce = mutableBytes(nonce);
    info.cbNonce = ULONG(nonce.size());
    // Null for empty data also means that a temporary {} passed as aad leaves no dangling pointer
    // behind.
    info.pbAuthData = aad.empty() ? nullptr : mutableBytes(aad);
    info.cbAuthData = ULONG(aad.size());
    info.pbTag = tag.data();
    info.cbTag = ULONG(tag.size());
    return info;
  }

  BCRYPT_ALG_HANDLE provider = nullptr;
  BCRYPT_KEY_HANDLE key = nullptr;
};

// The published GCM test case 16: case 15's key and nonce, 60 bytes, associated data.
TEST_F(BcryptGcm, AssociatedDataVectorAndTagMismatch) {
  const Bytes aad = hex("feedfacedeadbeeffeedfacedeadbeefabaddad2");
  const Bytes plaintext(kGcmPlaintext15.begin(), kGcmPlaintext15.begin() + 60);
  // GCM encrypts with a counter, so the first 60 bytes come out as in case 15, although the last
  // block is now partial (3 * 16 + 12). The tag differs, as it covers the length and the
  // associated data.
  const Bytes expected(kGcmCiphertext15.begin(), kGcmCiphertext15.begin() + 60);

  Bytes ciphertext(60), tag(16);
  ULONG written = 0;
  auto info = mode(kGcmNonce15, aad, tag);
  ASSERT_EQ(BCryptEncrypt(key, mutableBytes(plaintext), 60, &info, nullptr, 0, ciphertext.data(), 60, &written, 0),
            STATUS_SUCCESS);
  EXPECT_EQ(written, 60u);
  EXPECT_EQ(ciphertext, expected);
  EXPECT_EQ(tag, hex("76fc6ece0f4e1768cddf8853bb2d551b"));

  Bytes opened(60);
  info = mode(kGcmNonce15, aad, tag);
  ASSERT_EQ(BCryptDecrypt(key, ciphertext.data(), 60, &info, nullptr, 0, opened.data(), 60, &written, 0),
            STATUS_SUCCESS);
  EXPECT_EQ(opened, plaintext);

  // Other associated data: the tag no longer matches and nothing is left in the output.
  const Bytes otherAad = hex("feedfacedeadbeeffeedfacedeadbeefabaddad3");
  info = mode(kGcmNonce15, otherAad, tag);
  EXPECT_EQ(BCryptDecrypt(key, ciphertext.data(), 60, &info, nullptr, 0, opened.data(), 60, &written, 0),
            STATUS_AUTH_TAG_MISMATCH);
  // opened still held the plaintext of the successful call, so zeros mean that the failed one
  // wiped it.
  EXPECT_EQ(opened, Bytes(60, 0));
}

#ifndef _WIN32
// What the stand-in refuses rather than quietly doing something else than the platform would.
TEST_F(BcryptGcm, StandInRefusals) {
  const Bytes plaintext(16, 0x42);
  Bytes out(16), tag(16);
  ULONG written = 0;
  auto info = mode(kGcmNonce15, {}, tag);

  EXPECT_EQ(BCryptEncrypt(key, mutableBytes(plaintext), 16, &info, nullptr, 0, out.data(), 15, &written, 0),
            STATUS_BUFFER_TOO_SMALL);
  EXPECT_EQ(BCryptEncrypt(key, mutableBytes(plaintext), 16, nullptr, nullptr, 0, out.data(), 16, &written, 0),
            STATUS_INVALID_PARAMETER);
  Bytes iv(16);
  // The GCM nonce travels in info; a separate IV is refused in an unchained call.
  EXPECT_EQ(BCryptEncrypt(key, mutableBytes(plaintext), 16, &info, iv.data(), 16, out.data(), 16, &written, 0),
            STATUS_INVALID_PARAMETER);
  info.dwFlags = 1; // chained calls
  EXPECT_EQ(BCryptEncrypt(key, mutableBytes(plaintext), 16, &info, nullptr, 0, out.data(), 16, &written, 0),
            STATUS_NOT_SUPPORTED);

  // A key of the other family is not an AES key.
  BCRYPT_ALG_HANDLE hkdf = nullptr;
  BCRYPT_KEY_HANDLE hkdfKey = nullptr;
  ASSERT_EQ(BCryptOpenAlgorithmProvider(&hkdf, BCRYPT_HKDF_ALGORITHM, nullptr, 0), STATUS_SUCCESS);
  ASSERT_EQ(BCryptGenerateSymmetricKey(hkdf, &hkdfKey, nullptr, 0, mutableBytes(kGcmKey15), 32, 0), STATUS_SUCCESS);
  // Rebuilt to drop the flag set above, so that the refusal below is about the handle.
  info = mode(kGcmNonce15, {}, tag);
  EXPECT_EQ(BCryptEncrypt(hkdfKey, mutableBytes(plaintext), 16, &info, nullptr, 0, out.data(), 16, &written, 0),
            STATUS_INVALID_HANDLE);
  EXPECT_EQ(BCryptKeyDerivation(key, nullptr, out.data(), 16, &written, 0), STATUS_INVALID_HANDLE);
  EXPECT_EQ(BCryptDestroyKey(hkdfKey), STATUS_SUCCESS);
  EXPECT_EQ(BCryptCloseAlgorithmProvider(hkdf, 0), STATUS_SUCCESS);

  // AES without GCM chaining is not provided.
  BCRYPT_ALG_HANDLE cbc = nullptr;
  BCRYPT_KEY_HANDLE cbcKey = nullptr;
  ASSERT_EQ(BCryptOpenAlgorithmProvider(&cbc, BCRYPT_AES_ALGORITHM, nullptr, 0), STATUS_SUCCESS);
  // No chaining mode was set on this provider before the key was made, which is the one difference
  // from the fixture's key.
  ASSERT_EQ(BCryptGenerateSymmetricKey(cbc, &cbcKey, nullptr, 0, mutableBytes(kGcmKey15), 32, 0), STATUS_SUCCESS);
  EXPECT_EQ(BCryptEncrypt(cbcKey, mutableBytes(plaintext), 16, &info, nullptr, 0, out.data(), 16, &written, 0),
            STATUS_NOT_SUPPORTED);
  EXPECT_EQ(BCryptDestroyKey(cbcKey), STATUS_SUCCESS);
  EXPECT_EQ(BCryptCloseAlgorithmProvider(cbc, 0), STATUS_SUCCESS);

  BCRYPT_ALG_HANDLE unknown = nullptr;
  EXPECT_EQ(BCryptOpenAlgorithmProvider(&unknown, u"DES", nullptr, 0), STATUS_NOT_FOUND);
  // A null provider needs the flag for the system's preferred generator, and the flags here are 0.
  EXPECT_EQ(BCryptGenRandom(nullptr, out.data(), 16, 0), STATUS_INVALID_PARAMETER);
}

// An HKDF key takes its hash first, then its salt, once, and derives after that. Each step is also
// tried out of turn, and the derivation at the end shows that the refused calls left the key
// usable.
TEST(BcryptHkdf, PropertiesComeInOrder) {
  BCRYPT_ALG_HANDLE provider = nullptr;
  ASSERT_EQ(BCryptOpenAlgorithmProvider(&provider, BCRYPT_HKDF_ALGORITHM, nullptr, 0), STATUS_SUCCESS);
  BCRYPT_KEY_HANDLE key = nullptr;
  // The inputs of the "basic" vector above, so the final output can be compared with the same 42
  // bytes.
  Bytes secret(22, 0x0b), salt = counting(0x00, 13), info = counting(0xf0, 10), out(42);
  ASSERT_EQ(BCryptGenerateSymmetricKey(provider, &key, nullptr, 0, secret.data(), 22, 0), STATUS_SUCCESS);
  const auto wide = [](const WCHAR *text) { return reinterpret_cast<PUCHAR>(const_cast<WCHAR *>(text)); };
  ULONG written = 0;

  EXPECT_EQ(BCryptKeyDerivation(key, nullptr, out.data(), 42, &written, 0), STATUS_INVALID_PARAMETER);
  EXPECT_EQ(BCryptSetProperty(key, BCRYPT_HKDF_SALT_AND_FINALIZE, salt.data(), 13, 0), STATUS_INVALID_PARAMETER);
  EXPECT_EQ(BCryptSetProperty(key, BCRYPT_HKDF_HASH_ALGORITHM, wide(u"SHA1"), 10, 0), STATUS_NOT_SUPPORTED);
  // Sizes are in bytes with the terminator: "SHA256" is 7 * 2 = 14, and "SHA1" above is 5 * 2 =
  // 10.
  ASSERT_EQ(BCryptSetProperty(key, BCRYPT_HKDF_HASH_ALGORITHM, wide(BCRYPT_SHA256_ALGORITHM), 14, 0), STATUS_SUCCESS);
  ASSERT_EQ(BCryptSetProperty(key, BCRYPT_HKDF_SALT_AND_FINALIZE, salt.data(), 13, 0), STATUS_SUCCESS);
  EXPECT_EQ(BCryptSetProperty(key, BCRYPT_HKDF_SALT_AND_FINALIZE, salt.data(), 13, 0), STATUS_INVALID_PARAMETER);

  BCryptBuffer buffers[] = {{10, KDF_HKDF_INFO, info.data()}, {10, KDF_HKDF_INFO, info.data()}};
  BCryptBufferDesc twoInfos{BCRYPTBUFFER_VERSION, 2, buffers};
  EXPECT_EQ(BCryptKeyDerivation(key, &twoInfos, out.data(), 42, &written, 0), STATUS_INVALID_PARAMETER);
  BCryptBuffer label{4, 0x0d, info.data()}; // a label buffer, not part of HKDF
  BCryptBufferDesc otherType{BCRYPTBUFFER_VERSION, 1, &label};
  EXPECT_EQ(BCryptKeyDerivation(key, &otherType, out.data(), 42, &written, 0), STATUS_NOT_SUPPORTED);

  // Points at the same two-entry array, but with a count of 1 the second info is not read.
  BCryptBufferDesc oneInfo{BCRYPTBUFFER_VERSION, 1, buffers};
  ASSERT_EQ(BCryptKeyDerivation(key, &oneInfo, out.data(), 42, &written, 0), STATUS_SUCCESS);
  EXPECT_EQ(written, 42u);
  EXPECT_EQ(out, hex("3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ecc4c5bf34007208d5b887185865"));

  EXPECT_EQ(BCryptDestroyKey(key), STATUS_SUCCESS);
  EXPECT_EQ(BCryptCloseAlgorithmProvider(provider, 0), STATUS_SUCCESS);
}
#endif

} // namespace
