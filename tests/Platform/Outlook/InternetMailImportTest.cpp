// Importing Internet mail into the store: where the mail is found (Maildir flags, Maildir++ and
// nested trees, mbox), what happens to damaged files (skipped by name, the rest imported), that a
// second import adds nothing twice, progress on a terminal only, and, through the host program,
// that kill -9 in the middle of an import leaves only whole messages and a second run completes it.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "Platform/Mapi/InternetMessageTags.h"
#include "Platform/Mapi/MailStore.h"
#include "Platform/Mapi/MsgFileIo.h"
#include "Platform/Mapi/StoreEntryId.h"
#include "Platform/Outlook/InternetMailImporter.h"
#include "Platform/Win32/TextConversion.h"
#include "tests/Support/ChildProcess.h"
#include "tests/Support/TestRoot.h"

namespace platform::outlook {
namespace {
namespace fs = std::filesystem;
using namespace platform::mapi;

void WriteFile(const fs::path& file, const std::string& bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << bytes;
}

std::string Eml(const std::string& id, const std::string& subject, const std::string& extra = "") {
  return "From: a@example.com\nTo: b@example.org\nSubject: " + subject + "\nMessage-ID: <" + id +
         ">\n" + extra + "\nbody of " + subject + "\n";
}

void MakeMaildir(const fs::path& dir) {
  for (const char* sub : {"cur", "new", "tmp"}) fs::create_directories(dir / sub);
}

std::string PathText(const std::vector<std::u16string>& path) {
  std::string text;
  for (const auto& part : path) text += "/" + Utf16ToUtf8(part);
  return text.empty() ? "/" : text;
}

TEST(InternetMailSourcesTest, MaildirFlagsTreesAndMboxFilesBecomeFolders) {
  tamber::test::TestRoot root;
  fs::path top = root.path() / "Mail";
  MakeMaildir(top);
  WriteFile(top / "cur" / "1.a:2,S", "x");
  WriteFile(top / "cur" / "2.b:2,RS", "x");
  WriteFile(top / "cur" / "3.c:2,F", "x");
  WriteFile(top / "cur" / ".hidden", "x");
  WriteFile(top / "new" / "4.d", "x");
  WriteFile(top / "tmp" / "5.e", "x");  // still being delivered: never imported
  MakeMaildir(top / ".Lists.Dev");
  WriteFile(top / ".Lists.Dev" / "cur" / "6.f:2,S", "x");
  MakeMaildir(top / "Archive" / "2025");  // a Maildir nested as a directory
  WriteFile(top / "Archive" / "2025" / "new" / "7.g", "x");
  WriteFile(top / "Archive" / "old.mbox", "From x\n");
  WriteFile(top / "Archive" / "note.eml", "x");

  std::string problem;
  auto folders = FindInternetMail(top, problem).folders;
  std::vector<std::string> listed;
  for (const auto& folder : folders) {
    std::string line = PathText(folder.path) + ":";
    for (const auto& file : folder.files)
      line += " " + file.file.filename().string() + (file.read ? "(read)" : "");
    if (folder.mbox) line += " mbox " + folder.mbox->filename().string();
    listed.push_back(line);
  }
  EXPECT_EQ(listed, (std::vector<std::string>{
                        "/: 1.a:2,S(read) 2.b:2,RS(read) 3.c:2,F 4.d",
                        "/Lists/Dev: 6.f:2,S(read)",
                        "/Archive: note.eml",
                        "/Archive/2025: 7.g",
                        "/Archive/old: mbox old.mbox",
                    }));

  EXPECT_TRUE(FindInternetMail(root.path() / "missing", problem).folders.empty());
  EXPECT_FALSE(problem.empty());
  fs::create_directories(root.path() / "empty");
  EXPECT_TRUE(FindInternetMail(root.path() / "empty", problem).folders.empty());
}

TEST(InternetMailSourcesTest, ReadFlagComesFromTheInfoPartOnly) {
  const std::pair<const char*, bool> cases[] = {{"123.host:2,S", true}, {"123.host:2,FRS", true},
                                                {"123.host:2,", false}, {"123.host:2,T", false},
                                                {"123.host!2,S", true}, {"123.S.host", false},
                                                {"S:2,F", false}};
  for (const auto& [name, read] : cases) EXPECT_EQ(MaildirNameSaysRead(name), read) << name;
}

TEST(InternetMailSourcesTest, OnlyOutlookMessageFilesGoTheOldWay) {
  tamber::test::TestRoot root;
  WriteFile(root.path() / "a.msg", "whatever");
  WriteFile(root.path() / "b.eml", "x");
  WriteFile(root.path() / "c", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1 ole", 12));
  WriteFile(root.path() / "d", "From someone\n");
  WriteFile(root.path() / "e", "Subject: hi\n\nx\n");
  WriteFile(root.path() / "f.txt", "not a message");
  EXPECT_FALSE(IsInternetMailSource(root.path() / "a.msg"));
  EXPECT_TRUE(IsInternetMailSource(root.path() / "b.eml"));
  EXPECT_FALSE(IsInternetMailSource(root.path() / "c"));
  EXPECT_TRUE(IsInternetMailSource(root.path() / "d"));
  EXPECT_TRUE(IsInternetMailSource(root.path() / "e"));
  EXPECT_FALSE(IsInternetMailSource(root.path() / "f.txt"));
  EXPECT_TRUE(IsInternetMailSource(root.path()));
  EXPECT_FALSE(IsInternetMailSource(root.path() / "nothing.eml"));
}

class InternetMailImporterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(MailStore::Create(root.path() / "store", u"Test", true, store), S_OK);
  }

