#include "Platform/Mapi/MessageFolderCache.h"

#include <cstdint>
#include <cstring>

namespace platform::mapi {

std::size_t MessageFolderCache::Hash::operator()(const GUID& guid) const noexcept {
  std::uint64_t halves[2];
  static_assert(sizeof(halves) == sizeof(GUID));
  std::memcpy(halves, &guid, sizeof(halves));
  // Store ids are random, but a GUID from elsewhere may differ in a few bytes only: mix both.
  return static_cast<std::size_t>((halves[0] ^ (halves[1] * 0x9E3779B97F4A7C15ULL)) *
                                  0xBF58476D1CE4E5B9ULL);
}

std::optional<GUID> MessageFolderCache::Find(const GUID& message) const {
  auto found = m_folders.find(message);
  if (found == m_folders.end()) return std::nullopt;
  return found->second;
}

void MessageFolderCache::Set(const GUID& message, const GUID& folder) {
  auto [entry, inserted] = m_folders.try_emplace(message, folder);
  if (!inserted) {
    entry->second = folder;
    return;
  }
  m_order.push_back(message);
  EvictBeyondLimit();
}

void MessageFolderCache::SetLimit(std::size_t limit) {
  m_limit = limit;
  EvictBeyondLimit();
}

void MessageFolderCache::EvictBeyondLimit() {
  // Stale places are dropped with the oldest entries, so the order stays bounded as well.
  while (m_folders.size() > m_limit || m_order.size() > 2 * m_limit) {
    m_folders.erase(m_order.front());
    m_order.pop_front();
  }
}

void MessageFolderCache::Erase(const GUID& message) { m_folders.erase(message); }

}  // namespace platform::mapi
