// The product's built-in secrets as settings: the password of the user-options container
// ("usroptions.vqx"), the options key under which the passcode is stored, and the password of
// the installed configuration files. Every program that reads or writes these files (add-in,
// converter, retriever, search program, tray program) asks here, so that they all agree.
//
// Each is a REG_SZ value under HKEY_LOCAL_MACHINE\Software\Brindlewick\Tamber Archive for
// Outlook 2 in the registry stand-in, read at every call; when the value is missing, empty or
// unreadable, the built-in value is used, so existing files keep opening.
// The texts are secrets: callers never log them. Any thread may call.
#pragma once

#include "Platform/Win32/CString.h"

class CProductSecrets {
 public:
  // The machine-hive key that holds the values below.
  static constexpr const char16_t* kProductKey =
      u"Software\\Brindlewick\\Tamber Archive for Outlook 2";
  static constexpr const char16_t* kContainerPasswordValue = u"OptionsContainerPassword";
  static constexpr const char16_t* kOptionsKeyValue = u"OptionsKey";
  static constexpr const char16_t* kConfigFilesPasswordValue = u"ConfigFilesPassword";

  // The password of the user-options container.
  static CString GetOptionsContainerPassword();
  // The key under which the passcode is stored in the user options. It must stay within the
  // cipher's 32-byte key length, or storing and reading the passcode fail.
  static CString GetOptionsKey();
  // The password of the installed, encrypted configuration and theme files of the dialog
  // programs (12 letters and digits by default).
  static CString GetConfigFilesPassword();

 private:
  static CString ReadMachineSetting(const char16_t* valueName, const char16_t* builtIn);
};
