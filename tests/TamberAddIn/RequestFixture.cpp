/*
 * Gives the request tests their inputs and their view of the results. Corpus files are copied into
 * a folder named like the retriever's, and outcomes are read back from the mail store through MAPI
 * and from the archive's database through SQLite. HiddenWindowPump runs the message loop on the
 * test's own thread, noting each request text before dispatching it, so a test can wait for a
 * request and then compare the whole sequence.
 */
#include "tests/TamberAddIn/RequestFixture.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "Common/MsgFile/CMsgFile.h"
#include "Platform/Mapi/MapiUtil.h"
#include "Platform/Mapi/PropertyValue.h"
#include "Platform/Win32/MessageQueue.h"
#include "Platform/Win32/PrivateFolders.h"
#include "Platform/Win32/TextConversion.h"

namespace tamber::test {

namespace fs = std::filesystem;

std::vector<FolderMail> MailIn(ArchiveProfile& p, const GUID& folder) {
  std::vector<FolderMail> mail;
  for (const GUID& message : p.store->MessagesIn(folder)) {
    FolderMail item;
    platform::ComPtr<IMessage> opened = p.OpenMessage(message);
    LPSPropValue value = nullptr;
    // A message that cannot be opened or has no subject is still listed, with an empty subject.
    if (opened && SUCCEEDED(HrGetOneProp(opened.get(), PR_SUBJECT_W, &value)))
      item.subject = value->Value.lpszW;
    MAPIFreeBuffer(value);
    // Without this reset, a message that did not open would skip the next lookup and the second
    // free would get a stale pointer.
    value = nullptr;
    if (opened && SUCCEEDED(HrGetOneProp(opened.get(), PR_MESSAGE_FLAGS, &value)))
      item.read = (value->Value.l & MSGFLAG_READ) != 0;
    MAPIFreeBuffer(value);
    item.guidStamp = p.GuidStamp(message);
    mail.push_back(item);
  }
  return mail;
}

std::u16string CorpusFile(const std::string& name) {
  return platform::Utf8ToUtf16((FixturesDir() / "msg" / (name + ".msg")).string());
}

std::u16string CorpusSubject(const std::string& name) {
  CMsgFile file;
  EXPECT_TRUE(file.Open(CorpusFile(name).c_str()));
  LPSPropValue value = nullptr;
  std::u16string subject;
  if (SUCCEEDED(HrGetOneProp(file.GetMessage(), PR_SUBJECT_W, &value)))
    subject = value->Value.lpszW;
  MAPIFreeBuffer(value);
  return subject;
}

fs::path MakeRetrieverFolder(const std::string& tag, const std::vector<std::string>& names) {
  const fs::path folder = platform::PrivateTempFolder() / ("BWR" + tag);
  fs::create_directories(folder);
  int n = 0;
  // Names are numbered from 1 in the order given: {"Simple", "sent"} become BWR1.tmp and BWR2.tmp.
  // An existing target makes copy_file throw, so a tag can be reused only once its folder is gone.
  for (const std::string& name : names)
    fs::copy_file(FixturesDir() / "msg" / (name + ".msg"),
                  folder / ("BWR" + std::to_string(++n) + ".tmp"));
  return folder;
}

std::vector<std::pair<LONGLONG, int>> DeletedMarks(const ArchiveProfile& p) {
  std::vector<std::pair<LONGLONG, int>> marks;
  sqlite3* db = nullptr;
  const fs::path file = p.archive / "Data" / "1";
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, "select MessageID, Deleted from TBWMessages order by MessageID", -1,
                           &statement, nullptr) == SQLITE_OK) {
      while (sqlite3_step(statement) == SQLITE_ROW)
        marks.emplace_back(sqlite3_column_int64(statement, 0), sqlite3_column_int(statement, 1));
    }
    // The statement must be finalized before the close, which otherwise fails as busy; null is
    // accepted if preparing failed.
    sqlite3_finalize(statement);
  }
  sqlite3_close(db);
  return marks;
}

HiddenWindowPump::HiddenWindowPump(CConnect& connect) : m_connect(connect) {
  m_connect.m_hWndHidden = m_connect.m_winHidden.Create();
  EXPECT_NE(m_connect.m_hWndHidden, nullptr);
}

HiddenWindowPump::~HiddenWindowPump() {
  m_connect.m_winHidden.DestroyWindow();
  m_connect.m_hWndHidden = nullptr;
}

void HiddenWindowPump::PumpUntilHandled(const std::u16string& text) {
  PumpUntil([&] { return m_requests.back() == text; });
}

void HiddenWindowPump::PumpUntilRequests(size_t count) {
  // PumpUntil tests its condition only after a new request, so with enough already recorded it
  // would block waiting for another.
  if (m_requests.size() < count) PumpUntil([&] { return m_requests.size() >= count; });
}

void HiddenWindowPump::PumpUntil(const std::function<bool()>& handled) {
  MSG msg{};
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    const bool isRequest = msg.message == WM_OUTLOOK_REQUEST;
    // The text is copied before dispatch because the handler frees the buffer that wParam points
    // to.
    if (isRequest) m_requests.emplace_back(reinterpret_cast<const char16_t*>(msg.wParam));
    DispatchMessageW(&msg);
    if (isRequest && handled()) return;
  }
  ADD_FAILURE() << "the message loop ended";
}

}  // namespace tamber::test
