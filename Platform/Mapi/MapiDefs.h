// Stands in for Extended MAPI's basic definitions (mapidefs.h, mapicode.h, mapitags.h): property
// tags and types, the property value and row structures, the result codes and flags that the
// system and the message stand-ins use, and the standard property tags they name. Does not provide
// restrictions, sort orders or notifications (the folder-based store adds them).
#pragma once

#include <bit>
#include <cstdint>

#include "Platform/Com/Guid.h"
#include "Platform/Com/HResult.h"
#include "Platform/Win32/Time.h"

// Stops the build on a big-endian target, where the number members of _PV would hold their bytes
// in the reverse of the files' order.
static_assert(std::endian::native == std::endian::little,
              "property values are laid out as the little-endian files hold them");

// A tag holds the property id in its upper 16 bits and the value type in its lower 16: for
// PR_SUBJECT_W, 0x0037001F, the type is 0x001F (PT_UNICODE) and the id 0x0037.
constexpr ULONG PROP_TYPE(ULONG tag) { return tag & 0xFFFF; }
constexpr ULONG PROP_ID(ULONG tag) { return tag >> 16; }
// The type comes first and is not masked, so one above 0xFFFF would run into the id bits.
// PROP_TAG(PT_UNICODE, 0x0037) gives 0x0037001F.
constexpr ULONG PROP_TAG(ULONG type, ULONG id) { return (id << 16) | type; }
// Keeps the id and replaces the type: 0x8001001F with PT_ERROR becomes 0x8001000A.
// CopyPropsBetween marks a named property this way when the target gives it no id, and then leaves
// it out of SetProps.
constexpr ULONG CHANGE_PROP_TYPE(ULONG tag, ULONG type) { return (tag & 0xFFFF0000u) | type; }

inline constexpr ULONG PT_UNSPECIFIED = 0x0000;
inline constexpr ULONG PT_NULL = 0x0001;
inline constexpr ULONG PT_I2 = 0x0002;
inline constexpr ULONG PT_LONG = 0x0003;
inline constexpr ULONG PT_R4 = 0x0004;
inline constexpr ULONG PT_DOUBLE = 0x0005;
inline constexpr ULONG PT_CURRENCY = 0x0006;
inline constexpr ULONG PT_APPTIME = 0x0007;
// As the type of a returned value it means that the property could not be given; the reason is
// then in Value.err, and no other member of the union may be read.
inline constexpr ULONG PT_ERROR = 0x000A;
inline constexpr ULONG PT_BOOLEAN = 0x000B;
// Has no value that GetProps could carry; the object is opened through OpenProperty. That is why
// CopyPropsBetween skips such tags and CopyAttachments opens the embedded message on both sides.
inline constexpr ULONG PT_OBJECT = 0x000D;
inline constexpr ULONG PT_I8 = 0x0014;
inline constexpr ULONG PT_STRING8 = 0x001E;
inline constexpr ULONG PT_UNICODE = 0x001F;
inline constexpr ULONG PT_SYSTIME = 0x0040;
inline constexpr ULONG PT_CLSID = 0x0048;
inline constexpr ULONG PT_BINARY = 0x0102;
// Added to a single-value type to make its array type, so PT_MV_LONG is 0x1003. The value is then
// a count and a pointer in one of the MV members of _PV, not the single member.
inline constexpr ULONG MV_FLAG = 0x1000;
inline constexpr ULONG PT_MV_I2 = MV_FLAG | PT_I2;
inline constexpr ULONG PT_MV_LONG = MV_FLAG | PT_LONG;
inline constexpr ULONG PT_MV_R4 = MV_FLAG | PT_R4;
inline constexpr ULONG PT_MV_DOUBLE = MV_FLAG | PT_DOUBLE;
inline constexpr ULONG PT_MV_CURRENCY = MV_FLAG | PT_CURRENCY;
inline constexpr ULONG PT_MV_APPTIME = MV_FLAG | PT_APPTIME;
inline constexpr ULONG PT_MV_I8 = MV_FLAG | PT_I8;
inline constexpr ULONG PT_MV_STRING8 = MV_FLAG | PT_STRING8;
inline constexpr ULONG PT_MV_UNICODE = MV_FLAG | PT_UNICODE;
inline constexpr ULONG PT_MV_SYSTIME = MV_FLAG | PT_SYSTIME;
inline constexpr ULONG PT_MV_CLSID = MV_FLAG | PT_CLSID;
inline constexpr ULONG PT_MV_BINARY = MV_FLAG | PT_BINARY;
// Fixed to the wide type, whatever the character setting of the build.
inline constexpr ULONG PT_TSTRING = PT_UNICODE;

