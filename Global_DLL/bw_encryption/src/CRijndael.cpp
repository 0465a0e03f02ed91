#include "Global_DLL/bw_encryption/src/CRijndael.h"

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
static_assert(sizeof(kSignatureText) == 9, "the signature text has 8 letters");

// Portions of the engine's own file format.
constexpr int kFileBufferSize = 1024;
constexpr int kFilePortion = 384;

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
template <int Nb>
constexpr int kShift2 = Nb == 8 ? 3 : 2;
template <int Nb>
constexpr int kShift3 = Nb == 8 ? 4 : 3;

const auto* AsBytes(const char* p) { return reinterpret_cast<const unsigned char*>(p); }
auto* AsBytes(char* p) { return reinterpret_cast<unsigned char*>(p); }

}  // namespace

void CRijndael::SetupKey(const char* keyData, int keyDataLength, const char* chain, int keyLength,
                         int blockSize, int mode, int padding) {
  if (keyData == nullptr) throw std::runtime_error("FileCrypt ERROR: No Key DataSpecified!");
  if (keyDataLength < 1)
    throw std::runtime_error("FileCrypt ERROR: Key Data Length should be > 0!");
  if (keyLength != 16 && keyLength != 24 && keyLength != 32)
    throw std::runtime_error("Illegal Key Length!");
  if (blockSize != 16 && blockSize != 24 && blockSize != 32)
    throw std::runtime_error("Illegal Block Size!");
  if (static_cast<unsigned>(mode) > CFB)
    throw std::runtime_error("FileCrypt ERROR: Illegal Operation Mode!");
  if (static_cast<unsigned>(padding) > PKCS7)
    throw std::runtime_error("FileCrypt ERROR: Illegal Padding Mode!");

  m_iMode = mode;
  m_iPadding = padding;
  std::memset(m_key, 0, sizeof m_key);
  for (int i = 0; i < keyLength; ++i)
    m_key[i] = static_cast<unsigned char>(keyData[i % keyDataLength]);
  m_blockSize = blockSize;
  m_keyLength = keyLength;
  std::memcpy(m_chain0, chain, blockSize);
  std::memcpy(m_chain, chain, blockSize);
  m_iRounds = std::max(keyLength, blockSize) / 4 + 6;
  ExpandKey();
  m_bKeyInit = true;
}

void CRijndael::ExpandKey() {
  const int nk = m_keyLength / 4;
  const int nb = m_blockSize / 4;
  const int total = nb * (m_iRounds + 1);
  std::uint32_t w[15 * 8];
  for (int i = 0; i < nk; ++i) w[i] = LoadWord(m_key + 4 * i);
  std::uint8_t rcon = 0x01;
  for (int i = nk; i < total; ++i) {
    std::uint32_t temp = w[i - 1];
    if (i % nk == 0) {
      temp = SubWord((temp << 8) | (temp >> 24)) ^ (std::uint32_t{rcon} << 24);
      rcon = rijndael::XTime(rcon);
    } else if (nk > 6 && i % nk == 4) {
      temp = SubWord(temp);
    }
    w[i] = w[i - nk] ^ temp;
  }
  for (int r = 0; r <= m_iRounds; ++r)
    for (int j = 0; j < nb; ++j) m_Ke[r][j] = w[r * nb + j];
  for (int r = 0; r <= m_iRounds; ++r) {
    for (int j = 0; j < nb; ++j) {
      const std::uint32_t k = m_Ke[m_iRounds - r][j];
      m_Kd[r][j] = (r == 0 || r == m_iRounds) ? k : InvMixColumn(k);
    }
  }
}

template <int Nb>
void CRijndael::EncryptBlockN(const unsigned char* in, unsigned char* out) const {
  constexpr int c1 = kShift1<Nb>, c2 = kShift2<Nb>, c3 = kShift3<Nb>;
  const auto& te = kTables.Te;
  std::uint32_t s[Nb], t[Nb];
  for (int j = 0; j < Nb; ++j) s[j] = LoadWord(in + 4 * j) ^ m_Ke[0][j];
  for (int r = 1; r < m_iRounds; ++r) {
    for (int j = 0; j < Nb; ++j)
      t[j] = te[0][s[j] >> 24] ^ te[1][(s[(j + c1) % Nb] >> 16) & 0xff] ^
             te[2][(s[(j + c2) % Nb] >> 8) & 0xff] ^ te[3][s[(j + c3) % Nb] & 0xff] ^ m_Ke[r][j];
    std::memcpy(s, t, sizeof s);
  }
  const auto& S = kTables.S;
  for (int j = 0; j < Nb; ++j)
    StoreWord(rijndael::Column(S[s[j] >> 24], S[(s[(j + c1) % Nb] >> 16) & 0xff],
                               S[(s[(j + c2) % Nb] >> 8) & 0xff], S[s[(j + c3) % Nb] & 0xff]) ^
                  m_Ke[m_iRounds][j],
              out + 4 * j);
}

