// The desktop search program's theme pictures (our own, drawn with the program's graphics
// layer), written into a folder as PNG files: the header, the two page buttons (normal and
// selected side by side), the mail pictures of the timeline (24 pixels, magenta = transparent),
// the small pictures of the result rows and buttons (16 pixels), the about box's header and the
// timeline's Show button (normal, pressed, hot).
#include "TamberSearchUtility/Install/ThemePictures.h"

#include <cstdio>
#include <functional>
#include <string>

#include "Platform/Gdi/WinGdi.h"

namespace {

constexpr COLORREF kMask = RGB(255, 0, 255);
constexpr COLORREF kBlue = RGB(0, 78, 152);
constexpr COLORREF kSlate = RGB(97, 112, 148);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kClip = RGB(200, 120, 0);

void Fill(HDC dc, RECT r, COLORREF color) {
  HBRUSH brush = CreateSolidBrush(color);
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}

void Frame(HDC dc, RECT r, COLORREF color, COLORREF fill, int corner = 0) {
  HPEN pen = CreatePen(PS_SOLID, 1, color);
  HBRUSH brush = CreateSolidBrush(fill);
  HGDIOBJ oldPen = SelectObject(dc, pen);
  HGDIOBJ oldBrush = SelectObject(dc, brush);
  RoundRect(dc, r.left, r.top, r.right, r.bottom, corner, corner);
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  DeleteObject(pen);
  DeleteObject(brush);
}

void Text(HDC dc, const char16_t* text, RECT r, COLORREF color, int height, bool bold,
          UINT format = DT_SINGLELINE | DT_CENTER | DT_VCENTER) {
  LOGFONTW lf;
  lf.lfHeight = -height;
  lf.lfWeight = bold ? FW_BOLD : FW_NORMAL;
  const char16_t face[] = u"Tahoma";
  std::copy(std::begin(face), std::end(face), lf.lfFaceName);
  HFONT font = CreateFontIndirectW(&lf);
  HGDIOBJ old = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, color);
  DrawTextW(dc, text, -1, &r, format | DT_NOPREFIX);
  SelectObject(dc, old);
  DeleteObject(font);
}

bool Save(const std::filesystem::path& folder, const char* name, int width, int height,
          const std::function<void(HDC)>& draw) {
  HDC dc = CreateSurfaceDC(width, height);
  draw(dc);
  const bool saved = SaveDCToPng(dc, folder / name);
  DeleteDC(dc);
  if (!saved) std::fprintf(stderr, "cannot write %s\n", (folder / name).c_str());
  return saved;
}

// A page button: normal (slate, white text) and selected (white tab, blue text).
std::function<void(HDC)> PageButton(const char16_t* label) {
  return [label](HDC dc) {
    Fill(dc, RECT{0, 0, 240, 32}, kBlue);
    Frame(dc, RECT{2, 4, 118, 32}, kSlate, kSlate, 8);
    Text(dc, label, RECT{2, 4, 118, 32}, kWhite, 13, true);
    Frame(dc, RECT{122, 4, 238, 36}, kWhite, kWhite, 8);
    Text(dc, label, RECT{122, 4, 238, 32}, kBlue, 13, true);
  };
}

// A message: an envelope of |size| pixels (16 or 24) at |x|, white with a slate outline and
// flap; with |clip|, a paper clip over its top right corner (a message with attachments).
void Envelope(HDC dc, int x, int size, bool clip) {
  const int side = size / 12;
  const int top = size / 5;
  const int bottom = size - top;
  Fill(dc, RECT{x, 0, x + size, size}, kMask);
  Frame(dc, RECT{x + side, top, x + size - side, bottom}, kSlate, kWhite);
  HPEN pen = CreatePen(PS_SOLID, 1, kSlate);
  HGDIOBJ old = SelectObject(dc, pen);
  MoveToEx(dc, x + side, top, nullptr);
  LineTo(dc, x + size / 2, (top + bottom) / 2);
  LineTo(dc, x + size - side - 1, top);
  SelectObject(dc, old);
  DeleteObject(pen);
  if (clip) {
    const int left = x + size * 5 / 8;
    Frame(dc, RECT{left, 0, left + size / 4 + 1, size / 2 - 1}, kClip, kMask, 4);
  }
}

}  // namespace

namespace theme_pictures {

bool Draw(const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
  bool ok = true;
  ok &= Save(folder, "SearchHeader.png", 800, 40, [](HDC dc) {
    Fill(dc, RECT{0, 0, 800, 40}, kBlue);
    Text(dc, u"Tamber Search", RECT{300, 0, 640, 40}, kWhite, 20, true,
         DT_SINGLELINE | DT_RIGHT | DT_VCENTER);
  });
  ok &= Save(folder, "SearchTab.png", 240, 32, PageButton(u"Search"));
  ok &= Save(folder, "TimeLineTab.png", 240, 32, PageButton(u"Timeline"));
  ok &= Save(folder, "MailImageList.png", 48, 24, [](HDC dc) {
    Envelope(dc, 0, 24, false);
    Envelope(dc, 24, 24, true);
  });
  ok &= Save(folder, "ImageList.png", 96, 16, [](HDC dc) {
    Fill(dc, RECT{0, 0, 96, 16}, kMask);
    // Pictures 0 and 1: the result rows' message, without and with attachments.
    Envelope(dc, 0, 16, false);
    Envelope(dc, 16, 16, true);
    for (int i = 2; i < 5; ++i) Frame(dc, RECT{i * 16 + 3, 3, i * 16 + 13, 13}, kSlate, kWhite, 3);
    // Picture 5: a magnifier for the advanced search.
    Frame(dc, RECT{81, 1, 91, 11}, kBlue, kWhite, 10);
    Fill(dc, RECT{89, 10, 92, 15}, kBlue);
  });
  ok &= Save(folder, "AboutHeader.png", 360, 100, [](HDC dc) {
    Fill(dc, RECT{0, 0, 360, 100}, kBlue);
    Text(dc, u"Tamber Search", RECT{20, 20, 340, 60}, kWhite, 24, true);
    Text(dc, u"Your mail archive, found again", RECT{20, 60, 340, 84}, RGB(214, 225, 242), 13,
         false);
  });
  ok &= Save(folder, "BtnSearch.png", 270, 32, [](HDC dc) {
    const COLORREF faces[3] = {kSlate, kBlue, RGB(120, 136, 175)};
    for (int i = 0; i < 3; ++i) {
      Fill(dc, RECT{i * 90, 0, i * 90 + 90, 32}, RGB(230, 230, 230));
      Frame(dc, RECT{i * 90 + 1, 1, i * 90 + 89, 31}, faces[i], faces[i], 10);
      Text(dc, u"Show", RECT{i * 90, 0, i * 90 + 90, 32}, kWhite, 14, true);
    }
  });
  return ok;
}

}  // namespace theme_pictures
