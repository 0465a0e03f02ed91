// Stands in for the maker's ZIP engine archive class CZipArchive, over libzip. One object works
// on one archive at a time: a file on disk or a CZipMemFile, opened to read (mode 0) or created
// anew (mode 2). Entries may be encrypted with WinZip AES (method 3 = 256-bit keys) and are
// deflated at the zlib level asked for. AES entries are read in both forms, AE-1 (with a CRC)
// and AE-2 (CRC left zero, as 7-Zip writes them), and only once their authentication code
// matches; entries are written as libzip writes them.
// An entry that unpacks to more than its central-directory size is refused as damaged, so a
// reader never holds more than that size. An entry encrypted otherwise than with AES is refused
// as not supported. What it does not do: split or spanned archives, changing an existing archive
// in place, the traditional ZIP encryption, callbacks, comments. Not
// thread-safe; each thread uses its own object.
//
// Every failure to read or write an archive throws CZipException; the boolean results only say
// "not done" where the interface has them (an entry not added, a target file not written).
// Nothing is written until Close: a created archive is committed there, and a failure to commit
// throws too.
#pragma once

#include <optional>
#include <string>

#include "Platform/Win32/CString.h"
#include "Platform/Win32/WinTypes.h"
#include "Platform/ZipEngine/CZipAbstractFile.h"
#include "Platform/ZipEngine/CZipException.h"
#include "Platform/ZipEngine/CZipFileHeader.h"
#include "Platform/ZipEngine/CZipMemFile.h"
#include "Platform/ZipEngine/ZipHandles.h"

using ZIP_INDEX_TYPE = WORD;
using ZIP_SIZE_TYPE = DWORD;

class CZipArchive {
 public:
  enum OpenMode { zipOpen = 0, zipOpenReadOnly = 1, zipCreate = 2 };
  enum EncryptionMethod {
    encStandard = 0,  // the traditional ZIP encryption: refused, libzip cannot write it
    encWinZipAes128 = 1,
    encWinZipAes192 = 2,
    encWinZipAes256 = 3,
    encNone = 0xFF
  };
  // Smartness flags of AddNewFile.
  enum SmartFlags {
    zipsmCPassDir = 0x01,      // folders are never encrypted
    zipsmCPFile0 = 0x02,       // empty files are never encrypted
    zipsmNotCompSmall = 0x04,  // tiny files are stored, not deflated
  };
  enum CloseMode { afNoException = 0, afAbort = 1, afAfterException = 2 };
  // "Tiny" for zipsmNotCompSmall: deflate cannot make data this short any shorter.
  static constexpr ULONGLONG kTinyFileSize = 16;

  CZipArchive();
  // An archive still open is abandoned (nothing written); callers Close explicitly.
  ~CZipArchive();
  CZipArchive(const CZipArchive&) = delete;
  CZipArchive& operator=(const CZipArchive&) = delete;

  // Opens the archive at a path: zipOpen/zipOpenReadOnly read an existing one, zipCreate makes a
  // new one that replaces the file's content at Close. Volume sizes other than 0 are refused.
  // Throws CZipException when the archive cannot be opened; true otherwise.
  bool Open(const char16_t* szPathName, int iMode = zipOpen, ZIP_SIZE_TYPE uVolumeSize = 0);
  // Opens an archive on a memory file (the only CZipAbstractFile here). zipOpen reads the
  // file's bytes in place: they must stay unchanged until Close. zipCreate replaces the file's
  // content with the new archive at Close.
  bool Open(CZipAbstractFile& af, int iMode = zipOpen, bool bAutoClose = false);

  // The password for the following add, extract and test; null or empty for none.
  bool SetPassword(const char16_t* lpszPassword = nullptr);
  // The encryption of entries added from now on while a password is set. Default: AES-256.
  bool SetEncryptionMethod(int iEncryptionMethod = encWinZipAes256);

  // Adds one entry from a file (a folder gives a folder entry) or from the whole data of a memory
  // file. Level -1 is zlib's default level 6, 0 stores, 1..9 deflate at that level. False when
  // the archive was not created by Open, the file cannot be read, or the name is empty, absolute
  // or has a ".." step (extraction refuses such names, so they are never written).
  bool AddNewFile(const char16_t* lpszFilePath, const char16_t* lpszFileNameInZip,
                  int iComprLevel = -1, int iSmartLevel = 7, unsigned long nBufSize = 65536);
  bool AddNewFile(CZipMemFile& mf, const char16_t* lpszFileNameInZip, int iComprLevel = -1,
                  int iSmartLevel = 7, unsigned long nBufSize = 65536);

  // Extracts an entry to lpszPath\lpszNewName (or the entry's own name, its folders kept when
  // bFullPath is true), replacing a file there only once the entry has been read whole and
  // checked. False when the target cannot be written. Throws cause 112 for a wrong or missing
  // password, another cause for a missing entry or damaged data.
  bool ExtractFile(ZIP_INDEX_TYPE uIndex, const char16_t* lpszPath, bool bFullPath = true,
                   const char16_t* lpszNewName = nullptr, DWORD nBufSize = 65536);
  // Extracts an entry at the memory file's position; with bRewind the position returns to where
  // the data starts. On a throw the memory file keeps its former length and position.
  bool ExtractFile(ZIP_INDEX_TYPE uIndex, CZipMemFile& mf, bool bRewind = true,
                   DWORD nBufSize = 65536);
  // Reads an entry to its end and checks it (authentication code, and the CRC where the entry
  // keeps one). True when sound,
  // false when damaged; throws cause 112 for a wrong or missing password, another cause for a
  // missing entry.
  bool TestFile(ZIP_INDEX_TYPE uIndex, DWORD uBufSize = 65536);

  // The entry's description, owned by the archive and valid until the next call of
  // GetFileInfo or Close; null when there is no such entry or no archive open.
  CZipFileHeader* GetFileInfo(ZIP_INDEX_TYPE uIndex);
  // The number of entries; 0 when no archive is open.
  ZIP_INDEX_TYPE GetCount() const;
  bool IsClosed() const { return !m_archive; }

  // Ends the work on the archive. afNoException commits a created archive (throws when it cannot
  // be written); any other mode, or an archive on which a call has thrown, is abandoned without
  // writing and without throwing. Closing a closed archive does nothing.
  void Close(int iAfterException = afNoException, bool bUpdateTimeStamp = false);

 private:
  bool AddEntry(zip_source_t* source, const char16_t* lpszFileNameInZip, ULONGLONG size,
                int iComprLevel, int iSmartLevel, bool bDirectory, time_t mtime);
  void RequireOpen() const;
  // Reads entry uIndex whole, handing each chunk to sink; throws as ExtractFile says.
  template <typename Sink>
  void ReadEntry(ZIP_INDEX_TYPE uIndex, DWORD nBufSize, Sink&& sink);
  [[noreturn]] void Fail(int iCause, const std::string& detail);
  void Reset();

  zipengine::ZipHandle m_archive;
  zipengine::ZipSourceHandle m_memorySource;  // the buffer a memory archive is created in
  CZipMemFile* m_pMemFile = nullptr;          // the memory file of a created memory archive
  bool m_bCreated = false;
  bool m_bFailed = false;  // a call threw: Close abandons instead of committing
  CString m_strArchivePath;
  std::string m_placeholder;  // the empty 0600 file a new archive on disk was opened over
  std::string m_password;     // UTF-8, as WinZip AES takes the password's bytes
  int m_iEncryptionMethod = encWinZipAes256;
  std::optional<CZipFileHeader> m_info;
};
