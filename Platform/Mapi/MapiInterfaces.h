// Stands in for Extended MAPI's object interfaces (mapidefs.h) that messages use: IMAPIProp,
// IMAPITable, IMessage and IAttach, with their interface ids. Interfaces only: the message on
// storage implements them (MessageOnStorage.h), and a folder-based store can implement them again.
// Restrictions and sort orders are only declared; advise sinks and progress objects are opaque.
#pragma once

#include "Platform/Com/Unknown.h"
#include "Platform/Mapi/MapiDefs.h"

// The four ids differ only in their first field (0x00020301, 03, 07, 08); the rest is the usual
// COM tail. QueryInterface compares whole ids, so one wrong digit makes an interface look
// unsupported.
inline constexpr IID IID_IMAPITable = {
    0x00020301, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IMAPIProp = {
    0x00020303, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IMessage = {
    0x00020307, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IAttachment = {
    0x00020308, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// Declared without a body because the interfaces below only pass pointers to them. Code that reads
// a restriction or a sort order needs the full definitions from MapiRestriction.h.
struct IMAPIProgress;
struct IMAPIAdviseSink;
struct SRestriction;
struct SSortOrderSet;
using LPMAPIPROGRESS = IMAPIProgress*;
using BOOKMARK = ULONG;
// These three values are reserved as seek origins, so an implementation of CreateBookmark must not
// hand them out for its own positions.
inline constexpr BOOKMARK BOOKMARK_BEGINNING = 0;
inline constexpr BOOKMARK BOOKMARK_CURRENT = 1;
inline constexpr BOOKMARK BOOKMARK_END = 2;
// The two flags share the value 1 because they belong to different calls: TBL_NOWAIT goes to calls
// that set up the table, such as SetColumns or Restrict, and TBL_NOADVANCE to QueryRows. Mixing
// them up compiles and silently means the other thing.
inline constexpr ULONG TBL_NOWAIT = 0x00000001u;
inline constexpr ULONG TBL_NOADVANCE = 0x00000001u;
inline constexpr ULONG TBLSTAT_COMPLETE = 0;
inline constexpr ULONG TBLTYPE_SNAPSHOT = 0;
inline constexpr ULONG TBLTYPE_DYNAMIC = 2;

// The order of the virtual methods fixes their vtable slots, after the three of IUnknown. Moving
// or inserting one breaks callers built against the old order, and it also shifts the slots
// IMessage adds at the end.
struct IMAPIProp : IUnknown {
  virtual HRESULT GetLastError(HRESULT result, ULONG flags, LPMAPIERROR* error) = 0;
  virtual HRESULT SaveChanges(ULONG flags) = 0;
  // Values come back in the order of the requested tags. A property that cannot be read takes its
  // place as a PT_ERROR value and the call returns MAPI_W_ERRORS_RETURNED, which SUCCEEDED
  // accepts, so callers must check each value's type before using it.
  virtual HRESULT GetProps(LPSPropTagArray tags, ULONG flags, ULONG* count,
                           LPSPropValue* values) = 0;
  virtual HRESULT GetPropList(ULONG flags, LPSPropTagArray* tags) = 0;
  virtual HRESULT OpenProperty(ULONG tag, LPCIID iid, ULONG interfaceOptions, ULONG flags,
                               LPUNKNOWN* object) = 0;
  // Success of the call does not mean that each property was set: single failures are reported
  // through `problems` when the caller passes a pointer for it.
  virtual HRESULT SetProps(ULONG count, LPSPropValue values, LPSPropProblemArray* problems) = 0;
  virtual HRESULT DeleteProps(LPSPropTagArray tags, LPSPropProblemArray* problems) = 0;
  // CopyTo names what to leave out, while CopyProps names what to take. The same tag array passed
  // to the wrong one of them copies the opposite set.
  virtual HRESULT CopyTo(ULONG excludedIidCount, LPCIID excludedIids, LPSPropTagArray excludedProps,
                         ULONG_PTR uiParam, LPMAPIPROGRESS progress, LPCIID iid, LPVOID target,
                         ULONG flags, LPSPropProblemArray* problems) = 0;
  virtual HRESULT CopyProps(LPSPropTagArray includedProps, ULONG_PTR uiParam,
                            LPMAPIPROGRESS progress, LPCIID iid, LPVOID target, ULONG flags,
                            LPSPropProblemArray* problems) = 0;
  virtual HRESULT GetNamesFromIDs(LPSPropTagArray* tags, LPGUID propertySet, ULONG flags,
                                  ULONG* count, LPMAPINAMEID** names) = 0;
  // Answers with one tag per name in the same order, so the caller pairs them by index. A name
  // without a mapping keeps its place with type PT_ERROR.
  virtual HRESULT GetIDsFromNames(ULONG count, LPMAPINAMEID* names, ULONG flags,
                                  LPSPropTagArray* tags) = 0;
};
using LPMAPIPROP = IMAPIProp*;

// A table is a cursor over rows: SeekRow and FindRow move it, and QueryRows reads from where it
// stands and moves it on unless TBL_NOADVANCE is given. The vtable order rule of IMAPIProp holds
// here too.
struct IMAPITable : IUnknown {
  virtual HRESULT GetLastError(HRESULT result, ULONG flags, LPMAPIERROR* error) = 0;
  virtual HRESULT Advise(ULONG eventMask, IMAPIAdviseSink* sink, ULONG_PTR* connection) = 0;
  virtual HRESULT Unadvise(ULONG_PTR connection) = 0;
  virtual HRESULT GetStatus(ULONG* status, ULONG* type) = 0;
  virtual HRESULT SetColumns(LPSPropTagArray columns, ULONG flags) = 0;
  virtual HRESULT QueryColumns(ULONG flags, LPSPropTagArray* columns) = 0;
  virtual HRESULT GetRowCount(ULONG flags, ULONG* count) = 0;
  // `rowCount` is signed and counts from `origin`: BOOKMARK_END with -1 lands on the last row.
  virtual HRESULT SeekRow(BOOKMARK origin, LONG rowCount, LONG* rowsSought) = 0;
  virtual HRESULT SeekRowApprox(ULONG numerator, ULONG denominator) = 0;
  virtual HRESULT QueryPosition(ULONG* row, ULONG* numerator, ULONG* denominator) = 0;
  virtual HRESULT FindRow(SRestriction* restriction, BOOKMARK origin, ULONG flags) = 0;
  virtual HRESULT Restrict(SRestriction* restriction, ULONG flags) = 0;
  virtual HRESULT CreateBookmark(BOOKMARK* position) = 0;
  virtual HRESULT FreeBookmark(BOOKMARK position) = 0;
  virtual HRESULT SortTable(SSortOrderSet* sortOrder, ULONG flags) = 0;
  virtual HRESULT QuerySortOrder(SSortOrderSet** sortOrder) = 0;
  // A successful answer with zero rows means the end of the table in the reading direction, so a
  // reading loop has to test the row count as well as the HRESULT.
  virtual HRESULT QueryRows(LONG rowCount, ULONG flags, LPSRowSet* rows) = 0;
  virtual HRESULT Abort() = 0;
  virtual HRESULT ExpandRow(ULONG instanceKeySize, LPBYTE instanceKey, ULONG rowCount, ULONG flags,
                            LPSRowSet* rows, ULONG* moreRows) = 0;
  virtual HRESULT CollapseRow(ULONG instanceKeySize, LPBYTE instanceKey, ULONG flags,
                              ULONG* rowCount) = 0;
  virtual HRESULT WaitForCompletion(ULONG flags, ULONG timeout, ULONG* status) = 0;
  virtual HRESULT GetCollapseState(ULONG flags, ULONG instanceKeySize, LPBYTE instanceKey,
                                   ULONG* stateSize, LPBYTE* state) = 0;
  virtual HRESULT SetCollapseState(ULONG flags, ULONG stateSize, LPBYTE state,
                                   BOOKMARK* location) = 0;
};
using LPMAPITABLE = IMAPITable*;

// Adds no methods, but stays a type of its own so that it has a separate interface id and cannot
// be passed as an IMessage by mistake.
struct IAttach : IMAPIProp {};
using LPATTACH = IAttach*;

struct IMessage : IMAPIProp {
  virtual HRESULT GetAttachmentTable(ULONG flags, LPMAPITABLE* table) = 0;
  // `attachmentNumber` is the attachment's PR_ATTACH_NUM, not its row in the attachment table; the
  // two can differ once an attachment has been deleted.
  virtual HRESULT OpenAttach(ULONG attachmentNumber, LPCIID iid, ULONG flags,
                             LPATTACH* attachment) = 0;
  // The new attachment is kept only after SaveChanges on the attachment and then on the message,
  // in that order.
  virtual HRESULT CreateAttach(LPCIID iid, ULONG flags, ULONG* attachmentNumber,
                               LPATTACH* attachment) = 0;
  virtual HRESULT DeleteAttach(ULONG attachmentNumber, ULONG_PTR uiParam, LPMAPIPROGRESS progress,
                               ULONG flags) = 0;
  virtual HRESULT GetRecipientTable(ULONG flags, LPMAPITABLE* table) = 0;
  virtual HRESULT ModifyRecipients(ULONG flags, LPADRLIST recipients) = 0;
  virtual HRESULT SubmitMessage(ULONG flags) = 0;
  virtual HRESULT SetReadFlag(ULONG flags) = 0;
};
using LPMESSAGE = IMessage*;
