/*
 * Moves test data between the forms the option tests need: bytes on disk, registry strings, an
 * encrypted container and printable text. Paths travel as UTF-16 CString and are converted for the
 * file system only where a file or folder is opened. The registry helpers work on the same product
 * key, so a value set by one can be read by the other. Folder trees are flattened to a string,
 * which lets one comparison cover a whole subtree and lets gtest print both sides when they
 * differ.
 */
#include "tests/Common/Options/OptionsTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "Common/Options/ProductSecrets.h"
#include "Common/Utility/CUtility.h"
#include "Platform/Win32/FilePath.h"
#include "Platform/Win32/Registry.h"
#include "Platform/Win32/TextConversion.h"
#include "Platform/Win32/WinError.h"
#include "Platform/ZipEngine/CZipArchive.h"

namespace tamber::test {

CString PathIn(const TestRoot& root, const char* name) {
  return CString(platform::Utf8ToUtf16((root.path() / name).string()));
}

void WriteFile(const CString& path, const std::string& bytes) {
  // Binary mode keeps "\r\n" as written on every platform. An existing file is truncated, and the
  // stream closes on return, so the caller can read the file at once.
  std::ofstream out(platform::ToFsPath(path.str()), std::ios::binary);
  out << bytes;
}

std::string ReadFile(const CString& path) {
  // A file that cannot be opened gives an empty string.
  std::ifstream in(platform::ToFsPath(path.str()), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> TempFolderEntries() {
  std::vector<std::string> names;
  const CString folder = CUtility::GetTempFolder();
  std::error_code ec;
  // With the error_code overload, a folder that cannot be opened gives an empty list, not an
  // exception. The order of the entries is unspecified.
  for (const auto& entry :
       std::filesystem::directory_iterator(platform::ToFsPath(folder.str()), ec)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

void SetProductValue(bool machine, const char16_t* name, const char16_t* value) {
  HKEY key = nullptr;
  // Creates the key if it is absent and opens it otherwise. A failed ASSERT leaves only this
  // helper; the calling test goes on.
  ASSERT_EQ(RegCreateKeyExW(machine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER,
                            CProductSecrets::kProductKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &key, nullptr),
            ERROR_SUCCESS);
  if (value) {
    const CString text(value);
    // The size is in bytes and includes the terminator: "another key" has 11 characters, so (11 +
    // 1) * 2 = 24. An empty text is still stored as a value, whereas null deletes it.
    RegSetValueExW(key, name, 0, REG_SZ,
                   reinterpret_cast<const BYTE*>(static_cast<const char16_t*>(text)),
                   (text.GetLength() + 1) * sizeof(char16_t));
  } else {
    RegDeleteValueW(key, name);
  }
  RegCloseKey(key);
}

// A missing key, a missing value and an empty value all come back as an empty string.
CString GetProductValue(bool machine, const char16_t* name) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(machine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER, CProductSecrets::kProductKey,
                    0, KEY_READ, &key) != ERROR_SUCCESS) {
    return CString();
  }
  char16_t buffer[1024] = {};
  // Holds back one unit of the zeroed buffer, so 2048 - 2 = 2046 bytes can be filled and the text
  // stays terminated even if the stored value is not. A longer value makes the query fail and
  // reads as empty.
  DWORD size = sizeof(buffer) - sizeof(char16_t);
  DWORD type = 0;
  const LONG result =
      RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(buffer), &size);
  RegCloseKey(key);
  return result == ERROR_SUCCESS ? CString(buffer) : CString();
}

void CZipArchiveWriteForTest(const CString& xmlPath, const CString& containerPath) {
  CZipArchive zip;
  zip.Open(containerPath, CZipArchive::zipCreate);
  // The password and the encryption method must be set before the entry is added, because they
  // apply to files added afterwards.
  zip.SetPassword(CProductSecrets::GetOptionsContainerPassword());
  zip.SetEncryptionMethod(CZipArchive::encWinZipAes256);
  ASSERT_TRUE(zip.AddNewFile(xmlPath, u"renamed.xml"));
  zip.Close();
}

// Describes the children of the node, not the node itself, so a childless node gives an empty
// string. Entry IDs are left out, which lets a tree reloaded from a file equal the one that was
// saved.
std::string DescribeTree(const CFolderTree& node) {
  std::string text;
  for (int i = 0; i < node.GetChildCount(); ++i) {
    const CFolderTree child = node.GetChild(i);
    const tag_FOLDER& f = *child.GetData();
    if (i) text += ",";
    text += platform::Utf16ToUtf8(f.strFolderName.str()) + "/" +
            platform::Utf16ToUtf8(f.strFolderStoreID.str()) + "/" + (f.bNeeded ? "1" : "0");
    if (child.GetChildCount()) text += "[" + DescribeTree(child) + "]";
  }
  return text;
}

void ExpectSameOptions(const COptions& a, const COptions& b) {
  ExpectSameSharedOptions(a, b);
  EXPECT_TRUE(*a.GetAdditionalJunks() == *b.GetAdditionalJunks());
  // Compares the stored forms, so the result does not depend on the options key in force.
  EXPECT_EQ(a.GetEncryptedPasscode(), b.GetEncryptedPasscode());
  EXPECT_EQ(DescribeTree(*a.GetSelectedFolders()), DescribeTree(*b.GetSelectedFolders()));
}

}  // namespace tamber::test
