// CArchivedMsgActions: Open and Save of a found message.
#include "TamberSearchUtility/Messages/CArchivedMsgActions.h"

#include <filesystem>
#include <system_error>

#include "Common/SQL/StorageResults.h"
#include "Platform/Logging/BWLog.h"
#include "Platform/Ui/MessageBox.h"
#include "Platform/Ui/ResourceLibrary.h"
#include "Platform/Win32/FileHandle.h"
#include "Platform/Win32/FilePath.h"
#include "Platform/Win32/FileSystem.h"
#include "Platform/Win32/LastError.h"
#include "Platform/Win32/ShellOpen.h"
#include "Platform/Win32/WinError.h"
#include "TamberSearchUtility/Archive1/CSQL.h"
#include "TamberSearchUtility/Archive1/DecimalText.h"

namespace {

constexpr UINT kTextWrongPassword = 173;
constexpr UINT kTextTargetFailed = 174;
constexpr UINT kTextNoPrivateFolder = 175;
constexpr int kShowNormal = 1;

}  // namespace

CArchivedMsgActions::CArchivedMsgActions(HWND hOwner, HINSTANCE hResources,
                                         const CString& strCaption, const CString& strTempFolder,
                                         const CString& strArchiveRoot, IPasswordPrompt& prompt)
    : m_hOwner(hOwner),
      m_hResources(hResources),
      m_strCaption(strCaption),
      m_strTempFolder(strTempFolder),
      m_strArchiveRoot(strArchiveRoot),
      m_prompt(prompt) {}

CString CArchivedMsgActions::MakeSaveTarget(const CString& strChosenPath) {
  // "report.MSG" is a message file already; only a name without the extension gets one.
  if (strChosenPath.Right(4).CompareNoCase(u".msg") == 0) return strChosenPath;
  return strChosenPath + u".msg";
}

PASSWORD_INFO CArchivedMsgActions::GetSecurityPasswordInfo(LONGLONG llPasswordID) const {
  PASSWORD_INFO info;
  CArch1ConfigSQL conf;
  if (conf.OpenConfigDB(m_strArchiveRoot + u"\\Data\\conf") == TAMBER_SUCCESS) {
    conf.GetPasswordInfo(llPasswordID, &info);
    conf.CloseConfigDB();
  }
  return info;
}

CArchivedMsgActions::Password CArchivedMsgActions::GetPassword(const ROW_DATA& row,
                                                               CString& password) {
  if (!row.bEncrypted) return Password::NotNeeded;
  const PASSWORD_INFO info = GetSecurityPasswordInfo(archive1::ParseSignedText(row.PasswordID));
  const std::optional<CString> typed =
      m_prompt.AskPassword(info, archive1::ParseUnsignedText(info.DateOfChange.GetString()));
  if (!typed) return Password::Cancelled;
  password = *typed;
  return Password::Given;
}

void CArchivedMsgActions::ShowText(UINT id, const CString* pArgument) const {
  char16_t buffer[1024] = {};
  LoadStringW(m_hResources, id, buffer, 1024);
  CString text(buffer);
  if (pArgument) text.Format(buffer, pArgument->GetString());
  MessageBoxW(m_hOwner, text, m_strCaption, MB_OK);
}

std::optional<int> CArchivedMsgActions::Extract(const ROW_DATA& row, const CString& target,
                                                const CString& password, const OpenTexts& texts) {
  LOGGER::CBWFuncLog log(u"CSearchPage::Extract");
  archive1::CSQL db;
  if (!db.OpenDBForRead(row.DBPath)) {
    BWLOG_CONDITION(log, u"db.OpenDBForRead failed", LOGGER::SEVERITY_FAILURE);
    // People see the path as the file system names it.
    const CString path = platform::FromFsPath(platform::ToFsPath(row.DBPath));
    if (texts.bDatabaseTextIsPrefix) {
      char16_t buffer[1024] = {};
      LoadStringW(m_hResources, texts.nDatabaseFailed, buffer, 1024);
      CString text;
      text.Format(u"%s %s", buffer, path.GetString());
      MessageBoxW(m_hOwner, text, m_strCaption, MB_OK);
    } else {
      ShowText(texts.nDatabaseFailed, &path);
    }
    return std::nullopt;
  }
  const int result =
      db.OpenMsg(m_strTempFolder, archive1::ParseSignedText(row.MessageID), target, password);
  db.CloseReadDB();
  return result;
}

