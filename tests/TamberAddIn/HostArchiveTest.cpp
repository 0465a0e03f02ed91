// The archiving run as a user runs it: the mail-client host loads the add-in, the user presses
// "Archive Now" and the host ends once the add-in is idle. The profile holds the project's demo
// messages and generated mail in nested folders. The first start is answered through the set-up
// wizard by an answers file, as a user would; later runs take options saved beforehand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "Common/MsgFile/CMsgFile.h"
#include "Common/Options/COptions.h"
#include "Common/SQL/CConfigSQL.h"
#include "Common/SQL/StorageResults.h"
#include "Common/Utility/CUtility.h"
#include "Platform/FastFind/FastFind.h"
#include "Platform/Mapi/MapiAllocator.h"
#include "Platform/Mapi/MapiSession.h"
#include "Platform/Mapi/MapiUtil.h"
#include "Platform/Mapi/ProfileStores.h"
#include "Platform/Mapi/PropertyValue.h"
#include "Platform/Mapi/StoreEntryId.h"
#include "Platform/Mapi/StoreFolder.h"
#include "Platform/Win32/FilePath.h"
#include "Platform/Win32/KnownFolders.h"
#include "Platform/Win32/Registry.h"
#include "Platform/Win32/TextConversion.h"
#include "Platform/Win32/WinError.h"
#include "tests/Support/ChildProcess.h"
#include "tests/Support/MsgCorpus.h"
#include "tests/Support/SevenZip.h"
#include "tests/Support/TestRoot.h"
#include "tests/TamberAddIn/ArchiveReadBack.h"
#include "tests/TamberAddIn/HostProcess.h"
#include "tests/TamberAddIn/MailGenerator.h"

namespace {

namespace fs = std::filesystem;
using namespace platform::mapi;

constexpr char16_t kPasscode[] = u"harbour lights";

class HostArchiveTest : public ::testing::Test {
 protected:
  HostArchiveTest() : host(root.path()) {
    profile = root.path() / "profile";
    archive = root.path() / "archive";
    EXPECT_EQ(CreateMailProfile(profile, u"Personal Folders"), S_OK);
    EXPECT_EQ(AddMailStore(profile, "Archive", u"Archive 2024", false), S_OK);
    IMAPISession* raw = nullptr;
    EXPECT_EQ(MapiSession::Logon(profile, &raw), S_OK);
    {
      platform::ComPtr<IMAPISession> session(raw);
      auto* mapi = static_cast<MapiSession*>(raw);
      auto store = mapi->DefaultStore();
      const GUID top = store->RootFolder();
      const GUID inbox = Child(*store, top, u"Inbox");
      const GUID projects = NewFolder(*store, inbox, u"Projects");
      for (const std::string& name : tamber::test::MsgCorpusNames()) {
        GUID id{};
        store->ImportMessageFile(tamber::test::MsgCorpusDir() / (name + ".msg"),
                                 name.size() % 2 ? inbox : projects, id);
      }
      // Nested folders, a top-level folder of a name used below, two sibling folders of one
      // name (as a rename in another client leaves them), and a second mail store.
      AddMail(store, NewFolder(*store, projects, u"2024"), u"kept nested", u"IPM.Note", 10);
      AddMail(store, NewFolder(*store, top, u"Projects"), u"kept top", u"IPM.Note", 11);
      AddMail(store, NewFolder(*store, inbox, u"Reports"), u"kept first sibling", u"IPM.Note", 12);
      const GUID twin = NewFolder(*store, inbox, u"Reports 2");
      EXPECT_EQ(store->UpdateFolderProps(twin,
                                         [](PropertyMap& props) {
                                           props[PROP_ID(PR_DISPLAY_NAME_W)] =
                                               MakeUnicode(PR_DISPLAY_NAME_W, u"Reports");
                                         }),
                S_OK);
      AddMail(store, twin, u"kept second sibling", u"IPM.Note", 13);
      for (const auto& other : mapi->Stores()) {
        if (other == store) continue;
        const GUID otherInbox = Child(*other, other->RootFolder(), u"Inbox");
        AddMail(other, otherInbox, u"kept other store", u"IPM.Note", 14);
        AddMail(other, NewFolder(*other, otherInbox, u"Projects"), u"kept other store nested",
                u"IPM.Note", 15);
      }
      // Mail that is never archived, whatever the folders and dates chosen.
      AddMail(store, Child(*store, top, u"Junk E-mail"), u"passed over junk", u"IPM.Note", 16);
      AddMail(store, Child(*store, top, u"Deleted Items"), u"passed over deleted", u"IPM.Note", 17);
      AddMail(store, Child(*store, top, u"Outbox"), u"passed over outbox", u"IPM.Note", 18);
      AddMail(store, inbox, u"passed over signed", u"IPM.Note.SMIME", 19);
      AddMail(store, inbox, u"passed over appointment", u"IPM.Appointment", 20);
    }
    tamber::test::MailGenerator generator(profile, 7);
    tamber::test::MailShape shape;
    shape.maxBody = 6 * 1024;
    generator.Generate(0, 60, shape);
    options.SetArchiveLocation(CString::FromUtf8(archive.string()));
    options.SetSecure(TRUE);
    EXPECT_TRUE(options.SetPasscode(kPasscode));
  }