  ImportCounts Import(const fs::path& source, bool* whole = nullptr) {
    err.str("");
    ImportProgress progress(err, false);
    InternetMailImporter importer(*store, store->RootFolder(), progress, err);
    bool done = importer.Import(source);
    if (whole) *whole = done;
    return importer.Counts();
  }

  // Every message of `folder` (and below), as "path subject read", read from the files.
  void Collect(const GUID& folder, const std::string& path, std::multiset<std::string>& out) {
    for (const GUID& message : store->MessagesIn(folder)) {
      MessageData data;
      ASSERT_EQ(store->LoadMessage(message, folder, data), S_OK);
      LONG flags = LongOf(data.props.at(PROP_ID(PR_MESSAGE_FLAGS)));
      out.insert(path + " " + Utf16ToUtf8(UnicodeOf(data.props.at(PROP_ID(PR_SUBJECT_W)))) +
                 ((flags & MSGFLAG_READ) ? " read" : ""));
    }
    for (const GUID& child : store->ChildFolders(folder)) {
      auto props = store->FolderProps(child);
      Collect(child, path + "/" + Utf16ToUtf8(UnicodeOf(props.at(PROP_ID(PR_DISPLAY_NAME_W)))),
              out);
    }
  }
  std::multiset<std::string> Everything() {
    std::multiset<std::string> all;
    Collect(store->RootFolder(), "", all);
    return all;
  }

