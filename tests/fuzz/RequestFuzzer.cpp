// libFuzzer entry for the text other programs hand the add-in. The input is what a client writes
// into the request pipe, as messages of at most the pipe's buffer size; the request they make is
// taken apart as the add-in does before it acts (verb and argument; a re-archive's folder, store
// and folder name; whether that folder may be emptied; the path of a listed name in it). The whole
// input, as UTF-16LE units up to the first zero unit, is also taken as text typed into the search
// box and written into the web search's request file.
//
// The text "<temp>" in a request stands for the private temporary folder, in which a folder
// "BWRfuzz" is made: requests can then name a folder the retriever made, as real ones do.
//
// Besides crashes, hangs and sanitizer reports, these count as faults: parts that do not put the
// request back together, a folder allowed to be emptied that is not a real folder with the
// retriever's prefix directly in the temporary folder, a listed name's path that is not that
// name in the folder, and a request file that does not give the query back as it was written.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "Common/Utility/RequestPipe.h"
#include "Common/Xml/CXMLDocument.h"
#include "Platform/Win32/FilePath.h"
#include "Platform/Win32/PrivateFolders.h"
#include "Platform/Win32/TextConversion.h"
#include "TamberAddIn/RequestText.h"
#include "TamberAddIn/SearchRequestFile.h"
#include "tests/Support/TestRoot.h"

namespace {

namespace fs = std::filesystem;

[[noreturn]] void Fault(const char* what, std::u16string_view text) {
  std::fprintf(stderr, "request fuzzer: %s (text of %zu UTF-16 units beginning \"%s\")\n", what,
               text.size(), platform::Utf16ToUtf8(text.substr(0, 80)).c_str());
  std::abort();
}

// A private root with the retriever's folder in its temporary folder, made once.
class RequestRoot {
 public:
  RequestRoot() {
    m_temp = platform::PrivateTempFolder();
    std::error_code error;
    fs::create_directories(m_temp / "BWRfuzz", error);
    if (error) Fault("no retriever folder", u"");
    m_temp = fs::canonical(m_temp, error);
    m_tempText = platform::Utf8ToUtf16(m_temp.string());
    m_appData = CString::FromUtf8((m_root.path() / "AppData").string());
  }
  const fs::path& Temp() const { return m_temp; }
  const std::u16string& TempText() const { return m_tempText; }
  const CString& AppData() const { return m_appData; }

 private:
  tamber::test::TestRoot m_root;
  fs::path m_temp;
  std::u16string m_tempText;
  CString m_appData;
};

const RequestRoot& Root() {
  static const RequestRoot root;
  return root;
}

void ReplacePlaceholder(std::u16string& text) {
  constexpr std::u16string_view kPlaceholder = u"<temp>";
  for (size_t at = text.find(kPlaceholder); at != text.npos;
       at = text.find(kPlaceholder, at + Root().TempText().size()))
    text.replace(at, kPlaceholder.size(), Root().TempText());
}

// A folder allowed to be emptied is a real folder, with the prefix, directly in the temporary
// folder, wherever its text leads.
void CheckRetrieverFolder(const CString& folder) {
  const fs::path path = platform::ToFsPath(folder.GetString());
  std::error_code error;
  const fs::file_status status = fs::symlink_status(path, error);
  if (error || status.type() != fs::file_type::directory)
    Fault("emptying allowed for no real folder", folder.str());
  const fs::path real = fs::canonical(path, error);
  if (error || real.parent_path() != Root().Temp())
    Fault("emptying allowed outside the temporary folder", folder.str());
  if (real.filename().string().rfind("BWR", 0) != 0)
    Fault("emptying allowed without the retriever's prefix", folder.str());
}

// A listed name's path is that name, in the folder (a retriever's folder), and nothing else.
void CheckEntryPath(const CString& folder, const CString& name) {
  const CString path = EntryPathInFolder(folder, name);
  if (path.IsEmpty()) return;
  const fs::path entry = platform::ToFsPath(path.GetString());
  // The name alone, not as a path: a name such as "C:x" is no drive.
  if (entry.filename() != fs::path(platform::Utf16ToUtf8(name.str())))
    Fault("a listed name addresses another entry", name.str());
  if (entry.parent_path().lexically_normal() !=
      platform::ToFsPath(folder.GetString()).lexically_normal())
    Fault("a listed name addresses another folder", name.str());
}

// What the add-in takes apart before it acts on a request.
void TakeApart(const std::u16string& text) {
  const CString request(text);
  const OUTLOOK_REQUEST parts = SplitRequest(request);
  const CString joined = parts.strVerb.IsEmpty() && request.Find(u' ') < 0
                             ? parts.strArgument
                             : parts.strVerb + u" " + parts.strArgument;
  if (joined != request) Fault("verb and argument are not the request", text);

  REARCHIVE_REQUEST rearchive;
  if (!SplitReArchiveArgument(parts.strArgument, rearchive)) return;
  if (rearchive.strMsgsFolder.Find(u"::") >= 0 || rearchive.strStoreName.Find(u"::") >= 0 ||
      rearchive.strMsgsFolder + u"::" + rearchive.strStoreName + u"::" +
              rearchive.strFolderName !=
          parts.strArgument)
    Fault("re-archive parts are not the argument", text);
  if (!IsRetrieverFolder(rearchive.strMsgsFolder)) return;
  CheckRetrieverFolder(rearchive.strMsgsFolder);
  // Only such a folder's entries are addressed. They come from the file system; names as hostile
  // as a request are tried.
  CheckEntryPath(rearchive.strMsgsFolder, rearchive.strStoreName);
  CheckEntryPath(rearchive.strMsgsFolder, rearchive.strFolderName);
}

// The units as typed into the search box: the file written must give the query back.
void WriteSearchRequest(std::u16string_view typed) {
  const std::u16string query = SearchQueryText(typed);
  if (query.empty()) return;  // the add-in writes no file for an empty query
  if (!WriteSearchRequestFile(Root().AppData(), query)) Fault("request file not written", query);
  CXMLDocument xml;
  const CString path = SearchServerFolder(Root().AppData()) + u"\\Search.xml";
  if (!xml.LoadFile(path)) Fault("request file not well formed", query);
  if (!xml.FindElement(u"Search") || !xml.EnterElement() || !xml.FindElement(u"TimeLine") ||
      xml.GetAttribute(u"Value") != u"FALSE" || !xml.FindElement(u"QueryString"))
    Fault("request file lost its elements", query);
  if (xml.GetAttribute(u"Value").str() != query) Fault("request file changed the query", query);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto* bytes = reinterpret_cast<const char*>(data);
  std::u16string request;
  bool complete = true;
  for (size_t at = 0; at < size && complete; at += kMaxRequestBytes)
    complete = AppendRequestMessage(request, bytes + at, std::min(kMaxRequestBytes, size - at));
  if (!complete) {
    if (request.size() <= kMaxRequestChars) Fault("a request that fits was refused", request);
    return 0;
  }
  if (request.size() > kMaxRequestChars) Fault("a request too long was taken", request);
  ReplacePlaceholder(request);
  TakeApart(request);

  std::u16string typed;
  for (size_t i = 0; i + 1 < size && (data[i] || data[i + 1]); i += 2)
    typed.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
  WriteSearchRequest(typed);
  return 0;
}
