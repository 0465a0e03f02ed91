// The path-token table and the filters over texts and files.
#include "Global_DLL/BWGlobalMFC/CBackupFilterManager.h"

#include <cctype>
#include <fstream>
#include <iterator>

#include "Global_DLL/BWGlobalMFC/BWFileNames.h"
#include "Global_DLL/BWGlobalMFC/BWGlobalMFCApp.h"
#include "Global_DLL/BWGlobalMFC/BWPathText.h"
#include "Global_DLL/BWGlobalMFC/BWPaths.h"
#include "Global_DLL/BWGlobalMFC/CStdioFileEx.h"
#include "Global_DLL/BWGlobalMFC/CodePageText.h"
#include "Platform/Win32/FilePath.h"
#include "Platform/Win32/FileSystem.h"
#include "Platform/Win32/KnownFolders.h"
#include "Platform/Win32/ModuleFiles.h"
#include "Platform/Win32/UserNames.h"

namespace {

// Translates between real paths and tokens such as $$P_WIN$$, in strings and in whole files.
// Initialize builds the table of tokens and paths on construction, and SetAppPath supplies the
// application's own paths. The string calls go to Filter, which turns tokens into paths, or paths
// into tokens when reverse is set. FilterFileWith feeds Filter the lines of a text file or the
// zero-terminated pieces of another file, gathers the result in memory and lets ReplaceFileWith
// swap the file at the end. Tokens and paths lie in parallel arrays, so an index must mean the
// same entry in both.
CString Doubled(const CString& path, BOOL bDoubleBackslash) {
  CString text = path;
  if (bDoubleBackslash) text.Replace(u"\\", u"\\\\");
  return text;
}

CString Upper(const CString& text) {
  CString upper = text;
  upper.MakeUpper();
  return upper;
}

// Gives an empty text when there is no usable answer. GetShortPathNameW returns 0 on failure and
// the needed size when the buffer is too small, so a length of MAX_PATH or more means that the
// buffer holds no result.
CString ShortForm(const CString& path) {
  char16_t buffer[MAX_PATH] = {};
  DWORD length = GetShortPathNameW(path, buffer, MAX_PATH);
  return length > 0 && length < MAX_PATH ? CString(buffer) : CString();
}

struct TableRow {
  int csidl;  // -1: filled otherwise
  const char16_t* token;
  // When true, the entry is added even if its path is empty; Filter then passes over it.
  bool always;
};

// The order matters: each row works on the text the rows before it left. The common program files
// row stands before the program files row, because "C:\Program Files\Common Files" starts with
// "C:\Program Files" and the shorter path would otherwise be replaced first. The negative numbers
// are told apart in Initialize.
constexpr TableRow kTable[] = {
    {-1, u"$$P_WIN$$", true},
    {-2, u"$$P_WINTEMP$$", true},
    {43, u"$$P_COMMON_PROGRAMFILES$$", false},
    {46, u"$$P_COMMON_DOCUMENTS$$", false},
    {25, u"$$P_COMMON_DESKTOP$$", false},
    {49, u"$$P_CONNECTIONS$$", false},
    {53, u"$$P_COMMON_MUSIC$$", false},
    {54, u"$$P_COMMON_PICTURES$$", false},
    {55, u"$$P_COMMON_VIDEO$$", false},
    {59, u"$$P_CDBURN_AREA$$", false},
    {45, u"$$P_COMMON_TEMPLATES$$", false},
    {19, u"$$P_NETHOOD$$", false},
    {13, u"$$P_MYMUSIC$$", false},
    {39, u"$$P_MYPICTURES$$", false},
    {38, u"$$P_PROGRAM_FILES$$", true},
    {16, u"$$P_DESKTOP$$", true},
    {2, u"$$P_PROGRAMS$$", true},
    {11, u"$$P_STARTMENU$$", true},
    {26, u"$$P_APPDATA$$", true},
    {9, u"$$P_SENDTO$$", true},
    {7, u"$$P_STARTUP$$", true},
    {33, u"$$P_COOKIES$$", true},
    {6, u"$$P_FAVORITES$$", true},
    {34, u"$$P_HISTORY$$", true},
    {32, u"$$P_INTERNET_CACHE$$", true},
    {5, u"$$P_PERSONAL$$", true},
    {8, u"$$P_RECENT$$", true},
    {21, u"$$P_TEMPLATES$$", true},
    {37, u"$$P_SYSTEM$$", true},
    {28, u"$$P_LOCAL_APPDATA$$", false},
    {-3, u"$$P_COMPUTERNAME$$", false},
    {-4, u"$$P_USERNAME$$", false},
    {23, u"$$P_COMMON_PROGRAMS$$", false},
    {22, u"$$P_COMMON_STARTMENU$$", false},
    {35, u"$$P_COMMON_APPDATA$$", false},
    {24, u"$$P_COMMON_STARTUP$$", false},
};

constexpr const char16_t* kTextExtensions[] = {
    u".reg",  u".txt", u".log", u".c",   u".cpp", u".h",  u".bat", u".ini", u".html", u".xml",
    u".java", u".jav", u".htm", u".asp", u".cgi", u".js", u".vbs", u".css", u".rc",   u".csv"};

// Writes |bytes| beside |path| and renames the new file over it.
bool ReplaceFileWith(const CString& path, const std::string& bytes) {
  // The temporary file goes into the folder of the target, so the final move stays on one volume
  // and can be a plain rename.
  CString temp =
      BWGlobalMFC::BW_MakeTempFile(CString(), CString(u".tmp"), BWGlobalMFC::ParentFolder(path));
  if (temp.IsEmpty()) return false;
  {
    std::ofstream out(platform::ToFsPath(temp.str()), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Buffered bytes may fail only when they are really written, so the flush has to come before
    // the test of the stream.
    out.flush();
    if (!out) {
      DeleteFileW(temp);
      return false;
    }
  }
  // The block above has ended, so the stream is closed by now; an open file could block the
  // rename.
  if (!MoveFileExW(temp, path, MOVEFILE_REPLACE_EXISTING)) {
    DeleteFileW(temp);
    return false;
  }
  return true;
}

}  // namespace

CBackupFilterManager::CBackupFilterManager() { Initialize(); }

// Token and path are added together or not at all, which keeps the two arrays in step.
void CBackupFilterManager::AddEntry(const CString& path, const char16_t* token, bool always) {
  if (path.IsEmpty() && !always) return;
  m_arrTokens.Add(token);
  m_arrPaths.Add(path);
}

void CBackupFilterManager::AddFilterItem(int csidl, const char16_t* token) {
  AddEntry(BWGlobalMFC::BW_GetSpecialFolder(csidl), token, false);
}

// May be called again: the arrays are emptied first, so entries do not double.
void CBackupFilterManager::Initialize() {
  m_arrTokens.RemoveAll();
  m_arrPaths.RemoveAll();
  m_arrShortPaths.RemoveAll();
  m_arrShortTokens.RemoveAll();
  for (const TableRow& row : kTable) {
    CString path;
    if (row.csidl == -1) {
      path = BWGlobalMFC::BW_GetSpecialFolder(CSIDL_WINDOWS);
    } else if (row.csidl == -2) {
      char16_t temp[MAX_PATH] = {}, longTemp[MAX_PATH] = {};
      GetTempPathW(MAX_PATH, temp);
      // The temporary folder may be reported in short form and with a trailing separator. It is
      // stored long and without the separator, so that the text after the path keeps its own.
      if (BWGlobalMFC::ShortPathToLongPath(temp, longTemp, MAX_PATH) > 0) {
        path = BWGlobalMFC::WithoutTrailingSeparator(CString(longTemp));
      }
    } else if (row.csidl == -3) {
      path = platform::ComputerName();
    } else if (row.csidl == -4) {
      path = platform::UserName();
    } else if (!row.always) {
      AddFilterItem(row.csidl, row.token);
      // AddFilterItem has already added the row, so the AddEntry call below must be skipped.
      continue;
    } else {
      path = BWGlobalMFC::BW_GetSpecialFolder(row.csidl);
    }
    AddEntry(path, row.token, row.always);
  }
  for (int i = 0; i < m_arrPaths.GetSize(); ++i) {
    CString path = m_arrPaths[i];
    if (path.IsEmpty()) continue;
    CString shortPath = ShortForm(path);
    // A short form is kept only when it differs from the long one, as "C:\PROGRA~1" does from
    // "C:\Program Files". It is stored in upper case, the form in which Filter looks for it.
    if (!shortPath.IsEmpty() && shortPath.CompareNoCase(path) != 0) {
      m_arrShortPaths.Add(Upper(shortPath));
      m_arrShortTokens.Add(m_arrTokens[i]);
    }
  }
}

void CBackupFilterManager::SetAppPath(CString appPath, CString appPathExe) {
  // The same pair again changes nothing and saves the two short-name lookups.
  if (appPath == m_strAppPath && appPathExe == m_strAppPathExe) return;
  m_strAppPath = appPath;
  m_strAppPathExe = appPathExe;
  CString shortPath = ShortForm(appPath);
  if (!shortPath.IsEmpty()) m_strShortAppPath = shortPath;
  CString shortExe = ShortForm(appPathExe);
  if (!shortExe.IsEmpty()) m_strShortAppPathExe = shortExe;
}

BOOL CBackupFilterManager::FilterString(CString& text, BOOL bAppPath, BOOL bDoubleBackslash) {
  return Filter(text, bAppPath, bDoubleBackslash, false);
}

BOOL CBackupFilterManager::FilterString_Reverse(CString& text, BOOL bAppPath,
                                                BOOL bDoubleBackslash) {
  // Empty text counts as success here, whereas FilterString gives FALSE for it because nothing was
  // replaced.
  if (text.IsEmpty()) return TRUE;
  return Filter(text, bAppPath, bDoubleBackslash, true);
}

BOOL CBackupFilterManager::Filter(CString& text, BOOL bAppPath, BOOL bDoubleBackslash,
                                  bool reverse) {
  const CString unchanged = text;
  bool replaced = false;
  for (int i = 0; i < m_arrTokens.GetSize(); ++i) {
    // With bDoubleBackslash, C:\Windows is looked for or inserted as C:\\Windows, the way registry
    // files write it.
    CString path = Doubled(m_arrPaths[i], bDoubleBackslash);
    // An entry without a path never matches: an empty text would be found everywhere.
    if (path.IsEmpty()) continue;
    CString token = m_arrTokens[i];
    // Paths match in any case, tokens only as written. The position found in the upper-case copy
    // is used on the original text, which relies on MakeUpper keeping the length.
    CString searched = reverse ? Upper(text) : text;
    int at = searched.Find(reverse ? Upper(path) : token);
    if (at < 0) continue;
    text.Delete(at, reverse ? path.GetLength() : token.GetLength());
    text.Insert(at, reverse ? token : path);
    replaced = true;
  }
  if (reverse) {
    for (int i = 0; i < m_arrShortPaths.GetSize(); ++i) {
      // Replace stands to the left of the "or" so that it runs even when something was replaced
      // before.
      replaced =
          text.Replace(Doubled(m_arrShortPaths[i], bDoubleBackslash), m_arrShortTokens[i]) > 0 ||
          replaced;
    }
  }
  if (bAppPath) {
    struct AppPair {
      const CString& path;
      const char16_t* token;
    };
    // The EXE pair comes before the folder pair. With "C:\App" and "C:\App\a.exe", replacing the
    // folder first would leave "$$P_APPPATH$$\a.exe", and the EXE path would no longer be found.
    const AppPair pairs[] = {{m_strAppPathExe, u"$$P_APPPATHEXE$$"},
                             {m_strAppPath, u"$$P_APPPATH$$"},
                             {m_strShortAppPathExe, u"$$P_APPPATHEXE$$"},
                             {m_strShortAppPath, u"$$P_APPPATH$$"}};
    // Tokens are expanded to the long paths only, so the two short rows serve just the reverse
    // direction.
    for (int i = 0; i < (reverse ? 4 : 2); ++i) {
      // Without this test, an unset path would make the forward direction delete the token from
      // the text.
      if (pairs[i].path.IsEmpty()) continue;
      int count = reverse ? text.Replace(pairs[i].path, pairs[i].token)
                          : text.Replace(pairs[i].token, pairs[i].path);
      replaced = count > 0 || replaced;
    }
  }
  if (!replaced) text = unchanged;
  return replaced ? TRUE : FALSE;
}

// The extension alone decides; the content is not read. A name without an extension takes the
// binary route in FilterFileWith.
int CBackupFilterManager::IsFileAscII(CString path) {
  int dot = BWGlobalMFC::ExtensionDot(path);
  if (dot < 0) return 0;
  CString extension = path.Mid(dot);
  for (const char16_t* known : kTextExtensions) {
    if (extension.CompareNoCase(known) == 0) return 1;
  }
  return 0;
}

int CBackupFilterManager::FilterFile(CString& path, BOOL bAppPath, BOOL bDoubleBackslash) {
  return FilterFileWith(path, bAppPath, bDoubleBackslash, false);
}

int CBackupFilterManager::FilterFile_Reverse(CString& path, BOOL bAppPath, BOOL bDoubleBackslash) {
  return FilterFileWith(path, bAppPath, bDoubleBackslash, true);
}

// Gives 1 when the file was rewritten or, on the binary route, needed no change, and 0 on failure.
// The file itself is touched only by the last call, so an error while reading or converting leaves
// it as it was.
int CBackupFilterManager::FilterFileWith(CString& path, BOOL bAppPath, BOOL bDoubleBackslash,
                                         bool reverse) {
  AFX_MANAGE_STATE(BWGlobalMFCModuleState());
  std::string result;
  if (IsFileAscII(path)) {
    CStdioFileEx in;
    if (!in.Open(path, CFile::modeRead | CFile::typeText)) return 0;
    try {
      CString line;
      while (in.ReadString(line)) {
        Filter(line, bAppPath, bDoubleBackslash, reverse);
        auto bytes = BWGlobalMFC::EncodeCodePage((line + u"\r\n").str(), static_cast<UINT>(-1));
        if (!bytes) return 0;
        result += *bytes;
      }
    } catch (CFileException* e) {
      e->Delete();
      return 0;
    }
  } else {
    std::ifstream in(platform::ToFsPath(path.str()), std::ios::binary);
    if (!in) return 0;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The zero-terminated 8-bit texts: each starts at a letter or digit (with a "$$" just before
    // it, the start of a token), or at a separator, with which paths begin here, and ends at the
    // next zero byte.
    bool changed = false;
    std::size_t i = 0;
    while (i < bytes.size()) {
      unsigned char c = static_cast<unsigned char>(bytes[i]);
      // Bytes that cannot start a text are copied one at a time. The unsigned type of c matters,
      // since isalnum must not be given a negative value.
      if (!std::isalnum(c) && c != '/' && c != '\\') {
        result += bytes[i++];
        continue;
      }
      std::size_t start = i;
      // In "$$P_WIN$$\a.ini" the scan stops at the P, when both "$" have already been copied. They
      // are taken back out of the result and put at the start of the piece, or Filter would not
      // see the whole token.
      if (start >= 2 && bytes.compare(start - 2, 2, "$$") == 0 && result.size() >= 2) {
        start -= 2;
        result.resize(result.size() - 2);
      }
      std::size_t end = bytes.find('\0', i);
      // A last text without a zero byte runs to the end of the file.
      if (end == std::string::npos) end = bytes.size();
      std::string piece = bytes.substr(start, end - start);
      auto text = BWGlobalMFC::DecodeCodePage(piece, static_cast<UINT>(-1));
      CString filtered(text ? *text : std::u16string());
      // The original bytes stay unless decoding, filtering and encoding all succeed and the text
      // really differs.
      if (text && Filter(filtered, bAppPath, bDoubleBackslash, reverse) &&
          filtered.str() != *text) {
        auto encoded = BWGlobalMFC::EncodeCodePage(filtered.str(), static_cast<UINT>(-1));
        if (encoded) {
          piece = *encoded;
          changed = true;
        }
      }
      result += piece;
      // The scan goes on at the zero byte, which the branch above then copies.
      i = end;
    }
    // Nothing was replaced, so the file is not rewritten at all.
    if (!changed) return 1;
  }
  return ReplaceFileWith(path, result) ? 1 : 0;
}