void CArchivedMsgActions::ReportFailure(LOGGER::CBWFuncLog& log, int result, bool saving,
                                        UINT nReadFailed) const {
  if (result == TAMBER_ERROR_WRONG_PASSWORD) {
    BWLOG_CONDITION(log, u"db.OpenMsg - wrong password", LOGGER::SEVERITY_FAILURE);
    ShowText(kTextWrongPassword);
  } else if (saving && result == TAMBER_ERROR_WRITE_FILE) {
    BWLOG_CONDITION(log, u"if( FALSE == DeleteFile( strFullPath ) )", LOGGER::SEVERITY_FAILURE);
    ShowText(kTextTargetFailed);
  } else {
    BWLOG_CONDITION(log, u"db.OpenMsg failed", LOGGER::SEVERITY_FAILURE);
    ShowText(nReadFailed);
  }
}

bool CArchivedMsgActions::HasPrivateFolder() const {
  // Empty when the program could not make its folder: a name built on it would lie at the root
  // of the file system. A link in the folder's place would lead the message elsewhere.
  if (m_strTempFolder.IsEmpty()) return false;
  std::error_code ec;
  return std::filesystem::is_directory(
      std::filesystem::symlink_status(platform::ToFsPath(m_strTempFolder.GetString()), ec));
}

std::optional<CString> CArchivedMsgActions::ReserveOpenName(const CString& messageID) const {
  const CString base = m_strTempFolder + u"\\" + messageID;
  CString name = base + u".msg";
  // A name is taken by making its file, and only when no file has it: a file handed to a viewer
  // may still be read (deleting it would succeed here while the viewer has it open), and another
  // instance of the program shares the folder, so an existing name is never reused.
  for (int counter = 0;;) {
    HANDLE file =
        CreateFileW(name, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      CloseHandle(file);
      return name;
    }
    if (GetLastError() != ERROR_FILE_EXISTS) return std::nullopt;
    name.Format(u"%s%s%d", base.GetString(), u"_", counter++);
    name += u".msg";
  }
}

std::optional<CString> CArchivedMsgActions::OpenMsg(const ROW_DATA* pRow) {
  LOGGER::CBWFuncLog log(u"CSearchPage::OpenMsg");
  if (pRow == nullptr) return std::nullopt;
  if (!HasPrivateFolder()) {
    BWLOG_CONDITION(log, u"no private temporary folder", LOGGER::SEVERITY_FAILURE);
    ShowText(kTextNoPrivateFolder);
    return std::nullopt;
  }
  CString password;
  if (GetPassword(*pRow, password) == Password::Cancelled) return std::nullopt;
  const std::optional<CString> reserved = ReserveOpenName(pRow->MessageID);
  if (!reserved) {
    BWLOG_CONDITION(log, u"no file name free in the temporary folder", LOGGER::SEVERITY_FAILURE);
    ShowText(m_openTexts.nReadFailed);
    return std::nullopt;
  }
  const CString& name = *reserved;
  const std::optional<int> result = Extract(*pRow, name, password, m_openTexts);
  // The empty file that held the name goes unless the message took its place.
  if (result != TAMBER_SUCCESS) DeleteFileW(name);
  if (!result) return std::nullopt;
  if (*result == TAMBER_SUCCESS) {
    // The opener takes the file as the file system names it, not in the program's own form.
    const CString file = platform::FromFsPath(platform::ToFsPath(name.GetString()));
    const auto shell = reinterpret_cast<INT_PTR>(
        ShellExecuteW(m_hOwner, u"open", file, nullptr, nullptr, kShowNormal));
    if (shell <= 32) {
      BWLOG_CONDITION(log, u"ShellExecute failed", LOGGER::SEVERITY_FAILURE);
      log.LogFormat(u"ShellExecute path %s returned %d", name.GetString(), static_cast<int>(shell));
      ShowText(m_openTexts.nOpenerFailed);
    }
    return name;
  }
  ReportFailure(log, *result, false, m_openTexts.nReadFailed);
  return std::nullopt;
}

BOOL CArchivedMsgActions::SaveMsg(const ROW_DATA* pRow, const CString& strChosenPath) {
  LOGGER::CBWFuncLog log(u"CSearchPage::SaveMsg");
  if (pRow == nullptr || strChosenPath.IsEmpty()) return FALSE;
  const CString target = MakeSaveTarget(strChosenPath);
  CString password;
  if (GetPassword(*pRow, password) == Password::Cancelled) return FALSE;
  const std::optional<int> result = Extract(*pRow, target, password, OpenTexts{});
  if (!result) return FALSE;
  if (*result == TAMBER_SUCCESS) return TRUE;
  ReportFailure(log, *result, true, OpenTexts{}.nReadFailed);
  return FALSE;
}
