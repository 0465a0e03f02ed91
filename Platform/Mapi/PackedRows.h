// Table rows kept packed one after another in one block: a contents table of a large folder keeps
// a few values per message (its columns and sort keys), and as maps each would cost a few
// hundred bytes of node and block overhead beside the values themselves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Platform/Mapi/MessageData.h"

namespace platform::mapi {

class PackedRows {
 public:
  std::size_t size() const { return m_starts.size(); }
  void clear();
  void Append(const PropertyMap& row);
  // Row `index` as it was appended (the values' code pages included).
  PropertyMap At(std::size_t index) const;

 private:
  std::vector<std::uint8_t> m_bytes;
  std::vector<std::size_t> m_starts;  // where each row begins in m_bytes
};

}  // namespace platform::mapi
