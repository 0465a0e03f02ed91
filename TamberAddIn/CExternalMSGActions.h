// The message actions of pipe requests: importing a message file (.msg) as a new message of a
// mail folder (restore), and importing one to open the mail client's reply, reply-all or forward
// form for it. No state between calls; used on the mail client's user-interface thread.
#pragma once

#include "Platform/Com/Unknown.h"
#include "Platform/Mapi/MapiStoreInterfaces.h"
#include "Platform/Outlook/NameSpace.h"

class CExternalMSGActions {
 public:
  // Creates a message in |pFolder| and copies the file's message into it whole. With
  // |bMarkAsRead| it is marked read and nothing else is set; without, it is marked unread and
  // |ulPropTag| is set to |pszValue|. S_OK once the message is saved; a failure result when
  // nothing was saved (the file does not open: MAPI_E_NOT_FOUND). A failed flag or stamp write
  // is logged and the message saved all the same.
  HRESULT Restore(const char16_t* pszMsgFile, IMAPIFolder* pFolder, ULONG ulPropTag,
                  const char16_t* pszValue, BOOL bMarkAsRead);
  // Imports the file into |pFolder|, opens it as a mail item through |spNameSpace| and shows a
  // reply ("-reply"), a reply to all ("-replyall") or a forward (any other verb), ignoring case;
  // then deletes the imported copy. S_OK when the form was shown.
  HRESULT DoReplyForwardAction(const char16_t* pszAction, const char16_t* pszMsgFile,
                               platform::ComPtr<platform::outlook::NameSpace> spNameSpace,
                               IMAPIFolder* pFolder);

 private:
  // A new message of |pFolder| holding a copy of the file's message, not yet saved; null (with
  // *phr set) when the message cannot be made or the file does not open.
  static platform::ComPtr<IMessage> ImportMessage(const char16_t* pszMsgFile, IMAPIFolder* pFolder,
                                                  HRESULT* phr);
};
