#include "Global_DLL/bw_encryption/src/CDoubleBuffering.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace bw {

CDoubleBuffering::CDoubleBuffering(std::ifstream& in, char* buffer, int m_iSize, int iDataLen)
    : m_in(in), m_buffer(buffer), m_iSize(m_iSize), m_iHalfSize(m_iSize / 2), m_iDataLen(iDataLen) {
  if (m_iSize % 2 != 0)
    throw std::runtime_error("CDoubleBuffering: m_iSize should be Even Number!");
  if (!m_in.is_open() || m_in.bad())
    throw std::runtime_error("CDoubleBuffering: Referenced File not Opened or in Bad State!");
  if (iDataLen < 1 || iDataLen > m_iHalfSize)
    throw std::runtime_error("CDoubleBuffering: Illegal Construction Data!");
  ReadHalf();
}

void CDoubleBuffering::ReadHalf() {
  // Valid data always ends on a half boundary until the stream ends, so the write position is
  // the start of a half.
  const int end = (m_iPos + m_iAvailable) % m_iSize;
  m_in.read(m_buffer + end, m_iHalfSize);
  const int got = static_cast<int>(m_in.gcount());
  m_iAvailable += got;
  if (got < m_iHalfSize) m_bStreamEnd = true;
}

int CDoubleBuffering::GetData(char* out, int length) {
  if (length == -1) length = m_iDataLen;
  if (length < 1 || length > m_iHalfSize)
    throw std::runtime_error("CDoubleBuffering::GetData(): Illegal iDataLen!");
  if (m_bEOF) return 0;
  // A length of at most half the buffer means the half about to be refilled is consumed.
  if (m_iAvailable < length && !m_bStreamEnd) ReadHalf();
  const int n = std::min(length, m_iAvailable);
  const int first = std::min(n, m_iSize - m_iPos);
  std::memcpy(out, m_buffer + m_iPos, first);
  std::memcpy(out + first, m_buffer, n - first);
  m_iPos = (m_iPos + n) % m_iSize;
  m_iAvailable -= n;
  if (n < length) m_bEOF = true;
  return n;
}

}  // namespace bw
