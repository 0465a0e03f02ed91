/*
 * Opens the profile's session and turns what a user typed into store objects: a path into a
 * folder's GUID, hex text into a message's entry id. Open must have returned 0 before FindFolder
 * or StoreOf is used, because both work on the session it sets. MessageId only decodes the text,
 * so its result goes to StoreOf to learn which store it belongs to.
 */
#include "Platform/Outlook/MailHostContext.h"

#include "Platform/Outlook/TerminalText.h"
#include "Platform/Win32/CaseMapping.h"
#include "Platform/Win32/TextConversion.h"

namespace platform::outlook {
namespace fs = std::filesystem;
using namespace platform::mapi;

namespace {

std::u16string Folded(std::u16string text) {
  for (auto& c : text) c = ToUpper16(c);
  return text;
}

}  // namespace

std::u16string FolderDisplayName(MailStore& store, const GUID& folder) {
  PropertyMap props = store.FolderProps(folder);
  auto found = props.find(PROP_ID(PR_DISPLAY_NAME_W));
  return found == props.end() ? std::u16string() : UnicodeOf(found->second);
}

int MailHostContext::Fail(const std::string& sentence, int code) {
  m_err << "tamber-mailhost: " << sentence << "\n";
  m_err.flush();
  return code;
}

void MailHostContext::Report(const std::string& line) {
  m_out << line << "\n";
  m_out.flush();
}

int MailHostContext::Open() {
  std::string shown = TerminalText(m_profile.string());
  std::error_code error;
  // The error_code overload keeps an unreadable path from throwing; it is reported like a missing
  // profile.
  if (!fs::is_directory(m_profile, error))
    return Fail("There is no profile at " + shown + "; make one with \"tamber-mailhost create\".");
  ComPtr<IMAPISession> session;
  if (FAILED(MapiSession::Logon(m_profile, session.Out())))
    return Fail("The profile at " + shown + " could not be opened.");
  m_session = ComPtr<MapiSession>(static_cast<MapiSession*>(session.Detach()));
  if (!m_session->DefaultStore())
    return Fail("The profile at " + shown + " holds no message store.");
  return 0;
}

std::optional<GUID> MailHostContext::FindFolder(const std::string& path) {
  auto store = m_session->DefaultStore();
  GUID current = store->RootFolder();
  std::u16string text = Utf8ToUtf16(path);
  std::size_t start = 0;
  // `<=` gives the empty path one pass, which leaves the root as the result. For "Inbox/Projects"
  // (14 units) start goes 0, 6, 15, and 15 ends the loop.
  while (start <= text.size()) {
    std::size_t end = text.find(u'/', start);
    if (end == std::u16string::npos) end = text.size();
    std::u16string part = Folded(text.substr(start, end - start));
    start = end + 1;
    // Skipping empty parts makes "/Inbox//Projects/" name the same folder as "Inbox/Projects".
    if (part.empty()) continue;
    std::optional<GUID> next;
    for (const GUID& child : store->ChildFolders(current)) {
      if (Folded(FolderDisplayName(*store, child)) == part) {
        next = child;
        break;
      }
    }
    if (!next) return std::nullopt;
    current = *next;
  }
  return current;
}

std::optional<StoreEntryId> MailHostContext::MessageId(const std::string& hex) {
  auto bytes = ParseHexText(Utf8ToUtf16(hex));
  if (!bytes) return std::nullopt;
  auto id = StoreEntryId::Decode(*bytes);
  // A well-formed id of another kind, such as a folder's, is refused here.
  if (!id || id->kind != EntryKind::Message) return std::nullopt;
  return id;
}

std::shared_ptr<MailStore> MailHostContext::StoreOf(const StoreEntryId& id) {
  for (const auto& store : m_session->Stores())
    if (store->Guid() == id.store) return store;
  return nullptr;
}

}  // namespace platform::outlook
