// Mail shaped like real mail for runs over many messages: subjects and bodies from a vocabulary
// (compressible, not repetitive), bodies of |minBody| to |maxBody| bytes, one message in five
// with a binary attachment of 20-200 KB, and every |largeEvery|-th message (0: none) with a
// 2 MB attachment. Each subject carries the message's number ("#17"), so that a test can tell
// messages apart. Deterministic for a seed.
#pragma once

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "Platform/Com/Guid.h"

namespace tamber::test {

struct MailShape {
  size_t minBody = 2 * 1024;
  size_t maxBody = 40 * 1024;
  int attachmentEvery = 5;
  int largeEvery = 0;
};

class MailGenerator {
 public:
  // Writes into the folder |folder| of the default store of the profile.
  MailGenerator(const std::filesystem::path& profile, unsigned seed);
  ~MailGenerator();

  // |count| new messages numbered from |first|; their ids.
  std::vector<GUID> Generate(int first, int count, const MailShape& shape);
  // Inbox of the default store.
  GUID Inbox() const { return m_inbox; }
  // The delivery time (FILETIME count, UTC) of message |number|: hourly from 2024-01-17 21:20.
  static ULONGLONG DeliveryTime(int number);

 private:
  std::u16string Words(size_t size);

  struct State;
  State* m_state;
  GUID m_inbox{};
  std::mt19937 m_random;
};

}  // namespace tamber::test
