// The version rows of both database classes: written and read alike, and a version row that meets
// a full file tells a full file (-47, the volume still has room) from a full volume (-48) the same
// way in "conf" as in an archive file.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "Common/SQL/CConfigSQL.h"
#include "Common/SQL/CSQL.h"
#include "Common/SQL/StorageResults.h"
#include "Common/Utility/CUtility.h"
#include "tests/Common/SQL/StorageTestSupport.h"

namespace {

using namespace storage::test;
using VersionTableTest = StorageTest;

// One database class as the test drives it.
struct Database {
  const char* name;
  std::function<int(const CString& path)> open;
  std::function<int()> setVersion;
  std::function<int(VERSIONING_INFO*)> readVersion;
  std::function<int(int)> capPages;
  std::function<void()> close;
};

Database Archive(CSQL& db) {
  return {"archive",
          [&db](const CString& path) { return db.OpenDB(path); },
          [&db] { return db.SetVersion(); },
          [&db](VERSIONING_INFO* info) { return db.GetVersioningInfo(info); },
          [&db](int pages) { return db.SetMaxPageCount(pages); },
          [&db] { db.CloseDB(); }};
}

Database Config(CConfigSQL& db) {
  return {"conf",
          [&db](const CString& path) { return db.OpenConfigDB(path, TRUE); },
          [&db] { return db.SetVersion(); },
          [&db](VERSIONING_INFO* info) { return db.GetVersioningInfo(info); },
          [&db](int pages) { return db.SetMaxPageCount(pages); },
          [&db] { db.CloseConfigDB(); }};
}

TEST_F(VersionTableTest, NewestVersionRowIsReadBackAndANullRecordIsRefused) {
  CSQL archive;
  CConfigSQL config;
  for (const Database& db : {Archive(archive), Config(config)}) {
    SCOPED_TRACE(db.name);
    ASSERT_EQ(db.open(PathIn(m_root.path(), db.name)), TAMBER_SUCCESS);
    VERSIONING_INFO first;
    ASSERT_EQ(db.readVersion(&first), TAMBER_SUCCESS);
    EXPECT_EQ(first.Version, CString(u"2.50"));
    ASSERT_EQ(db.setVersion(), TAMBER_SUCCESS);
    VERSIONING_INFO newest;
    ASSERT_EQ(db.readVersion(&newest), TAMBER_SUCCESS);
    EXPECT_EQ(newest.Version, CString(u"2.50"));
    EXPECT_NE(newest.RowID, first.RowID);
    EXPECT_FALSE(newest.DateOfCreation.IsEmpty());
    EXPECT_EQ(db.readVersion(nullptr), 0);
    db.close();
  }
}

TEST_F(VersionTableTest, FullFileIsMinus47WithRoomOnTheVolumeElseMinus48InBothDatabases) {
  int round = 0;
  for (const FullFileCase& c : kFullFileCases) {
    CSQL archive;
    CConfigSQL config;
    for (const Database& db : {Archive(archive), Config(config)}) {
      SCOPED_TRACE(std::string(db.name) + " with " + std::to_string(c.freeSpace >> 20) + " MiB");
      const CString path = PathIn(m_root.path(), (db.name + std::to_string(round++)).c_str());
      // The volume asked about is the database's own.
      CString asked;
      CUtility::SetDeviceFreeSpaceProbe([&asked, &c](const char16_t* p) {
        asked = p;
        return c.freeSpace;
      });
      ASSERT_EQ(db.open(path), TAMBER_SUCCESS);
      ASSERT_GT(db.capPages(1), 0);  // no page more than now
      int result = TAMBER_SUCCESS;
      for (int i = 0; i < 10000 && result == TAMBER_SUCCESS; ++i) result = db.setVersion();
      EXPECT_EQ(result, c.result);
      EXPECT_EQ(asked.str(), path.str());
      db.close();
    }
  }
}

}  // namespace
