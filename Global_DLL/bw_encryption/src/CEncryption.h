// bw::CEncryption: password-keyed encryption of buffers with the library's Rijndael engine, the
// 32-byte password signature, and the 64-byte header of encrypted files.
//
// The key is the UTF-8 form of the password padded with zero bytes to 32; there is no key
// derivation. A strength of 16, 24 or 32 bytes sets key data length, key length and block size
// alike (24 and 32 are Rijndael with 192- and 256-bit blocks, not AES).
//
// Calling order: SetPassword, then SetAESParams (or SetPreSetParemeters, or a header read), then
// ResetChain with Encrypt/Decrypt, or Signature. Copies share one engine; it is freed after the
// last object that uses it. An object is used by one thread at a time.
#pragma once

#include <memory>

#include "Global_DLL/bw_encryption/src/BWEncryptionExport.h"

namespace bw {

class IMethod;

class BW_ENCRYPTION_API CEncryption {
 public:
  // The most UTF-8 bytes a password or passcode may have: the key length.
  static constexpr unsigned int kMaxPasswordBytes = 32;
  static constexpr unsigned int kHeaderSize = 64;

  CEncryption();
  // Copy method, key, last error text and strength, and share the source's engine.
  CEncryption(const CEncryption& other);
  CEncryption& operator=(const CEncryption& other);
  virtual ~CEncryption();  // wipes the key field

  // Method 0, empty last error text.
  void SetDefault();
  void SetMethod(int method);
  // Sets the key from a zero-terminated UTF-16 password. A password whose UTF-8 form is longer
  // than 32 bytes (or a null pointer) is refused: false, and the key stays as it was. The flag
  // has no effect. The new key reaches the engine with the next SetAESParams.
  bool SetPassword(const char16_t* password, bool unused = false);
  // The UTF-8 bytes of the password the key was set from. The engine keys only from as many
  // bytes as the strength: a longer password is refused by the services (it would match every
  // password that shares those first bytes).
  unsigned int GetPasswordLength() const;
  // 16, 24 or 32 give that value three times; anything else the defaults 32, 32 and 16.
  static void GetKeyStrengthData(int strength, int& keyDataLength, int& keyLength, int& blockSize);
  // Creates the engine if there is none and sets it up with the key, the zero initial chain, ECB
  // and zero padding. Errors of the set-up ("Illegal Key Length!", ...) reach the caller as
  // std::runtime_error. The strength index becomes 0, 1 or 2 for a key data length of 16, 24 or
  // 32, and 0 for any other.
  void SetAESParams(int keyDataLength, int keyLength, int blockSize);
  // Index 0, 1 or 2: sets up the engine with 16, 24 or 32 bytes; true. Anything else: false and
  // nothing changes.
  bool SetPreSetParemeters(int index);

  // Encrypts *length bytes of `input` into `output`. When chunkSize is not 0 and *length is below
  // it, `input` is first zero-padded in place to the next multiple of the block size, so it must
  // have room for up to one block less one byte beyond the data. On success *length holds the
  // count written to `output`. On failure (engine error, no engine) false, the message kept in
  // the last error text.
  bool Encrypt(char* input, char* output, unsigned int* length, unsigned int chunkSize);
  // Decrypts `length` bytes, a positive multiple of the block size; padding is not removed.
  // Failures as in Encrypt.
  bool Decrypt(const char* input, char* output, unsigned int length);
  // Engine's chain := initial chain; does nothing before the engine exists.
  void ResetChain();
  // The 32-byte password signature of the current key and set-up. Raises std::runtime_error
  // before the engine exists.
  void Signature(char* out);
  // SHA-256 of a zero-terminated 8-bit text; an empty text raises the digest's error.
  void SHASignature(char* out, const char* text);
  // Copies the fixed text "GetLastError() method still not implemented!" cut to `capacity`
  // characters, terminator included. The last error text is given by LastErrorText.
  void GetLastError(char16_t* buffer, unsigned int capacity);
  // The message of the engine error that made the latest Encrypt or Decrypt fail.
  const char* LastErrorText() const { return m_szLastError; }
  // Block size of the engine, 0 before it exists.
  int GetBlockSize() const;
  // 0, 1 or 2 for a strength of 16, 24 or 32 bytes.
  int GetKeyStrengthIndex() const { return m_iKeyStrength; }

  // The 32 zero bytes every engine starts its chain from.
  static const char* sm_chain0();
  // Two upper-case hexadecimal digits and a terminator (3 bytes).
  static void Char2Hex(unsigned char value, char* out);
  // Two digits '0'-'9' or 'A'-'F'; false for any other character.
  static bool Hex2Char(const char* digits, unsigned char& value);
  // Two digits per byte and a terminator; a count of 0 or less gives the empty text.
  static void Binary2Hex(const unsigned char* bytes, int count, char* out);
  // `count` bytes from twice as many digits; false at the first invalid digit, the bytes before
  // it already written.
  static bool Hex2Binary(const char* digits, unsigned char* out, int count);

  // The encrypted-file header: "TENC", three zero bytes, the strength index, the plaintext size
  // (64-bit little-endian), 16 zero bytes, the password signature. File arguments are open
  // POSIX file descriptors.

  // Fills the first 64 bytes of `buffer` for this object's strength and key; returns 64.
  unsigned int WriteFileHeader(unsigned char* buffer, unsigned int length, long long size);
  // Writes the header at the start of the file; false with errno set when the write failed.
  bool WriteFileHeader(int file, long long size);
  // Checks a 64-byte header and sets up the engine from the strength it records; 0 accepted, 1 not
  // a header (also a strength byte other than 0, 1, 2, which leaves the set-up as it was), 2 wrong
  // password.
  // The size is set from the header also when 2 is returned.
  int UpdateEngineFromBuffer(unsigned char* buffer, unsigned int length, long long& size);
  // Reads the header from the start of the file: 1 when fewer than 64 bytes arrive. With
  // `check`, runs UpdateEngineFromBuffer and returns its result. On 0 the file stands at byte 64.
  int ReadFileHeader(int file, long long& size, bool check);
  // Moves the file to byte 64; false when that fails.
  bool ReadFileHeaderSkip(int file);
  unsigned int GetHeaderSize() const { return kHeaderSize; }

 private:
  struct EngineHolder;
  IMethod& Engine() const;

  int m_iMethod = 0;
  unsigned char m_key[32] = {};
  // Shared by copies, so that the engine lives until the last of them is gone.
  std::shared_ptr<EngineHolder> m_pEngine;
  char m_szLastError[260] = {};
  int m_iKeyStrength = 0;
};

}  // namespace bw
