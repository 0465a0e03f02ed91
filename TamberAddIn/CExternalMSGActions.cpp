/*
 * Brings a saved .msg file back into a MAPI folder as a new message, either to keep it or to
 * answer it. Both public paths start from the same import, which hands back a filled message that
 * is not yet saved. Restoring sets the read state and optionally one text property, then saves
 * once. Replying or forwarding saves the copy first, reopens it by entry ID through Outlook's
 * object model, shows the response and deletes the copy.
 */
#include "TamberAddIn/CExternalMSGActions.h"

#include "Common/MsgFile/CMsgFile.h"
#include "Common/Utility/CUtility.h"
#include "Platform/Com/ComError.h"
#include "Platform/Logging/BWLog.h"
#include "Platform/Mapi/MapiUtil.h"
#include "Platform/Outlook/MailItem.h"
#include "Platform/Outlook/OutlookConstants.h"
#include "TamberAddIn/AddInLog.h"
#include "TamberAddIn/MapiCallHelpers.h"

using platform::ComPtr;

// A null return goes with a failure code in *phr, and a message with a success code, so callers
// may test either one. |phr| is written unconditionally and must not be null; a null folder gives
// E_INVALIDARG. The caller has to save the message, or nothing of it stays in the folder.
ComPtr<IMessage> CExternalMSGActions::ImportMessage(const char16_t* pszMsgFile,
                                                    IMAPIFolder* pFolder, HRESULT* phr) {
  LOGGER::CBWFuncLog log(u"CExternalMSGActions::ImportMessage");
  ComPtr<IMessage> newMessage;
  *phr = pFolder ? pFolder->CreateMessage(&IID_IMessage, 0, newMessage.Out()) : E_INVALIDARG;
  if (FAILED(*phr) || !newMessage) {
    LogMapiFailure(log, u"pFolder->CreateMessage failed", u"CreateMessage returned 0x%08lx",
                   FAILED(*phr) ? *phr : E_FAIL);
    // Success without a message must not reach the callers, which return this code as their own
    // result.
    if (SUCCEEDED(*phr)) *phr = E_FAIL;
    return ComPtr<IMessage>();
  }
  // The new message was made first: when the file does not open it is dropped unsaved.
  CMsgFile msgFile;
  if (!pszMsgFile || !msgFile.Open(pszMsgFile)) {
    BWLOG_CONDITION(log, u"! msgFile.Open( pszMsgFile )", LOGGER::SEVERITY_FAILURE);
    *phr = MAPI_E_NOT_FOUND;
    return ComPtr<IMessage>();
  }
  *phr = msgFile.GetMessage()->CopyTo(0, nullptr, nullptr, 0, nullptr, &IID_IMessage,
                                      newMessage.get(), 0, nullptr);
  // Closed before the result is looked at, so that the file is let go whether or not the copy
  // succeeded.
  msgFile.Close();
  if (FAILED(*phr)) {
    LogMapiFailure(log, u"pMessage->CopyTo failed", u"CopyTo returned 0x%08lx", *phr);
    return ComPtr<IMessage>();
  }
  return newMessage;
}

// |ulPropTag| must name a Unicode string property, because the value is passed through lpszW. It
// is written only when the message is left unread and both tag and value are given.
HRESULT CExternalMSGActions::Restore(const char16_t* pszMsgFile, IMAPIFolder* pFolder,
                                     ULONG ulPropTag, const char16_t* pszValue, BOOL bMarkAsRead) {
  LOGGER::CBWFuncLog log(u"CExternalMSGActions::Restore");
  HRESULT hr = E_FAIL;
  try {
    ComPtr<IMessage> newMessage = ImportMessage(pszMsgFile, pFolder, &hr);
    if (!newMessage) return hr;
    CMapiBuffer<SPropValue> flags;
    ULONG ulFlags = 0;
    if (SUCCEEDED(HrGetOneProp(newMessage.get(), PR_MESSAGE_FLAGS, flags.Out())) &&
        PROP_TYPE(flags[0].ulPropTag) == PT_LONG)
      ulFlags = static_cast<ULONG>(flags[0].Value.l);
    // The optional property comes first, so the flags land in slot 1 with it and in slot 0 without
    // it.
    SPropValue values[2] = {};
    ULONG cValues = 0;
    if (bMarkAsRead) {
      ulFlags |= MSGFLAG_READ;
    } else {
      ulFlags &= ~MSGFLAG_READ;
      if (ulPropTag != 0 && pszValue) {
        values[cValues].ulPropTag = ulPropTag;
        values[cValues].Value.lpszW = const_cast<char16_t*>(pszValue);
        ++cValues;
      }
    }
    // The flags go in before the first save, since MAPI lets a client set them freely only until
    // then. Only the read bit (1) changes: 9 becomes 8 when marked unread, and 8 becomes 9 when
    // marked read.
    values[cValues].ulPropTag = PR_MESSAGE_FLAGS;
    values[cValues].Value.l = static_cast<LONG>(ulFlags);
    ++cValues;
    hr = newMessage->SetProps(cValues, values, nullptr);
    if (FAILED(hr))
      LogMapiFailure(log, u"pNewMessage->SetProps failed", u"SetProps returned 0x%08lx", hr);
    hr = newMessage->SaveChanges(FORCE_SAVE);
    if (FAILED(hr))
      LogMapiFailure(log, u"pNewMessage->SaveChanges failed", u"SaveChanges returned 0x%08lx", hr);
  } catch (...) {
    BWLOG_CONDITION(log, u"error in restore msg", LOGGER::SEVERITY_FAILURE);
    // |hr| may still hold the import's success code here, so it is overwritten.
    hr = E_FAIL;
  }
  log.LogReturnHResult(hr);
  return hr;
}

