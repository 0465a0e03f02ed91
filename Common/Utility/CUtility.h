// Static helpers that every program compiles in: folders and files, free space, special folders
// and the install path, times and time texts, web links, hexadecimal texts, and the small
// encryption services with which a key or passcode is stored under another key. No state; any
// thread may call any function (the test seams below are process-wide).
//
// Paths are Windows-shaped UTF-16 texts ('\' separates folders); the platform layer maps them.
#pragma once

#include <ctime>
#include <functional>
#include <vector>

#include "Platform/Win32/CString.h"
#include "Platform/Win32/KnownFolders.h"
#include "Platform/Win32/Time.h"
#include "Platform/Win32/WinTypes.h"

namespace bw {
class CEncryption;
}

class CUtility {
 public:
  // ---- folders and files
  // Creates every missing folder of the path. TRUE when the folder is there afterwards (made now
  // or before); FALSE, with the last error of the step that failed, when it is not.
  static BOOL CreateDir(const char16_t* pszPath);
  // Deletes everything inside the folder, not the folder itself: 1 done, 0 failed, -1 aborted.
  // An empty, relative or root folder is refused (0): emptying it would reach far beyond what any
  // caller means.
  static int DeleteFolderContents(HWND hParent, const char16_t* pszFolder);
  // The per-user private temporary folder (mode 0700), ending in a separator; empty when there
  // is none.
  static CString GetTempFolder();
  // Size of a file; 0 for a folder or a path that finds nothing.
  static ULONGLONG GetFileSize64(const char16_t* pszPath);
  // Size of the personal-folders file named by a store entry identifier in hexadecimal; 0 when it
  // names none.
  static ULONGLONG GetPSTSize(const char16_t* pszStoreID);
  // Bytes available to the caller on the path's volume (tries the parent folder once more);
  // 0 on failure.
  static ULONGLONG GetDeviceFreeSpace(const char16_t* pszPath);
  // Appends folder\1, folder\2, ... while the next one exists.
  static void GetNumberedFiles(const char16_t* pszFolder, std::vector<CString>& files);
  // GetNumberedFiles of the archive location's folder "Data".
  static void GetArchiveDataFiles(const char16_t* pszArchiveLocation, std::vector<CString>& files);
  // GetNumberedFiles of every immediate subfolder.
  static void GetNumberedFilesInSubfolders(const char16_t* pszFolder, std::vector<CString>& files);
  // Appends the names (no path) of the folder's files.
  static void GetFilesInFolder(const char16_t* pszFolder, std::vector<CString>& files);
  // Appends the full paths of the folder's full-text index files ("-journal" files left out).
  static void GetIndexFilesInFolder(const char16_t* pszFolder, std::vector<CString>& files);

  // ---- platform paths
  // The install path ("Path" of the product's App Paths key in the machine hive), cut at its
  // first terminator; FALSE, out unchanged, on failure.
  static BOOL GetModulePathFromRegistry(CString& strModulePath);
  // Writes that key as the installation does: "Path" = |pszFolder|, the default value = the
  // tray program |pszProgramFile|. FALSE when the key cannot be written.
  static BOOL SetModulePathInRegistry(const char16_t* pszFolder, const char16_t* pszProgramFile);
  // Removes that key when its "Path" is |pszFolder| (an installation elsewhere keeps its own);
  // TRUE also when there is none.
  static BOOL RemoveModulePathFromRegistry(const char16_t* pszFolder);
  // The special folder's path (created when missing, except for 0 and 36, the Windows folder);
  // empty on failure or for a folder the platform does not know.
  static CString GetSpecialFolderPath(int nCSIDL);
  // The shell's folder-path function as a code module exports it.
  using PFNSHGETFOLDERPATHW = decltype(&SHGetFolderPathW);
  // The address of "SHGetFolderPathW" in |hModule|; null for a null module or one without it.
  static PFNSHGETFOLDERPATHW GetSHGetFolderPathProc(HMODULE hModule);

