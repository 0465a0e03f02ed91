/*
 * Builds the inputs of the storage tests in memory and puts a test value in place of the volume's
 * free space. Message bytes go into a database through Add(), either as they are or wrapped by
 * Container(), and come back as a global block that TakeBlock() turns into a vector. The fixture's
 * probe has to be removed again after each test, since it refers to the fixture.
 */
#include "tests/Common/SQL/StorageTestSupport.h"

#include "Common/Utility/CUtility.h"
#include "Platform/Win32/FilePath.h"
#include "Platform/Win32/GlobalMemory.h"
#include "Platform/ZipEngine/CZipArchive.h"

namespace storage::test {

CString PathIn(const std::filesystem::path& folder, const char* name) {
  return platform::FromFsPath(folder / name);
}

Bytes Message(size_t size, BYTE seed) {
  Bytes bytes(size);
  // The cast keeps the low byte: with seed 1 the bytes run 1, 8, 15, and at i = 37 the sum 260 is
  // stored as 4.
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<BYTE>(seed + i * 7);
  return bytes;
}

Bytes Container(const Bytes& message, const char16_t* password) {
  CZipMemFile source(const_cast<BYTE*>(message.data()), static_cast<UINT>(message.size()), 0);
  CZipMemFile target(1024);
  CZipArchive zip;
  zip.Open(target, CZipArchive::zipCreate);
  if (password) {
    zip.SetPassword(password);
    zip.SetEncryptionMethod(3);
  }
  zip.AddNewFile(source, u"00AB.msg", -1, 7, 65536);
  // Closed before the bytes are taken, as a ZIP's central directory is written last.
  zip.Close();
  return Bytes(target.GetData(), target.GetData() + target.GetLength());
}

Bytes TakeBlock(HGLOBAL block) {
  const auto* data = static_cast<const BYTE*>(GlobalLock(block));
  Bytes bytes(data, data + GlobalSize(block));
  GlobalUnlock(block);
  GlobalFree(block);
  return bytes;
}

int Add(CSQL& db, const Bytes& data, int flags, const MAIL_ATTACHMENT_VECTOR* attachments) {
  return db.AddMessage(u"Ann", u"ann@example.org", u"bob@example.org", u"Hi", u"body", 1000,
                       u"\\Inbox", flags, static_cast<int>(data.size()),
                       static_cast<DWORD>(data.size()), data.data(), attachments, 0);
}

void StorageTest::SetUp() {
  // Captures the fixture, not the number, so a test may change m_freeSpace at any time.
  CUtility::SetDeviceFreeSpaceProbe([this](const char16_t*) { return m_freeSpace; });
}

void StorageTest::TearDown() { CUtility::SetDeviceFreeSpaceProbe(nullptr); }

}  // namespace storage::test
