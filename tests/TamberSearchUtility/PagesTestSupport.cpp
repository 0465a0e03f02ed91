/*
 * Builds the surroundings a page needs to run in a test, and takes them down again. The
 * constructor loads the resource library and the colours, then creates the host window from that
 * library, and draws a two-picture image list that it lends to the application object. The archive
 * is separate: until BuildArchive is called, the application points at none. LocalTime turns
 * minutes into the timestamps that BuildArchive stores, so tests can compute the same values.
 */
#include "tests/TamberSearchUtility/PagesTestSupport.h"

#include "Common/Theme/CGlobalColors.h"
#include "Common/Utility/CUtility.h"
#include "Platform/AFX/AfxModuleState.h"
#include "Platform/Ui/Dialogs.h"
#include "Platform/Ui/ResourceLibrary.h"
#include "Platform/Win32/Windows.h"

namespace pages_test {
namespace {

INT_PTR HostProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

}  // namespace

PagesFixture::PagesFixture() {
  platform::ui::AddResourceSearchFolder(TAMBER_SOURCE_DIR "/Platform/Ui/Resources");
  m_res = LoadLibraryW(u"TamberSearchUtilityRes.dll");
  AfxSetResourceHandle(m_res);
  GetGlobalColors().Initialize();
  // The host: the main dialog's template, without its code.
  m_host = CreateDialogParamW(m_res, MAKEINTRESOURCEW(132), nullptr, HostProc, 0);
  day.wYear = 2024;
  day.wMonth = 5;
  day.wDay = 14;
  HDC strip = CreateSurfaceDC(48, 24);
  HBRUSH red = CreateSolidBrush(RGB(220, 30, 30));
  HBRUSH green = CreateSolidBrush(RGB(30, 160, 60));
  RECT a{0, 0, 24, 24}, b{24, 0, 48, 24};
  FillRect(strip, &a, red);
  FillRect(strip, &b, green);
  HDC memory = CreateCompatibleDC(strip);
  HBITMAP bitmap = CreateCompatibleBitmap(strip, 48, 24);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, 48, 24, strip, 0, 0, SRCCOPY);
  // The bitmap has to leave the memory DC before it goes to the image list, since a bitmap
  // selected into a DC can't be used there.
  SelectObject(memory, old);
  m_mailImages = ImageList_Create(24, 24, ILC_COLORDDB | ILC_MASK, 1, 1);
  // The strip is 48 pixels wide and the list's pictures are 24, so one call adds two. Nothing
  // drawn has the mask colour, so both stay fully opaque.
  ImageList_AddMasked(m_mailImages, bitmap, RGB(255, 0, 255));
  for (HGDIOBJ o : {HGDIOBJ(bitmap), red, green}) DeleteObject(o);
  DeleteDC(memory);
  DeleteDC(strip);
  app.m_GlobalData.m_hImageList24 = m_mailImages;
  app.m_strTempFolder = CString((root.path() / "temp").u16string().c_str());
  std::filesystem::create_directories(root.path() / "temp");
}

PagesFixture::~PagesFixture() {
  // The window goes before the library its template came from, and the application's handle is
  // cleared because app outlives this body.
  if (m_host != nullptr) DestroyWindow(m_host);
  ImageList_Destroy(m_mailImages);
  app.m_GlobalData.m_hImageList24 = nullptr;
  FreeLibrary(m_res);
}

ULONGLONG PagesFixture::LocalTime(int minute) const {
  SYSTEMTIME t = day;
  t.wHour = 8;
  FILETIME local{};
  FILETIME utc{};
  SystemTimeToFileTime(&t, &local);
  LocalFileTimeToFileTime(&local, &utc);
  // File times count units of 100 nanoseconds, so a minute is 600,000,000 of them: minute 90 gives
  // 09:30 local time.
  return CUtility::FileTimeToULongLong(utc) + static_cast<ULONGLONG>(minute) * 600'000'000ULL;
}

void PagesFixture::BuildArchive(const std::vector<Mail>& mails) {
  archiveRoot = root.path() / "location" / "HOST" / "ann";
  tamber::test::Archive1Builder builder(archiveRoot);
  for (const Mail& mail : mails) {
    tamber::test::Archive1Message m;
    m.database = mail.database;
    m.subject = mail.subject;
    m.messageDT = LocalTime(mail.minute);
    m.entryDT = LocalTime(mail.minute);
    m.hasAttachments = mail.attachments;
    m.sender = mail.sender;
    m.mailTo = mail.mailTo;
    // A compound file's signature, then bytes of its own, so that an opened message tells which.
    m.msg = {0xD0, 0xCF, 0x11, 0xE0, static_cast<std::uint8_t>(mail.database),
             static_cast<std::uint8_t>(mail.minute), 3};
    m.zipped = false;
    builder.Add(m);
  }
  builder.Finish();
  // The archive lies in location/HOST/ann, but the application takes the host folder and the user
  // apart. Both must match archiveRoot.
  app.m_strPath = CString((root.path() / "location" / "HOST").u16string().c_str());
  app.m_strUser = u"ann";
}

int CountColor(HDC hdc, RECT r, COLORREF color) {
  int n = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) n += GetPixel(hdc, x, y) == color;
  return n;
}

// GetPixel gives CLR_INVALID outside the surface, so such pixels of the rectangle count as other.
int CountOther(HDC hdc, RECT r, COLORREF color) {
  return (r.right - r.left) * (r.bottom - r.top) - CountColor(hdc, r, color);
}

}  // namespace pages_test
