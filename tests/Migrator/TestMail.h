// Message files (.msg bytes) with chosen texts, recipients' display lists, delivery time and
// attachments, for the converter's tests and benchmark.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tamber::test {

struct TestAttachment {
  std::u16string longName;  // empty: not set
  std::u16string shortName;
  std::u16string displayName;
  int size = 0;  // PR_ATTACH_SIZE; 0: not set
};

struct TestMail {
  std::u16string subject = u"Hello";
  std::u16string body = u"Body text";
  std::u16string cc;
  std::u16string bcc;
  std::uint64_t deliveryTime = 0;  // FILETIME; 0: not set
  std::vector<TestAttachment> attachments;
};

// The message saved as a compound file; throws std::runtime_error when a step fails.
std::vector<std::uint8_t> MakeMsgBytes(const TestMail& mail);

}  // namespace tamber::test