// Result codes.
inline constexpr HRESULT MAPI_E_CALL_FAILED = E_FAIL;
// This and the next three are other names for general COM codes, so a caller cannot tell them from
// the E_ codes by value.
inline constexpr HRESULT MAPI_E_NOT_ENOUGH_MEMORY = E_OUTOFMEMORY;
inline constexpr HRESULT MAPI_E_INVALID_PARAMETER = E_INVALIDARG;
inline constexpr HRESULT MAPI_E_INTERFACE_NOT_SUPPORTED = E_NOINTERFACE;
inline constexpr HRESULT MAPI_E_NO_ACCESS = E_ACCESSDENIED;
// Written unsigned and cast, because the top bit marks a failure and the value does not fit a
// positive HRESULT; the result is negative, which FAILED tests for.
inline constexpr HRESULT MAPI_E_NO_SUPPORT = static_cast<HRESULT>(0x80040102u);
inline constexpr HRESULT MAPI_E_BAD_CHARWIDTH = static_cast<HRESULT>(0x80040103u);
inline constexpr HRESULT MAPI_E_STRING_TOO_LONG = static_cast<HRESULT>(0x80040105u);
inline constexpr HRESULT MAPI_E_UNKNOWN_FLAGS = static_cast<HRESULT>(0x80040106u);
inline constexpr HRESULT MAPI_E_INVALID_ENTRYID = static_cast<HRESULT>(0x80040107u);
inline constexpr HRESULT MAPI_E_INVALID_OBJECT = static_cast<HRESULT>(0x80040108u);
inline constexpr HRESULT MAPI_E_OBJECT_CHANGED = static_cast<HRESULT>(0x80040109u);
inline constexpr HRESULT MAPI_E_OBJECT_DELETED = static_cast<HRESULT>(0x8004010Au);
inline constexpr HRESULT MAPI_E_NOT_FOUND = static_cast<HRESULT>(0x8004010Fu);
inline constexpr HRESULT MAPI_E_CORRUPT_DATA = static_cast<HRESULT>(0x8004011Bu);
inline constexpr HRESULT MAPI_E_NOT_INITIALIZED = static_cast<HRESULT>(0x80040605u);
inline constexpr HRESULT MAPI_E_INVALID_TYPE = static_cast<HRESULT>(0x80040302u);
inline constexpr HRESULT MAPI_E_TYPE_NO_SUPPORT = static_cast<HRESULT>(0x80040303u);
inline constexpr HRESULT MAPI_E_UNEXPECTED_TYPE = static_cast<HRESULT>(0x80040304u);
inline constexpr HRESULT MAPI_E_COMPUTED = static_cast<HRESULT>(0x8004011Au);
inline constexpr HRESULT MAPI_E_USER_CANCEL = static_cast<HRESULT>(0x80040501u);
// The top bit is clear, so SUCCEEDED accepts it: some of the values asked for came back as
// PT_ERROR. A caller that checks only for failure must still look at each value's type, as
// CopyPropsBetween does before SetProps.
inline constexpr HRESULT MAPI_W_ERRORS_RETURNED = 0x00040380;