  tamber::test::TestRoot root;
  std::shared_ptr<MailStore> store;
  std::ostringstream err;
};

TEST_F(InternetMailImporterTest, BadFilesAreSkippedByNameAndTheRestIsImported) {
  fs::path top = root.path() / "Mail";
  MakeMaildir(top);
  WriteFile(top / "cur" / "1.ok:2,S", Eml("1@x", "First"));
  WriteFile(top / "cur" / "2.empty:2,S", "");
  WriteFile(top / "cur" / "3.binary:2,S", std::string("\x00\x01\x02\x03\xFF\xFE", 6));
  WriteFile(top / "new" / "4.truncated",
            Eml("4@x", "Cut", "Content-Type: multipart/mixed; boundary=b\n") +
                "--b\nContent-Type: text/plain\n\nhalf a mess");
  WriteFile(top / "new" / "5.ok", Eml("5@x", "Last"));

  bool whole = false;
  ImportCounts counts = Import(top, &whole);
  EXPECT_TRUE(whole);
  EXPECT_EQ(counts.imported, 3u);
  EXPECT_EQ(counts.skipped, 2u);
  std::string messages = err.str();
  EXPECT_NE(messages.find("2.empty:2,S: the file is empty"), std::string::npos) << messages;
  EXPECT_NE(messages.find("3.binary:2,S: it is not a mail message"), std::string::npos) << messages;
  EXPECT_EQ(Everything(), (std::multiset<std::string>{" First read", " Cut", " Last"}));
}

// Links to folders inside a mail tree are never followed: a link back up the tree would bring the
// same mail in again under every name it goes by, without end. Each is named on the error stream
// and counted; the mail reached without links comes in once.
TEST_F(InternetMailImporterTest, LinksToFoldersAreLeftOutAndNamed) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> links;  // name in the tree -> target
    bool maildirTop;  // the tree is one Maildir, else a directory holding the Maildir "Inbox"
  };
  const std::vector<Case> cases = {
      {"a Maildir linking to itself", {{"self", "."}}, true},
      {"a Maildir with two links to itself", {{"a", "."}, {"b", "."}}, true},
      {"a Maildir++ folder that is a link to its parent", {{".Loop", "."}}, true},
      {"a tree linking to its parent", {{"Inbox/up", ".."}}, false},
      {"a link out of the tree", {{"elsewhere", "../Other"}}, false},
  };
  int number = 0;
  for (const Case& c : cases) {
    const fs::path caseRoot = root.path() / ("case" + std::to_string(++number));
    store.reset();
    ASSERT_EQ(MailStore::Create(caseRoot / "store", u"Test", true, store), S_OK);
    fs::path top = caseRoot / "Mail";
    fs::path maildir = c.maildirTop ? top : top / "Inbox";
    MakeMaildir(maildir);
    WriteFile(maildir / "cur" / "1:2,S", Eml("1@x", "One"));
    WriteFile(maildir / "new" / "2", Eml("2@x", "Two"));
    MakeMaildir(caseRoot / "Other");
    WriteFile(caseRoot / "Other" / "new" / "3", Eml("3@x", "Three"));
    for (const auto& [name, target] : c.links) fs::create_directory_symlink(target, top / name);

    bool whole = false;
    ImportCounts counts = Import(top, &whole);

    EXPECT_TRUE(whole) << c.what;
    EXPECT_EQ(counts.imported, 2u) << c.what;
    EXPECT_EQ(counts.alreadyThere, 0u) << c.what;
    EXPECT_EQ(counts.linksLeftOut, c.links.size()) << c.what;
    const std::string prefix = c.maildirTop ? "" : "/Inbox";
    EXPECT_EQ(Everything(), (std::multiset<std::string>{prefix + " One read", prefix + " Two"}))
        << c.what;
    for (const auto& link : c.links) {
      EXPECT_NE(
          err.str().find("left out " + (top / link.first).string() + ": it is a link to a folder"),
          std::string::npos)
          << c.what << ": " << err.str();
    }
  }
}

// A message forwarded inside a message, `levels` times over; the innermost one's body says
// "innermost words".
std::string NestedMessage(int levels) {
  std::string message = Eml("inner@x", "Level " + std::to_string(levels), "") + "innermost words\n";
  for (int level = levels - 1; level >= 0; --level) {
    const std::string boundary = "b" + std::to_string(level);
    message = Eml(std::to_string(level) + "@x", "Level " + std::to_string(level),
                  "MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=" + boundary + "\n") +
              "--" + boundary + "\nContent-Type: text/plain\n\nlevel " + std::to_string(level) +
              "\n--" + boundary + "\nContent-Type: message/rfc822\n\n" + message + "\n--" +
              boundary + "--\n";
  }
  return message;
}

// How many embedded messages the stored message holds one in another, and whether the innermost
// words are in the innermost one's body or in the bytes of an attachment there.
std::pair<int, bool> EmbeddedChain(const MessageData& message) {
  int depth = 0;
  const MessageData* current = &message;
  for (;;) {
    const MessageData* next = nullptr;
    for (const AttachmentData& attachment : current->attachments) {
      if (attachment.embedded) next = attachment.embedded.get();
      auto data = attachment.props.find(PROP_ID(PR_ATTACH_DATA_BIN));
      if (data != attachment.props.end()) {
        const std::string bytes(data->second.bytes.begin(), data->second.bytes.end());
        if (bytes.find("innermost words") != std::string::npos) return {depth, true};
      }
    }
    if (!next) break;
    current = next;
    ++depth;
  }
  auto body = current->props.find(PROP_ID(PR_BODY_W));
  return {depth,
          body != current->props.end() &&
              Utf16ToUtf8(UnicodeOf(body->second)).find("innermost words") != std::string::npos};
}

