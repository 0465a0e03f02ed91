// The interface of a cipher engine of the encryption library, and the state every engine shares:
// whether a key is set up, block size, key length, operation and padding mode, and the key.
// Engines raise std::runtime_error with the library's message texts; they catch nothing.
// Not exported; an engine is used by one thread at a time.
#pragma once

#include <string>

namespace bw {

class IMethod {
 public:
  enum Mode { ECB = 0, CBC = 1, CFB = 2 };
  enum Padding { ZEROES = 0, BLANKS = 1, PKCS7 = 2 };

  // Wipes the key: engines must not leave key material in freed memory.
  virtual ~IMethod();

  // Writes the 32-byte password signature of the current key and set-up into `out`.
  virtual void Signature(char* out) = 0;
  // Encrypt or decrypt `n` bytes (a positive multiple of the block size) from `in` to `out`,
  // carrying the chain over to the next call in CBC and CFB mode.
  virtual void Encrypt(const char* in, char* out, std::size_t n) = 0;
  virtual void Decrypt(const char* in, char* out, std::size_t n) = 0;
  // File to file in the engine's own format: the signature, then the ciphertext of the input.
  virtual void EncryptFile(const std::string& in, const std::string& out) = 0;
  virtual void DecryptFile(const std::string& in, const std::string& out) = 0;
  // Current chain := initial chain.
  virtual void ResetChain() = 0;

  // target := target XOR data over one block.
  void XorChain(char* target, const char* data) const;
  // Pads the `length` bytes of `buffer` to the next multiple of the block size by the padding
  // mode and returns the padded length; a multiple is returned unchanged. `buffer` must have
  // room for one block less one byte beyond the data.
  int Pad(char* buffer, int length) const;

  int BlockSize() const { return m_blockSize; }

 protected:
  // Raises the "not Initialized" error unless a key is set up.
  void CheckInitialized() const;

  bool m_bKeyInit = false;
  int m_blockSize = 16;
  int m_keyLength = 16;
  int m_iMode = ECB;
  int m_iPadding = ZEROES;
  unsigned char m_key[32] = {};
};

}  // namespace bw
