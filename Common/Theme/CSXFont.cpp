/*
 * Keeps a font description and the GDI font built from it in step: the constructor and SetFont
 * fill the description, then Create swaps the font.
 */
#include "Common/Theme/CSXFont.h"

#include <algorithm>
#include <string_view>

namespace {

void SetFace(LOGFONTW& lf, std::u16string_view face) {
  // Clearing the whole array first wipes a longer earlier name and leaves a terminator after the
  // copied characters.
  std::fill(std::begin(lf.lfFaceName), std::end(lf.lfFaceName), u'\0');
  std::copy_n(face.begin(), std::min<size_t>(face.size(), LF_FACESIZE - 1), lf.lfFaceName);
}

}  // namespace

CSXFont::CSXFont() {
  m_logFont.lfHeight = 11;
  m_logFont.lfWeight = FW_NORMAL;
  m_logFont.lfCharSet = DEFAULT_CHARSET;
  m_logFont.lfOutPrecision = 3;   // OUT_STROKE_PRECIS
  m_logFont.lfClipPrecision = 2;  // CLIP_STROKE_PRECIS
  m_logFont.lfQuality = 5;        // CLEARTYPE_QUALITY: every system here is "NT 6.x"
  m_logFont.lfPitchAndFamily = 0x22;
  SetFace(m_logFont, u"Arial");
  Create();
}

void CSXFont::SetFont(int nHeight, int nWeight, BOOL bItalic, BOOL bUnderline,
                      const char16_t* pszFace) {
  m_logFont.lfHeight = nHeight;
  m_logFont.lfWeight = nWeight;
  m_logFont.lfItalic = bItalic ? 1 : 0;
  m_logFont.lfUnderline = bUnderline ? 1 : 0;
  SetFace(m_logFont, pszFace != nullptr ? pszFace : u"");
  Create();
}

void CSXFont::Create() {
  // The old font goes first because the same CFont takes the new one; a handle got earlier from
  // GetFont is then stale.
  m_font.DeleteObject();
  m_font.CreateFontIndirect(&m_logFont);
}
