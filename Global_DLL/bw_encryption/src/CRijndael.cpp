/*
 * Implements Rijndael for blocks and keys of 16, 24 and 32 bytes with lookup tables, in ECB, CBC
 * and CFB mode, together with the password signature and a file format built on both. SetupKey
 * comes first: it expands the key into separate schedules for encryption and decryption and loads
 * the chain, and the ciphering and signature calls throw without it. In CBC and CFB the chain
 * carries over from one Encrypt or Decrypt call to the next, so data can be passed in pieces, and
 * ResetChain must separate independent messages.
 */
#include "Global_DLL/bw_encryption/src/CRijndael.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>

#include "Global_DLL/bw_encryption/src/CDoubleBuffering.h"
#include "Global_DLL/bw_encryption/src/CSHA.h"
#include "Global_DLL/bw_encryption/src/CTargetFile.h"
#include "Global_DLL/bw_encryption/src/RijndaelTables.h"

namespace bw {

namespace {

using rijndael::kTables;

// The text that starts every password signature. It is part of the file format of encrypted
// files and of every stored password signature: never change it.
constexpr char kSignatureText[] = "TAMBERPW";
// sizeof counts the terminator. Signature copies exactly 8 letters and puts the key directly
// behind them.
static_assert(sizeof(kSignatureText) == 9, "the signature text has 8 letters");

// Portions of the engine's own file format.
constexpr int kFileBufferSize = 1024;
// 384 is 24 blocks of 16, 16 of 24 or 12 of 32 bytes, so full portions need no padding. It must
// also stay within half of kFileBufferSize, here 512, or CDoubleBuffering throws.
constexpr int kFilePortion = 384;

// The first byte becomes the highest: 01 02 03 04 gives 0x01020304 whatever the byte order of the
// machine. StoreWord is the exact inverse.
std::uint32_t LoadWord(const unsigned char* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         p[3];
}

void StoreWord(std::uint32_t w, unsigned char* p) {
  p[0] = static_cast<unsigned char>(w >> 24);
  p[1] = static_cast<unsigned char>(w >> 16);
  p[2] = static_cast<unsigned char>(w >> 8);
  p[3] = static_cast<unsigned char>(w);
}

std::uint32_t SubWord(std::uint32_t w) {
  return rijndael::Column(kTables.S[w >> 24], kTables.S[(w >> 16) & 0xff],
                          kTables.S[(w >> 8) & 0xff], kTables.S[w & 0xff]);
}

std::uint32_t InvMixColumn(std::uint32_t w) {
  return kTables.U[0][w >> 24] ^ kTables.U[1][(w >> 16) & 0xff] ^ kTables.U[2][(w >> 8) & 0xff] ^
         kTables.U[3][w & 0xff];
}

// ShiftRows offsets of rows 1, 2 and 3.
template <int Nb>
constexpr int kShift1 = 1;
// Blocks of 4 and 6 words shift rows 1 to 3 by 1, 2 and 3 columns; blocks of 8 words shift them by
// 1, 3 and 4.
template <int Nb>
constexpr int kShift2 = Nb == 8 ? 3 : 2;
template <int Nb>
constexpr int kShift3 = Nb == 8 ? 4 : 3;

const auto* AsBytes(const char* p) { return reinterpret_cast<const unsigned char*>(p); }
auto* AsBytes(char* p) { return reinterpret_cast<unsigned char*>(p); }

}  // namespace

CRijndael::~CRijndael() {
  OPENSSL_cleanse(m_Ke, sizeof m_Ke);
  OPENSSL_cleanse(m_Kd, sizeof m_Kd);
  OPENSSL_cleanse(m_chain0, sizeof m_chain0);
  OPENSSL_cleanse(m_chain, sizeof m_chain);
}

void CRijndael::SetupKey(const char* keyData, int keyDataLength, const char* chain, int keyLength,
                         int blockSize, int mode, int padding) {
  // The argument checks come before the first assignment, so a call they reject leaves an earlier
  // set-up working.
  if (keyData == nullptr) throw std::runtime_error("FileCrypt ERROR: No Key DataSpecified!");
  if (keyDataLength < 1)
    throw std::runtime_error("FileCrypt ERROR: Key Data Length should be > 0!");
  if (keyLength != 16 && keyLength != 24 && keyLength != 32)
    throw std::runtime_error("Illegal Key Length!");
  if (blockSize != 16 && blockSize != 24 && blockSize != 32)
    throw std::runtime_error("Illegal Block Size!");
  // The cast turns a negative mode into a very large number, so one comparison rejects both ends
  // of the range.
  if (static_cast<unsigned>(mode) > CFB)
    throw std::runtime_error("FileCrypt ERROR: Illegal Operation Mode!");
  if (static_cast<unsigned>(padding) > PKCS7)
    throw std::runtime_error("FileCrypt ERROR: Illegal Padding Mode!");

  m_iMode = mode;
  m_iPadding = padding;
  std::memset(m_key, 0, sizeof m_key);
  // Key data shorter than the key length is repeated: "abcde" for a 16-byte key gives
  // "abcdeabcdeabcdea". Longer data is cut at the key length.
  for (int i = 0; i < keyLength; ++i)
    m_key[i] = static_cast<unsigned char>(keyData[i % keyDataLength]);
  m_blockSize = blockSize;
  m_keyLength = keyLength;
  // `chain` must supply at least blockSize bytes. The second copy makes the engine ready to cipher
  // without a ResetChain.
  std::memcpy(m_chain0, chain, blockSize);
  std::memcpy(m_chain, chain, blockSize);
  // The larger of key and block decides: 16 and 16 give 4 + 6 = 10 rounds, a 16-byte key with
  // 32-byte blocks gives 8 + 6 = 14.
  m_iRounds = std::max(keyLength, blockSize) / 4 + 6;
  ExpandKey();
  m_bKeyInit = true;
}

void CRijndael::ExpandKey() {
  const int nk = m_keyLength / 4;
  const int nb = m_blockSize / 4;
  // One block of round key is needed before the first round and one for each round. The largest
  // case, 8 words and 14 rounds, needs 8 * 15 = 120 words and fills `w` exactly.
  const int total = nb * (m_iRounds + 1);
  std::uint32_t w[15 * 8];
  for (int i = 0; i < nk; ++i) w[i] = LoadWord(m_key + 4 * i);
  // The constant is computed as the loop goes because wide blocks use many: a 4-word key with
  // 8-word blocks takes 29 of them.
  std::uint8_t rcon = 0x01;
  for (int i = nk; i < total; ++i) {
    std::uint32_t temp = w[i - 1];
    if (i % nk == 0) {
      // The word is rotated left by one byte before substitution, so 0x01020304 becomes
      // 0x02030401.
      temp = SubWord((temp << 8) | (temp >> 24)) ^ (std::uint32_t{rcon} << 24);
      rcon = rijndael::XTime(rcon);
    } else if (nk > 6 && i % nk == 4) {
      // Only 32-byte keys get here: they take an extra substitution halfway through each group of
      // 8 words.
      temp = SubWord(temp);
    }
    w[i] = w[i - nk] ^ temp;
  }
  for (int r = 0; r <= m_iRounds; ++r)
    for (int j = 0; j < nb; ++j) m_Ke[r][j] = w[r * nb + j];
  for (int r = 0; r <= m_iRounds; ++r) {
    for (int j = 0; j < nb; ++j) {
      // Decryption uses the round keys in reverse order. The inner ones also pass through
      // InvMixColumn because the Td tables combine that step with the substitution; the first and
      // last are applied outside it and stay as they are.
      const std::uint32_t k = m_Ke[m_iRounds - r][j];
      m_Kd[r][j] = (r == 0 || r == m_iRounds) ? k : InvMixColumn(k);
    }
  }
}

namespace {

// One block through every round. The cipher and its equivalent inverse differ only in their
// round tables, final S-box, round keys and the way the rows shift (right on decryption; adding
// Nb keeps the index positive): all chosen at compile time, so the rounds stay as tight as two
// hand-written copies.
template <int Nb, bool Inverse>
void CipherBlock(const std::uint32_t (&k)[15][8], int rounds, const unsigned char* in,
                 unsigned char* out) {
  // A right shift is written as the left shift that completes the row: for 8 words, row 2 uses 8 -
  // 3 = 5 on decryption.
  constexpr int c1 = Inverse ? Nb - kShift1<Nb> : kShift1<Nb>;
  constexpr int c2 = Inverse ? Nb - kShift2<Nb> : kShift2<Nb>;
  constexpr int c3 = Inverse ? Nb - kShift3<Nb> : kShift3<Nb>;
  const auto& tt = Inverse ? kTables.Td : kTables.Te;
  std::uint32_t s[Nb], t[Nb];
  // The whole block is loaded before any output is written, so `in` and `out` may be the same
  // buffer.
  for (int j = 0; j < Nb; ++j) s[j] = LoadWord(in + 4 * j) ^ k[0][j];
  for (int r = 1; r < rounds; ++r) {
    // New columns go to `t` because each one still reads old values from other columns of `s`.
    for (int j = 0; j < Nb; ++j)
      t[j] = tt[0][s[j] >> 24] ^ tt[1][(s[(j + c1) % Nb] >> 16) & 0xff] ^
             tt[2][(s[(j + c2) % Nb] >> 8) & 0xff] ^ tt[3][s[(j + c3) % Nb] & 0xff] ^ k[r][j];
    std::memcpy(s, t, sizeof s);
  }
  // The last round has no column mixing, so it uses the plain S-box instead of the combined
  // tables.
  const auto& S = Inverse ? kTables.Si : kTables.S;
  for (int j = 0; j < Nb; ++j)
    StoreWord(rijndael::Column(S[s[j] >> 24], S[(s[(j + c1) % Nb] >> 16) & 0xff],
                               S[(s[(j + c2) % Nb] >> 8) & 0xff], S[s[(j + c3) % Nb] & 0xff]) ^
                  k[rounds][j],
              out + 4 * j);
}

template <bool Inverse>
void CipherBlock(int blockSize, const std::uint32_t (&k)[15][8], int rounds,
                 const unsigned char* in, unsigned char* out) {
  switch (blockSize) {
    case 16:
      return CipherBlock<4, Inverse>(k, rounds, in, out);
    case 24:
      return CipherBlock<6, Inverse>(k, rounds, in, out);
    // Stands for 32, the one size left after the checks in SetupKey.
    default:
      return CipherBlock<8, Inverse>(k, rounds, in, out);
  }
}

}  // namespace

void CRijndael::EncryptBlock(const unsigned char* in, unsigned char* out) const {
  CipherBlock<false>(m_blockSize, m_Ke, m_iRounds, in, out);
}

void CRijndael::DecryptBlock(const unsigned char* in, unsigned char* out) const {
  CipherBlock<true>(m_blockSize, m_Kd, m_iRounds, in, out);
}

void CRijndael::Encrypt(const char* in, char* out, std::size_t n) {
  CheckInitialized();
  if (n == 0 || n % m_blockSize != 0) throw std::runtime_error("Illegal Block Size!");
  const std::size_t bs = m_blockSize;
  unsigned char block[32];
  for (std::size_t off = 0; off < n; off += bs) {
    const unsigned char* p = AsBytes(in + off);
    unsigned char* q = AsBytes(out + off);
    switch (m_iMode) {
      case ECB:
        EncryptBlock(p, q);
        break;
      case CBC:
        // The chain doubles as the work block: it takes the plaintext by XOR, is encrypted, and is
        // then replaced by the ciphertext for the next block.
        for (std::size_t i = 0; i < bs; ++i) m_chain[i] ^= p[i];
        EncryptBlock(m_chain, q);
        std::memcpy(m_chain, q, bs);
        break;
      default:  // CFB
        EncryptBlock(m_chain, block);
        for (std::size_t i = 0; i < bs; ++i) q[i] = block[i] ^ p[i];
        std::memcpy(m_chain, q, bs);
        break;
    }
  }
}

void CRijndael::Decrypt(const char* in, char* out, std::size_t n) {
  CheckInitialized();
  if (n == 0 || n % m_blockSize != 0) throw std::runtime_error("Illegal Block Size!");
  const std::size_t bs = m_blockSize;
  unsigned char block[32];
  unsigned char cipher[32];  // the input block, kept because input and output may be one buffer
  for (std::size_t off = 0; off < n; off += bs) {
    const unsigned char* q = AsBytes(in + off);
    unsigned char* p = AsBytes(out + off);
    switch (m_iMode) {
      case ECB:
        DecryptBlock(q, p);
        break;
      case CBC:
        std::memcpy(cipher, q, bs);
        DecryptBlock(cipher, block);
        for (std::size_t i = 0; i < bs; ++i) p[i] = block[i] ^ m_chain[i];
        std::memcpy(m_chain, cipher, bs);
        break;
      default:  // CFB
        std::memcpy(cipher, q, bs);
        // CFB also runs the cipher forwards when decrypting, since both directions XOR the data
        // with the same encrypted chain.
        EncryptBlock(m_chain, block);
        for (std::size_t i = 0; i < bs; ++i) p[i] = block[i] ^ cipher[i];
        std::memcpy(m_chain, cipher, bs);
        break;
    }
  }
}

void CRijndael::ResetChain() {
  CheckInitialized();
  std::memcpy(m_chain, m_chain0, sizeof m_chain);
}

void CRijndael::Signature(char* out) {
  CheckInitialized();
  // Constant, key, four numbers of at most 2+2+1+1 digits, terminator.
  char text[8 + 32 + 6 + 1] = {};
  std::memcpy(text, kSignatureText, 8);
  std::memcpy(text + 8, m_key, m_keyLength);
  // Block size 32, key length 32, mode 0 and padding 0 give "323200", which with the 8 letters and
  // a 32-byte key leaves one zero byte in `text`.
  const std::string numbers = std::to_string(m_blockSize) + std::to_string(m_keyLength) +
                              std::to_string(m_iMode) + std::to_string(m_iPadding);
  std::memcpy(text + 8 + m_keyLength, numbers.data(), numbers.size());
  // The text ends at its first zero byte: a key shorter than the key length hides the numbers.
  CSHA sha;
  // A 5-byte password padded with zeros is hashed as 8 + 5 = 13 bytes; a 16-byte key without
  // zeros, with 16-byte blocks, as 8 + 16 + 6 = 30.
  sha.AddData(text, static_cast<unsigned>(std::strlen(text)));
  sha.FinalDigest(out);
}

void CRijndael::CheckFilePaths(const std::string& in, const std::string& out) const {
  CheckInitialized();
  if (in == out)
    throw std::runtime_error("FileCrypt ERROR: The same File for Input and Output " + in + "!");
}

void CRijndael::EncryptFile(const std::string& in, const std::string& out) {
  TransformFile(in, out, false);
}

void CRijndael::DecryptFile(const std::string& in, const std::string& out) {
  TransformFile(in, out, true);
}

// Both directions share the file form: the 32-byte signature, then the data in portions of 384
// bytes, the last one padded on encryption.
void CRijndael::TransformFile(const std::string& in, const std::string& out, bool decrypt) {
  // Checked before either file is opened, so an engine without a key or identical paths cannot
  // touch the output.
  CheckFilePaths(in, out);
  std::ifstream input(in, std::ios::binary);
  if (!input.is_open()) throw std::runtime_error("FileCrypt ERROR: Cannot open File " + in + "!");
  CTargetFile output(out);
  if (!output.Open()) throw std::runtime_error("FileCrypt ERROR: Cannot open File " + out + "!");
  const std::string cannotWrite = "FileCrypt ERROR: Cannot write File " + out + "!";

  char signature[32];
  Signature(signature);
  if (decrypt) {
    char found[32] = {};
    // Reading the signature here also moves the stream to the data at byte 32. It must precede the
    // CDoubleBuffering object, whose constructor starts reading at once.
    input.read(found, sizeof found);
    if (input.gcount() != sizeof found || std::memcmp(found, signature, sizeof found) != 0)
      throw std::runtime_error("FileCrypt ERROR: File " + in + " cannot be Correctly Decrypted!");
  } else if (!posix::WriteAll(output.Fd(), signature, sizeof signature)) {
    throw std::runtime_error(cannotWrite);
  }
  // Clears what earlier calls left in the chain, so that a file's result does not depend on them.
  ResetChain();

  char buffer[kFileBufferSize];
  char portion[kFilePortion];
  char result[kFilePortion];
  CDoubleBuffering reader(input, buffer, kFileBufferSize, kFilePortion);
  for (;;) {
    // A 1000-byte source arrives as 384, 384 and 232 bytes. With 16-byte blocks and zero padding
    // the last becomes 240, so the encrypted file has 32 + 1008 = 1040 bytes and decrypts to 1008,
    // padding included.
    int n = reader.GetData(portion);
    if (n == 0) break;
    if (decrypt) {
      Decrypt(portion, result, n);
    } else {
      if (n < kFilePortion) n = Pad(portion, n);  // 384 is a multiple of every block size
      Encrypt(portion, result, n);
    }
    if (!posix::WriteAll(output.Fd(), result, n)) throw std::runtime_error(cannotWrite);
  }
  // The normal end of the input sets the end and fail flags, so only bad() tells a read error
  // apart. Commit runs only when every portion has been written.
  if (input.bad() || !output.Commit()) throw std::runtime_error(cannotWrite);
}

}  // namespace bw
