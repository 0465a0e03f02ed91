// Registry helpers.
#include "Global_DLL/BWGlobalMFC/BWRegistry.h"

#include <string>
#include <vector>

#include "Global_DLL/BWGlobalMFC/BWFileNames.h"
#include "Global_DLL/BWGlobalMFC/BWGlobalMFCApp.h"
#include "Global_DLL/BWGlobalMFC/BWLogLine.h"
#include "Global_DLL/BWGlobalMFC/CStdioFileEx.h"
#include "Global_DLL/BWGlobalMFC/RegistryFile.h"
#include "Platform/Win32/FileSystem.h"
#include "Platform/Win32/WinError.h"

namespace BWGlobalMFC {

namespace {

// Copies registry trees, applies registry files to the registry, and edits such files as text.
// RegCopyKey creates the target key, lets CopyValues carry over the values and then calls itself
// for the subkeys, stopping at the first error; whatever was copied by then stays in the target.
// The two file functions report failure through their return value. BWReplaceRegFile builds the
// new text in a temporary file, which it deletes again on the failing paths once it exists.
LONG CopyValues(HKEY source, HKEY target) {
  for (DWORD index = 0;; ++index) {
    char16_t name[262] = {};
    std::vector<BYTE> data(1024);
    DWORD type = 0;
    LONG result = ERROR_MORE_DATA;
    // The first call offers 1024 bytes, and on ERROR_MORE_DATA the buffer grows to the size the
    // call reported. The limit of three tries ends the loop even if the value keeps growing
    // between calls.
    for (int tries = 0; tries < 3 && result == ERROR_MORE_DATA; ++tries) {
      DWORD nameSize = 262;
      DWORD dataSize = static_cast<DWORD>(data.size());
      result =
          RegEnumValueW(source, index, name, &nameSize, nullptr, &type, data.data(), &dataSize);
      if (result == ERROR_MORE_DATA) data.resize(dataSize);
      // The buffer size is what gets written below, so it is cut to the bytes read; a 4-byte value
      // would otherwise be stored with 1024 bytes.
      if (result == ERROR_SUCCESS) data.resize(dataSize);
    }
    if (result == ERROR_NO_MORE_ITEMS) return ERROR_SUCCESS;
    if (result != ERROR_SUCCESS) return result;
    result = RegSetValueExW(target, name, 0, type, data.data(), static_cast<DWORD>(data.size()));
    if (result != ERROR_SUCCESS) return result;
  }
}

}  // namespace

LONG RegCopyKey(HKEY source, HKEY targetParent, LPWSTR subKey) {
  HKEY target = nullptr;
  LONG result = RegCreateKeyExW(targetParent, subKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                KEY_ALL_ACCESS, nullptr, &target, nullptr);
  if (result != ERROR_SUCCESS) return result;
  result = CopyValues(source, target);
  CString wanted(subKey);
  // The subkeys are listed first: the copy may add one under the same parent.
  std::vector<std::u16string> names;
  for (DWORD index = 0; result == ERROR_SUCCESS; ++index) {
    char16_t name[262] = {};
    DWORD nameSize = 262;
    LONG listed = RegEnumKeyExW(source, index, name, &nameSize, nullptr, nullptr, nullptr, nullptr);
    if (listed == ERROR_NO_MORE_ITEMS) break;
    if (listed != ERROR_SUCCESS) {
      // Keeping the error in result also stops the copy loop below from starting with an
      // incomplete list.
      result = listed;
      break;
    }
    CString subName(name);
    // With subKey "Backup\Old" under the source itself, RegCreateKeyExW above has already made
    // "Backup", which the listing now returns; following it would copy the copy into itself.
    if (source == targetParent && !subName.IsEmpty() &&
        wanted.Left(subName.GetLength()).CompareNoCase(subName) == 0) {
      continue;
    }
    names.push_back(name);
  }
  for (std::u16string& name : names) {
    if (result != ERROR_SUCCESS) break;
    HKEY child = nullptr;
    result = RegOpenKeyExW(source, name.c_str(), 0, KEY_ALL_ACCESS, &child);
    if (result != ERROR_SUCCESS) break;
    result = RegCopyKey(child, target, name.data());
    // The child is closed before its result is tested at the next turn, so a failed copy leaves no
    // open handle.
    RegCloseKey(child);
  }
  RegCloseKey(target);
  return result;
}

BOOL BWRunRegistryFile(LPCWSTR path) {
  if (path == nullptr || !PathFileExistsW(path)) return FALSE;
  auto text = ReadRegistryFileText(CString(path));
  // This text is logged when reading fails, because ApplyRegistryText is then not called.
  std::string problem = "the file cannot be read";
  if (!text || !ApplyRegistryText(*text, problem)) {
    WriteLogLine(CString(u"Cant Run Registry Process: ") + CString::FromUtf8(problem));
    return FALSE;
  }
  return TRUE;
}

int BWReplaceRegFile(LPCWSTR regFile, LPCWSTR find, LPCWSTR replace, LPCWSTR tempFolder) {
  AFX_MANAGE_STATE(BWGlobalMFCModuleState());
  CString target = BW_MakeTempFile(CString(), CString(u".reg"), CString(tempFolder));
  if (target.IsEmpty()) {
    WriteLogLine(u"Failed to open/write file: (no temporary file)");
    return 0;
  }
  CStdioFileEx in;
  if (!in.Open(regFile, CFile::modeRead | CFile::typeText)) {
    WriteLogLine(CString(u"Failed to open/read file: ") + regFile);
    DeleteFileW(target);
    return 0;
  }
  CStdioFileEx out;
  if (!out.Open(target, CFile::modeCreate | CFile::modeWrite | CFile::typeText |
                            CStdioFileEx::modeWriteUnicode)) {
    WriteLogLine(CString(u"Failed to open/write file: ") + target);
    DeleteFileW(target);
    return 0;
  }
  try {
    CString line;
    while (in.ReadString(line)) {
      // The search runs line by line, so a text that spans a line break is not found. A null or
      // empty find leaves the lines as they are, and a null replace deletes the matches.
      if (find != nullptr && *find != 0) line.Replace(find, replace != nullptr ? replace : u"");
      out.WriteString(line + u"\n");
    }
    // Both files must be closed before the move, and closing inside the try lets a late write
    // error reach the handler.
    in.Close();
    out.Close();
  } catch (CFileException* e) {
    e->Delete();
    out.Abort();
    WriteLogLine(CString(u"Failed to open/write file: ") + target);
    DeleteFileW(target);
    return 0;
  }
  // One step replaces the old file, so it is never lost before the new one is in place.
  if (!MoveFileExW(target, regFile, MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED)) {
    CString line;
    line.Format(u"Failed to rename: %s to %s", target, regFile);
    WriteLogLine(line);
    DeleteFileW(target);
    return 0;
  }
  return 1;
}

}  // namespace BWGlobalMFC