// Flags.
inline constexpr ULONG MAPI_UNICODE = 0x80000000u;
inline constexpr ULONG MAPI_MODIFY = 0x00000001u;
inline constexpr ULONG MAPI_CREATE = 0x00000002u;
inline constexpr ULONG MAPI_DEFERRED_ERRORS = 0x00000008u;
// The flag bits are reused from call to call: 0x1 is also MAPI_MODIFY, MAPI_MOVE and
// KEEP_OPEN_READONLY. A flag has its meaning only with the method it is passed to.
inline constexpr ULONG MAPI_NO_IDS = 0x00000001u;
inline constexpr ULONG MAPI_NO_STRINGS = 0x00000002u;
inline constexpr ULONG MAPI_MOVE = 0x00000001u;
inline constexpr ULONG MAPI_NOREPLACE = 0x00000002u;
inline constexpr ULONG MAPI_DECLINE_OK = 0x00000004u;
inline constexpr ULONG MAPI_DIALOG = 0x00000008u;
inline constexpr ULONG KEEP_OPEN_READONLY = 0x00000001u;
inline constexpr ULONG KEEP_OPEN_READWRITE = 0x00000002u;
inline constexpr ULONG FORCE_SAVE = 0x00000004u;
inline constexpr ULONG MODRECIP_ADD = 0x00000002u;
inline constexpr ULONG MODRECIP_MODIFY = 0x00000004u;
inline constexpr ULONG MODRECIP_REMOVE = 0x00000008u;
// The two kinds of named property; the kind says which member of MAPINAMEID's union is set.
inline constexpr ULONG MNID_ID = 0;
inline constexpr ULONG MNID_STRING = 1;
inline constexpr ULONG MAPI_TO = 1;
inline constexpr ULONG MAPI_CC = 2;
inline constexpr ULONG MAPI_BCC = 3;
// Bits of PR_MESSAGE_FLAGS, to be combined and tested one by one: a read message with an
// attachment has 0x11.
inline constexpr ULONG MSGFLAG_READ = 0x00000001u;
inline constexpr ULONG MSGFLAG_UNSENT = 0x00000008u;
inline constexpr ULONG MSGFLAG_HASATTACH = 0x00000010u;
inline constexpr ULONG ATTACH_BY_VALUE = 1;
inline constexpr ULONG ATTACH_EMBEDDED_MSG = 5;
inline constexpr ULONG ATTACH_OLE = 6;

// Property tags named by the system and by the message file layout.
inline constexpr ULONG PR_NULL = PROP_TAG(PT_NULL, 0);
inline constexpr ULONG PR_MESSAGE_CLASS_W = 0x001A001F;
inline constexpr ULONG PR_SUBJECT_W = 0x0037001F;
inline constexpr ULONG PR_RECEIPT_TIME = 0x002A0040;
inline constexpr ULONG PR_CLIENT_SUBMIT_TIME = 0x00390040;
inline constexpr ULONG PR_SENDER_NAME_W = 0x0C1A001F;
inline constexpr ULONG PR_SENDER_EMAIL_ADDRESS_W = 0x0C1F001F;
inline constexpr ULONG PR_DISPLAY_BCC_W = 0x0E02001F;
inline constexpr ULONG PR_DISPLAY_CC_W = 0x0E03001F;
inline constexpr ULONG PR_DISPLAY_TO_W = 0x0E04001F;
inline constexpr ULONG PR_MESSAGE_DELIVERY_TIME = 0x0E060040;
inline constexpr ULONG PR_MESSAGE_FLAGS = 0x0E070003;
inline constexpr ULONG PR_MESSAGE_SIZE = 0x0E080003;
// This tag and the next are of type PT_OBJECT, so they are not copied as values; CopyMessageTo
// looks for them among the exclusions to decide whether to copy recipients and attachments.
inline constexpr ULONG PR_MESSAGE_RECIPIENTS = 0x0E12000D;
inline constexpr ULONG PR_MESSAGE_ATTACHMENTS = 0x0E13000D;
inline constexpr ULONG PR_HASATTACH = 0x0E1B000B;
inline constexpr ULONG PR_ACCESS = 0x0FF40003;
inline constexpr ULONG PR_ENTRYID = 0x0FFF0102;
inline constexpr ULONG PR_BODY_W = 0x1000001F;
// Has the same id as PR_BODY_W and differs only in type, so excluding either one from a copy
// excludes both.
inline constexpr ULONG PR_BODY_A = 0x1000001E;
inline constexpr ULONG PR_RTF_SYNC_BODY_CRC = 0x10060003;
inline constexpr ULONG PR_RTF_SYNC_BODY_COUNT = 0x10070003;
inline constexpr ULONG PR_RTF_SYNC_BODY_TAG_W = 0x1008001F;
inline constexpr ULONG PR_RTF_COMPRESSED = 0x10090102;
inline constexpr ULONG PR_RTF_SYNC_PREFIX_COUNT = 0x10100003;
inline constexpr ULONG PR_RTF_SYNC_TRAILING_COUNT = 0x10110003;
inline constexpr ULONG PR_HTML = 0x10130102;
inline constexpr ULONG PR_CREATION_TIME = 0x30070040;
inline constexpr ULONG PR_LAST_MODIFICATION_TIME = 0x30080040;
inline constexpr ULONG PR_DISPLAY_NAME_W = 0x3001001F;
inline constexpr ULONG PR_ADDRTYPE_W = 0x3002001F;
inline constexpr ULONG PR_EMAIL_ADDRESS_W = 0x3003001F;
inline constexpr ULONG PR_RECIPIENT_TYPE = 0x0C150003;
inline constexpr ULONG PR_ROWID = 0x30000003;
// Numbers an attachment within its own message. CopyPropsBetween leaves it out, since the target's
// CreateAttach gives the copy a number of its own.
inline constexpr ULONG PR_ATTACH_NUM = 0x0E210003;
inline constexpr ULONG PR_ATTACH_DATA_BIN = 0x37010102;
// Shares id 0x3701 with PR_ATTACH_DATA_BIN; the type alone tells an embedded object from plain
// bytes, so the whole tag has to be compared here.
inline constexpr ULONG PR_ATTACH_DATA_OBJ = 0x3701000D;
inline constexpr ULONG PR_ATTACH_FILENAME_W = 0x3704001F;
inline constexpr ULONG PR_ATTACH_METHOD = 0x37050003;
inline constexpr ULONG PR_ATTACH_LONG_FILENAME_W = 0x3707001F;
inline constexpr ULONG PR_RENDERING_POSITION = 0x370B0003;
inline constexpr ULONG PR_ATTACH_MIME_TAG_W = 0x370E001F;
inline constexpr ULONG PR_INTERNET_CPID = 0x3FDE0003;
inline constexpr ULONG PR_MESSAGE_CODEPAGE = 0x3FFD0003;