// Messages nested deeper than the store can read back are kept whole as the data of an attachment
// at the deepest level it can read: every one is imported, listed, read back, nothing lost.
TEST_F(InternetMailImporterTest, DeeplyNestedMessagesAreStoredSoThatTheyReadBack) {
  struct Case {
    int levels;
    int embedded;  // embedded messages in the stored one
  };
  const Case cases[] = {{3, 3}, {30, 30}, {31, 30}, {32, 30}, {40, 30}, {200, 30}};
  for (const Case& c : cases) {
    const fs::path file = root.path() / ("nested" + std::to_string(c.levels) + ".eml");
    WriteFile(file, NestedMessage(c.levels));
    ASSERT_EQ(
        MailStore::Create(root.path() / ("store" + std::to_string(c.levels)), u"Test", true, store),
        S_OK);
    ImportCounts counts = Import(file);
    EXPECT_EQ(counts.imported, 1u) << c.levels;
    EXPECT_EQ(counts.skipped, 0u) << c.levels;
    EXPECT_EQ(Everything(), (std::multiset<std::string>{" Level 0"})) << c.levels;
    std::vector<GUID> messages = store->MessagesIn(store->RootFolder());
    ASSERT_EQ(messages.size(), 1u) << c.levels;
    MessageData data;
    ASSERT_EQ(store->LoadMessage(messages[0], store->RootFolder(), data), S_OK) << c.levels;
    auto [embedded, innermostKept] = EmbeddedChain(data);
    EXPECT_EQ(embedded, c.embedded) << c.levels;
    EXPECT_TRUE(innermostKept) << c.levels;
  }
}

// "Already there" is the same message (its digest) in the same folder: a second import adds only
// what is new, and different messages that share a Message-ID are all imported.
TEST_F(InternetMailImporterTest, ASecondImportAddsOnlyWhatIsNotThereYet) {
  fs::path top = root.path() / "Mail";
  MakeMaildir(top);
  MakeMaildir(top / ".Sub");
  WriteFile(top / "cur" / "1:2,S", Eml("1@x", "One"));
  WriteFile(top / ".Sub" / "cur" / "2:2,S", Eml("2@x", "Two"));
  // The same Message-ID in another folder, and on other messages in the same folder.
  WriteFile(top / ".Sub" / "cur" / "3:2,S", Eml("1@x", "One again"));
  WriteFile(top / ".Sub" / "cur" / "4:2,S", Eml("1@x", "One twice"));
  // The same message twice in the source.
  WriteFile(top / ".Sub" / "cur" / "5:2,S", Eml("1@x", "One twice"));
  WriteFile(top / "new" / "6", "From: a@example.com\nSubject: No id\n\nx\n");
  ImportCounts first = Import(top);
  EXPECT_EQ(first.imported, 5u);
  EXPECT_EQ(first.alreadyThere, 1u);
  EXPECT_EQ(first.foldersMade, 1u);

  WriteFile(top / "new" / "7", Eml("7@x", "Seven"));
  ImportCounts second = Import(top);
  EXPECT_EQ(second.imported, 1u);
  EXPECT_EQ(second.alreadyThere, 6u);
  EXPECT_EQ(second.foldersMade, 0u);
  EXPECT_EQ(Everything(),
            (std::multiset<std::string>{" One read", " No id", " Seven", "/Sub Two read",
                                        "/Sub One again read", "/Sub One twice read"}));
}

// Entries of one mbox that share a Message-ID but differ in a header field or in the body are
// different messages; an exact copy is not. A second import of the mbox adds nothing, and one
// after the mailbox has grown adds only the new entry.
TEST_F(InternetMailImporterTest, MboxEntriesSharingAMessageIdAreImportedOnceEach) {
  const std::string from = "From a@example.com Thu Jan  1 00:00:00 2025\n";
  const std::string dated = "Date: Thu, 1 Jan 2025 00:00:00 +0000\n";
  const std::string first = Eml("same@x", "Minutes", dated) + "first body\n";
  const std::string entries[] = {
      first,
      Eml("same@x", "Minutes", dated) + "second body\n",
      Eml("same@x", "Minutes", "Date: Fri, 2 Jan 2025 00:00:00 +0000\n") + "first body\n",
      Eml("same@x", "Minutes", dated + "Cc: c@example.net\n") + "first body\n",
      first,
  };
  std::string mbox;
  for (const std::string& entry : entries) mbox += from + entry + "\n";
  WriteFile(root.path() / "list.mbox", mbox);

  ImportCounts counts = Import(root.path() / "list.mbox");
  EXPECT_EQ(counts.imported, 4u);
  EXPECT_EQ(counts.alreadyThere, 1u);
  counts = Import(root.path() / "list.mbox");
  EXPECT_EQ(counts.imported, 0u);
  EXPECT_EQ(counts.alreadyThere, 5u);
  // Grown by one entry: the one that was last, and kept the blank line at the end, is known.
  WriteFile(root.path() / "list.mbox", mbox + from + Eml("new@x", "Added") + "\n");
  counts = Import(root.path() / "list.mbox");
  EXPECT_EQ(counts.imported, 1u);
  EXPECT_EQ(counts.alreadyThere, 5u);
  EXPECT_EQ(store->MessagesIn(store->RootFolder()).size(), 5u);
}

