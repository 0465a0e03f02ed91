// The pages' way of asking for an archive password: the encryption-password dialog with the
// hint and date of change of the message's password record, in the program's button style.
#pragma once

#include "Common/TDGlobalData/CTDGlobalData.h"
#include "TamberSearchUtility/Messages/CArchivedMsgActions.h"

class CPasswordPrompt : public IPasswordPrompt {
 public:
  // |config| (the program's application data) outlives the prompt.
  explicit CPasswordPrompt(const CTDGlobalData& config) : m_config(config) {}
  std::optional<CString> AskPassword(const PASSWORD_INFO& info, ULONGLONG ullDateOfChange) override;

 private:
  const CTDGlobalData& m_config;
};

// The save target the user picks for a message ("*.msg", a new file may be named); nullopt when
// the user cancels.
std::optional<CString> AskSaveMessagePath(HWND hOwner);
