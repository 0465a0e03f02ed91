// Stands in for the compiler's COM support error type (comdef.h): `_com_error`, the exception
// that wrapped COM calls throw for a failed HRESULT, with the code, a short system text for it
// (ErrorMessage) and the object's description (Description). Header only. Does not provide
// IErrorInfo, help files or _bstr_t: the description is a UTF-16 string.
#pragma once

#include <cstdio>
#include <string>

#include "Platform/Com/HResult.h"

class _com_error {
 public:
  explicit _com_error(HRESULT result, std::u16string description = {})
      : m_result(result), m_description(std::move(description)), m_message(MessageOf(result)) {}

  HRESULT Error() const { return m_result; }
  // The text of the code: a known one, or "Unknown error 0x%08X" as the system gives it.
  const char16_t* ErrorMessage() const { return m_message.c_str(); }
  const std::u16string& Description() const { return m_description; }

 private:
  static std::u16string MessageOf(HRESULT result) {
    switch (static_cast<ULONG>(result)) {
      case 0x80004005u:
        return u"Unspecified error";
      case 0x80070057u:
        return u"The parameter is incorrect.";
      case 0x80004002u:
        return u"No such interface supported";
      case 0x8007000Eu:
        return u"Not enough memory resources are available to complete this operation.";
      case 0x8004010Fu:
        return u"The object could not be found.";
      default:
        break;
    }
    char text[32];
    std::snprintf(text, sizeof text, "Unknown error 0x%08X", static_cast<unsigned>(result));
    return std::u16string(text, text + std::char_traits<char>::length(text));
  }

  HRESULT m_result;
  std::u16string m_description;
  std::u16string m_message;
};

// Throws the error of `result` (as the compiler's wrappers do for a failed call).
[[noreturn]] inline void _com_issue_error(HRESULT result) { throw _com_error(result); }