// The length is in bytes and the data may contain zeros, so it must not be treated as a string.
struct SBinary {
  ULONG cb;
  LPBYTE lpb;
};
using LPSBinary = SBinary*;

// A fixed-point amount scaled by 10,000: 12.5 is held as 125000.
struct CURRENCY {
  LONGLONG int64;
};

// In this and the following array types cValues counts elements, not bytes, and the elements lie
// outside the structure, so copying the structure shares them.
struct SShortArray {
  ULONG cValues;
  SHORT* lpi;
};
struct SLongArray {
  ULONG cValues;
  LONG* lpl;
};
struct SRealArray {
  ULONG cValues;
  float* lpflt;
};
struct SDoubleArray {
  ULONG cValues;
  double* lpdbl;
};
struct SCurrencyArray {
  ULONG cValues;
  CURRENCY* lpcur;
};
struct SAppTimeArray {
  ULONG cValues;
  double* lpat;
};
struct SDateTimeArray {
  ULONG cValues;
  FILETIME* lpft;
};
// Each element has its own length and pointer, so a deep copy has to follow two levels of
// pointers.
struct SBinaryArray {
  ULONG cValues;
  SBinary* lpbin;
};
struct SLPSTRArray {
  ULONG cValues;
  LPSTR* lppszA;
};
struct SWStringArray {
  ULONG cValues;
  LPWSTR* lppszW;
};
struct SGuidArray {
  ULONG cValues;
  GUID* lpguid;
};
struct SLargeIntegerArray {
  ULONG cValues;
  LARGE_INTEGER* lpli;
};

// Nothing in the union says which member is set; only the type in the tag beside it does. Reading
// a pointer member under the wrong tag would take number bits for an address.
union _PV {
  SHORT i;
  LONG l;
  ULONG ul;
  float flt;
  double dbl;
  // PT_BOOLEAN is 16 bits wide; the remaining bytes of the union are not part of the value.
  unsigned short b;
  CURRENCY cur;
  double at;
  FILETIME ft;
  LPSTR lpszA;
  SBinary bin;
  LPWSTR lpszW;
  LPGUID lpguid;
  LARGE_INTEGER li;
  SShortArray MVi;
  SLongArray MVl;
  SRealArray MVflt;
  SDoubleArray MVdbl;
  SCurrencyArray MVcur;
  SAppTimeArray MVat;
  SDateTimeArray MVft;
  SBinaryArray MVbin;
  SLPSTRArray MVszA;
  SWStringArray MVszW;
  SGuidArray MVguid;
  SLargeIntegerArray MVli;
  SCODE err;
  LONG x;
};

