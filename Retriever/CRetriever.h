// The retriever: reads every message of an archive into a new private folder, asks the running
// add-in, over its request pipe, to restore them into a store's folder, and watches the folder to
// learn whether they arrived; what has not arrived in time is withdrawn (RestoreWatch.h). One pass,
// single-threaded; every report is a console line through the writer it is given.
//
// The password: taken from the reader (the terminal without echo, or standard input) when the
// archive needs one and the command line does not give it; a password on the command line is
// still taken, with a warning that other users may read it there.
#pragma once

#include <chrono>
#include <functional>
#include <vector>

#include "Platform/Win32/CString.h"
#include "Platform/Win32/GlobalMemory.h"
#include "Platform/Win32/WinTypes.h"
#include "Retriever/RequestSender.h"

// Exit codes: 0 only when every message was extracted and arrived in the target folder.
enum RETRIEVER_EXIT {
  RETRIEVER_OK = 0,
  RETRIEVER_INVALID_ARGUMENTS = 1,
  // No data folder, no database, no database that can be read, or a configuration database that
  // cannot be read (or is missing from a secured archive). Each unreadable file is named.
  RETRIEVER_ARCHIVE_UNREADABLE = 2,
  RETRIEVER_WRONG_PASSWORD = 3,
  // Some messages (or whole databases, named) could not be extracted; the others arrived.
  RETRIEVER_SOME_MESSAGES_FAILED = 4,
  RETRIEVER_NOTHING_EXTRACTED = 5,
  RETRIEVER_NOT_SENT = 6,  // the add-in was not reached; the messages stay in the folder
  RETRIEVER_TEMP_FOLDER_FAILED = 7,
  // The add-in was reached but did not take every message (a busy mail client, no such store or
  // folder, or a message it could not import): the request is withdrawn, and those stay in the
  // folder named, never restored later by the mail client.
  RETRIEVER_NOT_RESTORED = 8,
};

// How long the add-in may go without taking a message before the retriever withdraws its request.
inline constexpr std::chrono::milliseconds kRestoreIdleWait{20000};

class CRetriever {
 public:
  // Reads the password into its argument; false when none could be read.
  using PasswordReader = std::function<bool(CString&)>;

  CRetriever(ConsoleWriter write, PasswordReader readPassword,
             std::chrono::milliseconds restoreWait = kRestoreIdleWait);

  // |args|: the arguments without the program's name. A RETRIEVER_EXIT code.
  int Run(const std::vector<CString>& args);
  // The folder the messages went to (empty before one was made); after a withdrawn request, the
  // folder that holds those not restored.
  const CString& GetOutputFolder() const { return m_strOutputFolder; }

 private:
  // RETRIEVER_OK, or the exit for names the add-in could not use.
  int CheckNames(const CString& strStoreName, const CString& strFolderName);
  // The key that opens the archive's messages into m_strArchiveKey; RETRIEVER_OK or the exit.
  int ReadArchiveKey(const CString& strDataFolder, const CString* pstrPassword);
  int MakeOutputFolder();
  // Every live row of one database into the output folder; counts into the members. False when
  // the extraction must stop: a secured message in an archive whose key cannot be had.
  bool ExtractDatabase(const CString& strDBPath);
  bool WriteMessageFile(HGLOBAL hData);
  bool AskPassword(CString& strPassword);
  // Sends the request and watches the folder; the exit for what became of the messages.
  int HandOver(const CString& strStoreName, const CString& strFolderName);
  // The path of the |ullNumber|th message file written (from 1).
  CString MessageFilePath(ULONGLONG ullNumber) const;
  // Removes the output folder with the files this run wrote into it.
  void RemoveOutputFolder();
  void Print(const char16_t* format, auto... args) {
    CString line;
    line.Format(format, args...);
    m_write(line);
  }

  ConsoleWriter m_write;
  PasswordReader m_readPassword;
  std::chrono::milliseconds m_restoreWait;
  CString m_strArchiveKey;
  CString m_strConfPath;
  // No configuration database (or no key in it): a secured message then cannot be opened, and
  // meeting one means the configuration database is missing, not that a password is wrong.
  bool m_bNoKeyAvailable = false;
  bool m_bSecuredWithoutKey = false;
  CString m_strOutputFolder;
  ULONGLONG m_ullExtracted = 0;
  ULONGLONG m_ullFailed = 0;
  std::vector<CString> m_unreadableDatabases;
};
