// Requests from other programs: their texts, what each verb does to the mail store, what hostile
// requests leave alone, and the listening thread behind the pipe.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "Common/Utility/ReArchiveFolderLock.h"
#include "Platform/Mapi/MapiSession.h"
#include "Platform/Mapi/PropertyValue.h"
#include "Platform/Win32/FileHandle.h"
#include "Platform/Win32/MessageQueue.h"
#include "Platform/Win32/NamedPipes.h"
#include "Platform/Win32/PrivateFolders.h"
#include "Platform/Win32/Synchronization.h"
#include "Platform/Win32/TextConversion.h"
#include "Platform/Win32/ThreadId.h"
#include "Platform/Win32/Threads.h"
#include "TamberAddIn/RequestText.h"
#include "tests/TamberAddIn/RequestFixture.h"

namespace tamber::test {
namespace {

namespace fs = std::filesystem;

// The request as the listening thread hands it over: a heap copy the handler frees.
BOOL Deliver(CConnect& connect, const std::u16string& text) {
  auto* copy = new char16_t[text.size() + 1];
  std::memcpy(copy, text.c_str(), (text.size() + 1) * sizeof(char16_t));
  return connect.OnOutlookRequest(copy);
}

std::u16string Text(const fs::path& path) { return platform::Utf8ToUtf16(path.string()); }

TEST(RequestTextTest, VerbIsTheTextBeforeTheFirstBlank) {
  struct Case {
    const char16_t* request;
    const char16_t* verb;
    const char16_t* argument;
  } cases[] = {
      {u"-restore C:\\My Mail\\a b.msg", u"-restore", u"C:\\My Mail\\a b.msg"},
      {u"-Restore", u"", u"-Restore"},
      {u"-Reply  two blanks", u"-Reply", u" two blanks"},
      {u"", u"", u""},
  };
  for (const Case& c : cases) {
    OUTLOOK_REQUEST request = SplitRequest(CString(c.request));
    EXPECT_EQ(request.strVerb.str(), c.verb) << platform::Utf16ToUtf8(c.request);
    EXPECT_EQ(request.strArgument.str(), c.argument) << platform::Utf16ToUtf8(c.request);
  }
}

TEST(RequestTextTest, ReArchiveArgumentSplitsAtTheFirstTwoSeparators) {
  struct Case {
    const char16_t* argument;
    BOOL ok;
    const char16_t* folder;
    const char16_t* store;
    const char16_t* name;
  } cases[] = {
      {u"C:\\T\\BWR1A.tmp::Mailbox::Inbox", TRUE, u"C:\\T\\BWR1A.tmp", u"Mailbox", u"Inbox"},
      {u"a::b::c::d", TRUE, u"a", u"b", u"c::d"},
      {u"a::::", TRUE, u"a", u"", u""},
      {u"a::b", FALSE, u"", u"", u""},
      {u"", FALSE, u"", u"", u""},
  };
  for (const Case& c : cases) {
    REARCHIVE_REQUEST request;
    EXPECT_EQ(SplitReArchiveArgument(CString(c.argument), request), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(request.strMsgsFolder.str(), c.folder);
    EXPECT_EQ(request.strStoreName.str(), c.store);
    EXPECT_EQ(request.strFolderName.str(), c.name);
  }
}

TEST(RequestTextTest, OnlyAFolderTheRetrieverMadeMayBeEmptied) {
  TestRoot root;
  const fs::path temp = platform::PrivateTempFolder();
  fs::create_directories(temp / "BWR1A.tmp" / "BWRinner");
  fs::create_directories(temp / "Other");
  fs::create_directories(root.path() / "elsewhere" / "BWR2.tmp");
  fs::create_directory_symlink(root.path() / "elsewhere" / "BWR2.tmp", temp / "BWRlink");
  std::ofstream(temp / "BWRfile.tmp") << "x";
  const std::string t = temp.string();
  struct Case {
    std::string folder;
    BOOL allowed;
  } cases[] = {
      {t + "/BWR1A.tmp", TRUE},
      {t + "\\BWR1A.tmp", TRUE},           // as the retriever writes it
      {t + "/BWR1A.tmp/", FALSE},          // not the form the retriever sends
      {t + "/Other", FALSE},               // not the retriever's prefix
      {t + "/BWR1A.tmp/BWRinner", FALSE},  // not directly in the temporary folder
      {t + "/BWR1A.tmp/../Other", FALSE},  // climbs out
      {t + "/../BWR1A.tmp", FALSE},
      {t + "/BWRlink", FALSE},      // a link to a folder elsewhere
      {t + "/BWRfile.tmp", FALSE},  // a file
      {t + "/BWRmissing", FALSE},
      {(root.path() / "elsewhere" / "BWR2.tmp").string(), FALSE},
      {"BWR1A.tmp", FALSE},  // relative
      {"", FALSE},
      {t + "/BWR" + std::string(300, 'x'), FALSE},  // over the path limit
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsRetrieverFolder(CString::FromUtf8(c.folder)), c.allowed) << c.folder;
}

TEST(RequestTextTest, AListedNameIsAddressedOnlyAsItself) {
  struct Case {
    const char16_t* name;
    const char16_t* path;
  } cases[] = {
      {u"BWR1.tmp", u"/t/BWR1A\\BWR1.tmp"},
      {u"a b.msg", u"/t/BWR1A\\a b.msg"},
      {u"..\\..\\victimdir\\keep.msg", u""},  // climbs out once '\\' is a separator
      {u"sub\\x.msg", u""},
      {u"a/b", u""},
      {u"..", u""},
      {u".", u""},
      {u"", u""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(EntryPathInFolder(CString(u"/t/BWR1A"), CString(c.name)).str(), c.path)
        << platform::Utf16ToUtf8(c.name);
}

class RequestsTest : public ::testing::Test {
 protected:
  ArchiveProfile p;
};

TEST_F(RequestsTest, RestoreOnePutsItUnreadAndStampedIntoRestoredItemsWhichARunPassesOver) {
  p.AddMail(p.Folder(u"Inbox"), u"kept in the inbox", u"body");
  ASSERT_EQ(p.connect->Start(), TAMBER_SUCCESS);  // makes the archive identifier
  CString guid;
  ASSERT_TRUE(p.connect->GetArchiveGUID(guid));

  EXPECT_TRUE(Deliver(*p.connect.get(), u"-restore " + CorpusFile("Simple")));
  const GUID restored = p.Folder(u"Restored Items");
  EXPECT_EQ(MailIn(p, restored),
            (std::vector<FolderMail>{{CorpusSubject("Simple"), false, guid.str()}}));
  // Remembering the folder on the store left the store whole: another session opens it.
  {
    IMAPISession* raw = nullptr;
    ASSERT_EQ(platform::mapi::MapiSession::Logon(p.profile, &raw), S_OK);
    platform::ComPtr<platform::mapi::MapiSession> other(
        static_cast<platform::mapi::MapiSession*>(raw));
    ASSERT_TRUE(other->DefaultStore()) << "the profile holds no store any more";
    EXPECT_EQ(other->DefaultStore()->Guid(), p.store->Guid());
  }

  // The second one finds the folder by its remembered entry id: no second folder.
  EXPECT_TRUE(Deliver(*p.connect.get(), u"-RESTORE " + CorpusFile("A memo")));
  int restoredFolders = 0;
  for (const GUID& child : p.store->ChildFolders(p.store->RootFolder()))
    restoredFolders += child == restored ? 1 : 0;
  EXPECT_EQ(restoredFolders, 1);
  EXPECT_EQ(MailIn(p, restored).size(), 2u);

  const size_t rows = p.Rows().size();
  ASSERT_EQ(p.connect->Start(), TAMBER_SUCCESS);
  EXPECT_EQ(p.Rows().size(), rows);
}

TEST_F(RequestsTest, ResponsesOpenTheFormAndLeaveNoImportedCopy) {
  const GUID deleted = p.Folder(u"Deleted Items");
  struct Case {
    const char16_t* verb;
    const char16_t* action;
  } cases[] = {{u"-Reply", u"Reply"}, {u"-replyall", u"ReplyAll"}, {u"-FORWARD", u"Forward"}};
  size_t seen = 0;
  for (const Case& c : cases) {
    EXPECT_TRUE(Deliver(*p.connect.get(), std::u16string(c.verb) + u" " + CorpusFile("Simple")));
    const auto actions = p.application->Actions();
    ASSERT_EQ(actions.size(), seen + 3) << platform::Utf16ToUtf8(c.verb);
    EXPECT_EQ(actions[seen].action, c.action);
    EXPECT_EQ(actions[seen + 1].action, u"Display");
    EXPECT_EQ(actions[seen + 2].action, u"Delete");
    EXPECT_EQ(actions[seen].subject, CorpusSubject("Simple"));
    seen = actions.size();
    EXPECT_TRUE(MailIn(p, deleted).empty());
  }
}

TEST_F(RequestsTest,
       ReArchiveRestoresEveryFileReadAndUnstampedRemovesTheFolderAndTheNextRunTakesThem) {
  const GUID target = p.AddFolder(p.Folder(u"Inbox"), u"Back");
  const std::vector<std::string> corpus = {"Subject", "attachAndInline", "sent"};
  const fs::path folder = MakeRetrieverFolder("3F.tmp", corpus);

  // Folders are found by name at the top of the store: a sub-folder of that name is not it, and
  // nothing is imported or removed.
  EXPECT_FALSE(Deliver(*p.connect.get(),
                       u"-RestoreToReArchive " + Text(folder) + u"::Personal Folders::Back"));
  EXPECT_TRUE(MailIn(p, target).empty());
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 3);
  fs::remove_all(folder);

  const fs::path again = MakeRetrieverFolder("3G.tmp", corpus);
  const GUID top = p.AddFolder(p.store->RootFolder(), u"Back");
  // Store and folder names compare without regard to case.
  EXPECT_TRUE(Deliver(*p.connect.get(),
                      u"-RestoreToReArchive " + Text(again) + u"::personal folders::BACK"));
  std::vector<FolderMail> expected;
  for (const std::string& name : corpus) expected.push_back({CorpusSubject(name), true, u""});
  auto got = MailIn(p, top);
  std::sort(got.begin(), got.end(), [](auto& a, auto& b) { return a.subject < b.subject; });
  std::sort(expected.begin(), expected.end(),
            [](auto& a, auto& b) { return a.subject < b.subject; });
  EXPECT_EQ(got, expected);
  EXPECT_FALSE(fs::exists(again));

  ASSERT_EQ(p.connect->Start(), TAMBER_SUCCESS);
  EXPECT_EQ(p.Rows().size(), corpus.size());
}

TEST_F(RequestsTest, HostileOrFailingRequestsChangeNothing) {
  const GUID inbox = p.Folder(u"Inbox");
  const fs::path outside = p.root.path() / "BWRoutside";
  fs::create_directories(outside);
  std::ofstream(outside / "precious.txt") << "keep me";
  const fs::path own = MakeRetrieverFolder("9.tmp", {"Simple"});
  const std::u16string ownText = Text(own);
  const fs::path notAMessage = p.root.path() / "not a message.msg";
  std::ofstream(notAMessage) << "plain text";
  const platform::mapi::PropertyMap storeProps = p.store->StoreProps();
  const std::u16string requests[] = {
      u"-RestoreToReArchive " + Text(outside) + u"::Personal Folders::Inbox",
      u"-RestoreToReArchive " + ownText + u"/..::Personal Folders::Inbox",
      u"-RestoreToReArchive " + ownText + u"::No Such Store::Inbox",
      u"-RestoreToReArchive " + ownText + u"::Personal Folders::No Such Folder",
      u"-RestoreToReArchive " + ownText,
      u"-Restore " + Text(p.root.path() / "missing.msg"),
      u"-Restore " + Text(notAMessage),
      u"-Reply " + Text(p.root.path() / "missing.msg"),
      u"-Restore",
      u"-Delete " + ownText,
      u"",
  };
  for (const std::u16string& request : requests) Deliver(*p.connect.get(), request);

  EXPECT_TRUE(fs::exists(outside / "precious.txt"));
  EXPECT_TRUE(fs::exists(own / "BWR1.tmp"));
  EXPECT_TRUE(MailIn(p, inbox).empty());
  EXPECT_TRUE(MailIn(p, p.Folder(u"Deleted Items")).empty());
  EXPECT_TRUE(p.application->Actions().empty());
  // A restore that failed made no folder for it and left the store's properties and the file
  // alone.
  for (const GUID& child : p.store->ChildFolders(p.store->RootFolder()))
    EXPECT_NE(platform::mapi::UnicodeOf(p.store->FolderProps(child)[PROP_ID(PR_DISPLAY_NAME_W)]),
              u"Restored Items");
  EXPECT_TRUE(p.store->StoreProps() == storeProps);
  EXPECT_TRUE(fs::exists(notAMessage));
}

// A retriever that holds its folder is withdrawing the request (it has told the user that the
// files stay): the add-in imports nothing from the folder, and takes it only once it is let go.
TEST_F(RequestsTest, AFolderBeingWithdrawnIsNotImported) {
  const GUID inbox = p.Folder(u"Inbox");
  const fs::path folder = MakeRetrieverFolder("4.tmp", {"Simple", "sent"});
  const std::u16string request =
      u"-RestoreToReArchive " + Text(folder) + u"::Personal Folders::Inbox";
  {
    const CReArchiveFolderLock withdrawal(CString(Text(folder)));
    ASSERT_TRUE(withdrawal.IsHeld());
    EXPECT_FALSE(Deliver(*p.connect.get(), request));
    EXPECT_TRUE(MailIn(p, inbox).empty());
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2);
  }
  EXPECT_TRUE(Deliver(*p.connect.get(), request));
  EXPECT_EQ(MailIn(p, inbox).size(), 2u);
  EXPECT_FALSE(fs::exists(folder));
}

// A file of the retriever's folder whose name reads as a path once '\\' separates: neither the
// file it seems to name outside the folder nor the file itself is imported or deleted.
TEST_F(RequestsTest, AFileNameHoldingBackslashesNeverReachesOutOfTheFolder) {
  const GUID inbox = p.Folder(u"Inbox");
  const fs::path folder = MakeRetrieverFolder("7.tmp", {"Simple"});
  const fs::path victim = folder.parent_path().parent_path() / "victimdir" / "keep.msg";
  fs::create_directories(victim.parent_path());
  fs::copy_file(FixturesDir() / "msg" / "A memo.msg", victim);
  const fs::path odd = folder / "..\\..\\victimdir\\keep.msg";
  fs::copy_file(FixturesDir() / "msg" / "sent.msg", odd);
  EXPECT_TRUE(Deliver(*p.connect.get(),
                      u"-RestoreToReArchive " + Text(folder) + u"::Personal Folders::Inbox"));
  EXPECT_EQ(MailIn(p, inbox), (std::vector<FolderMail>{{CorpusSubject("Simple"), true, u""}}));
  EXPECT_TRUE(fs::exists(victim));
  EXPECT_TRUE(fs::exists(odd));
  EXPECT_FALSE(fs::exists(folder / "BWR1.tmp"));
}

TEST_F(RequestsTest, AFileThatDoesNotImportStaysWithItsFolder) {
  const GUID inbox = p.Folder(u"Inbox");
  const fs::path folder = MakeRetrieverFolder("5.tmp", {"Simple"});
  std::ofstream(folder / "BWR2.tmp") << "not a message file";
  EXPECT_TRUE(Deliver(*p.connect.get(),
                      u"-RestoreToReArchive " + Text(folder) + u"::Personal Folders::Inbox"));
  EXPECT_EQ(MailIn(p, inbox).size(), 1u);
  EXPECT_FALSE(fs::exists(folder / "BWR1.tmp"));
  EXPECT_TRUE(fs::exists(folder / "BWR2.tmp"));
}

// ---- the listening thread

// A client end of the request pipe, as another program opens it.
HANDLE OpenClient() {
  return CreateFileW(kRequestPipeName, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                     nullptr);
}

void SendRaw(const std::vector<std::string>& parts) {
  HANDLE client = OpenClient();
  ASSERT_NE(client, INVALID_HANDLE_VALUE);
  for (const std::string& part : parts) {
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(client, part.data(), static_cast<DWORD>(part.size()), &written, nullptr));
  }
  CloseHandle(client);
}

std::string Utf16Le(const std::u16string& text, bool terminated) {
  std::string bytes;
  for (char16_t ch : text) {
    bytes.push_back(static_cast<char>(ch & 0xFF));
    bytes.push_back(static_cast<char>(ch >> 8));
  }
  if (terminated) bytes.append(2, '\0');
  return bytes;
}

// Starts |connect|'s listening thread and waits until its pipe's socket exists.
void StartListener(CConnect& connect) {
  connect.m_hListeningThread = CreateThread(nullptr, 0, &ListeningThread, &connect, 0, nullptr);
  ASSERT_NE(connect.m_hListeningThread, nullptr);
  ASSERT_TRUE(WaitNamedPipeW(kRequestPipeName, NMPWAIT_WAIT_FOREVER));
}

TEST_F(RequestsTest, TheListenerJoinsAClientsPartsAndRefusesWhatDoesNotFit) {
  HiddenWindowPump pump(*p.connect.get());
  StartListener(*p.connect.get());

  const std::u16string whole = u"-Unknown " + std::u16string(kMaxRequestChars - 9, u'w');
  const std::u16string joined = u"-Unknown first part and second part";
  SendRaw({Utf16Le(u"-Unknown first part", false), Utf16Le(u" and second part", true)});
  SendRaw({Utf16Le(whole, true)});                           // 1024 bytes: whole
  SendRaw({Utf16Le(whole + u"x", true)});                    // 1026 bytes: refused
  SendRaw({Utf16Le(whole, false), Utf16Le(u"more", true)});  // grows too long: refused
  SendRaw({Utf16Le(u"-Unknown end", true)});
  pump.PumpUntilHandled(u"-Unknown end");
  EXPECT_EQ(pump.Requests(), (std::vector<std::u16string>{joined, whole, u"-Unknown end"}));

  p.connect->StopListeningThread();
  EXPECT_EQ(p.connect->m_hListeningThread, nullptr);
  EXPECT_FALSE(WaitNamedPipeW(kRequestPipeName, 0));
}

TEST_F(RequestsTest, StoppingEndsTheListenerWhileAClientIsSilent) {
  HiddenWindowPump pump(*p.connect.get());
  StartListener(*p.connect.get());
  HANDLE silent = OpenClient();
  ASSERT_NE(silent, INVALID_HANDLE_VALUE);
  p.connect->StopListeningThread();
  EXPECT_EQ(p.connect->m_hListeningThread, nullptr);
  CloseHandle(silent);
  // Stopping twice, or without a thread, is harmless.
  p.connect->StopListeningThread();
}

// Clients that connect and send nothing are each dropped after a short time; eighteen of them
// neither make the pipe busy for the next client nor keep its request from being handled while
// they still hold their ends open. (Should they hold the pipe, a watchdog closes them after a long
// while, and the test fails.)
TEST_F(RequestsTest, SilentClientsAreDroppedAndDoNotHoldTheNextRequest) {
  HiddenWindowPump pump(*p.connect.get());
  StartListener(*p.connect.get());
  std::vector<HANDLE> silent;
  for (int i = 0; i < 18; ++i) {
    silent.push_back(OpenClient());
    ASSERT_NE(silent.back(), INVALID_HANDLE_VALUE) << "client " << i << ": " << GetLastError();
  }
  std::atomic<bool> handled{false}, watchdogClosed{false};
  std::thread watchdog([&] {
    for (int i = 0; i < 1200 && !handled; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (!handled) {
      watchdogClosed = true;
      for (HANDLE client : silent) CloseHandle(client);
    }
  });
  std::thread sender([] { SendRaw({Utf16Le(u"-Unknown after the silent one", true)}); });
  pump.PumpUntilHandled(u"-Unknown after the silent one");
  handled = true;
  sender.join();
  watchdog.join();
  EXPECT_FALSE(watchdogClosed) << "the request waited until the silent clients were closed";
  // The silent clients' empty talk was never taken for a request.
  EXPECT_EQ(pump.Requests(), (std::vector<std::u16string>{u"-Unknown after the silent one"}));
  if (!watchdogClosed)
    for (HANDLE client : silent) CloseHandle(client);
  p.connect->StopListeningThread();
}

// A wait that fails (here: no descriptor left for the client) does not end the
// listener: a new instance takes the pipe's place and serves the requests after it. A client
// keeps trying, as the retriever would; if no request gets through in a long while, the loop is
// ended and the test fails.
TEST_F(RequestsTest, AFailedWaitGetsANewPipeThatServesTheNextRequests) {
  HiddenWindowPump pump(*p.connect.get());
  StartListener(*p.connect.get());
  platform::FailNextPipeConnects(1, ERROR_TOO_MANY_OPEN_FILES);
  // Clients meet the failing instance, or none while it is replaced: their requests may be lost
  // (a write or an open that fails is what such a client sees), never the listener.
  auto trySend = [](const std::u16string& request) {
    const std::string bytes = Utf16Le(request, true);
    HANDLE client = OpenClient();
    if (client == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(client, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(client);
  };
  trySend(u"-Unknown lost with the failing instance");

  const std::u16string after = u"-Unknown after the failure";
  const DWORD pumpThread = GetCurrentThreadId();
  std::atomic<bool> handled{false};
  std::thread sender([&] {
    for (int i = 0; i < 600 && !handled; ++i) {
      if (WaitNamedPipeW(kRequestPipeName, 100)) trySend(after);
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (!handled) PostThreadMessageW(pumpThread, WM_QUIT, 0, 0);
  });
  pump.PumpUntilHandled(after);
  handled = true;
  sender.join();
  platform::FailNextPipeConnects(0, 0);
  EXPECT_EQ(pump.Requests().front(), after);
  p.connect->StopListeningThread();
  EXPECT_EQ(p.connect->m_hListeningThread, nullptr);
}

TEST_F(RequestsTest, ARestoreSentThroughThePipeArrives) {
  p.AddMail(p.Folder(u"Inbox"), u"makes the archive", u"body");
  ASSERT_EQ(p.connect->Start(), TAMBER_SUCCESS);
  HiddenWindowPump pump(*p.connect.get());
  StartListener(*p.connect.get());
  const std::u16string request = u"-Restore " + CorpusFile("A memo");
  SendRaw({Utf16Le(request, true)});
  pump.PumpUntilHandled(request);
  p.connect->StopListeningThread();
  EXPECT_EQ(MailIn(p, p.Folder(u"Restored Items")).size(), 1u);
}

}  // namespace
}  // namespace tamber::test