TEST_F(InternetMailImporterTest, MboxMessagesTakeTheirReadStateFromStatus) {
  fs::path mbox = root.path() / "saved.mbox";
  WriteFile(mbox,
            "From a@example.com Thu Jan  1 00:00:00 2025\n" + Eml("1@x", "Seen", "Status: RO\n") +
                "\nFrom a@example.com Thu Jan  1 00:00:01 2025\n" +
                Eml("2@x", "Unseen", "Status: O\n") +
                "\nFrom a@example.com Thu Jan  1 00:00:02 2025\n" + Eml("3@x", "Plain") + "\n");
  ImportCounts counts = Import(mbox);
  EXPECT_EQ(counts.imported, 3u);
  EXPECT_EQ(Everything(), (std::multiset<std::string>{" Seen read", " Unseen", " Plain"}));

  WriteFile(root.path() / "not.mbox", "Subject: no From line\n\n");
  bool whole = true;
  counts = Import(root.path() / "not.mbox", &whole);
  EXPECT_EQ(counts.skipped, 1u);
  EXPECT_NE(err.str().find("does not start with a \"From \" line"), std::string::npos);
}

TEST_F(InternetMailImporterTest, AStoreThatCannotSaveStopsTheImportWithTheReason) {
  fs::path top = root.path() / "Mail";
  MakeMaildir(top);
  WriteFile(top / "cur" / "1:2,S", Eml("1@x", "One"));
  ImportProgress progress(err, false);
  GUID missingFolder = NewGuid();
  InternetMailImporter importer(*store, missingFolder, progress, err);
  EXPECT_FALSE(importer.Import(top));
  EXPECT_EQ(importer.Counts().imported, 0u);
  EXPECT_NE(err.str().find("the store could not save " + (top / "cur" / "1:2,S").string()),
            std::string::npos)
      << err.str();
}

TEST_F(InternetMailImporterTest, SaveQueueSavesEverythingOnItsThreadsAndStopsAtAFailure) {
  auto message = [](int i) {
    MessageData data;
    data.props[PROP_ID(PR_SUBJECT_W)] =
        MakeUnicode(PR_SUBJECT_W, u"m" + Utf8ToUtf16(std::to_string(i)));
    data.props[PROP_ID(PR_MESSAGE_FLAGS)] = MakeLong(PR_MESSAGE_FLAGS, 0);
    return data;
  };
  {
    MessageSaveQueue queue(*store, 4);
    for (int i = 0; i < 200; ++i) ASSERT_TRUE(queue.Push(store->RootFolder(), message(i), "m"));
    queue.Finish();
    EXPECT_EQ(queue.Saved(), 200u);
    EXPECT_FALSE(queue.Failure());
    EXPECT_FALSE(queue.Push(store->RootFolder(), message(0), "late"));  // closed
  }
  std::multiset<std::string> all = Everything();
  EXPECT_EQ(all.size(), 200u);
  EXPECT_EQ(std::set<std::string>(all.begin(), all.end()).size(), 200u);

  MessageSaveQueue failing(*store, 1);
  EXPECT_TRUE(failing.Push(NewGuid(), message(1), "the lost one"));
  failing.Finish();
  EXPECT_EQ(failing.Saved(), 0u);
  ASSERT_TRUE(failing.Failure());
  EXPECT_NE(failing.Failure()->find("could not save the lost one"), std::string::npos);
}

