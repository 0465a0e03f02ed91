// Start-up as the mail client runs it, with the add-in loaded from its shared library: what the
// start-up thread does against what the user-interface thread (the test thread) does meanwhile,
// closing the explorer or serving a request of another program. Threaded: it runs under
// ThreadSanitizer too.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>

#include "Platform/Mapi/MapiSession.h"
#include "Platform/Mapi/MapiUtil.h"
#include "Platform/Mapi/PropertyValue.h"
#include "Platform/Mapi/StoreEntryId.h"
#include "Platform/Mapi/StoreFolder.h"
#include "Platform/Outlook/AddInHost.h"
#include "Platform/Ui/MessageBoxWatch.h"
#include "Platform/Win32/MessageClock.h"
#include "Platform/Win32/Registry.h"
#include "Platform/Win32/Threads.h"
#include "Retriever/RequestSender.h"
#include "tests/Support/TestRoot.h"
#include "tests/Support/WaitFor.h"
#include "tests/TamberAddIn/AddInHostFixture.h"
#include "tests/TamberAddIn/ArchiveReadBack.h"

namespace platform::outlook {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using tamber::test::WriteFirstRunFlag;

// A message box that the user reads for a while: the thread that shows it waits in it until the
// test lets it go (or a generous bound passes).
class SlowReader {
 public:
  explicit SlowReader(std::u16string textPart)
      : m_textPart(std::move(textPart)), m_watch([this](const ui::ShownMessageBox& box) {
          if (box.text.find(m_textPart) == std::u16string::npos) return;
          std::unique_lock lock(m_mutex);
          m_reading = true;
          m_changed.notify_all();
          m_changed.wait_for(lock, 120s, [this] { return m_done; });
        }) {}
  ~SlowReader() { Done(); }
  bool Reading() {
    std::lock_guard lock(m_mutex);
    return m_reading;
  }
  void Done() {
    std::lock_guard lock(m_mutex);
    m_done = true;
    m_changed.notify_all();
  }

 private:
  std::u16string m_textPart;
  std::mutex m_mutex;  // guards m_reading and m_done
  std::condition_variable m_changed;
  bool m_reading = false;
  bool m_done = false;
  ui::MessageBoxWatch m_watch;  // last: it calls into the members above
};

class HostStartupTest : public tamber::test::ManualClockAddInHostFixture {
 protected:
  std::string Toolbar() const {
    std::string text;
    for (const auto& line : m_host->DescribeToolbars()) text += line + "\n";
    return text;
  }
  std::shared_ptr<mapi::MailStore> Store() const {
    ComPtr<IUnknown> object = m_host->application()->GetNamespace(u"MAPI")->GetMAPIOBJECT();
    return static_cast<mapi::MapiSession*>(object.get())->DefaultStore();
  }
  GUID Folder(const std::u16string& name) const {
    auto store = Store();
    for (const GUID& child : store->ChildFolders(store->RootFolder()))
      if (mapi::UnicodeOf(store->FolderProps(child)[PROP_ID(PR_DISPLAY_NAME_W)]) == name)
        return child;
    return GUID_NULL;
  }
  // The archive identifier stamp of every message in the top-level folder |name|.
  std::vector<std::u16string> GuidStamps(const std::u16string& name) const {
    auto store = Store();
    const GUID folder = Folder(name);
    std::vector<std::u16string> stamps;
    if (folder == GUID_NULL) return stamps;
    ComPtr<IMAPIFolder> opened(new mapi::StoreFolder(store, folder, false));
    for (const GUID& message : store->MessagesIn(folder)) {
      mapi::Bytes entry = store->EntryIdOf(mapi::EntryKind::Message, message);
      ComPtr<IUnknown> object;
      ULONG type = 0;
      if (FAILED(opened->OpenEntry(static_cast<ULONG>(entry.size()),
                                   reinterpret_cast<LPENTRYID>(entry.data()), nullptr, 0, &type,
                                   object.Out())))
        continue;
      stamps.push_back(
          tamber::test::NamedText(static_cast<IMessage*>(object.get()), u"TamberPropGuid"));
    }
    return stamps;
  }
  // The identifier in the archive's GUID.dat.
  std::u16string ArchiveGuid() const {
    std::ifstream in(ArchiveFolder() / "Data" / "GUID.dat", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    std::u16string text;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
      text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                    static_cast<unsigned char>(bytes[i + 1]) << 8);
    return text;
  }
  // Runs the client's loop until |done|, or until a generous bound passes.
  bool PumpUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + 120s;
    m_host->PumpUntil([&] { return done() || std::chrono::steady_clock::now() > deadline; });
    return done();
  }
};