template <int Nb>
void CRijndael::DecryptBlockN(const unsigned char* in, unsigned char* out) const {
  // Columns shift right on decryption; adding Nb keeps the index positive.
  constexpr int c1 = Nb - kShift1<Nb>, c2 = Nb - kShift2<Nb>, c3 = Nb - kShift3<Nb>;
  const auto& td = kTables.Td;
  std::uint32_t s[Nb], t[Nb];
  for (int j = 0; j < Nb; ++j) s[j] = LoadWord(in + 4 * j) ^ m_Kd[0][j];
  for (int r = 1; r < m_iRounds; ++r) {
    for (int j = 0; j < Nb; ++j)
      t[j] = td[0][s[j] >> 24] ^ td[1][(s[(j + c1) % Nb] >> 16) & 0xff] ^
             td[2][(s[(j + c2) % Nb] >> 8) & 0xff] ^ td[3][s[(j + c3) % Nb] & 0xff] ^ m_Kd[r][j];
    std::memcpy(s, t, sizeof s);
  }
  const auto& Si = kTables.Si;
  for (int j = 0; j < Nb; ++j)
    StoreWord(rijndael::Column(Si[s[j] >> 24], Si[(s[(j + c1) % Nb] >> 16) & 0xff],
                               Si[(s[(j + c2) % Nb] >> 8) & 0xff], Si[s[(j + c3) % Nb] & 0xff]) ^
                  m_Kd[m_iRounds][j],
              out + 4 * j);
}

void CRijndael::EncryptBlock(const unsigned char* in, unsigned char* out) const {
  switch (m_blockSize) {
    case 16:
      return EncryptBlockN<4>(in, out);
    case 24:
      return EncryptBlockN<6>(in, out);
    default:
      return EncryptBlockN<8>(in, out);
  }
}

void CRijndael::DecryptBlock(const unsigned char* in, unsigned char* out) const {
  switch (m_blockSize) {
    case 16:
      return DecryptBlockN<4>(in, out);
    case 24:
      return DecryptBlockN<6>(in, out);
    default:
      return DecryptBlockN<8>(in, out);
  }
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
  const std::string numbers = std::to_string(m_blockSize) + std::to_string(m_keyLength) +
                              std::to_string(m_iMode) + std::to_string(m_iPadding);
  std::memcpy(text + 8 + m_keyLength, numbers.data(), numbers.size());
  // The text ends at its first zero byte: a key shorter than the key length hides the numbers.
  CSHA sha;
  sha.AddData(text, static_cast<unsigned>(std::strlen(text)));
  sha.FinalDigest(out);
}

void CRijndael::CheckFilePaths(const std::string& in, const std::string& out) const {
  CheckInitialized();
  if (in == out)
    throw std::runtime_error("FileCrypt ERROR: The same File for Input and Output " + in + "!");
}

void CRijndael::EncryptFile(const std::string& in, const std::string& out) {
  CheckFilePaths(in, out);
  std::ifstream input(in, std::ios::binary);
  if (!input.is_open()) throw std::runtime_error("FileCrypt ERROR: Cannot open File " + in + "!");
  CTargetFile output(out);
  if (!output.Open()) throw std::runtime_error("FileCrypt ERROR: Cannot open File " + out + "!");
  const std::string cannotWrite = "FileCrypt ERROR: Cannot write File " + out + "!";

  char signature[32];
  Signature(signature);
  if (!posix::WriteAll(output.Fd(), signature, sizeof signature))
    throw std::runtime_error(cannotWrite);
  ResetChain();

  char buffer[kFileBufferSize];
  char portion[kFilePortion];
  char cipher[kFilePortion];
  CDoubleBuffering reader(input, buffer, kFileBufferSize, kFilePortion);
  for (;;) {
    int n = reader.GetData(portion);
    if (n == 0) break;
    if (n < kFilePortion) n = Pad(portion, n);  // 384 is a multiple of every block size
    Encrypt(portion, cipher, n);
    if (!posix::WriteAll(output.Fd(), cipher, n)) throw std::runtime_error(cannotWrite);
  }
  if (input.bad() || !output.Commit()) throw std::runtime_error(cannotWrite);
}

void CRijndael::DecryptFile(const std::string& in, const std::string& out) {
  CheckFilePaths(in, out);
  std::ifstream input(in, std::ios::binary);
  if (!input.is_open()) throw std::runtime_error("FileCrypt ERROR: Cannot open File " + in + "!");
  CTargetFile output(out);
  if (!output.Open()) throw std::runtime_error("FileCrypt ERROR: Cannot open File " + out + "!");
  const std::string cannotWrite = "FileCrypt ERROR: Cannot write File " + out + "!";

  char expected[32];
  Signature(expected);
  char found[32] = {};
  input.read(found, sizeof found);
  if (input.gcount() != sizeof found || std::memcmp(found, expected, sizeof found) != 0)
    throw std::runtime_error("FileCrypt ERROR: File " + in + " cannot be Correctly Decrypted!");
  ResetChain();

  char buffer[kFileBufferSize];
  char portion[kFilePortion];
  char plain[kFilePortion];
  CDoubleBuffering reader(input, buffer, kFileBufferSize, kFilePortion);
  for (;;) {
    const int n = reader.GetData(portion);
    if (n == 0) break;
    Decrypt(portion, plain, n);
    if (!posix::WriteAll(output.Fd(), plain, n)) throw std::runtime_error(cannotWrite);
  }
  if (input.bad() || !output.Commit()) throw std::runtime_error(cannotWrite);
}

}  // namespace bw