  static GUID NewFolder(MailStore& store, const GUID& parent, const std::u16string& name) {
    GUID created{};
    EXPECT_EQ(store.CreateFolder(parent, name, u"", u"IPF.Note", false, created), S_OK);
    return created;
  }

  // A message of class |cls| delivered when generated mail number |number| is ("<text> #n").
  static void AddMail(const std::shared_ptr<MailStore>& store, const GUID& folder,
                      std::u16string text, std::u16string cls, int number) {
    platform::ComPtr<IMAPIFolder> opened(new StoreFolder(store, folder, true));
    platform::ComPtr<IMessage> message;
    ASSERT_EQ(opened->CreateMessage(nullptr, 0, message.Out()), S_OK);
    text += u" #" + platform::Utf8ToUtf16(std::to_string(number));
    const ULONGLONG when = tamber::test::MailGenerator::DeliveryTime(number);
    SPropValue values[3]{};
    values[0].ulPropTag = PR_SUBJECT_W;
    values[0].Value.lpszW = text.data();
    values[1].ulPropTag = PR_MESSAGE_CLASS_W;
    values[1].Value.lpszW = cls.data();
    values[2].ulPropTag = PR_MESSAGE_DELIVERY_TIME;
    values[2].Value.ft = FILETIME{static_cast<DWORD>(when), static_cast<DWORD>(when >> 32)};
    ASSERT_EQ(message->SetProps(3, values, nullptr), S_OK);
    ASSERT_EQ(message->SaveChanges(0), S_OK);
  }

  static GUID Child(MailStore& store, const GUID& parent, const std::u16string& name) {
    for (const GUID& child : store.ChildFolders(parent)) {
      if (UnicodeOf(store.FolderProps(child)[PROP_ID(PR_DISPLAY_NAME_W)]) == name) return child;
    }
    return GUID_NULL;
  }

  // Saves the options where the add-in reads them, then runs the host with "Archive Now".
  void ArchiveNow() {
    const CString folder = CUtility::GetSpecialFolderPath(CSIDL_APPDATA) +
                           u"\\Brindlewick\\Tamber Archive for Outlook 2\\Data";
    CUtility::CreateDir(folder);
    ASSERT_TRUE(options.SaveUserOptions(folder + u"\\usroptions.vqx"));
    ASSERT_TRUE(options.SaveCustomOptions(folder + u"\\cusoptions.xml"));
    if (maxDatabaseSize != 0) LimitDatabaseSize(folder + u"\\cusoptions.xml");
    if (!installed) {
      ASSERT_EQ(host.Run({"--profile", profile.string(), "install-addin", TAMBER_ADDIN_PATH}), 0);
      installed = true;
    }
    PressArchiveNow();
  }

  // The options offer no setter for the size limit of a database file: it is written into the
  // saved file, as a user edits it.
  void LimitDatabaseSize(const CString& file) {
    const fs::path path = platform::ToFsPath(file.str());
    std::stringstream read;
    read << std::ifstream(path, std::ios::binary).rdbuf();
    std::string text = read.str();
    const std::string element = "<m_ullMaxDBFileSize Value=\"";
    const size_t start = text.find(element);
    ASSERT_NE(start, std::string::npos);
    const size_t value = start + element.size();
    text.replace(value, text.find('"', value) - value, std::to_string(maxDatabaseSize));
    std::ofstream(path, std::ios::binary) << text;
  }

