// CMRegistryData: the version-1 registry keys, their defaults and their repair.
#include <gtest/gtest.h>

#include "Common/TDGlobalData/CMRegistryData.h"
#include "Platform/Win32/Registry.h"
#include "tests/Support/TestRoot.h"

namespace {

// Answers 0xDEAD both when the user key is missing and when the value is, so a test that expects a
// real number fails in either case.
DWORD ReadNumber(const char16_t* name) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, CMRegistryData::kUserKey, 0, KEY_READ, &key) != 0) {
    return 0xDEAD;
  }
  DWORD value = 0xDEAD;
  DWORD size = sizeof(value);
  DWORD type = 0;
  // The result is not needed: for a missing value the call leaves the preset 0xDEAD in place.
  RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size);
  RegCloseKey(key);
  return value;
}

// Creates the user key if it is not there yet, so a test can lay out values before the first
// Load().
void WriteNumber(const char16_t* name, DWORD value) {
  HKEY key = nullptr;
  ASSERT_EQ(0, RegCreateKeyExW(HKEY_CURRENT_USER, CMRegistryData::kUserKey, 0, nullptr, 0,
                               KEY_ALL_ACCESS, nullptr, &key, nullptr));
  RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
  RegCloseKey(key);
}

// |chars| counts the text without its terminator, which is added here because REG_SZ data includes
// it: 11 characters are stored as (11 + 1) * 2 = 24 bytes.
void WriteText(HKEY root, const char16_t* keyPath, const char16_t* name, const char16_t* text,
               size_t chars) {
  HKEY key = nullptr;
  ASSERT_EQ(0,
            RegCreateKeyExW(root, keyPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
  RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                 static_cast<DWORD>((chars + 1) * sizeof(char16_t)));
  RegCloseKey(key);
}

TEST(CMRegistryDataTest, FirstLoadCreatesTheUserKeyWithDefaults) {
  tamber::test::TestRoot root;
  CMRegistryData data;
  data.FirstTimeInit();
  ASSERT_TRUE(data.Load());
  EXPECT_EQ(-1, data.m_lPriority);
  EXPECT_EQ(0u, data.m_dwRunNumber);
  EXPECT_EQ(1, data.m_lWindowPosition);
  // The signed -1 is stored as a DWORD, hence all bits set.
  EXPECT_EQ(0xFFFFFFFFu, ReadNumber(u"Priority"));
  EXPECT_EQ(1u, ReadNumber(u"WindowPosition"));
  EXPECT_FALSE(data.m_strModuleFile.IsEmpty());  // the program's own file
}

// A stored set is taken whole or not at all: Priority 5 is present, yet it is replaced by -1
// because RunNumber is missing. The defaults are also written back, which the two ReadNumber()
// checks show.
TEST(CMRegistryDataTest, AMissingValueResetsAllThree) {
  tamber::test::TestRoot root;
  WriteNumber(u"Priority", 5);
  WriteNumber(u"WindowPosition", 0);  // RunNumber missing
  CMRegistryData data;
  data.Load();
  EXPECT_EQ(-1, data.m_lPriority);
  EXPECT_EQ(1, data.m_lWindowPosition);
  EXPECT_EQ(0u, ReadNumber(u"RunNumber"));
  EXPECT_EQ(1u, ReadNumber(u"WindowPosition"));

  // With all three present they are taken as they stand.
  WriteNumber(u"RunNumber", 9);
  // Written again because the first Load() has put the default 1 there. Zero differs from that
  // default, so reading 0 back proves that the stored value was used.
  WriteNumber(u"WindowPosition", 0);
  CMRegistryData again;
  again.Load();
  EXPECT_EQ(9u, again.m_dwRunNumber);
  EXPECT_EQ(0, again.m_lWindowPosition);
}

// One value alone must not be taken, or the folder and the program file could come from different
// installations.
TEST(CMRegistryDataTest, InstallPathsNeedBothValues) {
  tamber::test::TestRoot root;
  WriteText(HKEY_LOCAL_MACHINE, CMRegistryData::kInstallKey, u"Path", u"/opt/tamber", 11);
  CMRegistryData onlyPath;
  onlyPath.Load();
  EXPECT_NE(CString(u"/opt/tamber"), onlyPath.m_strModulePath);

  // The empty name is the key's default value, which holds the program file; "Path" holds its
  // folder.
  WriteText(HKEY_LOCAL_MACHINE, CMRegistryData::kInstallKey, u"", u"/opt/tamber/Search", 18);
  CMRegistryData both;
  both.Load();
  EXPECT_EQ(CString(u"/opt/tamber"), both.m_strModulePath);
  EXPECT_EQ(CString(u"/opt/tamber/Search"), both.m_strModuleFile);
}

// Load() is the call that creates the user key. Before it, Save() and SaveWindowPlacement() leave
// the registry without the key, and LoadWindowPlacement() answers false.
TEST(CMRegistryDataTest, SaveAndPlacementNeverCreateTheUserKey) {
  tamber::test::TestRoot root;
  CMRegistryData data;
  data.m_dwRunNumber = 4;
  WINDOWPLACEMENT placement{};
  placement.length = 44;
  placement.rcNormalPosition = {10, 20, 300, 400};
  data.Save();
  data.SaveWindowPlacement(&placement);
  HKEY key = nullptr;
  EXPECT_NE(0, RegOpenKeyExW(HKEY_CURRENT_USER, CMRegistryData::kUserKey, 0, KEY_READ, &key));
  WINDOWPLACEMENT read{};
  EXPECT_FALSE(data.LoadWindowPlacement(&read));

  data.Load();  // creates the key
  // Set again because Load() has just replaced the 4 with the default run number 0.
  data.m_dwRunNumber = 4;
  data.Save();
  data.SaveWindowPlacement(&placement);
  EXPECT_EQ(4u, ReadNumber(u"RunNumber"));
  ASSERT_TRUE(data.LoadWindowPlacement(&read));
  EXPECT_EQ(400, read.rcNormalPosition.bottom);
}

}  // namespace
