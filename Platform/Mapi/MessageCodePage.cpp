// The internet-to-Windows code page pairs below are ours: the Windows code page of the same
// script family, which is what a Windows client stores 8-bit text in. The conversions themselves
// are iconv's (CodePageText.h).
#include "Platform/Mapi/MessageCodePage.h"

#include "Platform/Mapi/CodePageText.h"

namespace platform::mapi {
namespace {

constexpr UINT kDefaultCodePage = 1252;
constexpr UINT kUtf16Le = 1200;

struct CodePagePair {
  UINT internet;
  UINT windows;
};

constexpr CodePagePair kInternetToWindows[] = {
    {20127, 1252}, {28591, 1252}, {28605, 1252},  // ASCII, Latin-1, Latin-9
    {28592, 1250},                                // Central European
    {28595, 1251}, {20866, 1251}, {21866, 1251},  // Cyrillic, KOI8-R, KOI8-U
    {28597, 1253},                                // Greek
    {28599, 1254},                                // Turkish
    {28598, 1255}, {38598, 1255},                 // Hebrew
    {28596, 1256},                                // Arabic
    {28594, 1257}, {28603, 1257},                 // Baltic
    {50220, 932},  {50221, 932},  {50222, 932},  {51932, 932}, {20932, 932},  // Japanese
    {50227, 936},  {51936, 936},  {52936, 936},  {20936, 936}, {54936, 936},  // Chinese (PRC)
    {51950, 950},                                                             // Chinese (Taiwan)
    {50225, 949},  {51949, 949},                                              // Korean
};

bool IsWindowsAnsiCodePage(UINT codePage) {
  switch (codePage) {
    case 874:
    case 932:
    case 936:
    case 949:
    case 950:
      return true;
    default:
      return codePage >= 1250 && codePage <= 1258;
  }
}

UINT LongAt(const PropertyMap& props, ULONG tag) {
  auto found = props.find(PROP_ID(tag));
  if (found == props.end() || found->second.tag != tag) return 0;
  return static_cast<UINT>(LongOf(found->second));
}

}  // namespace

UINT WindowsCodePageOfInternet(UINT internetCodePage) {
  if (IsWindowsAnsiCodePage(internetCodePage)) return internetCodePage;
  for (const auto& pair : kInternetToWindows) {
    if (pair.internet == internetCodePage) return pair.windows;
  }
  return 0;
}

UINT OwnCodePage(const PropertyMap& props) {
  // UTF-16 is no code page for 8-bit text; 0 is "not set".
  UINT stored = LongAt(props, PR_MESSAGE_CODEPAGE);
  if (stored != 0 && stored != kUtf16Le && IsKnownCodePage(stored)) return stored;
  UINT mapped = WindowsCodePageOfInternet(LongAt(props, PR_INTERNET_CPID));
  if (mapped != 0 && IsKnownCodePage(mapped)) return mapped;
  return 0;
}

UINT CodePageOf(const PropertyMap& props, UINT inherited) {
  if (UINT own = OwnCodePage(props)) return own;
  return inherited ? inherited : kDefaultCodePage;
}

void StampCodePage(PropertyMap& props, UINT codePage) {
  for (auto& entry : props) entry.second.codePage = codePage;
}

UINT StampOwnCodePage(PropertyMap& props, UINT inherited) {
  UINT codePage = CodePageOf(props, inherited);
  StampCodePage(props, codePage);
  return codePage;
}

void StampCodePages(MessageData& message, UINT inherited) {
  UINT codePage = StampOwnCodePage(message.props, inherited);
  for (auto& recipient : message.recipients) StampOwnCodePage(recipient.props, codePage);
  for (auto& attachment : message.attachments) {
    UINT attachmentCodePage = StampOwnCodePage(attachment.props, codePage);
    if (attachment.embedded) StampCodePages(*attachment.embedded, attachmentCodePage);
  }
}

}  // namespace platform::mapi
