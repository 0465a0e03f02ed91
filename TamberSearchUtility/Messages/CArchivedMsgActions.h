// CArchivedMsgActions: opening a found message with the desktop's opener, and saving it as a
// ".msg" file the user chose. Both read the row's stored message from its archive database (a
// local database object per action) and, for an encrypted message, first ask for the archive
// password, showing the hint of the password-history entry under which it was archived.
//
// Opened messages go to the program's private temporary folder (files 0600), and nowhere else:
// without that folder (the program could not make it, or something else has its place) opening
// is refused with text 175 before the password is asked for. They are named after the
// MessageID ("_0", "_1", ... when a file has that name already). A file handed to the opener is
// never removed or written again by this class: a viewer may read it at any later time, and the
// program empties the folder only when no instance of it runs any more. A saved message
// appears whole or not at all: it is written beside the target and renamed over it, so a failed
// save leaves an existing target as it was. Failures are told with texts 111, 112, 113, 173, 174
// and 175 of the resource library in message boxes with OK. The user-interface thread only; the
// password is not kept beyond one action.
#pragma once

#include <optional>

#include "Common/Archive1/CArch1ConfigSQL.h"
#include "Platform/Win32/CString.h"
#include "Platform/Win32/WinTypes.h"
#include "TamberSearchUtility/Messages/RowData.h"

namespace LOGGER {
class CBWFuncLog;
}

// Asks the user for the archive password with the hint of the message's password; nullopt when
// the user cancels.
class IPasswordPrompt {
 public:
  virtual ~IPasswordPrompt() = default;
  virtual std::optional<CString> AskPassword(const PASSWORD_INFO& info,
                                             ULONGLONG ullDateOfChange) = 0;
};

class CArchivedMsgActions {
 public:
  // The texts that opening a message shows: the opener failed, the extraction failed, and the
  // database file did not open, that one formatted with the file's path, or followed by a blank
  // and the path (|bDatabaseTextIsPrefix|). Saving always uses the defaults.
  struct OpenTexts {
    UINT nOpenerFailed = 111;
    UINT nReadFailed = 112;
    UINT nDatabaseFailed = 113;
    bool bDatabaseTextIsPrefix = false;
  };

  // |strArchiveRoot|: the archive location, "\" and DOMAIN\user (its "Data\conf" holds the
  // hints). |hResources|: the resource library; |strCaption|: the application title.
  CArchivedMsgActions(HWND hOwner, HINSTANCE hResources, const CString& strCaption,
                      const CString& strTempFolder, const CString& strArchiveRoot,
                      IPasswordPrompt& prompt);

  // Opens the row's message; the written file's path when the opener was started (also when it
  // was written but the opener failed: then text 111 was shown), nullopt otherwise.
  std::optional<CString> OpenMsg(const ROW_DATA* pRow);
  // The texts OpenMsg shows from now on (the timeline page's differ from the search page's).
  void SetOpenTexts(const OpenTexts& texts) { m_openTexts = texts; }
  // Saves the row's message to |strChosenPath| (".msg" added unless the name ends in ".msg" in
  // any case); TRUE when written.
  BOOL SaveMsg(const ROW_DATA* pRow, const CString& strChosenPath);

  // The save target for the name the user chose.
  static CString MakeSaveTarget(const CString& strChosenPath);
  // The password-history entry |llPasswordID| of the archive; empty texts when it cannot be read.
  PASSWORD_INFO GetSecurityPasswordInfo(LONGLONG llPasswordID) const;

 private:
  enum class Password { NotNeeded, Given, Cancelled };
  Password GetPassword(const ROW_DATA& row, CString& password);
  // The extraction's result; nullopt when the database did not open (text 113 was shown).
  std::optional<int> Extract(const ROW_DATA& row, const CString& target, const CString& password,
                             const OpenTexts& texts);
  // Texts 173, 174 (a save target that cannot be written) or 112.
  void ReportFailure(LOGGER::CBWFuncLog& log, int result, bool saving, UINT nReadFailed) const;
  void ShowText(UINT id, const CString* pArgument = nullptr) const;
  // True when the private folder is there as a real folder (no link).
  bool HasPrivateFolder() const;
  // A name for the opened message that no file has, held by an empty file made under it: the
  // MessageID and ".msg", else with "_0", "_1", ...; nullopt when no file can be made there.
  std::optional<CString> ReserveOpenName(const CString& messageID) const;

  HWND m_hOwner;
  HINSTANCE m_hResources;
  CString m_strCaption;
  CString m_strTempFolder;
  CString m_strArchiveRoot;
  IPasswordPrompt& m_prompt;
  OpenTexts m_openTexts;
};
