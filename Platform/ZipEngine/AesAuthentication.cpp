#include "Platform/ZipEngine/AesAuthentication.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include <cstring>
#include <memory>
#include <vector>

#include "Platform/ZipEngine/ZipHandles.h"

namespace zipengine {

namespace {

// WinZip AES: the salt is half the key's length; 2 bytes check the password, 10 close the data.
constexpr size_t kPasswordCheckLength = 2;
constexpr size_t kCodeLength = 10;
constexpr int kIterations = 1000;

struct MacFree {
  void operator()(EVP_MAC* mac) const { EVP_MAC_free(mac); }
};
struct MacContextFree {
  void operator()(EVP_MAC_CTX* context) const { EVP_MAC_CTX_free(context); }
};
using MacHandle = std::unique_ptr<EVP_MAC, MacFree>;
using MacContextHandle = std::unique_ptr<EVP_MAC_CTX, MacContextFree>;

// HMAC-SHA1 keyed with |key|; null when OpenSSL cannot make one.
MacContextHandle NewHmacSha1(const unsigned char* key, size_t keyLength) {
  MacHandle mac(EVP_MAC_fetch(nullptr, "HMAC", nullptr));
  MacContextHandle context(mac ? EVP_MAC_CTX_new(mac.get()) : nullptr);
  char digest[] = "SHA1";
  const OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string("digest", digest, 0),
                               OSSL_PARAM_construct_end()};
  if (!context || EVP_MAC_init(context.get(), key, keyLength, params) != 1) return nullptr;
  return context;
}

size_t KeyLength(zip_uint16_t encryptionMethod) {
  switch (encryptionMethod) {
    case ZIP_EM_AES_128:
      return 16;
    case ZIP_EM_AES_192:
      return 24;
    case ZIP_EM_AES_256:
      return 32;
    default:
      return 0;
  }
}

// The entry's stored bytes, read no further than its compressed size: libzip checks a stored
// entry's size and CRC against these raw bytes too and fails the read once they end.
class StoredBytes {
 public:
  StoredBytes(zip_file_t* file, zip_uint64_t size) : m_file(file), m_left(size) {}
  // Reads |size| bytes, fewer only at the end of the entry; false on a read failure.
  bool Read(unsigned char* data, size_t size, size_t& done) {
    done = 0;
    while (done < size && m_left > 0) {
      const auto wanted = static_cast<zip_uint64_t>(size - done) < m_left
                              ? static_cast<zip_uint64_t>(size - done)
                              : m_left;
      const zip_int64_t n = zip_fread(m_file, data + done, wanted);
      if (n <= 0) return false;  // the entry ended before its size
      done += static_cast<size_t>(n);
      m_left -= static_cast<zip_uint64_t>(n);
    }
    return true;
  }

 private:
  zip_file_t* m_file;
  zip_uint64_t m_left;
};

}  // namespace

bool AesEntryAuthenticates(zip_t* archive, zip_uint64_t index, zip_uint16_t encryptionMethod,
                           const std::string& password) {
  const size_t keyLength = KeyLength(encryptionMethod);
  if (keyLength == 0 || password.empty()) return false;
  const size_t saltLength = keyLength / 2;
  // The entry's bytes as stored: salt, password check, encrypted data, authentication code.
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat_index(archive, index, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_COMP_SIZE))
    return false;
  ZipFileHandle file(zip_fopen_index(archive, index, ZIP_FL_ENCRYPTED));
  if (!file) return false;
  StoredBytes stored(file.get(), stat.comp_size);
  unsigned char salt[16 + kPasswordCheckLength];
  size_t done = 0;
  if (!stored.Read(salt, saltLength + kPasswordCheckLength, done) ||
      done < saltLength + kPasswordCheckLength)
    return false;
  // The derived bytes: the encryption key, the authentication key, the password check.
  std::vector<unsigned char> keys(2 * keyLength + kPasswordCheckLength);
  if (PKCS5_PBKDF2_HMAC_SHA1(password.data(), static_cast<int>(password.size()), salt,
                             static_cast<int>(saltLength), kIterations,
                             static_cast<int>(keys.size()), keys.data()) != 1)
    return false;
  MacContextHandle hmac = NewHmacSha1(keys.data() + keyLength, keyLength);
  OPENSSL_cleanse(keys.data(), keys.size());
  if (!hmac) return false;
  // The data streams through the code in chunks; the last kCodeLength bytes read are held back,
  // as they may be the stored code itself, so the entry is never held whole.
  std::vector<unsigned char> buffer(kCodeLength + 65536);
  size_t held = 0;
  for (;;) {
    if (!stored.Read(buffer.data() + held, buffer.size() - held, done)) return false;
    held += done;
    if (held > kCodeLength && EVP_MAC_update(hmac.get(), buffer.data(), held - kCodeLength) != 1)
      return false;
    if (held > kCodeLength) {
      std::memmove(buffer.data(), buffer.data() + held - kCodeLength, kCodeLength);
      held = kCodeLength;
    }
    if (done == 0) break;
  }
  if (held < kCodeLength) return false;
  unsigned char code[EVP_MAX_MD_SIZE];
  size_t codeLength = 0;
  return EVP_MAC_final(hmac.get(), code, &codeLength, sizeof code) == 1 &&
         codeLength >= kCodeLength && CRYPTO_memcmp(code, buffer.data(), kCodeLength) == 0;
}

}  // namespace zipengine
