#include "Platform/ZipEngine/AesAuthentication.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <vector>

#include "Platform/ZipEngine/ZipHandles.h"

namespace zipengine {

namespace {

// WinZip AES: the salt is half the key's length; 2 bytes check the password, 10 close the data.
constexpr size_t kPasswordCheckLength = 2;
constexpr size_t kCodeLength = 10;
constexpr int kIterations = 1000;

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

// The entry's bytes as stored: salt, password check, encrypted data, authentication code.
bool ReadStored(zip_t* archive, zip_uint64_t index, std::vector<unsigned char>& stored) {
  ZipFileHandle file(zip_fopen_index(archive, index, ZIP_FL_ENCRYPTED));
  if (!file) return false;
  std::vector<unsigned char> buffer(65536);
  for (;;) {
    const zip_int64_t n = zip_fread(file.get(), buffer.data(), buffer.size());
    if (n < 0) return false;
    if (n == 0) return true;
    stored.insert(stored.end(), buffer.begin(), buffer.begin() + n);
  }
}

}  // namespace

bool AesEntryAuthenticates(zip_t* archive, zip_uint64_t index, zip_uint16_t encryptionMethod,
                           const std::string& password) {
  const size_t keyLength = KeyLength(encryptionMethod);
  if (keyLength == 0 || password.empty()) return false;
  const size_t saltLength = keyLength / 2;
  std::vector<unsigned char> stored;
  if (!ReadStored(archive, index, stored) ||
      stored.size() < saltLength + kPasswordCheckLength + kCodeLength)
    return false;
  // The derived bytes: the encryption key, the authentication key, the password check.
  std::vector<unsigned char> keys(2 * keyLength + kPasswordCheckLength);
  if (PKCS5_PBKDF2_HMAC_SHA1(password.data(), static_cast<int>(password.size()), stored.data(),
                             static_cast<int>(saltLength), kIterations,
                             static_cast<int>(keys.size()), keys.data()) != 1)
    return false;
  const unsigned char* data = stored.data() + saltLength + kPasswordCheckLength;
  const size_t dataLength = stored.size() - saltLength - kPasswordCheckLength - kCodeLength;
  unsigned char code[EVP_MAX_MD_SIZE];
  unsigned int codeLength = 0;
  const bool computed = HMAC(EVP_sha1(), keys.data() + keyLength, static_cast<int>(keyLength), data,
                             dataLength, code, &codeLength) != nullptr;
  OPENSSL_cleanse(keys.data(), keys.size());
  return computed && codeLength >= kCodeLength &&
         CRYPTO_memcmp(code, data + dataLength, kCodeLength) == 0;
}

}  // namespace zipengine