  // A run of the host with the options as they stand.
  void PressArchiveNow() {
    ASSERT_EQ(host.Run({"--profile", profile.string(), "run", "--press", "Archive Now",
                        "--exit-when-idle"}),
              0)
        << host.Output();
  }

  // The first start: no option files yet, so the add-in shows the set-up wizard, answered by
  // |answers|; then "Archive Now". The host runs five hours behind UTC, so that picked days
  // (local) and delivery times (UTC) are told apart.
  void FirstStartThroughWizard(const std::string& answers) {
    const fs::path file = root.path() / "answers.txt";
    std::ofstream(file) << answers;
    ASSERT_EQ(host.Run({"--profile", profile.string(), "install-addin", TAMBER_ADDIN_PATH}), 0);
    installed = true;
    setenv("TAMBER_UI_ANSWERS", file.c_str(), 1);
    setenv("TZ", "<-05>5", 1);
    PressArchiveNow();
    unsetenv("TAMBER_UI_ANSWERS");
  }

  std::vector<tamber::test::ArchivedRow> Rows() const {
    return tamber::test::ReadArchiveRows(archive, true);
  }

  // A run of the host whose user first answers what |answers| says (dialogs and message boxes of
  // the options sheet or the set-up wizard), then presses |buttons| in order; the host's exit
  // code.
  int RunAnswering(const std::string& answers, const std::vector<std::string>& buttons) {
    const fs::path file = root.path() / "answers.txt";
    std::ofstream(file) << answers;
    std::vector<std::string> args = {"--profile", profile.string(), "run"};
    for (const std::string& button : buttons) {
      args.push_back("--press");
      args.push_back(button);
    }
    args.push_back("--exit-when-idle");
    setenv("TAMBER_UI_ANSWERS", file.c_str(), 1);
    const int exitCode = host.Run(args);
    unsetenv("TAMBER_UI_ANSWERS");
    return exitCode;
  }

  // The user's set-up is behind them: the add-in starts without the wizard.
  static void SetUpFinished() {
    HKEY key = nullptr;
    ASSERT_EQ(
        RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Brindlewick\\Tamber Archive for Outlook 2",
                        0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
        ERROR_SUCCESS);
    const DWORD notFirst = 0;
    RegSetValueExW(key, u"FIRST", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&notFirst),
                   sizeof notFirst);
    RegCloseKey(key);
  }

  // The message boxes the host showed so far, as it reports them on standard error.
  std::string ShownBoxes() const {
    std::stringstream text;
    text << std::ifstream(root.path() / "host.err").rdbuf();
    return text.str();
  }

  fs::path Conf() const { return archive / "Data" / "conf"; }

  // The archive key, read back through the system's own key services with the passcode.
  CString ArchiveKey() const {
    CString key;
    CConfigSQL config;
    EXPECT_EQ(config.OpenConfigDB(CString::FromUtf8(Conf().string()), FALSE), TAMBER_SUCCESS);
    CString encrypted;
    EXPECT_EQ(config.GetEncryptedEncryptionKey(config.GetLastRowID(), encrypted), TAMBER_SUCCESS);
    config.CloseConfigDB();
    EXPECT_TRUE(CUtility::DecryptData(kPasscode, encrypted, key));
    return key;
  }
  int KeyRows() const { return tamber::test::KeyRowCount(archive); }

  // Whether 7-Zip, an outside reader, finds the stored container whole with |password|.
  bool OpensWith(const tamber::test::ArchivedRow& row, const std::string& password) const {
    // 7-Zip is installed by scripts/setup.sh: without it this check must fail, not vanish.
    const std::string sevenZip = tamber::test::FindSevenZip();
    EXPECT_FALSE(sevenZip.empty()) << "7-Zip (7zz) is missing";
    const fs::path container = root.path() / "tested.zip";
    std::ofstream(container, std::ios::binary | std::ios::trunc) << row.data;
    const int exitCode =
        tamber::test::RunTool({sevenZip, "t", "-p" + password, container.string()});
    fs::remove(container);
    return exitCode == 0;
  }

  // New generated mail numbered from |first|, for the next run.
  void NewMail(int first, int count) const {
    tamber::test::MailGenerator generator(profile, first);
    generator.Generate(first, count, tamber::test::MailShape{});
  }

