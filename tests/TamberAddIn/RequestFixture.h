// Helpers of the request and retriever tests: a profile with an archive (ArchiveProfile), folders
// the retriever would make, the mail of a folder as the user sees it, and a pump of the hidden
// window that records each request the listening thread posts.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/TamberAddIn/ArchiveProfile.h"

namespace tamber::test {

struct FolderMail {
  std::u16string subject;
  bool read = false;
  std::u16string guidStamp;
  bool operator==(const FolderMail&) const = default;
};

// Every message of |folder|, in the store's order.
std::vector<FolderMail> MailIn(ArchiveProfile& p, const GUID& folder);
// A new folder "BWR<tag>" in the private temporary folder holding copies of the corpus files
// |names| (without ".msg"); its path as the request names it.
std::filesystem::path MakeRetrieverFolder(const std::string& tag,
                                          const std::vector<std::string>& names);
// The subject a corpus file carries.
std::u16string CorpusSubject(const std::string& name);
// The path of a corpus file as text.
std::u16string CorpusFile(const std::string& name);
// Rows of the archive's database file 1 with their Deleted mark, by MessageID.
std::vector<std::pair<LONGLONG, int>> DeletedMarks(const ArchiveProfile& p);

// The hidden window of |connect| on the calling thread, pumped until a condition holds; every
// posted request text is recorded before it is handled.
class HiddenWindowPump {
 public:
  explicit HiddenWindowPump(CConnect& connect);
  ~HiddenWindowPump();
  // Handles messages until a request equal to |text| has been handled.
  void PumpUntilHandled(const std::u16string& text);
  // Handles messages until |count| requests in all have been handled.
  void PumpUntilRequests(size_t count);
  const std::vector<std::u16string>& Requests() const { return m_requests; }

 private:
  // Handles messages until |handled| holds after a request was handled.
  void PumpUntil(const std::function<bool()>& handled);

  CConnect& m_connect;
  std::vector<std::u16string> m_requests;
};

}  // namespace tamber::test
