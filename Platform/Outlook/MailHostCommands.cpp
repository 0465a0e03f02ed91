// Folders are named on the command line by their display names below the top of the default
// store, joined with '/', compared without regard to case ("inbox/projects").
#include "Platform/Outlook/MailHostCommands.h"

#include <filesystem>
#include <optional>

#include "Platform/Mapi/MapiSession.h"
#include "Platform/Outlook/MailHostRun.h"
#include "Platform/Win32/CaseMapping.h"
#include "Platform/Win32/TextConversion.h"

namespace platform::outlook {
namespace fs = std::filesystem;
using namespace platform::mapi;

namespace {

constexpr char kUsage[] =
    "Usage: tamber-mailhost [--profile DIR] COMMAND [ARGUMENTS]\n"
    "\n"
    "Plays the mail client over a profile of message stores on disk. Without --profile the\n"
    "profile is the user's own, in the XDG data folder (tamber-mailhost/Profile).\n"
    "\n"
    "Commands:\n"
    "  create [STORE NAME]         make the profile with one store (default \"Personal Folders\")\n"
    "                              and the usual folders: Inbox, Sent Items, Deleted Items,\n"
    "                              Outbox, Drafts, Junk E-mail, Calendar, Contacts, Sync Issues\n"
    "  import FOLDER FILE...       copy .msg files into FOLDER (e.g. Inbox or Inbox/Projects)\n"
    "  mkdir FOLDER                create a folder (its parent must exist)\n"
    "  list                        list the folders of every store with their message counts\n"
    "  list FOLDER                 list the messages of FOLDER: entry id and subject\n"
    "  move ENTRYID FOLDER         move a message (by its hex entry id) into FOLDER\n"
    "  delete ENTRYID              delete a message for good\n"
    "  export ENTRYID FILE         write a message out as a .msg file\n"
    "  install-addin FILE          register an add-in library and list it to load at start-up\n"
    "  uninstall-addin FILE        unregister it and take it off the add-in list\n"
    "  run [STEPS] [--exit-when-idle]\n"
    "                              run the mail client with its add-ins; the steps play the\n"
    "                              user, in order, once the add-ins are idle:\n"
    "                                --press CAPTION   press a toolbar button by its caption\n"
    "                                --type TEXT       type into the toolbar's search box\n"
    "                                --power CODE      send a power broadcast (e.g. 4: suspend)\n"
    "                                --active          the user touches the keyboard\n"
    "                                --close           close the explorer (ends the run)\n"
    "                                --script FILE     steps from a file: press/type/power/\n"
    "                                                  active/close lines\n"
    "                              without --exit-when-idle the run ends when the explorer is\n"
    "                              closed or on Ctrl+C (SIGINT) or SIGTERM\n"
    "  --help                      show this text\n";

std::u16string Folded(std::u16string text) {
  for (auto& c : text) c = ToUpper16(c);
  return text;
}

std::u16string DisplayName(MailStore& store, const GUID& folder) {
  PropertyMap props = store.FolderProps(folder);
  auto found = props.find(PROP_ID(PR_DISPLAY_NAME_W));
  return found == props.end() ? std::u16string() : UnicodeOf(found->second);
}

class Host {
 public:
  Host(std::ostream& out, std::ostream& err) : m_out(out), m_err(err) {}

  int Fail(const std::string& sentence, int code = 1) {
    m_err << "tamber-mailhost: " << sentence << "\n";
    return code;
  }

  int Open(const fs::path& profile) {
    ComPtr<IMAPISession> session;
    std::error_code error;
    if (!fs::is_directory(profile, error))
      return Fail("There is no profile at " + profile.string() +
                  "; make one with \"tamber-mailhost create\".");
    if (FAILED(MapiSession::Logon(profile, session.Out())))
      return Fail("The profile at " + profile.string() + " could not be opened.");
    m_session = ComPtr<MapiSession>(static_cast<MapiSession*>(session.Detach()));
    if (!m_session->DefaultStore())
      return Fail("The profile at " + profile.string() + " holds no message store.");
    return 0;
  }

