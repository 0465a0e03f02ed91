// Rijndael as submitted for the Advanced Encryption Standard: key and block of 16, 24 or 32 bytes
// chosen independently (a 16-byte block is AES), in ECB, CBC or CFB mode over whole blocks, with
// zero, blank or count padding. Round keys and tables are fixed after SetupKey, so no memory is
// allocated per block. Not exported; one thread at a time.
#pragma once

#include <cstdint>

#include "Global_DLL/bw_encryption/src/IMethod.h"

namespace bw {

class CRijndael : public IMethod {
 public:
  CRijndael() = default;
  // Wipes the round keys and chain blocks as well.
  ~CRijndael() override;

  // Checks and installs the key, the initial chain and the modes. The key is `keyLength` bytes
  // taken by cycling through the `keyDataLength` bytes of `keyData`; `chain` must hold
  // `blockSize` bytes. Raises, in this order of checks, "FileCrypt ERROR: No Key DataSpecified!",
  // "FileCrypt ERROR: Key Data Length should be > 0!", "Illegal Key Length!", "Illegal Block
  // Size!", "FileCrypt ERROR: Illegal Operation Mode!", "FileCrypt ERROR: Illegal Padding Mode!";
  // a failed check leaves the engine as it was.
  void SetupKey(const char* keyData, int keyDataLength, const char* chain, int keyLength,
                int blockSize, int mode, int padding);

  // The signature is the SHA-256 digest of a fixed 8-letter text, the key and the decimal block
  // size, key length, mode and padding, cut at the first zero byte of that text.
  void Signature(char* out) override;
  // Raise "Illegal Block Size!" for a count of 0 or one that is not a multiple of the block
  // size, before touching the chain.
  void Encrypt(const char* in, char* out, std::size_t n) override;
  void Decrypt(const char* in, char* out, std::size_t n) override;
  // Raise "FileCrypt ERROR: The same File for Input and Output <path>!" for one path, "FileCrypt
  // ERROR: Cannot open File <path>!" when a file does not open, "FileCrypt ERROR: Cannot write
  // File <path>!" when the output cannot be completed (it is then not left behind), and
  // DecryptFile "FileCrypt ERROR: File <path> cannot be Correctly Decrypted!" when the input does
  // not start with this engine's signature. Padding is not removed on decryption.
  void EncryptFile(const std::string& in, const std::string& out) override;
  void DecryptFile(const std::string& in, const std::string& out) override;
  void ResetChain() override;

  int Rounds() const { return m_iRounds; }

 private:
  void EncryptBlock(const unsigned char* in, unsigned char* out) const;
  void DecryptBlock(const unsigned char* in, unsigned char* out) const;
  void ExpandKey();
  void CheckFilePaths(const std::string& in, const std::string& out) const;
  void TransformFile(const std::string& in, const std::string& out, bool decrypt);

  std::uint32_t m_Ke[15][8] = {};  // encryption round keys, one word per column
  std::uint32_t m_Kd[15][8] = {};  // decryption round keys (equivalent inverse cipher)
  int m_iRounds = 0;
  unsigned char m_chain0[32] = {};
  unsigned char m_chain[32] = {};
};

}  // namespace bw