HRESULT CExternalMSGActions::DoReplyForwardAction(const char16_t* pszAction,
                                                  const char16_t* pszMsgFile,
                                                  ComPtr<platform::outlook::NameSpace> spNameSpace,
                                                  IMAPIFolder* pFolder) {
  LOGGER::CBWFuncLog log(u"CExternalMSGActions::DoReplyForwardAction");
  HRESULT hr = E_FAIL;
  try {
    if (!spNameSpace || !pszAction) return E_INVALIDARG;
    CString strEntryID;
    {
      // The block releases the MAPI message before Outlook opens the same item; only the ID text
      // outlives it.
      ComPtr<IMessage> newMessage = ImportMessage(pszMsgFile, pFolder, &hr);
      if (!newMessage) return hr;
      // The entry ID read below is dependable only once the message has been saved.
      hr = newMessage->SaveChanges(FORCE_SAVE);
      if (FAILED(hr)) {
        LogMapiFailure(log, u"pNewMessage->SaveChanges failed", u"SaveChanges returned 0x%08lx",
                       hr);
        return hr;
      }
      CMapiBuffer<SPropValue> entryId;
      hr = HrGetOneProp(newMessage.get(), PR_ENTRYID, entryId.Out());
      if (FAILED(hr) || PROP_TYPE(entryId[0].ulPropTag) != PT_BINARY) {
        LogMapiFailure(log, u"pNewMessage->GetProps failed", u"GetProps returned 0x%08lx",
                       FAILED(hr) ? hr : E_FAIL);
        return FAILED(hr) ? hr : E_FAIL;
      }
      strEntryID = EntryIdText(entryId[0].Value.bin);
    }
    ComPtr<platform::outlook::MailItem> item =
        platform::outlook::AsMailItem(spNameSpace->GetItemFromID(strEntryID.GetString()).get());
    if (!item) {
      BWLOG_CONDITION(log, u"! spMailItem", LOGGER::SEVERITY_RECOVERABLE);
      // S_FALSE passes SUCCEEDED, so a caller that must tell this case apart has to compare for
      // it.
      return S_FALSE;
    }
    ComPtr<platform::outlook::MailItem> response;
    const CString strAction(pszAction);
    // Case is ignored, and whatever matches neither reply form is forwarded.
    if (strAction.CompareNoCase(u"-reply") == 0)
      response = item->Reply();
    else if (strAction.CompareNoCase(u"-replyall") == 0)
      response = item->ReplyAll();
    else
      response = item->Forward();
    // Shown non-modally, so the call returns while the window is open and the deletion below need
    // not wait for the user.
    if (response) response->Display(false);
    // Only the unsent response stays: the imported copy goes again.
    item->Delete();
    hr = S_OK;
  } catch (const _com_error& err) {
    // Caught ahead of the general handler to keep the COM error's own HRESULT instead of E_FAIL.
    LogComError(log, err);
    BWLOG_CONDITION(log, u"error in reply/forward msg", LOGGER::SEVERITY_FAILURE);
    hr = err.Error();
  } catch (...) {
    BWLOG_CONDITION(log, u"error in reply/forward msg", LOGGER::SEVERITY_FAILURE);
    hr = E_FAIL;
  }
  log.LogReturnHResult(hr);
  return hr;
}
