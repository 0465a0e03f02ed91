// libFuzzer entry for the XML documents the programs read: the input is the bytes of an options
// file as a user's damaged or hand-edited copy may hold them (UTF-8 with or without mark, or
// UTF-16LE after its mark). They are read as the custom options and, once decoded, as the user
// options of both option sets (the container around the user options is the container fuzzer's
// concern), and walked node by node through the document class the way its callers read.
//
// Besides crashes, hangs and sanitizer reports, these count as faults: an element record that
// lies outside the text or whose content ends before it starts, and custom options that do not
// survive being saved and read again (what a damaged file gave must be kept once it is saved).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "Common/Options/CArchive1Options.h"
#include "Common/Options/COptions.h"
#include "Common/Xml/CXMLDocument.h"
#include "tests/Support/TestRoot.h"

namespace {

namespace fs = std::filesystem;

[[noreturn]] void Fault(const char* what) {
  std::fprintf(stderr, "options fuzzer: %s\n", what);
  std::abort();
}

// The files of one input, in a private root (registry stand-in, temporary folder) made once.
class OptionFiles {
 public:
  OptionFiles()
      : m_custom(Path("cusoptions.xml")),
        m_saved(Path("saved.xml")),
        m_savedAgain(Path("saved-again.xml")) {}

  const CString& Custom() const { return m_custom; }
  const CString& Saved() const { return m_saved; }
  const CString& SavedAgain() const { return m_savedAgain; }

  void WriteCustom(std::string_view bytes) const {
    std::ofstream out(Native(m_custom), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) Fault("input not written");
  }

  static std::string Read(const CString& path) {
    std::ifstream in(Native(path), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

 private:
  CString Path(const char* name) const {
    return CString::FromUtf8((m_root.path() / name).string().c_str());
  }
  static std::string Native(const CString& path) { return path.ToUtf8(); }

  tamber::test::TestRoot m_root;
  CString m_custom, m_saved, m_savedAgain;
};

const OptionFiles& Files() {
  static const OptionFiles files;
  return files;
}

// Every record the parse handed out lies in the text, its content inside itself.
void CheckRecord(const CXMLDocument& xml, int iPos) {
  const XMLElementPos& rec = xml.GetRecord(iPos);
  const int size = static_cast<int>(xml.GetDoc().size());
  if (rec.nStart < 0 || rec.nLength < rec.StartTagLen() || rec.End() > size)
    Fault("element record outside the text");
  if (rec.ContentStart() > rec.ContentEnd()) Fault("element content ends before it starts");
}

// Reads one node as the callers do: names, every attribute and its text.
void ReadNode(CXMLDocument& xml, int type) {
  const int iPos = xml.GetCurrentPos();
  xml.GetNodeName();
  xml.GetNodeText(iPos);
  if (type != CXMLDocument::MNT_ELEMENT && type != CXMLDocument::MNT_PROCESSING_INSTRUCTION) return;
  for (int i = 0; i < 64; ++i) {
    const CString name = xml.GetAttributeName(i);
    if (name.IsEmpty()) break;
    xml.GetAttribute(iPos, name.GetString());
  }
  if (type != CXMLDocument::MNT_ELEMENT) return;
  CheckRecord(xml, iPos);
  xml.GetTagName(iPos);
  int start = 0, length = 0, contentStart = 0, contentLength = 0;
  xml.GetNodeRange(start, length, contentStart, contentLength);
}

// Every node of the document in order, entering each element: no recursion, as deep as it goes.
// The markup of an element is a copy of the text around it: read for the last element only, so
// that a deep document does not make the walk itself quadratic.
void WalkNodes(CXMLDocument& xml) {
  xml.ResetPositions();
  int iLastElement = 0;
  for (;;) {
    const int type = xml.FindNode(0);
    if (type) {
      ReadNode(xml, type);
      if (type == CXMLDocument::MNT_ELEMENT) {
        iLastElement = xml.GetCurrentPos();
        xml.EnterElement();
      }
      continue;
    }
    if (!xml.LeaveElement()) break;
  }
  if (iLastElement) {
    xml.GetInnerMarkup(iLastElement);
    xml.GetOuterMarkup(iLastElement);
  }
  CXMLDocument::GetDeclaredEncoding(xml.GetDoc());
}

// The custom options a file gives, saved and read once more, must save the same again.
template <class Options>
void CheckCustomOptionsKept() {
  const OptionFiles& files = Files();
  Options read;
  if (!read.LoadCustomOptions(files.Custom())) return;
  if (!read.SaveCustomOptions(files.Saved())) Fault("custom options not saved");
  Options again;
  if (!again.LoadCustomOptions(files.Saved())) Fault("saved custom options not read");
  if (!again.SaveCustomOptions(files.SavedAgain())) Fault("custom options not saved again");
  if (OptionFiles::Read(files.Saved()) != OptionFiles::Read(files.SavedAgain()))
    Fault("custom options changed by saving and reading them");
}

// The document as the user options of both option sets.
void ReadAsUserOptions(CXMLDocument& xml) {
  COptions options;
  options.ReadUserOptions(xml);
  CArchive1Options version1;
  version1.ReadUserOptions(xml);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const OptionFiles& files = Files();
  files.WriteCustom(std::string_view(reinterpret_cast<const char*>(data), size));
  CheckCustomOptionsKept<COptions>();
  CheckCustomOptionsKept<CArchive1Options>();

  CXMLDocument xml;
  xml.LoadFile(files.Custom());
  WalkNodes(xml);
  CXMLDocument copy(xml);
  WalkNodes(copy);
  ReadAsUserOptions(xml);
  return 0;
}
