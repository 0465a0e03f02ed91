/*
 * Checks the configuration database that holds the encrypted archive keys, using real files in the
 * fixture's root folder. One test covers creation, key rows, the version entry and the answers of
 * an empty and a closed database. The other stores two keys under different passcodes and checks
 * which passcode each row accepts. Key rows are addressed by row ID, and GetLastRowID leads to the
 * newest one.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "Common/SQL/CConfigSQL.h"
#include "Common/SQL/StorageResults.h"
#include "Common/Utility/CUtility.h"
#include "Platform/Win32/FilePath.h"
#include "tests/Common/SQL/StorageTestSupport.h"

namespace {

using namespace storage::test;
using CConfigSQLTest = StorageTest;

TEST_F(CConfigSQLTest, ConfigDatabaseKeepsKeyRowsAndReportsFailures) {
  const CString path = PathIn(m_root.path(), "conf");
  CConfigSQL missing;
  // With FALSE, opening must report a missing database and leave no empty file behind.
  EXPECT_EQ(missing.OpenConfigDB(path, FALSE), TAMBER_ERROR_NO_DATA);
  EXPECT_FALSE(std::filesystem::exists(m_root.path() / "conf"));

  CConfigSQL conf;
  ASSERT_EQ(conf.OpenConfigDB(path, TRUE), TAMBER_SUCCESS);
  // An open database without key rows answers 0, which is distinct from the error expected after
  // closing.
  EXPECT_EQ(conf.GetLastRowID(), 0);
  // Storing a row does not validate it: neither these bytes nor the plain texts used as keys below
  // are real encrypted data.
  const BYTE blob[] = {1, 2, 3};
  ASSERT_EQ(conf.SetEncryptedEncryptionKey(u"first", 3, blob), TAMBER_SUCCESS);
  ASSERT_EQ(conf.SetEncryptedEncryptionKey(u"second", 3, blob), TAMBER_SUCCESS);
  const LONGLONG last = conf.GetLastRowID();
  CString enc;
  ASSERT_EQ(conf.GetEncryptedEncryptionKey(last, enc), TAMBER_SUCCESS);
  EXPECT_EQ(enc, CString(u"second"));
  VERSIONING_INFO info;
  ASSERT_EQ(conf.GetVersioningInfo(&info), TAMBER_SUCCESS);
  EXPECT_EQ(info.Version, CString(u"2.50"));
  conf.CloseConfigDB();
  // A database failure is not "no key yet".
  EXPECT_EQ(conf.GetLastRowID(), TAMBER_ERROR_DB_EXCEPTION);
}

// The passcode is checked against the newest key row: its key, decrypted with the passcode, must
// open the key-check container. The container goes through a private temporary file that is
// removed again.
TEST_F(CConfigSQLTest, VerifyEncryptionKeyAcceptsOnlyThePasscodeOfTheNewestKey) {
  const CString path = PathIn(m_root.path(), "conf");
  CConfigSQL conf;
  ASSERT_EQ(conf.OpenConfigDB(path, TRUE), TAMBER_SUCCESS);
  struct Key {
    const char16_t* passcode;
    const char16_t* key;
  };
  for (const Key& k :
       {Key{u"old passcode", u"old archive key"}, Key{u"pass\u00E9 code", u"archive key 2"}}) {
    CString enc;
    // The passcode encrypts the archive key, and the archive key in turn seals the check
    // container. Verification has to undo both steps, so a wrong passcode yields a key that cannot
    // open the container.
    ASSERT_TRUE(CUtility::EncryptData(k.passcode, k.key, enc));
    const Bytes check = Container(Message(200, 9), k.key);
    ASSERT_EQ(conf.SetEncryptedEncryptionKey(enc, static_cast<DWORD>(check.size()), check.data()),
              TAMBER_SUCCESS);
  }
  const LONGLONG newest = conf.GetLastRowID();
  ASSERT_GT(newest, 0);

  BOOL tested = FALSE;
  EXPECT_EQ(conf.VerifyEncryptionKey(newest, u"pass\u00E9 code", &tested), TAMBER_SUCCESS);
  EXPECT_TRUE(tested);
  // Tries the passcode of the older row, one that lacks only the last character, and an empty one.
  for (const char16_t* wrong : {u"old passcode", u"pass\u00E9 cod", u""}) {
    SCOPED_TRACE(testing::PrintToString(std::u16string(wrong)));
    EXPECT_EQ(conf.VerifyEncryptionKey(newest, wrong, &tested), 0);
  }
  // The check follows the row ID passed in, so the older row still accepts its own passcode.
  EXPECT_EQ(conf.VerifyEncryptionKey(newest - 1, u"old passcode", &tested), TAMBER_SUCCESS);
  // No row: nothing to test.
  EXPECT_EQ(conf.VerifyEncryptionKey(newest + 5, u"pass\u00E9 code", &tested), 0);
  // A wrong passcode also returns 0; this flag shows that no check took place.
  EXPECT_FALSE(tested);

  // Looked at after the refused passcodes too, so the temporary file must be removed on failure as
  // well as on success.
  const CString temp = CUtility::GetTempFolder();
  ASSERT_FALSE(temp.IsEmpty());
  EXPECT_TRUE(std::filesystem::is_empty(platform::ToFsPath(temp.str())));
}

}  // namespace