  std::optional<GUID> FindFolder(const std::string& path) {
    auto store = m_session->DefaultStore();
    GUID current = store->RootFolder();
    std::u16string text = Utf8ToUtf16(path);
    std::size_t start = 0;
    while (start <= text.size()) {
      std::size_t end = text.find(u'/', start);
      if (end == std::u16string::npos) end = text.size();
      std::u16string part = text.substr(start, end - start);
      start = end + 1;
      if (part.empty()) continue;
      std::optional<GUID> next;
      for (const GUID& child : store->ChildFolders(current)) {
        if (Folded(DisplayName(*store, child)) == Folded(part)) {
          next = child;
          break;
        }
      }
      if (!next) return std::nullopt;
      current = *next;
    }
    return current;
  }

  std::optional<StoreEntryId> MessageId(const std::string& hex) {
    auto bytes = ParseHexText(Utf8ToUtf16(hex));
    if (!bytes) return std::nullopt;
    auto id = StoreEntryId::Decode(*bytes);
    if (!id || id->kind != EntryKind::Message) return std::nullopt;
    return id;
  }

  std::shared_ptr<MailStore> StoreOf(const StoreEntryId& id) {
    for (const auto& store : m_session->Stores())
      if (store->Guid() == id.store) return store;
    return nullptr;
  }

  void ListFolders(MailStore& store, const GUID& folder, int depth) {
    for (const GUID& child : store.ChildFolders(folder)) {
      m_out << std::string(static_cast<std::size_t>(depth) * 2, ' ')
            << Utf16ToUtf8(DisplayName(store, child)) << " (" << store.MessagesIn(child).size()
            << ")\n";
      ListFolders(store, child, depth + 1);
    }
  }

  int List(const std::vector<std::string>& args) {
    if (args.empty()) {
      for (const auto& store : m_session->Stores()) {
        PropertyMap props = store->StoreProps();
        m_out << Utf16ToUtf8(UnicodeOf(props[PROP_ID(PR_DISPLAY_NAME_W)])) << "\n";
        ListFolders(*store, store->RootFolder(), 1);
      }
      return 0;
    }
    auto folder = FindFolder(args[0]);
    if (!folder) return Fail("There is no folder \"" + args[0] + "\".");
    auto store = m_session->DefaultStore();
    for (PropertyMap& row : store->ContentsRows(*folder)) {
      auto subject = row.find(PROP_ID(PR_SUBJECT_W));
      std::u16string text;
      if (subject != row.end()) {
        if (auto converted = ConvertValue(subject->second, PT_UNICODE))
          text = UnicodeOf(*converted);
      }
      m_out << Utf16ToUtf8(HexText(row[PROP_ID(PR_ENTRYID)].bytes)) << "  " << Utf16ToUtf8(text)
            << "\n";
    }
    return 0;
  }

  int Import(const std::vector<std::string>& args) {
    if (args.size() < 2) return Fail("import needs a folder and at least one .msg file.", 2);
    auto folder = FindFolder(args[0]);
    if (!folder) return Fail("There is no folder \"" + args[0] + "\".");
    auto store = m_session->DefaultStore();
    int failures = 0;
    for (std::size_t i = 1; i < args.size(); ++i) {
      GUID message;
      if (FAILED(store->ImportMessageFile(args[i], *folder, message))) {
        Fail("The file " + args[i] + " is not a message file that can be read; it was skipped.");
        ++failures;
        continue;
      }
      m_out << Utf16ToUtf8(HexText(store->EntryIdOf(EntryKind::Message, message))) << "  "
            << args[i] << "\n";
    }
    store->Notifier().Drain();
    return failures ? 1 : 0;
  }

  int MakeFolder(const std::vector<std::string>& args) {
    if (args.size() != 1) return Fail("mkdir needs one folder path.", 2);
    std::string path = args[0];
    std::size_t slash = path.rfind('/');
    std::string parentPath = slash == std::string::npos ? "" : path.substr(0, slash);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    auto parent = FindFolder(parentPath);
    if (!parent) return Fail("There is no folder \"" + parentPath + "\".");
    if (name.empty()) return Fail("A folder needs a name.", 2);
    GUID created;
    auto store = m_session->DefaultStore();
    if (FAILED(store->CreateFolder(*parent, Utf8ToUtf16(name), u"", u"IPF.Note", false, created)))
      return Fail("The folder \"" + path + "\" could not be made; it may exist already.");
    store->Notifier().Drain();
    return 0;
  }

