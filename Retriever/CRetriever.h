// The retriever: reads every message of an archive into a new private folder and asks the
// running add-in, over its request pipe, to restore them into a store's folder. One pass,
// single-threaded; every report is a console line through the writer it is given.
//
// The password: taken from the reader (the terminal without echo, or standard input) when the
// archive needs one and the command line does not give it; a password on the command line is
// still taken, with a warning that other users may read it there.
#pragma once

#include <functional>
#include <vector>

#include "Platform/Win32/CString.h"
#include "Platform/Win32/GlobalMemory.h"
#include "Platform/Win32/WinTypes.h"
#include "Retriever/RequestSender.h"

// Exit codes: 0 only when every message was extracted and the request was sent.
enum RETRIEVER_EXIT {
  RETRIEVER_OK = 0,
  RETRIEVER_INVALID_ARGUMENTS = 1,
  RETRIEVER_ARCHIVE_UNREADABLE = 2,  // no data folder, no database, configuration unreadable
  RETRIEVER_WRONG_PASSWORD = 3,
  RETRIEVER_SOME_MESSAGES_FAILED = 4,  // the others were sent
  RETRIEVER_NOTHING_EXTRACTED = 5,
  RETRIEVER_NOT_SENT = 6,  // the add-in was not reached; the messages stay in the folder
  RETRIEVER_TEMP_FOLDER_FAILED = 7,
};

class CRetriever {
 public:
  // Reads the password into its argument; false when none could be read.
  using PasswordReader = std::function<bool(CString&)>;

  CRetriever(ConsoleWriter write, PasswordReader readPassword);

  // |args|: the arguments without the program's name. A RETRIEVER_EXIT code.
  int Run(const std::vector<CString>& args);
  // The folder the messages went to (empty before one was made).
  const CString& GetOutputFolder() const { return m_strOutputFolder; }

 private:
  // The key that opens the archive's messages into m_strArchiveKey; RETRIEVER_OK or the exit.
  int ReadArchiveKey(const CString& strDataFolder, const CString* pstrPassword);
  int MakeOutputFolder();
  // Every live row of one database into the output folder; counts into the members.
  void ExtractDatabase(const CString& strDBPath);
  bool WriteMessageFile(HGLOBAL hData);
  bool AskPassword(CString& strPassword);
  void Print(const char16_t* format, auto... args) {
    CString line;
    line.Format(format, args...);
    m_write(line);
  }

  ConsoleWriter m_write;
  PasswordReader m_readPassword;
  CString m_strArchiveKey;
  CString m_strOutputFolder;
  ULONGLONG m_ullExtracted = 0;
  ULONGLONG m_ullFailed = 0;
};
