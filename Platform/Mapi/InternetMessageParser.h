// Reading Internet messages with GMime: one message from its bytes (an .eml or Maildir file), or
// the messages of an mbox file one after another, each with the read state its Status header
// records. What is not a message at all (nothing, or no header line, MIME header lines such as
// Content-Type counting) is refused with a reason; anything with headers is taken, however damaged
// its MIME structure, for the mapping to read what it can. A message file whose lines end in a
// lone CR is read as if they ended in LF (mbox files are read as they are).
#pragma once

#include <gmime/gmime.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

#include "Platform/Mapi/GMimeSupport.h"

namespace platform::mapi {

// The message in `bytes`, or null with `reason` set ("the file is empty", ...). Header fields
// longer than kMaxHeaderFieldBytes are cut there (HeaderFieldCutter.h).
GObjectHolder<GMimeMessage> ParseInternetMessage(std::span<const char> bytes, std::string& reason);
// The same for the message in `file`, read once into the memory the message keeps: memory stays
// near the file's size however large its attachments are.
GObjectHolder<GMimeMessage> ParseInternetMessageFile(const std::filesystem::path& file,
                                                     std::string& reason);

// The messages of one mbox file ("From " lines between them), read as a stream: memory stays
// bounded by the largest message, not the file.
class MboxReader {
 public:
  // Null with `reason` when the file cannot be opened or does not start like an mbox.
  static std::unique_ptr<MboxReader> Open(const std::filesystem::path& file, std::string& reason);

  // The next message: true with `message` and `read` set; true with a null `message` and
  // `reason` for an entry that is not a message (the reader has moved past it); false at the
  // end of the file.
  bool Next(GObjectHolder<GMimeMessage>& message, bool& read, std::string& reason);
  // Number of the entry last returned by Next, from 1.
  int Entry() const { return m_entry; }

 private:
  explicit MboxReader(GObjectHolder<GMimeParser> parser) : m_parser(std::move(parser)) {}
  GObjectHolder<GMimeParser> m_parser;
  int m_entry = 0;
};

}  // namespace platform::mapi
