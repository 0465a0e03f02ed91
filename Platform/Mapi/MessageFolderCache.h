// Which folder holds each of the messages the store listed, opened or saved last (message id ->
// folder id), at most a few thousand of them. The store looks a message it does not find here up
// on the disk, so a mailbox of any size costs the same memory; an entry may be stale, and the
// store checks the file before it trusts one.
#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <unordered_map>

#include "Platform/Com/Guid.h"

namespace platform::mapi {

class MessageFolderCache {
 public:
  explicit MessageFolderCache(std::size_t limit = 4096) : m_limit(limit) {}

  std::optional<GUID> Find(const GUID& message) const;
  // Remembers where `message` is; the entry remembered longest ago goes when the cache is full.
  void Set(const GUID& message, const GUID& folder);
  void Erase(const GUID& message);
  std::size_t size() const { return m_folders.size(); }
  void SetLimit(std::size_t limit);

 private:
  void EvictBeyondLimit();
  struct Hash {
    std::size_t operator()(const GUID& guid) const noexcept;
  };
  std::size_t m_limit;
  std::unordered_map<GUID, GUID, Hash> m_folders;
  // Messages in the order they were first set; one erased since, or set again, may stay here
  // (its place then goes early, which costs a look on the disk, never a wrong answer).
  std::deque<GUID> m_order;
};

}  // namespace platform::mapi