  // Every message of every store with its folder's name and whether it carries each stamp;
  // |archivable| for mail the add-in takes when folders and dates allow (class IPM.Note, not
  // placed to be passed over).
  struct Original {
    std::u16string folder, subject, body, sender;
    bool archivable = false, guid = false, info = false;
  };
  std::vector<Original> Originals(bool archivableOnly = false) const {
    std::vector<Original> found;
    IMAPISession* raw = nullptr;
    EXPECT_EQ(MapiSession::Logon(profile, &raw), S_OK);
    platform::ComPtr<IMAPISession> session(raw);
    for (const auto& store : static_cast<MapiSession*>(raw)->Stores()) {
      std::vector<GUID> pending = {store->RootFolder()};
      while (!pending.empty()) {
        const GUID folder = pending.back();
        pending.pop_back();
        for (const GUID& child : store->ChildFolders(folder)) pending.push_back(child);
        const std::u16string name =
            UnicodeOf(store->FolderProps(folder)[PROP_ID(PR_DISPLAY_NAME_W)]);
        platform::ComPtr<IMAPIFolder> opened(new StoreFolder(store, folder, false));
        for (const GUID& message : store->MessagesIn(folder)) {
          Bytes entry = store->EntryIdOf(EntryKind::Message, message);
          platform::ComPtr<IUnknown> object;
          ULONG type = 0;
          if (FAILED(opened->OpenEntry(static_cast<ULONG>(entry.size()),
                                       reinterpret_cast<LPENTRYID>(entry.data()), nullptr, 0, &type,
                                       object.Out())))
            continue;
          auto* mail = static_cast<IMessage*>(object.get());
          LPSPropValue cls = nullptr, subject = nullptr, body = nullptr, sender = nullptr;
          const bool note = SUCCEEDED(HrGetOneProp(mail, PR_MESSAGE_CLASS_W, &cls)) &&
                            std::u16string(cls->Value.lpszW) == u"IPM.Note";
          Original original;
          original.folder = name;
          if (SUCCEEDED(HrGetOneProp(mail, PR_SUBJECT_W, &subject)))
            original.subject = subject->Value.lpszW;
          if (SUCCEEDED(HrGetOneProp(mail, PR_BODY_W, &body))) original.body = body->Value.lpszW;
          MAPIFreeBuffer(cls);
          MAPIFreeBuffer(subject);
          if (SUCCEEDED(HrGetOneProp(mail, PR_SENDER_NAME_W, &sender)))
            original.sender = sender->Value.lpszW;
          MAPIFreeBuffer(body);
          MAPIFreeBuffer(sender);
          original.archivable = note && original.subject.rfind(u"passed over", 0) != 0;
          if (archivableOnly && !original.archivable) continue;
          original.guid = !tamber::test::NamedText(mail, u"TamberPropGuid").empty();
          original.info = !tamber::test::NamedText(mail, u"TamberPropInfo").empty();
          found.push_back(original);
        }
      }
    }
    return found;
  }

  tamber::test::TestRoot root;
  tamber::test::HostProcess host;
  fs::path profile, archive;
  COptions options;
  ULONGLONG maxDatabaseSize = 0;  // 0: as the options say
  bool installed = false;
};

// The number a generated message carries in its subject ("... #17"); -1 for other mail.
int GeneratedNumber(const std::u16string& subject) {
  const size_t hash = subject.rfind(u" #");
  if (hash == std::u16string::npos) return -1;
  return std::stoi(platform::Utf16ToUtf8(subject.substr(hash + 2)));
}

// The first word of |text| of at least five letters.
std::u16string LongWord(const std::u16string& text) {
  std::u16string word;
  for (char16_t ch : text + u" ") {
    if ((ch >= u'a' && ch <= u'z') || (ch >= u'A' && ch <= u'Z')) {
      word += ch;
    } else if (word.size() >= 5) {
      return word;
    } else {
      word.clear();
    }
  }
  return {};
}

