// The entry identifiers of a folder walk, packed one after another in one block. The ids of one
// store mostly differ only in their last bytes (the object's own part), so each keeps just what
// follows the part it shares with the first id: a folder of 100,000 messages costs about 20 bytes
// a message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

class CEntryIdList {
 public:
  std::size_t size() const { return m_ends.size(); }
  void Append(std::span<const std::uint8_t> id);
  // Identifier `index` as it was appended.
  std::vector<std::uint8_t> At(std::size_t index) const;

 private:
  std::vector<std::uint8_t> m_first;  // the first id, whose leading bytes the others share
  // Per id: one byte saying how many leading bytes it shares with the first id, then the rest.
  std::vector<std::uint8_t> m_bytes;
  std::vector<std::uint32_t> m_ends;  // where each id ends in m_bytes
};
