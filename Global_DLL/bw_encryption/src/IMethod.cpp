/*
 * Supplies what the cipher engines share: wiping the key, refusing work before a key is set up,
 * chaining a block and filling up the last one.
 */
#include "Global_DLL/bw_encryption/src/IMethod.h"

#include <openssl/crypto.h>

#include <cstring>
#include <stdexcept>

namespace bw {

IMethod::~IMethod() { OPENSSL_cleanse(m_key, sizeof m_key); }

void IMethod::CheckInitialized() const {
  if (!m_bKeyInit)
    throw std::runtime_error("FileCrypt ERROR: Encryption/Decryption Object not Initialized!");
}

void IMethod::XorChain(char* target, const char* data) const {
  CheckInitialized();
  for (int i = 0; i < m_blockSize; ++i) target[i] ^= data[i];
}

int IMethod::Pad(char* buffer, int length) const {
  CheckInitialized();
  const int rest = length % m_blockSize;
  if (rest == 0) return length;  // a padding block is never added
  // With 16-byte blocks, 20 bytes leave a rest of 4: 12 are added and 32 is returned.
  const int p = m_blockSize - rest;
  const int value = m_iPadding == ZEROES ? 0 : m_iPadding == BLANKS ? ' ' : p;
  std::memset(buffer + length, value, p);
  return length + p;
}

}  // namespace bw