TEST_F(HostArchiveTest, FirstStartThroughTheWizardThenArchiveNowStoresTheRangeOnceSecured) {
  // Mail is delivered hourly from 2024-01-17 21:20 UTC by its number: the picked local days
  // 2024-01-18 and 2024-01-19 run from 05:00 UTC on the 18th to 04:59:59 UTC on the 20th and
  // hold numbers 8 to 55 (in UTC days they would be 3 to 50). The demo messages carry no
  // delivery time in the range and stay out.
  constexpr int kFirstInRange = 8, kLastInRange = 55;
  const std::string passcode = platform::Utf16ToUtf8(kPasscode);
  FirstStartThroughWizard(
      "click 12324\n"
      "type 1005 " +
      archive.string() +
      "\n"
      "check 1007 1\n"
      "type 1008 " +
      passcode +
      "\n"
      "type 1046 " +
      passcode +
      "\n"
      "click 12324\n"
      "# folders: both mail stores, picked in the tree\n"
      "click 1003\n"
      "treeclick 1036 0\n"
      "treeclick 1036 1\n"
      "click 12324\n"
      "# dates\n"
      "click 1011\n"
      "check 1032 1\n"
      "date 1012 2024-01-18\n"
      "check 1033 1\n"
      "date 1013 2024-01-19\n"
      "click 12324\n"
      "# junk, access password\n"
      "click 12324\n"
      "click 12324\n"
      "click 12325\n");
  EXPECT_TRUE(fs::exists(archive / "FastFind.idx"));
  EXPECT_TRUE(fs::exists(archive / "Data" / "1"));
  EXPECT_TRUE(fs::exists(archive / "Data" / "conf"));
  ASSERT_TRUE(fs::exists(archive / "Data" / "GUID.dat"));
  EXPECT_EQ(fs::file_size(archive / "Data" / "GUID.dat"), 64u);

  const auto originals = Originals();
  const auto rows = Rows();
  std::map<std::u16string, int> rowCount;
  for (const auto& row : rows) ++rowCount[row.subject];
  ASSERT_GT(originals.size(), 60u);
  std::map<std::u16string, const Original*> bySubject;
  for (const auto& original : originals) {
    SCOPED_TRACE(platform::Utf16ToUtf8(original.folder + u": " + original.subject));
    const int number = GeneratedNumber(original.subject);
    const bool inRange = original.archivable && number >= kFirstInRange && number <= kLastInRange;
    EXPECT_EQ(original.guid && original.info, inRange);
    EXPECT_EQ(original.guid || original.info, inRange);
    EXPECT_EQ(rowCount[original.subject], inRange ? 1 : 0);
    bySubject[original.subject] = &original;
  }
  // The generated mail of the range and the six messages placed in other folders and stores.
  ASSERT_EQ(rows.size(), static_cast<size_t>(kLastInRange - kFirstInRange + 1 + 6));

  const CString key = ArchiveKey();
  ASSERT_FALSE(key.IsEmpty());
  // The program a user runs for the key gives the same key for the passcode, none for another.
  for (const std::string& typed : {passcode, std::string("harbour light")}) {
    const auto result =
        tamber::test::RunChild({"/bin/sh", "-c", "printf '%s\\n' \"$1\" | \"$2\" \"$3\"", "sh",
                                typed, TAMBER_ARCHIVE_KEY_PATH, archive.string()},
                               root.path());
    EXPECT_EQ(result.exitCode, typed == passcode ? 0 : 1);
    EXPECT_EQ(result.out, typed == passcode ? key.ToUtf8() + "\n" : "");
  }
  // A container opens with 7-Zip and that key only; the message inside equals the original.
  // The first row of a generated message (subject and body).
  const auto& row = *std::find_if(rows.begin(), rows.end(), [&](const auto& candidate) {
    return !bySubject.at(candidate.subject)->body.empty();
  });
  const Original& original = *bySubject.at(row.subject);
  std::u16string body;
  // 7-Zip is installed by scripts/setup.sh: without it this check must fail, not vanish.
  const std::string sevenZip = tamber::test::FindSevenZip();
  ASSERT_FALSE(sevenZip.empty()) << "7-Zip (7zz) is missing";
  EXPECT_TRUE(row.flags & TAMBER_FLAG_SECURED);
  const fs::path container = root.path() / "container.zip";
  std::ofstream(container, std::ios::binary) << row.data;
  const fs::path out = root.path() / "out";
  EXPECT_NE(tamber::test::RunTool(
                {sevenZip, "x", "-y", "-pwrong", "-o" + out.string(), container.string()}),
            0);
  ASSERT_EQ(tamber::test::RunTool({sevenZip, "x", "-y", "-p" + key.ToUtf8(), "-o" + out.string(),
                                   container.string()}),
            0);
  fs::path extracted;
  for (const auto& entry : fs::directory_iterator(out)) extracted = entry.path();
  CMsgFile msg;
  ASSERT_TRUE(msg.Open(CString::FromUtf8(extracted.string())));
  CString subject, text, sender;
  EXPECT_TRUE(msg.GetEmailTagString(PR_SUBJECT_W, subject));
  EXPECT_TRUE(msg.GetEmailTagString(PR_BODY_W, text));
  EXPECT_TRUE(msg.GetEmailTagString(PR_SENDER_NAME_W, sender));
  msg.Close();
  EXPECT_EQ(subject.str(), original.subject);
  EXPECT_EQ(text.str(), original.body);
  EXPECT_EQ(sender.str(), original.sender);
  EXPECT_FALSE(original.sender.empty());

  // A word of its subject and one of its body find the row through the index.
  const std::u16string rowName =
      platform::Utf8ToUtf16(std::to_string(row.file) + "." + std::to_string(row.id));
  for (const std::u16string& word : {LongWord(original.subject), LongWord(original.body)}) {
    SCOPED_TRACE(platform::Utf16ToUtf8(word));
    ASSERT_FALSE(word.empty());
    const auto hits = tamber::test::IndexHits(archive, word.c_str());
    EXPECT_NE(std::find(hits.begin(), hits.end(), rowName), hits.end());
  }

  // A second start asks nothing and its run finds nothing new.
  PressArchiveNow();
  EXPECT_EQ(Rows().size(), rows.size());
}

