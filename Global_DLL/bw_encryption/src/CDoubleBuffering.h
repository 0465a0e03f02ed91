// Reads a stream in portions through a caller's buffer used as two halves of a ring: one half is
// refilled from the stream while the other is still being handed out. Does not own the stream or
// the buffer; both must outlive the object. Not exported; one thread at a time.
#pragma once

#include <fstream>

namespace bw {

class CDoubleBuffering {
 public:
  // Raises "CDoubleBuffering: m_iSize should be Even Number!" for an odd size, "CDoubleBuffering:
  // Referenced File not Opened or in Bad State!" for a stream that is not open or bad, and
  // "CDoubleBuffering: Illegal Construction Data!" for a portion length outside 1..m_iSize/2.
  // Reads the first half of the buffer.
  CDoubleBuffering(std::ifstream& in, char* buffer, int m_iSize, int iDataLen);

  // Copies the next `length` bytes of the stream (-1: the portion length of construction) to `out`
  // and returns how many were copied: `length`, or what was left at the end of the stream, after
  // which every call returns 0. Raises "CDoubleBuffering::GetData(): Illegal iDataLen!" for a
  // length outside 1..m_iSize/2.
  int GetData(char* out, int length = -1);

 private:
  // Reads the half that follows the valid data; the caller has made sure it is consumed.
  void ReadHalf();

  std::ifstream& m_in;
  char* m_buffer;
  int m_iSize;
  int m_iHalfSize;
  int m_iDataLen;
  int m_iPos = 0;        // next byte to hand out
  int m_iAvailable = 0;  // valid bytes from m_iPos on, possibly wrapping into the first half
  bool m_bStreamEnd = false;
  bool m_bEOF = false;
};

}  // namespace bw
