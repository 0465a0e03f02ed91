// What the page tests share: the program's resource library and theme, a version-1 archive of a
// few messages on one local day, an application object pointing at it, a host window for the
// pages, and pixel counting on rendered windows.
#pragma once

#include <filesystem>
#include <memory>
#include <vector>

#include "Platform/Gdi/WinGdi.h"
#include "Platform/Win32/Time.h"
#include "TamberSearchUtility/App/CTamberSearchUtilityApp.h"
#include "TamberSearchUtility/App/StandaloneInstances.h"
#include "tests/Support/Archive1Builder.h"
#include "tests/Support/TestRoot.h"

namespace pages_test {

struct Mail {
  int database;
  int minute;  // minutes after 08:00 local time of the test day
  const char16_t* subject;
  bool attachments = false;
  const char16_t* sender = u"Ann Example";
  const char16_t* mailTo = u"Bob Example";
};

class PagesFixture {
 public:
  PagesFixture();
  ~PagesFixture();

  // Writes the archive under location\HOST\ann; the day is 2024-05-14.
  void BuildArchive(const std::vector<Mail>& mails);
  ULONGLONG LocalTime(int minute) const;
  // A top-level window the pages are children of.
  HWND Host() const { return m_host; }
  // A 24-pixel image list of two pictures, red and green, as the theme's mail list.
  HIMAGELIST MailImages() const { return m_mailImages; }

  tamber::test::TestRoot root;
  StandaloneInstances instances;
  CTamberSearchUtilityApp app{instances, CString()};
  SYSTEMTIME day{};
  std::filesystem::path archiveRoot;

 private:
  HINSTANCE m_res = nullptr;
  HWND m_host = nullptr;
  HIMAGELIST m_mailImages = nullptr;
};

// Pixels of |color| inside |r| of |hdc|.
int CountColor(HDC hdc, RECT r, COLORREF color);
// Pixels differing from |color| inside |r| of |hdc|.
int CountOther(HDC hdc, RECT r, COLORREF color);

}  // namespace pages_test