// The secure tick of the options sheet turned off for an archive that has a key, and on again:
// the user's choice stands without the passcode being asked or the key touched. New mail goes
// in clear from then on, the secured rows keep opening with the key, and ticking it again with
// the passcode that opens the key secures new mail with that same key.
TEST_F(HostArchiveTest, SecureTurnedOffArchivesNewMailInClearAndOnAgainWithTheSameKey) {
  SetUpFinished();
  ArchiveNow();
  const size_t firstRows = Rows().size();
  const CString key = ArchiveKey();
  ASSERT_EQ(KeyRows(), 1);
  const std::string passcode = platform::Utf16ToUtf8(kPasscode);

  const struct {
    const char* what;
    std::string answers;
    int firstMail;
    bool secured;
  } steps[] = {
      {"secure turned off", "check 1018 0\nclick 1\n", 1000, false},
      {"secure turned on again",
       "check 1018 1\ntype 1020 " + passcode + "\ntype 1023 " + passcode + "\nclick 1\n", 2000,
       true},
  };
  size_t expectedRows = firstRows;
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    NewMail(step.firstMail, 4);
    EXPECT_EQ(RunAnswering(step.answers, {"Options", "Archive Now"}), 0) << ShownBoxes();
    EXPECT_EQ(ShownBoxes().find("message box"), std::string::npos) << ShownBoxes();
    expectedRows += 4;
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), expectedRows);
    int newRows = 0;
    bool firstRowOpened = false;
    for (const auto& row : rows) {
      SCOPED_TRACE(platform::Utf16ToUtf8(row.subject));
      const int number = GeneratedNumber(row.subject);
      const bool isNew = number >= step.firstMail && number < step.firstMail + 4;
      if (isNew) {
        ++newRows;
        EXPECT_EQ((row.flags & TAMBER_FLAG_SECURED) != 0, step.secured);
      } else if (number < 1000) {
        EXPECT_TRUE(row.flags & TAMBER_FLAG_SECURED);
      }
      // Each new secured row, and one of the first run's, opens with the key and no other.
      if ((row.flags & TAMBER_FLAG_SECURED) && (isNew || !firstRowOpened)) {
        firstRowOpened = firstRowOpened || !isNew;
        EXPECT_TRUE(OpensWith(row, key.ToUtf8()));
        EXPECT_FALSE(OpensWith(row, "wrong"));
      }
    }
    EXPECT_EQ(newRows, 4);
    // Never re-keyed: the one key row opens with the passcode to the same key.
    EXPECT_EQ(KeyRows(), 1);
    EXPECT_EQ(ArchiveKey(), key);
  }
}