  int Move(const std::vector<std::string>& args) {
    if (args.size() != 2) return Fail("move needs an entry id and a folder.", 2);
    auto id = MessageId(args[0]);
    if (!id) return Fail("\"" + args[0] + "\" is not the entry id of a message.", 2);
    auto store = StoreOf(*id);
    if (!store) return Fail("No store of this profile holds the message " + args[0] + ".");
    auto folder = FindFolder(args[1]);
    if (!folder) return Fail("There is no folder \"" + args[1] + "\".");
    GUID moved;
    auto target = m_session->DefaultStore();
    HRESULT hr = store->TransferMessage(id->object, *target, *folder, true, moved);
    if (hr == MAPI_E_NOT_FOUND) return Fail("There is no message " + args[0] + ".");
    if (FAILED(hr)) return Fail("The message could not be moved.");
    m_out << Utf16ToUtf8(HexText(target->EntryIdOf(EntryKind::Message, moved))) << "\n";
    store->Notifier().Drain();
    return 0;
  }

  int Delete(const std::vector<std::string>& args) {
    if (args.size() != 1) return Fail("delete needs one entry id.", 2);
    auto id = MessageId(args[0]);
    if (!id) return Fail("\"" + args[0] + "\" is not the entry id of a message.", 2);
    auto store = StoreOf(*id);
    if (!store || FAILED(store->DeleteMessage(id->object)))
      return Fail("There is no message " + args[0] + ".");
    store->Notifier().Drain();
    return 0;
  }

  int Export(const std::vector<std::string>& args) {
    if (args.size() != 2) return Fail("export needs an entry id and a file name.", 2);
    auto id = MessageId(args[0]);
    if (!id) return Fail("\"" + args[0] + "\" is not the entry id of a message.", 2);
    auto store = StoreOf(*id);
    auto file = store ? store->MessageFile(id->object) : std::nullopt;
    if (!file) return Fail("There is no message " + args[0] + ".");
    std::error_code error;
    fs::copy_file(*file, args[1], fs::copy_options::overwrite_existing, error);
    if (error)
      return Fail("The message could not be written to " + args[1] + ": " + error.message() + ".");
    return 0;
  }

 private:
  std::ostream& m_out;
  std::ostream& m_err;
  ComPtr<MapiSession> m_session;
};

}  // namespace

int RunMailHost(const std::vector<std::string>& argsIn, std::ostream& out, std::ostream& err) {
  Host host(out, err);
  try {
    std::vector<std::string> args = argsIn;
    fs::path profile = DefaultProfileDir();
    if (args.size() >= 2 && args[0] == "--profile") {
      profile = args[1];
      args.erase(args.begin(), args.begin() + 2);
    }
    if (args.empty()) {
      err << kUsage;
      return 2;
    }
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
      out << kUsage;
      return 0;
    }
    std::string command = args[0];
    args.erase(args.begin());
    if (command == "create") {
      std::u16string name = args.empty() ? u"Personal Folders" : Utf8ToUtf16(args[0]);
      HRESULT hr = CreateMailProfile(profile, name);
      if (hr == MAPI_E_COLLISION)
        return host.Fail("There is a profile at " + profile.string() + " already.");
      if (FAILED(hr))
        return host.Fail("The profile at " + profile.string() + " could not be made.");
      out << "Created the profile at " << profile.string() << "\n";
      return 0;
    }
    if (command == "install-addin") return InstallAddInCommand(args, out, err);
    if (command == "uninstall-addin") return UninstallAddInCommand(args, out, err);
    if (command == "run") return RunCommand(profile, args, out, err);
    using Handler = int (Host::*)(const std::vector<std::string>&);
    const std::pair<const char*, Handler> commands[] = {
        {"list", &Host::List}, {"import", &Host::Import}, {"mkdir", &Host::MakeFolder},
        {"move", &Host::Move}, {"delete", &Host::Delete}, {"export", &Host::Export}};
    for (const auto& [name, handler] : commands) {
      if (command != name) continue;
      if (int failed = host.Open(profile)) return failed;
      return (host.*handler)(args);
    }
    return host.Fail("\"" + command + "\" is not a command; see tamber-mailhost --help.", 2);
  } catch (const std::exception& error) {
    return host.Fail(std::string("The command stopped: ") + error.what() + ".");
  }
}

}  // namespace platform::outlook