// The start-up thread's last word, the toolbar's state (mode, enabled controls), reaches the
// toolbar only through the user-interface thread: while that thread is busy (here it does not
// pump) the toolbar stays as the connection left it, and an explorer closed before the state
// arrives has nothing changed under it.
TEST_F(HostStartupTest, TheStartUpStateReachesTheToolbarOnlyThroughTheUserInterfaceThread) {
  for (const bool closeFirst : {false, true}) {
    SCOPED_TRACE(closeFirst ? "explorer closed before the state arrives" : "explorer open");
    SaveOptions();
    WriteFirstRunFlag(0);
    ASSERT_EQ(StartClient(/*settle=*/false), S_OK) << m_err.str();
    ASSERT_TRUE(tamber::test::WaitFor([] { return BusyThreadCount() == 0; }, 120s))
        << "the start-up thread did not end while the client was busy";
    const std::string before = Toolbar();
    EXPECT_NE(before.find("button \"Options\" disabled"), std::string::npos) << before;
    if (closeFirst) {
      m_host->explorer()->Close();
      m_host->PumpUntilIdle();
      EXPECT_TRUE(m_host->explorer()->Bars().Bars().empty()) << Toolbar();
    } else {
      m_host->PumpUntilIdle();
      const std::string after = Toolbar();
      for (const char* control : {"button \"Ready\" enabled", "popup \"Archiving\" enabled",
                                  "button \"Options\" enabled", "edit box enabled"})
        EXPECT_NE(after.find(control), std::string::npos) << control << "\n" << after;
    }
    m_host->Shutdown();
  }
}

// "cusoptions.xml" was lost and the registry's copy of the location found the archive again;
// start-up says so in a message box. A message restored by another program while the user reads
// that box comes back stamped with that archive's identifier (so that runs pass it over), as at
// any other time: requests are served only once start-up knows the archive.
TEST_F(HostStartupTest, ARequestServedDuringTheStartUpsMessageBoxActsOnTheKnownArchive) {
  SaveOptions();
  WriteFirstRunFlag(0);
  ASSERT_EQ(StartClient(), S_OK) << m_err.str();
  ASSERT_TRUE(m_host->Perform({HostStep::Kind::Press, u"Archive Now", 0})) << m_err.str();
  m_host->PumpUntilIdle();
  m_host->Shutdown();
  const std::u16string archiveGuid = ArchiveGuid();
  ASSERT_EQ(archiveGuid.size(), 32u);
  std::ofstream(CustomOptionsFile(), std::ios::trunc);

  m_host = std::make_unique<AddInHost>(m_out, m_err);
  ASSERT_EQ(m_host->Start(m_profile), S_OK);
  // Made after the client's own watch, it takes the boxes while it lives.
  SlowReader reader(u"cusoptions.xml.unreadable-");
  ASSERT_EQ(m_host->LoadAddIn(u"TamberAddIn.Connect"), S_OK) << m_err.str();
  ASSERT_TRUE(PumpUntil([&] { return reader.Reading(); })) << "the box did not show";
  std::thread client([] {
    const fs::path message = tamber::test::FixturesDir() / "msg" / "sent.msg";
    EXPECT_EQ(SendRequestToMailClient(CString(u"-Restore ") + message.u16string().c_str(),
                                      [](const CString&) {}),
              1);
  });
  client.join();
  ASSERT_TRUE(PumpUntil([&] { return GuidStamps(u"Restored Items").size() == 1; }))
      << "the request was not served";
  EXPECT_EQ(GuidStamps(u"Restored Items")[0], archiveGuid);
  reader.Done();
  m_host->PumpUntilIdle();
  m_host->Shutdown();
}

}  // namespace
}  // namespace platform::outlook