TEST(ImportProgressTest, ShowsCountAndRateOnATerminalAtMostFourTimesASecond) {
  auto now = std::chrono::steady_clock::time_point{};
  auto clock = [&] { return now; };
  std::ostringstream quiet, shown;
  ImportProgress toFile(quiet, false, clock);
  ImportProgress toTerminal(shown, true, clock);
  for (std::size_t done = 1; done <= 100; ++done) {
    now += std::chrono::milliseconds(10);  // 100 messages a second
    toFile.Update(done);
    toTerminal.Update(done);
  }
  toFile.Clear();
  toTerminal.Clear();
  EXPECT_EQ(quiet.str(), "");
  std::string text = shown.str();
  std::size_t updates = 0;
  for (std::size_t at = text.find(" messages ("); at != std::string::npos;
       at = text.find(" messages (", at + 1))
    ++updates;
  EXPECT_EQ(updates, 4u) << text;  // at 10, 260, 510 and 760 ms of one second
  EXPECT_NE(text.find("\r76 messages (100 messages/s)"), std::string::npos) << text;
  EXPECT_EQ(text.substr(text.size() - 4), "\r\x1b[K");  // the line is cleared for the summary
}

// The host program over a generated Maildir: killed with SIGKILL part-way, then run again.
class MailHostImportTest : public ::testing::Test {
 protected:
  tamber::test::ChildResult Host(std::vector<std::string> args) {
    args.insert(args.begin(), {TAMBER_MAILHOST_PATH, "--profile", profile.string()});
    return tamber::test::RunChild(args, root.path());
  }
  std::size_t StoredMessages() {
    std::size_t count = 0;
    std::error_code error;
    for (const auto& entry : fs::recursive_directory_iterator(profile, error))
      if (entry.path().extension() == ".msg" && entry.path().filename().string()[0] != '.') ++count;
    return count;
  }

  tamber::test::TestRoot root;
  fs::path profile = root.path() / "profile";
  fs::path maildir = root.path() / "Maildir";
};

TEST_F(MailHostImportTest, KillDuringImportLeavesWholeMessagesAndASecondRunAddsTheRest) {
  constexpr int kMessages = 300;
  auto made = tamber::test::RunChild(
      {"python3", TAMBER_SOURCE_DIR "/scripts/make-test-mail.py", maildir.string(), "--count",
       std::to_string(kMessages), "--seed", "7"},
      root.path());
  ASSERT_EQ(made.exitCode, 0) << made.err;
  ASSERT_EQ(Host({"create"}).exitCode, 0);

  pid_t pid = tamber::test::StartChild(
      {TAMBER_MAILHOST_PATH, "--profile", profile.string(), "import", "Inbox", maildir.string()},
      root.path() / "import.out", root.path() / "import.err");
  ASSERT_GT(pid, 0);
  // Waits (bounded) until some messages are in, then kills the import where it stands.
  for (int i = 0; i < 6000 && StoredMessages() < 20; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  kill(pid, SIGKILL);
  tamber::test::WaitChild(pid);
  std::size_t afterKill = StoredMessages();
  EXPECT_GE(afterKill, 20u);
  EXPECT_LT(afterKill, static_cast<std::size_t>(kMessages));  // stopped part-way

  // Every message file the store shows is whole.
  std::error_code error;
  for (const auto& entry : fs::recursive_directory_iterator(profile, error)) {
    if (entry.path().extension() != ".msg" || entry.path().filename().string()[0] == '.') continue;
    MessageData data;
    NamedPropertyMap names;
    EXPECT_EQ(ReadMessageFile(entry.path(), data, names), S_OK) << entry.path();
  }

  auto again = Host({"import", "Inbox", maildir.string()});
  EXPECT_EQ(again.exitCode, 0) << again.err;
  EXPECT_NE(again.out.find(std::to_string(kMessages - afterKill) + " messages imported, " +
                           std::to_string(afterKill) + " already there, 0 skipped"),
            std::string::npos)
      << again.out;

  auto listed = Host({"list", "Inbox"});
  ASSERT_EQ(listed.exitCode, 0);
  std::set<std::string> subjects;
  std::size_t lines = 0;
  std::istringstream in(listed.out);
  for (std::string line; std::getline(in, line); ++lines)
    subjects.insert(line.substr(line.find("  ") + 2));
  EXPECT_EQ(lines, static_cast<std::size_t>(kMessages));
  EXPECT_EQ(subjects.size(), static_cast<std::size_t>(kMessages));  // each message listed once
}

}  // namespace
}  // namespace platform::outlook