// The user options of a secured archive are lost (the file no longer reads): the defaults that
// take their place say "secured", as the archive's key says, and carry no passcode. Until the
// user gives the passcode through the set-up nothing is archived, and no message goes in clear;
// the set-up accepts only the passcode that opens the key, and new mail is then secured with it.
TEST_F(HostArchiveTest, OptionsLostBesideASecuredArchiveWaitForThePasscodeThroughTheSetUp) {
  SetUpFinished();
  ArchiveNow();
  const size_t firstRows = Rows().size();
  const CString key = ArchiveKey();
  NewMail(1000, 4);
  const CString folder = CUtility::GetSpecialFolderPath(CSIDL_APPDATA) +
                         u"\\Brindlewick\\Tamber Archive for Outlook 2\\Data";
  const fs::path userOptions = platform::ToFsPath((folder + u"\\usroptions.vqx").str());
  std::ofstream(userOptions, std::ios::binary | std::ios::trunc) << std::string(700, '\x5a');

  // Nobody answers the set-up at this start; Archive Now then stores nothing and blames nothing
  // that is not broken.
  RunAnswering("", {"Archive Now"});
  EXPECT_EQ(ShownBoxes().find("could not be opened or written"), std::string::npos) << ShownBoxes();
  EXPECT_EQ(Rows().size(), firstRows);
  COptions replaced;
  ASSERT_TRUE(replaced.LoadUserOptions(platform::FromFsPath(userOptions)));
  EXPECT_TRUE(replaced.IsSecure());
  EXPECT_TRUE(replaced.GetPasscode().IsEmpty());

  // The set-up comes again, with "secure" ticked: a passcode that does not open the key is
  // refused there, the right one taken; Archive Now secures the new mail with the same key.
  const std::string passcode = platform::Utf16ToUtf8(kPasscode);
  // (The refusal is a stop box, so the host ends this run with 3.)
  RunAnswering(
      "click 12324\n"
      "type 1008 not the passcode\n"
      "type 1046 not the passcode\n"
      "click 12324\n"
      "answer ok\n"
      "type 1008 " +
          passcode + "\ntype 1046 " + passcode +
          "\n"
          "click 12324\nclick 12324\nclick 12324\nclick 12324\nclick 12324\n"
          "click 12325\n",
      {"Archive Now"});
  EXPECT_NE(ShownBoxes().find("This passcode does not open the archive"), std::string::npos)
      << ShownBoxes();
  const auto rows = Rows();
  ASSERT_EQ(rows.size(), firstRows + 4);
  for (const auto& row : rows) {
    SCOPED_TRACE(platform::Utf16ToUtf8(row.subject));
    EXPECT_TRUE(row.flags & TAMBER_FLAG_SECURED);
    if (GeneratedNumber(row.subject) >= 1000) {
      EXPECT_TRUE(OpensWith(row, key.ToUtf8()));
    }
  }
  EXPECT_EQ(KeyRows(), 1);
}

TEST_F(HostArchiveTest, ArchivedMailRollsOverAndIsMovedOrDeletedAsTheOptionsSay) {
  // Everything is older than the delete-before date: moved to Deleted Items, keeping the
  // identifier stamp but not the row stamp, so the folder-items sink leaves its row alone.
  options.SetDeleteArchived(TRUE);
  options.SetDeletePermanently(FALSE);
  options.SetDeleteBeforeDate(0x7FFFFFFFFFFFFFFFULL);
  // A small size limit: the run rolls over into further database files.
  maxDatabaseSize = 150000;
  ArchiveNow();
  EXPECT_TRUE(fs::exists(archive / "Data" / "2"));
  const auto rows = Rows();
  const size_t archived = rows.size();
  std::set<std::u16string> subjects;
  for (const auto& row : rows) subjects.insert(row.subject);
  EXPECT_EQ(subjects.size(), archived);
  auto originals = Originals(true);
  EXPECT_EQ(originals.size(), archived);
  for (const auto& original : originals) {
    SCOPED_TRACE(platform::Utf16ToUtf8(original.folder + u": " + original.subject));
    EXPECT_EQ(original.folder, u"Deleted Items");
    EXPECT_TRUE(original.guid);
    EXPECT_FALSE(original.info);
  }

  // Permanent deletion: new mail is archived and gone from the store.
  {
    tamber::test::MailGenerator generator(profile, 8);
    generator.Generate(1000, 10, tamber::test::MailShape{});
  }
  options.SetDeletePermanently(TRUE);
  ArchiveNow();
  EXPECT_EQ(Rows().size(), archived + 10);
  EXPECT_EQ(Originals(true).size(), originals.size());
}

}  // namespace
