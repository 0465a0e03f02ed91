// Registry files against the registry stand-in, key copies, and drive lists.
#include <gtest/gtest.h>

#include "BWTestFiles.h"
#include "Global_DLL/BWGlobalMFC/BWRegistry.h"
#include "Global_DLL/BWGlobalMFC/CBWDrivesInfo.h"
#include "Platform/Win32/Drives.h"
#include "Platform/Win32/WinError.h"
#include "tests/Support/TestRoot.h"

using namespace BWGlobalMFC;
using bwtest::Text;
using bwtest::WriteBytes;
namespace fs = std::filesystem;

namespace {

// Starts with the bytes FF FE and then stores each unit low byte first, so u'[' (0x005B) becomes
// 5B 00. The shifts fix that order whatever the machine's own byte order is.
std::string Utf16File(const std::u16string& text) {
  std::string bytes = "\xFF\xFE";
  for (char16_t unit : text) {
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  return bytes;
}

// Folds three outcomes into one string, so a single EXPECT_EQ can tell them apart: the text
// itself, "<no key>" when the key does not open, and "<no value>" when the query fails.
std::u16string ReadString(HKEY root, const char16_t* key, const char16_t* name) {
  HKEY opened = nullptr;
  if (RegOpenKeyExW(root, key, 0, KEY_READ, &opened) != ERROR_SUCCESS) return u"<no key>";
  char16_t value[256] = {};
  // The registry call counts bytes, not characters, so size starts at 512 for 256 units. The
  // zeroed buffer also ends the string if the stored data has no terminator of its own.
  DWORD size = sizeof value, type = 0;
  LONG result =
      RegQueryValueExW(opened, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
  RegCloseKey(opened);
  return result == ERROR_SUCCESS ? std::u16string(value) : u"<no value>";
}

// A key that does not open gives 0xDEAD, which cannot be mistaken for the numbers expected below,
// 42 and 2.
DWORD ReadDword(HKEY root, const char16_t* key, const char16_t* name) {
  HKEY opened = nullptr;
  if (RegOpenKeyExW(root, key, 0, KEY_READ, &opened) != ERROR_SUCCESS) return 0xDEAD;
  DWORD value = 0, size = sizeof value, type = 0;
  RegQueryValueExW(opened, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(opened);
  return value;
}

// Carries no root, because the tests look it up under both HKEY_CURRENT_USER and
// HKEY_LOCAL_MACHINE. It has to match the section names spelled out in the file texts.
constexpr char16_t kKey[] = u"Software\\Brindlewick\\RegTest";

}  // namespace

TEST(BWRegistryFiles, ImportBothFormatsAndRewrite) {
  tamber::test::TestRoot root;
  // Escapes count twice here: four backslashes in the source are two in the file and one in the
  // stored value. Blob runs over a continued line, and the last two entries delete a value and a
  // key that this test never made, which must not fail the import.
  std::u16string v5 =
      u"Windows Registry Editor Version 5.00\r\n\r\n"
      u"[HKEY_CURRENT_USER\\Software\\Brindlewick\\RegTest]\r\n"
      u"@=\"default\"\r\n"
      u"\"Path\"=\"C:\\\\Archive\\\\Data\"\r\n"
      u"\"Quote\"=\"say \\\"hi\\\"\"\r\n"
      u"\"Count\"=dword:0000002a\r\n"
      u"\"Blob\"=hex:01,02,\\\r\n  ff\r\n"
      u"\"Gone\"=-\r\n"
      u"[-HKEY_CURRENT_USER\\Software\\Brindlewick\\RegTest\\Old]\r\n";
  fs::path file = root.path() / "v5.reg";
  WriteBytes(file, Utf16File(v5));
  ASSERT_TRUE(BWRunRegistryFile(Text(file)));
  EXPECT_EQ(ReadString(HKEY_CURRENT_USER, kKey, u""), u"default");
  EXPECT_EQ(ReadString(HKEY_CURRENT_USER, kKey, u"Path"), u"C:\\Archive\\Data");
  EXPECT_EQ(ReadString(HKEY_CURRENT_USER, kKey, u"Quote"), u"say \"hi\"");
  // The digits after dword: are hexadecimal, so 0000002a is 2 * 16 + 10 = 42.
  EXPECT_EQ(ReadDword(HKEY_CURRENT_USER, kKey, u"Count"), 42u);

  // A rewrite keeps the format and moves the new text over the old file in one step.
  ASSERT_EQ(BWReplaceRegFile(Text(file), u"Archive", u"Moved", u""), 1);
  std::string bytes = bwtest::ReadBytes(file);
  EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
  // Importing the rewritten file shows that it still parses, and that an import replaces a value
  // that is already there.
  ASSERT_TRUE(BWRunRegistryFile(Text(file)));
  EXPECT_EQ(ReadString(HKEY_CURRENT_USER, kKey, u"Path"), u"C:\\Moved\\Data");

  fs::path old = root.path() / "v4.reg";
  // This format has no byte order mark, and the name is given in UTF-8: C3 BC is ü and C3 9F is ß.
  // The literal is broken before the "e" because a hex escape would otherwise take it in as
  // another digit.
  WriteBytes(old,
             "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Brindlewick\\RegTest]\n"
             "\"Name\"=\"Gr\xC3\xBC\xC3\x9F"
             "e\"\n");
  ASSERT_TRUE(BWRunRegistryFile(Text(old)));
  EXPECT_EQ(ReadString(HKEY_LOCAL_MACHINE, kKey, u"Name"), u"Grüße");
}

TEST(BWRegistryFiles, DamagedFilesChangeNothing) {
  tamber::test::TestRoot root;
  // Several texts put the good value "A" in front of the broken entry. An importer that applied
  // entries as it read them would leave "A" behind, so these cases demand that nothing is stored
  // until the whole file has parsed.
  const char* files[] = {
      "not a registry file\n",
      "REGEDIT4\n\"Before\"=\"no key yet\"\n",
      "REGEDIT4\n[HKEY_CURRENT_USER\\Software\\Brindlewick\\RegTest]\n\"A\"=\"1\"\n\"B\"=dword:"
      "zz\n",
      "REGEDIT4\n[HKEY_NOWHERE\\X]\n",
      // Value types that no 32-bit number holds, the first beyond 64 bits as well.
      "REGEDIT4\n[HKEY_CURRENT_USER\\Software\\Brindlewick\\RegTest]\n\"A\"=\"1\"\n\"B\"=hex("
      "123456789abcdef01234):00\n",
      "REGEDIT4\n[HKEY_CURRENT_USER\\Software\\Brindlewick\\RegTest]\n\"A\"=\"1\"\n\"B\"=hex("
      "100000000):00\n",
  };
  for (const char* text : files) {
    fs::path file = root.path() / "bad.reg";
    WriteBytes(file, text);
    EXPECT_FALSE(BWRunRegistryFile(Text(file))) << text;
    // "<no key>" is stricter than "<no value>": not even the key may be created. It also needs a
    // registry without the key that the import test writes under the same name.
    EXPECT_EQ(ReadString(HKEY_CURRENT_USER, kKey, u"A"), u"<no key>") << text;
  }
  EXPECT_FALSE(BWRunRegistryFile(Text(root.path() / "missing.reg")));
  EXPECT_EQ(BWReplaceRegFile(Text(root.path() / "missing.reg"), u"a", u"b", u""), 0);
}

// The destination lies inside the tree being copied. A copy that lists subkeys after creating the
// target would meet its own output and go down into it again and again.
TEST(BWRegistryFiles, CopyKeyWithinOneParentDoesNotCopyItself) {
  tamber::test::TestRoot root;
  fs::path file = root.path() / "tree.reg";
  WriteBytes(file,
             "REGEDIT4\n[HKEY_CURRENT_USER\\Software\\Tree\\Src]\n\"V\"=\"1\"\n"
             "[HKEY_CURRENT_USER\\Software\\Tree\\Src\\Child]\n\"W\"=dword:00000002\n");
  ASSERT_TRUE(BWRunRegistryFile(Text(file)));
  HKEY tree = nullptr, source = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Tree", 0, KEY_ALL_ACCESS, &tree), 0);
  ASSERT_EQ(RegOpenKeyExW(tree, u"Src", 0, KEY_ALL_ACCESS, &source), 0);
  char16_t target[] = u"Src\\Copy";
  // The same handle serves as source and as destination parent, so the relative target resolves
  // below Src and the copy lands in Src\Src\Copy, not in Src\Copy.
  EXPECT_EQ(RegCopyKey(source, source, target), 0);
  RegCloseKey(source);
  RegCloseKey(tree);
  EXPECT_EQ(ReadString(HKEY_CURRENT_USER, u"Software\\Tree\\Src\\Src\\Copy", u"V"), u"1");
  EXPECT_EQ(ReadDword(HKEY_CURRENT_USER, u"Software\\Tree\\Src\\Src\\Copy\\Child", u"W"), 2u);
}

TEST(BWDrives, KindsFromTheMountTable) {
  tamber::test::TestRoot root;
  fs::path table = root.path() / "mountinfo";
  // The file system type follows the lone dash in each row, and \040 is the octal form of a space,
  // which would otherwise split the mount point into two fields. The proc and tmpfs rows must not
  // turn up among the fixed drives.
  WriteBytes(table,
             "21 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
             "22 21 0:5 / /proc rw - proc proc rw\n"
             "23 21 11:0 / /media/user/DVD\\040Disc ro - iso9660 /dev/sr0 ro\n"
             "24 21 8:17 / /media/user/STICK rw - vfat /dev/sdb1 rw\n"
             "25 21 0:40 / /mnt/share rw - nfs4 server:/export rw\n"
             "26 21 8:2 / /home rw - xfs /dev/sda2 rw\n"
             "27 21 0:30 / /run rw - tmpfs tmpfs rw\n");
  // Must come before Initialize, or the lists would be filled from another table than the one
  // written above.
  platform::SetMountInfoFile(table);
  CBWDrivesInfo drives;
  drives.Initialize();
  drives.EnumDrives();  // twice: lists are not doubled
  ASSERT_EQ(drives.m_arrFixedDrives.GetSize(), 2);
  // Fixed drives keep the order of the table. Each mount point ends in exactly one slash: "/home"
  // gains one, while "/" stays as it is.
  EXPECT_EQ(drives.m_arrFixedDrives[0], u"/");
  EXPECT_EQ(drives.m_arrFixedDrives[1], u"/home/");
  ASSERT_EQ(drives.m_arrCDROMDrives.GetSize(), 1);
  EXPECT_EQ(drives.m_arrCDROMDrives[0], u"/media/user/DVD Disc/");
  ASSERT_EQ(drives.m_arrRemovableDrives.GetSize(), 1);
  EXPECT_EQ(drives.GetTapeDrivesArray()->GetSize(), 0);
  // The path lies under both "/" (ext4) and "/mnt/share" (nfs4). Only the longer, closer mount
  // point gives DRIVE_REMOTE.
  EXPECT_EQ(CBWDrivesInfo::GetDriveTypeEx(u"/mnt/share/x/y"), DRIVE_REMOTE);
  // A drive letter and backslashes are accepted too, and the path is still matched against the
  // mount table. A path with no root at all has no drive and gives 0.
  EXPECT_EQ(CBWDrivesInfo::GetDriveTypeEx(u"C:\\home\\user\\file"), DRIVE_FIXED);
  EXPECT_EQ(CBWDrivesInfo::GetDriveTypeEx(u"relative\\path"), 0u);
  // The setting is made through a free function and outlives this test, so it is cleared before
  // the folder holding the table goes away.
  platform::SetMountInfoFile({});
}
