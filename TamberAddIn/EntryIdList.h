// The entry identifiers of a folder walk, packed one after another in one block: a folder of
// 100,000 messages costs its identifiers' bytes and an offset each, not a MAPI row apiece.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

class CEntryIdList {
 public:
  std::size_t size() const { return m_ends.size(); }
  void Append(std::span<const std::uint8_t> id) {
    m_bytes.insert(m_bytes.end(), id.begin(), id.end());
    m_ends.push_back(m_bytes.size());
  }
  std::span<const std::uint8_t> operator[](std::size_t index) const {
    const std::size_t begin = index == 0 ? 0 : m_ends[index - 1];
    return {m_bytes.data() + begin, m_ends[index] - begin};
  }

 private:
  std::vector<std::uint8_t> m_bytes;
  std::vector<std::size_t> m_ends;  // where each identifier ends in m_bytes
};