  // ---- times (FILETIME: 100-ns units since 1601-01-01)
  static ULONGLONG MakeULongLong(DWORD dwHigh, DWORD dwLow);
  static FILETIME ULongLongToFileTime(ULONGLONG ull);
  static ULONGLONG FileTimeToULongLong(const FILETIME& ft);
  // Automation dates (days since 1899-12-30, fraction = time of day), taken as they are.
  static FILETIME DateToFileTime(double date);
  static double FileTimeToDate(const FILETIME& ft);  // 0.0 when not representable
  // Converts *pFileTime from UTC to local time in place, then: short date, " ", time, as the
  // user's locale writes them (its names of months and AM/PM, where it puts them).
  static CString FileTimeToDateTimeString(FILETIME* pFileTime);
  static CString SystemTimeToDateTimeString(const SYSTEMTIME* pSystemTime);
  // strftime-style formats matching the user's locale (TimeFormatting.h); "%#d" and friends mean
  // "no leading zero".
  static void GetLocaleTimeFormats(CString& strDateFormat, CString& strTimeFormat);
  // The local time formatted with each format, joined by one blank. "%#x" forms print without
  // leading zeros, as the formats of GetLocaleTimeFormats intend; month and day names and AM/PM
  // are the user's locale's.
  static CString FormatTime(std::time_t time, const char16_t* pszDateFormat,
                            const char16_t* pszTimeFormat);

  // ---- links
  static CString GetWebLink(const char16_t* pszBase, int nSourceID, int nLinkID,
                            const char16_t* pszExtra);
  // Shows the help file, or the topic |pszTopic| in it (path + "::/" + topic), with HTML Help's
  // HH_DISPLAY_TOPIC: the help window, null when the file cannot be shown.
  static HWND OpenHelpTopic(HWND hWnd, const char16_t* pszHelpFile, const char16_t* pszTopic);

  // ---- hexadecimal texts
  static CString BinToHexString(const BYTE* pBytes, ULONG cb);
  static void HexStringToBin(const char16_t* pszHex, BYTE* pBytes, ULONG cb);
  static CString HexToText16(const char16_t* pszHex);
  static CString HexToText8(const char16_t* pszHex);

  // ---- encryption services (key strength 32 throughout the system)
  // 1, or 0 for a key of more UTF-8 bytes than the strength (the engine is then not keyed: a
  // long key must never stand for the empty one or for its own first bytes).
  static int InitEncryptionEngine(bw::CEncryption* pEngine, int nKeyStrength,
                                  const char16_t* pszKey);
  static BOOL EncryptBuffer(bw::CEncryption* pEngine, const BYTE* pIn, BYTE* pOut, DWORD dwLen);
  static BOOL DecryptBuffer(bw::CEncryption* pEngine, const BYTE* pIn, BYTE* pOut, DWORD dwLen);
  // out := Base64 of the 32-byte block holding the text's UTF-8 bytes, zero-padded. A text of
  // more than 32 UTF-8 bytes is refused (FALSE, out unchanged): cutting it would store another
  // passcode than the one the user typed, possibly cut inside a character.
  static BOOL EncryptData(const char16_t* pszKey, const char16_t* pszPlain, CString& strOut);
  // The reverse; FALSE, out unchanged, when the text does not decode to 32 bytes or the result is
  // not valid UTF-8. A wrong key gives a wrong text (TRUE): nothing can tell.
  static BOOL DecryptData(const char16_t* pszKey, const char16_t* pszEncrypted, CString& strOut);
  // The 32-byte signature of the password at the strength: 1, or 0 (32 zero bytes written) for
  // a password the strength cannot take whole, as InitEncryptionEngine.
  static int GetPasswordSignature(const char16_t* pszPassword, BYTE* pSignature32,
                                  int nKeyStrength);
  // 1 when the password's signature equals the 32 bytes given; 0 otherwise and for a refused
  // password.
  static int CheckPasswordSignature(const char16_t* pszPassword, const BYTE* pSignature32,
                                    int nKeyStrength);

  // ---- test seams (process-wide; null restores the real behaviour)
  using FreeSpaceProbe = std::function<ULONGLONG(const char16_t* pszPath)>;
  static void SetDeviceFreeSpaceProbe(FreeSpaceProbe probe);
};
