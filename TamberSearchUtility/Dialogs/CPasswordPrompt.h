// The pages' way of asking for an archive password: the encryption-password dialog with the
// hint and date of change of the message's password record.
#pragma once

#include "TamberSearchUtility/Messages/CArchivedMsgActions.h"

class CPasswordPrompt : public IPasswordPrompt {
 public:
  std::optional<CString> AskPassword(const PASSWORD_INFO& info, ULONGLONG ullDateOfChange) override;
};

// The save target the user picks for a message ("*.msg", a new file may be named); nullopt when
// the user cancels.
std::optional<CString> AskSaveMessagePath(HWND hOwner);