// Copying one copies pointers, not the data behind them. CopyPropsBetween relies on this: its list
// of settable values points into the block from GetProps, which must live until SetProps returns.
struct SPropValue {
  ULONG ulPropTag;
  // Keeps Value on an 8-byte boundary after the 4-byte tag.
  ULONG dwAlignPad;
  _PV Value;
};
using LPSPropValue = SPropValue*;

// Variable-length arrays: allocate with the CbNew... sizes.
struct SPropTagArray {
  ULONG cValues;
  // Stands for cValues tags that directly follow the count. CopyAttachments depends on that layout
  // when it passes a plain pair of ULONGs, the count 1 and one tag, as this structure.
  ULONG aulPropTag[1];
};
using LPSPropTagArray = SPropTagArray*;
// The structure already holds one tag, so only the others are added: 3 tags take 8 + 2 * 4 = 16
// bytes. The test for zero keeps count - 1 from wrapping round to a huge size; 0 and 1 both give
// 8.
constexpr std::size_t CbNewSPropTagArray(ULONG count) {
  return sizeof(SPropTagArray) + (count > 0 ? count - 1 : 0) * sizeof(ULONG);
}

struct SPropProblem {
  ULONG ulIndex;
  ULONG ulPropTag;
  SCODE scode;
};
struct SPropProblemArray {
  ULONG cProblem;
  SPropProblem aProblem[1];
};
using LPSPropProblemArray = SPropProblemArray*;

// Has the same field types in the same order as ADRENTRY, so a table row can serve as a recipient
// entry.
struct SRow {
  ULONG ulAdrEntryPad;
  ULONG cValues;
  LPSPropValue lpProps;
};
using LPSRow = SRow*;
struct SRowSet {
  ULONG cRows;
  SRow aRow[1];
};
using LPSRowSet = SRowSet*;
// With 64-bit pointers a row is 16 bytes and the set with its first row 24, so 3 rows take 24 + 2
// * 16 = 56 bytes.
constexpr std::size_t CbNewSRowSet(ULONG count) {
  return sizeof(SRowSet) + (count > 0 ? count - 1 : 0) * sizeof(SRow);
}

struct ADRENTRY {
  ULONG ulReserved1;
  ULONG cValues;
  // Freeing the list's block does not free these. CopyRecipients lends the table rows' values
  // here, and they stay owned by the row set, which must outlive the ModifyRecipients call.
  LPSPropValue rgPropVals;
};
struct ADRLIST {
  ULONG cEntries;
  ADRENTRY aEntries[1];
};
using LPADRLIST = ADRLIST*;
constexpr std::size_t CbNewADRLIST(ULONG count) {
  return sizeof(ADRLIST) + (count > 0 ? count - 1 : 0) * sizeof(ADRENTRY);
}

// The lasting identity of a named property: a property set and a number or string within it. Ids
// from 0x8000 up differ between objects, so CopyPropsBetween takes these names from the source and
// asks the target for its own ids.
struct MAPINAMEID {
  LPGUID lpguid;
  ULONG ulKind;
  union {
    LONG lID;
    LPWSTR lpwstrName;
  } Kind;
};
using LPMAPINAMEID = MAPINAMEID*;

struct MAPIERROR {
  ULONG ulVersion;
  LPWSTR lpszError;
  LPWSTR lpszComponent;
  ULONG ulLowLevelError;
  ULONG ulContext;
};
using LPMAPIERROR = MAPIERROR*;

// Property sets of named properties.
inline constexpr GUID PS_MAPI = {
    0x00020328, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
// The property set GUIDs here differ only in their first field, so a comparison must include it.
inline constexpr GUID PS_PUBLIC_STRINGS = {
    0x00020329, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr GUID PS_INTERNET_HEADERS = {
    0x00020386, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
// The class id of a message file's root storage.
inline constexpr CLSID CLSID_MailMessage = {
    0x00020D0B, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
