/*
 * Composes the message once at construction, so what() merely returns a stored string.
 */
#include "Platform/ZipEngine/CZipException.h"

CZipException::CZipException(int iCause, const char16_t* lpszZipName, std::string detail)
    : m_iCause(iCause), m_szFileName(lpszZipName) {
  m_what = "ZIP error " + std::to_string(iCause);
  if (!detail.empty()) m_what += ": " + detail;
}
