/*
 * Checks the registry calls against hives kept on disk below a test state root, from creating keys
 * and storing values to deleting keys under open handles. The fixture gives each test its own
 * root, so a test can expect the keys it uses to be absent at the start. Handles from the create
 * and open calls feed the value calls, through two small helpers where the value is a DWORD. The
 * later tests cover concurrent writers, one forked process and two threads, and the lookup order
 * behind HKEY_CLASSES_ROOT.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "Platform/Win32/CString.h"
#include "Platform/Win32/PrivateFolders.h"
#include "Platform/Win32/Registry.h"
#include "Platform/Win32/WinError.h"
#include "tests/Support/TestRoot.h"

namespace {

// Hands the status back unchanged, so a test can expect a failure such as ERROR_KEY_DELETED as
// well as success.
LONG SetDword(HKEY key, const char16_t* name, DWORD value) {
  return RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                        sizeof value);
}

// Folds a failed query, a wrong type and a wrong size into 0xFFFFFFFF. A stored 0xFFFFFFFF would
// look the same; the values read back here are 42 and 39.
DWORD GetDword(HKEY key, const char16_t* name) {
  DWORD value = 0;
  DWORD size = sizeof value;
  DWORD type = 0;
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) !=
          ERROR_SUCCESS ||
      type != REG_DWORD || size != sizeof value) {
    return 0xFFFFFFFF;
  }
  return value;
}

class RegistryTest : public ::testing::Test {
 protected:
  tamber::test::TestRoot m_root;
};

TEST_F(RegistryTest, ValuesRoundTripWithTypesAndCheckedLengths) {
  HKEY key = nullptr;
  DWORD disposition = 0;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Maker\\Product", 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &key, &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
  const std::u16string text = u"C:\\Archive";
  // The length is in bytes and includes the terminator: 10 characters give (10 + 1) * 2 = 22.
  ASSERT_EQ(RegSetValueExW(key, u"Location", 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                           static_cast<DWORD>((text.size() + 1) * 2)),
            ERROR_SUCCESS);
  const BYTE blob[] = {0, 1, 2, 255};
  ASSERT_EQ(RegSetValueExW(key, u"Blob", 0, REG_BINARY, blob, sizeof blob), ERROR_SUCCESS);
  ASSERT_EQ(SetDword(key, u"Count", 42), ERROR_SUCCESS);
  RegCloseKey(key);

  // Names ignore case, both of keys and of values.
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"SOFTWARE\\maker\\PRODUCT", 0, KEY_READ, &key),
            ERROR_SUCCESS);
  EXPECT_EQ(GetDword(key, u"count"), 42u);
  DWORD type = 0;
  DWORD size = 0;
  ASSERT_EQ(RegQueryValueExW(key, u"LOCATION", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_SZ);
  EXPECT_EQ(size, (text.size() + 1) * 2);
  // The 0xEE filling makes a partial copy visible, as 4 bytes cannot hold the 22 needed.
  std::vector<BYTE> small(4, 0xEE);
  DWORD smallSize = 4;
  EXPECT_EQ(RegQueryValueExW(key, u"Location", nullptr, &type, small.data(), &smallSize),
            ERROR_MORE_DATA);
  // The failed call still reports the full size, so a caller can allocate and ask again.
  EXPECT_EQ(smallSize, size);
  EXPECT_EQ(small, std::vector<BYTE>(4, 0xEE));  // nothing copied past a short buffer
  // 22 bytes make 11 units, terminator included, so the buffer can be read as a C string.
  std::vector<char16_t> buffer(size / 2);
  ASSERT_EQ(RegQueryValueExW(key, u"Location", nullptr, &type,
                             reinterpret_cast<BYTE*>(buffer.data()), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(buffer.data()), text);

  char16_t name[64];
  DWORD nameSize = 64;
  std::vector<std::string> names;
  // The size goes in as capacity and comes out as the name's length, so it is set back to 64
  // before the next call; otherwise a longer name after a short one would not fit.
  for (DWORD i = 0;
       RegEnumValueW(key, i, name, &nameSize, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
       ++i, nameSize = 64) {
    names.push_back(CString(name).ToUtf8());
  }
  // The order is by name, not by time of writing, which was Location, Blob, Count.
  EXPECT_EQ(names, (std::vector<std::string>{"Blob", "Count", "Location"}));

  EXPECT_EQ(RegDeleteValueW(key, u"BLOB"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValueW(key, u"Blob"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegQueryValueExW(key, u"Blob", nullptr, nullptr, nullptr, nullptr),
            ERROR_FILE_NOT_FOUND);
  RegCloseKey(key);

  // The hive is private to the user.
  struct stat info {};
  ASSERT_EQ(::stat((platform::StateRoot() / "registry" / "HKCU.db").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(RegistryTest, KeysOpenEnumerateAndDelete) {
  HKEY key = nullptr;
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Missing", 0, KEY_READ, &key),
            ERROR_FILE_NOT_FOUND);
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\P\\b", 0, nullptr, 0, KEY_WRITE,
                            nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(key);
  // Made after "b" but listed before it below. This handle stays open so that the key can be
  // deleted under it.
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\P\\A", 0, nullptr, 0, KEY_WRITE,
                            nullptr, &key, nullptr),
            ERROR_SUCCESS);
  HKEY parent = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\P", 0, KEY_READ, &parent), ERROR_SUCCESS);
  std::vector<std::string> names;
  char16_t name[8];
  DWORD size = 8;
  for (DWORD i = 0;
       RegEnumKeyExW(parent, i, name, &size, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
       ++i, size = 8) {
    names.push_back(CString(name).ToUtf8());
  }
  EXPECT_EQ(names, (std::vector<std::string>{"A", "b"}));
  // A key that still has subkeys is refused; RegDeleteTreeW further down removes it with what is
  // left in it.
  EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"Software\\P"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteKeyW(parent, u"a"), ERROR_SUCCESS);
  // The handle to the deleted key is dead, not pointing at a new key.
  EXPECT_EQ(SetDword(key, u"x", 1), ERROR_KEY_DELETED);
  // A handle to a deleted key must still be closed, and that works exactly once.
  EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegDeleteTreeW(HKEY_LOCAL_MACHINE, u"Software\\P"), ERROR_SUCCESS);
  EXPECT_EQ(RegEnumKeyExW(parent, 0, name, &size, nullptr, nullptr, nullptr, nullptr),
            ERROR_KEY_DELETED);
  RegCloseKey(parent);
}

TEST_F(RegistryTest, ThreadsAndProcessesWriteTheSameHive) {
  constexpr int kWrites = 40;
  // Opens and closes the key for each value, so the writers interleave on whole create, set and
  // close rounds. It stops at the first failure, so true means all 40 values were accepted.
  auto writer = [](const char16_t* prefix) {
    for (int i = 0; i < kWrites; ++i) {
      HKEY key = nullptr;
      CString name;
      name.Format(u"%s%d", prefix, i);
      if (RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Shared", 0, nullptr, 0, KEY_WRITE, nullptr,
                          &key, nullptr) != ERROR_SUCCESS ||
          SetDword(key, name, static_cast<DWORD>(i)) != ERROR_SUCCESS) {
        return false;
      }
      RegCloseKey(key);
    }
    return true;
  };
  // The fork comes before the threads start, so the child cannot inherit a lock held by one of
  // them.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  // _exit skips destructors and exit handlers, so the child does not tear down the fixture or
  // report test results of its own.
  if (child == 0) _exit(writer(u"process") ? 0 : 1);
  std::vector<std::thread> threads;
  // Elements of vector<int> can be written by different threads at once; vector<bool> may pack
  // them into one word, which would be a data race.
  std::vector<int> results(2, 0);
  threads.emplace_back([&] { results[0] = writer(u"threadA"); });
  threads.emplace_back([&] { results[1] = writer(u"threadB"); });
  for (auto& thread : threads) thread.join();
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // A child killed by a signal fails here too, because WIFEXITED is then false.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(results, (std::vector<int>{1, 1}));
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Shared", 0, KEY_READ, &key),
            ERROR_SUCCESS);
  for (const char16_t* prefix : {u"process", u"threadA", u"threadB"}) {
    CString name;
    name.Format(u"%s%d", prefix, kWrites - 1);
    EXPECT_EQ(GetDword(key, name), static_cast<DWORD>(kWrites - 1)) << name.ToUtf8();
  }
  RegCloseKey(key);
}

TEST_F(RegistryTest, ClassesRootWritesTheUsersClassesAndReadsTheMachinesWhenTheUserHasNone) {
  auto write = [](HKEY root, const char16_t* key, const char16_t* text) {
    HKEY handle = nullptr;
    ASSERT_EQ(RegCreateKeyExW(root, key, 0, nullptr, 0, KEY_WRITE, nullptr, &handle, nullptr),
              ERROR_SUCCESS);
    // A null value name addresses the key's default value.
    RegSetValueExW(handle, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                   static_cast<DWORD>((std::char_traits<char16_t>::length(text) + 1) * 2));
    RegCloseKey(handle);
  };
  // Gives an empty string when the key cannot be opened. The zeroed buffer gives the same result
  // if the query writes nothing.
  auto read = [](HKEY root, const char16_t* key) {
    HKEY handle = nullptr;
    if (RegOpenKeyExW(root, key, 0, KEY_READ, &handle) != ERROR_SUCCESS) return std::u16string();
    char16_t buffer[64] = {};
    DWORD size = sizeof buffer;
    RegQueryValueExW(handle, nullptr, nullptr, nullptr, reinterpret_cast<LPBYTE>(buffer), &size);
    RegCloseKey(handle);
    return std::u16string(buffer);
  };
  write(HKEY_CLASSES_ROOT, u"Mine.Class", u"user's");
  write(HKEY_LOCAL_MACHINE, u"Software\\Classes\\Mine.Class", u"machine's");
  write(HKEY_LOCAL_MACHINE, u"Software\\Classes\\Machine.Only", u"machine only");
  EXPECT_EQ(read(HKEY_CURRENT_USER, u"Software\\Classes\\Mine.Class"), u"user's");
  EXPECT_EQ(read(HKEY_CLASSES_ROOT, u"Mine.Class"), u"user's");
  EXPECT_EQ(read(HKEY_CLASSES_ROOT, u"Machine.Only"), u"machine only");
  // Deleting through the merged root removes the user's key and leaves the machine's, which then
  // shows through.
  EXPECT_EQ(RegDeleteTreeW(HKEY_CLASSES_ROOT, u"Mine.Class"), ERROR_SUCCESS);
  EXPECT_EQ(read(HKEY_CLASSES_ROOT, u"Mine.Class"), u"machine's");
  HKEY none = nullptr;
  EXPECT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, u"No.Class", 0, KEY_READ, &none),
            ERROR_FILE_NOT_FOUND);
}

}  // namespace
