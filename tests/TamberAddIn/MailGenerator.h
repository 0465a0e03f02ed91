// Mail shaped like real mail for runs over many messages: subjects and bodies from a vocabulary
// (compressible, not repetitive), bodies of |minBody| to |maxBody| bytes, one message in five
// with a binary attachment of 20-200 KB, and every |largeEvery|-th message (0: none) with a
// 2 MB attachment. Each subject carries the message's number ("#17"), so that a test can tell
// messages apart. Deterministic for a seed.
// WriteMail writes one message of given fields; the generator and the tests' hand-made mail
// both go through it.
#pragma once

#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "Platform/Com/Guid.h"
#include "Platform/Mapi/MapiStoreInterfaces.h"

namespace tamber::test {

// The fields of one message. The sender goes into the sender properties and, when
// |sentRepresenting|, also into the sent-representing ones that capture reads.
struct MailFields {
  std::u16string messageClass = u"IPM.Note";
  std::u16string subject;
  std::u16string body;
  std::u16string senderName;
  std::u16string senderAddress;
  bool sentRepresenting = false;
  std::u16string displayTo;        // left out when empty
  std::optional<LONG> importance;  // left out when not given
  ULONGLONG deliveryTime = 0;      // FILETIME count, UTC
  std::vector<BYTE> attachment;    // one attachment "figures.bin" by value, when not empty
};

// Creates |fields| as a new message in |folder| and saves it; S_OK and its id in |id|, else the
// first failure (|id| GUID_NULL).
HRESULT WriteMail(IMAPIFolder* folder, const MailFields& fields, GUID& id);

struct MailShape {
  size_t minBody = 2 * 1024;
  size_t maxBody = 40 * 1024;
  int attachmentEvery = 5;
  int largeEvery = 0;
  // The sender also as the sent-representing sender, which capture reads.
  bool sentRepresenting = false;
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
