// The encrypted-file header members of bw::CEncryption: the file format's 64 bytes at the start of
// every encrypted file.
#include <cstring>

#include "Global_DLL/bw_encryption/src/CEncryption.h"
#include "Global_DLL/bw_encryption/src/PosixFile.h"

namespace bw {

namespace {
constexpr unsigned char kMagic[4] = {'T', 'E', 'N', 'C'};
constexpr int kStrengthOffset = 7;
constexpr int kSizeOffset = 8;
constexpr int kSignatureOffset = 32;
}  // namespace

unsigned int CEncryption::WriteFileHeader(unsigned char* buffer, unsigned int /*length*/,
                                          long long size) {
  std::memset(buffer, 0, kHeaderSize);
  std::memcpy(buffer, kMagic, sizeof kMagic);
  buffer[kStrengthOffset] = static_cast<unsigned char>(m_iKeyStrength);
  const auto value = static_cast<unsigned long long>(size);
  for (int i = 0; i < 8; ++i)
    buffer[kSizeOffset + i] = static_cast<unsigned char>(value >> (8 * i));
  Signature(reinterpret_cast<char*>(buffer + kSignatureOffset));
  return kHeaderSize;
}

bool CEncryption::WriteFileHeader(int file, long long size) {
  unsigned char header[kHeaderSize];
  WriteFileHeader(header, sizeof header, size);
  return posix::Seek(file, 0) && posix::WriteAll(file, header, sizeof header);
}

int CEncryption::UpdateEngineFromBuffer(unsigned char* buffer, unsigned int /*length*/,
                                        long long& size) {
  if (std::memcmp(buffer, kMagic, sizeof kMagic) != 0) return 1;
  // Bytes 4, 5 and 16-31 are not examined: files in the field may carry anything there.
  if (buffer[6] != 0) return 1;
  unsigned long long value = 0;
  for (int i = 7; i >= 0; --i) value = (value << 8) | buffer[kSizeOffset + i];
  size = static_cast<long long>(value);
  const int index = buffer[kStrengthOffset];
  // Only 0, 1 and 2 are strengths of the format; checking a signature under whatever set-up came
  // before would decrypt garbage.
  if (index > 2) return 1;
  const int strength = 16 + 8 * index;
  m_iKeyStrength = index;
  m_iMethod = 0;
  SetAESParams(strength, strength, strength);
  char signature[32];
  Signature(signature);
  return std::memcmp(signature, buffer + kSignatureOffset, sizeof signature) == 0 ? 0 : 2;
}

int CEncryption::ReadFileHeader(int file, long long& size, bool check) {
  unsigned char header[kHeaderSize];
  if (!posix::Seek(file, 0)) return 1;
  const long long got = posix::ReadUpTo(file, header, sizeof header);
  if (got < 0) return 1;
  if (got < static_cast<long long>(sizeof header)) {
    posix::Seek(file, 0);
    return 1;
  }
  if (check) {
    const int result = UpdateEngineFromBuffer(header, sizeof header, size);
    if (result != 0) return result;
  }
  return ReadFileHeaderSkip(file) ? 0 : 1;
}

bool CEncryption::ReadFileHeaderSkip(int file) { return posix::Seek(file, kHeaderSize); }

}  // namespace bw
