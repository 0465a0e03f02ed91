/*
 * Packs each identifier as the length of the prefix it shares with the first one plus its
 * remaining bytes, and rebuilds it from both.
 */
#include "TamberAddIn/EntryIdList.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

void CEntryIdList::Append(std::span<const std::uint8_t> id) {
  if (m_ends.empty()) m_first.assign(id.begin(), id.end());
  // The length is stored in one byte, so at most 255 bytes count as shared.
  const std::size_t most = std::min({id.size(), m_first.size(),
                                     std::size_t{std::numeric_limits<std::uint8_t>::max()}});
  const std::size_t shared = static_cast<std::size_t>(
      std::mismatch(id.begin(), id.begin() + static_cast<std::ptrdiff_t>(most), m_first.begin())
          .first -
      id.begin());
  // Checked before m_bytes grows, because the new end must fit the 32-bit offsets.
  if (m_bytes.size() + 1 + id.size() - shared > std::numeric_limits<std::uint32_t>::max())
    throw std::length_error("entry id list");
  m_bytes.push_back(static_cast<std::uint8_t>(shared));
  m_bytes.insert(m_bytes.end(), id.begin() + static_cast<std::ptrdiff_t>(shared), id.end());
  m_ends.push_back(static_cast<std::uint32_t>(m_bytes.size()));
}

// `index` must be below size(). Two 24-byte ids differing in their last 4 bytes take 1 and 5 bytes
// in m_bytes.
std::vector<std::uint8_t> CEntryIdList::At(std::size_t index) const {
  const std::size_t begin = index == 0 ? 0 : m_ends[index - 1];
  const std::size_t shared = m_bytes[begin];
  std::vector<std::uint8_t> id(m_first.begin(),
                               m_first.begin() + static_cast<std::ptrdiff_t>(shared));
  id.insert(id.end(), m_bytes.begin() + static_cast<std::ptrdiff_t>(begin + 1),
            m_bytes.begin() + static_cast<std::ptrdiff_t>(m_ends[index]));
  return id;
}
