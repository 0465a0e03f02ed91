/*
 * Turns a password into a 32-byte key field and hands it to a CRijndael engine that does the
 * ciphering and the password signature. A new password changes the key field alone; SetAESParams
 * carries it into the engine, creating the engine on first use. Copies keep their own key field
 * but share the engine, so a set-up or chain reset through one copy also affects what the others
 * encrypt and decrypt. Encrypt and Decrypt turn engine exceptions into false and a stored message,
 * while SetAESParams and Signature let them through.
 */
#include "Global_DLL/bw_encryption/src/CEncryption.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <string>

#include "Global_DLL/bw_encryption/src/CRijndael.h"
#include "Global_DLL/bw_encryption/src/CSHA.h"
#include "Platform/Win32/TextConversion.h"

namespace bw {

// The extra level lets copies made before the engine exists share it too: they hold the same
// holder, so an engine created later through one of them is seen by the rest.
struct CEncryption::EngineHolder {
  std::unique_ptr<CRijndael> engine;
};

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr char kNotImplemented[] = "GetLastError() method still not implemented!";

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

CEncryption::CEncryption() : m_pEngine(std::make_shared<EngineHolder>()) {}

CEncryption::CEncryption(const CEncryption& other)
    : m_iMethod(other.m_iMethod), m_pEngine(other.m_pEngine), m_iKeyStrength(other.m_iKeyStrength) {
  std::memcpy(m_key, other.m_key, sizeof m_key);
  std::memcpy(m_szLastError, other.m_szLastError, sizeof m_szLastError);
}

CEncryption& CEncryption::operator=(const CEncryption& other) {
  if (this != &other) {
    m_iMethod = other.m_iMethod;
    std::memcpy(m_key, other.m_key, sizeof m_key);
    m_pEngine = other.m_pEngine;
    std::memcpy(m_szLastError, other.m_szLastError, sizeof m_szLastError);
    m_iKeyStrength = other.m_iKeyStrength;
  }
  return *this;
}

// OPENSSL_cleanse is used because a plain memset on memory about to be released may be optimised
// away.
CEncryption::~CEncryption() { OPENSSL_cleanse(m_key, sizeof m_key); }

IMethod& CEncryption::Engine() const {
  if (!m_pEngine->engine)
    throw std::runtime_error("FileCrypt ERROR: Encryption/Decryption Object not Initialized!");
  return *m_pEngine->engine;
}

void CEncryption::SetDefault() {
  m_iMethod = 0;
  m_szLastError[0] = '\0';
}

void CEncryption::SetMethod(int method) { m_iMethod = method; }

bool CEncryption::SetPassword(const char16_t* password, bool /*unused*/) {
  if (password == nullptr) return false;
  std::string utf8 = platform::Utf16ToUtf8(password);
  // A longer password must never turn into some other key (least of all the empty password's).
  const bool fits = utf8.size() <= kMaxPasswordBytes;
  // The field is zeroed first so that a shorter password leaves no tail of the previous one: "xy"
  // after "abcdef" must not become "xycdef".
  if (fits) {
    std::memset(m_key, 0, sizeof m_key);
    std::memcpy(m_key, utf8.data(), utf8.size());
  }
  OPENSSL_cleanse(utf8.data(), utf8.size());
  return fits;
}

unsigned int CEncryption::GetPasswordLength() const {
  // A password's UTF-8 form holds no zero byte (U+0000 ends the text), so its length is where
  // the zero filling of the key field starts.
  return static_cast<unsigned int>(std::find(m_key, m_key + sizeof m_key, 0) - m_key);
}

void CEncryption::GetKeyStrengthData(int strength, int& keyDataLength, int& keyLength,
                                     int& blockSize) {
  if (strength == 16 || strength == 24 || strength == 32) {
    keyDataLength = keyLength = blockSize = strength;
  } else {
    keyDataLength = 32;
    keyLength = 32;
    blockSize = 16;
  }
}

void CEncryption::SetAESParams(int keyDataLength, int keyLength, int blockSize) {
  if (!m_pEngine->engine) m_pEngine->engine = std::make_unique<CRijndael>();
  m_pEngine->engine->SetupKey(reinterpret_cast<const char*>(m_key), keyDataLength, sm_chain0(),
                              keyLength, blockSize, IMethod::ECB, IMethod::ZEROES);
  // Reached only when SetupKey did not throw, so a rejected set-up leaves the previous index in
  // place.
  m_iKeyStrength = keyDataLength == 24 ? 1 : keyDataLength == 32 ? 2 : 0;
}

bool CEncryption::SetPreSetParemeters(int index) {
  if (index < 0 || index > 2) return false;
  const int strength = 16 + 8 * index;
  m_iKeyStrength = index;
  m_iMethod = 0;
  SetAESParams(strength, strength, strength);
  return true;
}

bool CEncryption::Encrypt(char* input, char* output, unsigned int* length, unsigned int chunkSize) {
  try {
    IMethod& engine = Engine();
    // Work is done on a copy of the length, so a failed call leaves the caller's *length
    // untouched.
    unsigned int n = *length;
    // With 16-byte blocks and a chunk size of 4096, a last piece of 20 bytes is padded to 32. A
    // full chunk is not padded and must already be a multiple of the block size, or the engine
    // throws.
    if (chunkSize != 0 && n < chunkSize)
      n = static_cast<unsigned int>(engine.Pad(input, static_cast<int>(n)));
    engine.Encrypt(input, output, n);
    *length = n;
    return true;
  } catch (const std::exception& e) {
    std::strncpy(m_szLastError, e.what(), sizeof m_szLastError - 1);
    // strncpy writes no terminator when the message fills the space, so one is set explicitly.
    m_szLastError[sizeof m_szLastError - 1] = '\0';
    return false;
  }
}

bool CEncryption::Decrypt(const char* input, char* output, unsigned int length) {
  try {
    Engine().Decrypt(input, output, length);
    return true;
  } catch (const std::exception& e) {
    std::strncpy(m_szLastError, e.what(), sizeof m_szLastError - 1);
    m_szLastError[sizeof m_szLastError - 1] = '\0';
    return false;
  }
}

void CEncryption::ResetChain() {
  if (m_pEngine->engine) m_pEngine->engine->ResetChain();
}

void CEncryption::Signature(char* out) { Engine().Signature(out); }

void CEncryption::SHASignature(char* out, const char* text) {
  CSHA sha;
  const std::size_t length = text ? std::strlen(text) : 0;
  sha.AddData(text, static_cast<unsigned int>(length));
  sha.FinalDigest(out);
}

void CEncryption::GetLastError(char16_t* buffer, unsigned int capacity) {
  if (buffer == nullptr || capacity == 0) return;
  // One place is kept for the terminator: a capacity of 5 gives "GetL" and the zero.
  const unsigned int n = std::min<unsigned int>(capacity - 1, sizeof kNotImplemented - 1);
  for (unsigned int i = 0; i < n; ++i) buffer[i] = static_cast<char16_t>(kNotImplemented[i]);
  buffer[n] = u'\0';
}

int CEncryption::GetBlockSize() const {
  return m_pEngine->engine ? m_pEngine->engine->BlockSize() : 0;
}

const char* CEncryption::sm_chain0() {
  static constexpr char kChain0[32] = {};
  return kChain0;
}

void CEncryption::Char2Hex(unsigned char value, char* out) {
  out[0] = kHexDigits[value >> 4];
  out[1] = kHexDigits[value & 0x0f];
  out[2] = '\0';
}

bool CEncryption::Hex2Char(const char* digits, unsigned char& value) {
  const int high = HexValue(digits[0]);
  // The second digit is read only after a valid first one, so a text that ends at the first
  // position is not read past its terminator.
  const int low = high < 0 ? -1 : HexValue(digits[1]);
  if (low < 0) return false;
  value = static_cast<unsigned char>(high * 16 + low);
  return true;
}

void CEncryption::Binary2Hex(const unsigned char* bytes, int count, char* out) {
  // The terminator of each pair is overwritten by the next pair, so `out` needs 2 * count + 1
  // characters.
  for (int i = 0; i < count; ++i) Char2Hex(bytes[i], out + 2 * i);
  out[count > 0 ? 2 * count : 0] = '\0';
}

bool CEncryption::Hex2Binary(const char* digits, unsigned char* out, int count) {
  for (int i = 0; i < count; ++i)
    if (!Hex2Char(digits + 2 * i, out[i])) return false;
  return true;
}

}  // namespace bw
