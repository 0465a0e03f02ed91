// Stands in for Extended MAPI's session and store side (mapidefs.h, mapix.h, mapitags.h,
// mapicode.h): entry ids and entry lists, notifications and IMAPIAdviseSink, IMAPIContainer,
// IMAPIFolder, IMsgStore and IMAPISession with their interface ids, and the store and folder
// property tags and flags the system uses. Interfaces only: the folder-based store implements
// them (MailStore.h). Not provided: address books, profile sections, forms, status tables,
// spooler calls (the members that name them are left out of the interfaces).
#pragma once

#include "Platform/Mapi/MapiInterfaces.h"
#include "Platform/Mapi/MapiRestriction.h"

// Describes how a client reaches mail and hears about changes to it. Control runs downward by
// entry id: a session opens a store, a store or container opens the objects below it, and a folder
// creates, copies and deletes its content. Changes come back through a sink that Advise registers
// and Unadvise removes, using the connection number Advise gave out. Interfaces hold pure virtual
// methods only, so their order fixes the call layout that implementers and callers must share.
inline constexpr IID IID_IMAPISession = {
    0x00020300, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IMsgStore = {
    0x00020306, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IMAPIContainer = {
    0x0002030B, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IMAPIFolder = {
    0x0002030C, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IMAPIAdviseSink = {
    0x00020302, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// An entry id is longer than this type says: ab is declared with one byte but runs on to the
// length that travels beside the pointer. sizeof(ENTRYID) is 5, so copying by sizeof cuts an id
// short; use the byte count.
struct ENTRYID {
  // These four bytes count towards the id's length: a 20-byte id has 16 bytes from ab on.
  BYTE abFlags[4];
  BYTE ab[1];
};
using LPENTRYID = ENTRYID*;
using ENTRYLIST = SBinaryArray;
using LPENTRYLIST = ENTRYLIST*;

// Object types (PR_OBJECT_TYPE and OpenEntry's out value).
inline constexpr ULONG MAPI_STORE = 0x00000001u;
inline constexpr ULONG MAPI_FOLDER = 0x00000003u;
inline constexpr ULONG MAPI_MESSAGE = 0x00000005u;
inline constexpr ULONG MAPI_ATTACH = 0x00000007u;

// Notification events.
inline constexpr ULONG fnevCriticalError = 0x00000001u;
// Each event is a bit of its own, so an Advise mask can combine them: fnevNewMail |
// fnevObjectDeleted is 0x0A.
inline constexpr ULONG fnevNewMail = 0x00000002u;
inline constexpr ULONG fnevObjectCreated = 0x00000004u;
inline constexpr ULONG fnevObjectDeleted = 0x00000008u;
inline constexpr ULONG fnevObjectModified = 0x00000010u;
inline constexpr ULONG fnevObjectMoved = 0x00000020u;
inline constexpr ULONG fnevObjectCopied = 0x00000040u;
inline constexpr ULONG fnevSearchComplete = 0x00000080u;
inline constexpr ULONG fnevTableModified = 0x00000100u;

// Flags of the session, store, folder and table calls.
inline constexpr ULONG MAPI_BEST_ACCESS = 0x00000010u;
// The flags from here on repeat values, and a bit has meaning only for the call it belongs to.
// 0x00000001 is MDB_NO_DIALOG to one call and MESSAGE_MOVE to another.
inline constexpr ULONG MDB_NO_DIALOG = 0x00000001u;
inline constexpr ULONG MDB_WRITE = 0x00000004u;
inline constexpr ULONG MDB_TEMPORARY = 0x00000020u;
inline constexpr ULONG MDB_NO_MAIL = 0x00000080u;
// Folder types are values to compare, not bits to test: FOLDER_ROOT is 0, so a test with & can
// never find it.
inline constexpr ULONG FOLDER_ROOT = 0x00000000u;
inline constexpr ULONG FOLDER_GENERIC = 0x00000001u;
inline constexpr ULONG FOLDER_SEARCH = 0x00000002u;
// Makes CreateFolder open a folder that already has the name, where it would otherwise answer
// MAPI_E_COLLISION.
inline constexpr ULONG OPEN_IF_EXISTS = 0x00000001u;
// Without this bit CopyMessages leaves the originals in place; FOLDER_MOVE does the same for
// CopyFolder.
inline constexpr ULONG MESSAGE_MOVE = 0x00000001u;
inline constexpr ULONG MESSAGE_DIALOG = 0x00000002u;
inline constexpr ULONG FOLDER_MOVE = 0x00000001u;
// DeleteFolder needs these to remove a folder that still holds messages or subfolders; both
// together are 0x05.
inline constexpr ULONG DEL_MESSAGES = 0x00000001u;
inline constexpr ULONG DEL_FOLDERS = 0x00000004u;
// Asks a hierarchy table for every level below the container instead of its direct children;
// PR_DEPTH then tells a row's level.
inline constexpr ULONG CONVENIENT_DEPTH = 0x00000001u;
inline constexpr ULONG MAPI_ASSOCIATED = 0x00000040u;
// The access bits combine into one mask: modify, read and delete together are 0x07.
inline constexpr ULONG MAPI_ACCESS_MODIFY = 0x00000001u;
inline constexpr ULONG MAPI_ACCESS_READ = 0x00000002u;
inline constexpr ULONG MAPI_ACCESS_DELETE = 0x00000004u;
inline constexpr ULONG MAPI_ACCESS_CREATE_HIERARCHY = 0x00000008u;
inline constexpr ULONG MAPI_ACCESS_CREATE_CONTENTS = 0x00000010u;

// The cast is needed because these codes have the top bit set and do not fit a signed HRESULT as
// literals. The result is negative, which is what FAILED tests.
inline constexpr HRESULT MAPI_E_BUSY = static_cast<HRESULT>(0x8004010Bu);
inline constexpr HRESULT MAPI_E_COLLISION = static_cast<HRESULT>(0x80040604u);
inline constexpr HRESULT MAPI_E_LOGON_FAILED = static_cast<HRESULT>(0x80040111u);

// Store, folder and message properties a store supplies.
inline constexpr ULONG PR_PARENT_ENTRYID = 0x0E090102;
// A tag holds the property id in its high 16 bits and the value type in its low 16. PR_ATTACH_SIZE
// is id 0x0E20 with type 0x0003, a long; 0x0102 marks binary, 0x001F a wide string and 0x000B a
// boolean.
inline constexpr ULONG PR_ATTACH_SIZE = 0x0E200003;
inline constexpr ULONG PR_INSTANCE_KEY = 0x0FF60102;
// Record keys can be compared byte by byte. Entry ids cannot, since two different ids may name one
// object; that is what CompareEntryIDs is for.
inline constexpr ULONG PR_RECORD_KEY = 0x0FF90102;
inline constexpr ULONG PR_STORE_RECORD_KEY = 0x0FFA0102;
inline constexpr ULONG PR_STORE_ENTRYID = 0x0FFB0102;
inline constexpr ULONG PR_OBJECT_TYPE = 0x0FFE0003;
inline constexpr ULONG PR_COMMENT_W = 0x3004001F;
inline constexpr ULONG PR_DEFAULT_STORE = 0x3400000B;
inline constexpr ULONG PR_MDB_PROVIDER = 0x34140102;
inline constexpr ULONG PR_IPM_SUBTREE_ENTRYID = 0x35E00102;
inline constexpr ULONG PR_IPM_OUTBOX_ENTRYID = 0x35E20102;
inline constexpr ULONG PR_IPM_WASTEBASKET_ENTRYID = 0x35E30102;
inline constexpr ULONG PR_IPM_SENTMAIL_ENTRYID = 0x35E40102;
inline constexpr ULONG PR_FOLDER_TYPE = 0x36010003;
inline constexpr ULONG PR_CONTENT_COUNT = 0x36020003;
inline constexpr ULONG PR_SUBFOLDERS = 0x360A000B;
inline constexpr ULONG PR_CONTAINER_CLASS_W = 0x3613001F;
inline constexpr ULONG PR_IPM_APPOINTMENT_ENTRYID = 0x36D00102;
inline constexpr ULONG PR_IPM_CONTACT_ENTRYID = 0x36D10102;
inline constexpr ULONG PR_IPM_DRAFTS_ENTRYID = 0x36D70102;
inline constexpr ULONG PR_DEPTH = 0x30050003;

// Each id is a byte count followed by its pointer, and the count is the only record of the length.
struct OBJECT_NOTIFICATION {
  ULONG cbEntryID;
  LPENTRYID lpEntryID;
  ULONG ulObjType;
  ULONG cbParentID;
  LPENTRYID lpParentID;
  // The old ids matter for moves and copies, where they name the source object and its former
  // parent.
  ULONG cbOldID;
  LPENTRYID lpOldID;
  ULONG cbOldParentID;
  LPENTRYID lpOldParentID;
  LPSPropTagArray lpPropTagArray;
};
struct NEWMAIL_NOTIFICATION {
  ULONG cbEntryID;
  LPENTRYID lpEntryID;
  ULONG cbParentID;
  LPENTRYID lpParentID;
  ULONG ulFlags;
  LPWSTR lpszMessageClass;
  ULONG ulMessageFlags;
};
// ulEventType must be read first, because it decides which union member is valid: newmail for
// fnevNewMail, obj for the object events. The two agree only in their first id; after it newmail
// has a parent id size where obj has an object type.
struct NOTIFICATION {
  ULONG ulEventType;
  // Brings the union to offset 8, which suits the pointers inside it.
  ULONG ulAlignPad;
  union {
    NEWMAIL_NOTIFICATION newmail;
    OBJECT_NOTIFICATION obj;
  } info;
};
using LPNOTIFICATION = NOTIFICATION*;

// The array and the ids it points to belong to the caller, so a sink copies whatever it wants to
// keep after OnNotify returns.
struct IMAPIAdviseSink : IUnknown {
  virtual ULONG OnNotify(ULONG count, LPNOTIFICATION notifications) = 0;
};
using LPMAPIADVISESINK = IMAPIAdviseSink*;

// The hierarchy table lists child containers, the contents table lists messages.
struct IMAPIContainer : IMAPIProp {
  virtual HRESULT GetContentsTable(ULONG flags, LPMAPITABLE* table) = 0;
  virtual HRESULT GetHierarchyTable(ULONG flags, LPMAPITABLE* table) = 0;
  // The object comes back as a plain IUnknown pointer; objectType tells whether it is, say, a
  // MAPI_FOLDER or a MAPI_MESSAGE before the caller casts it.
  virtual HRESULT OpenEntry(ULONG entryIdSize, LPENTRYID entryId, LPCIID iid, ULONG flags,
                            ULONG* objectType, LPUNKNOWN* object) = 0;
  virtual HRESULT SetSearchCriteria(LPSRestriction restriction, LPENTRYLIST containers,
                                    ULONG flags) = 0;
  virtual HRESULT GetSearchCriteria(ULONG flags, LPSRestriction* restriction,
                                    LPENTRYLIST* containers, ULONG* state) = 0;
};
using LPMAPICONTAINER = IMAPIContainer*;

struct IMAPIFolder : IMAPIContainer {
  virtual HRESULT CreateMessage(LPCIID iid, ULONG flags, LPMESSAGE* message) = 0;
  // The destination is an untyped pointer, so iid has to name the interface it really points to.
  virtual HRESULT CopyMessages(LPENTRYLIST messages, LPCIID iid, LPVOID destination,
                               ULONG_PTR uiParam, LPMAPIPROGRESS progress, ULONG flags) = 0;
  virtual HRESULT DeleteMessages(LPENTRYLIST messages, ULONG_PTR uiParam, LPMAPIPROGRESS progress,
                                 ULONG flags) = 0;
  virtual HRESULT CreateFolder(ULONG folderType, LPWSTR name, LPWSTR comment, LPCIID iid,
                               ULONG flags, IMAPIFolder** folder) = 0;
  virtual HRESULT CopyFolder(ULONG entryIdSize, LPENTRYID entryId, LPCIID iid, LPVOID destination,
                             LPWSTR newName, ULONG_PTR uiParam, LPMAPIPROGRESS progress,
                             ULONG flags) = 0;
  virtual HRESULT DeleteFolder(ULONG entryIdSize, LPENTRYID entryId, ULONG_PTR uiParam,
                               LPMAPIPROGRESS progress, ULONG flags) = 0;
  virtual HRESULT SetReadFlags(LPENTRYLIST messages, ULONG_PTR uiParam, LPMAPIPROGRESS progress,
                               ULONG flags) = 0;
  virtual HRESULT GetMessageStatus(ULONG entryIdSize, LPENTRYID entryId, ULONG flags,
                                   ULONG* status) = 0;
  // Only bits set in mask change. With status 0x5, mask 0x4 and newStatus 0, the status becomes
  // 0x1 and oldStatus receives 0x5.
  virtual HRESULT SetMessageStatus(ULONG entryIdSize, LPENTRYID entryId, ULONG newStatus,
                                   ULONG mask, ULONG* oldStatus) = 0;
  virtual HRESULT SaveContentsSort(LPSSortOrderSet sortOrder, ULONG flags) = 0;
  virtual HRESULT EmptyFolder(ULONG_PTR uiParam, LPMAPIPROGRESS progress, ULONG flags) = 0;
};
using LPMAPIFOLDER = IMAPIFolder*;

struct IMsgStore : IMAPIProp {
  // Keep the connection number: it is the only handle Unadvise accepts for ending the
  // registration.
  virtual HRESULT Advise(ULONG entryIdSize, LPENTRYID entryId, ULONG eventMask,
                         LPMAPIADVISESINK sink, ULONG_PTR* connection) = 0;
  virtual HRESULT Unadvise(ULONG_PTR connection) = 0;
  virtual HRESULT CompareEntryIDs(ULONG size1, LPENTRYID id1, ULONG size2, LPENTRYID id2,
                                  ULONG flags, ULONG* result) = 0;
  virtual HRESULT OpenEntry(ULONG entryIdSize, LPENTRYID entryId, LPCIID iid, ULONG flags,
                            ULONG* objectType, LPUNKNOWN* object) = 0;
  virtual HRESULT SetReceiveFolder(LPWSTR messageClass, ULONG flags, ULONG entryIdSize,
                                   LPENTRYID entryId) = 0;
  // The match is by class prefix, so a message class without a folder of its own falls back to a
  // shorter one; explicitClass reports the class that matched.
  virtual HRESULT GetReceiveFolder(LPWSTR messageClass, ULONG flags, ULONG* entryIdSize,
                                   LPENTRYID* entryId, LPWSTR* explicitClass) = 0;
  virtual HRESULT GetReceiveFolderTable(ULONG flags, LPMAPITABLE* table) = 0;
  virtual HRESULT StoreLogoff(ULONG* flags) = 0;
  virtual HRESULT NotifyNewMail(LPNOTIFICATION notification) = 0;
};
using LPMDB = IMsgStore*;

struct IMAPISession : IUnknown {
  virtual HRESULT GetLastError(HRESULT result, ULONG flags, LPMAPIERROR* error) = 0;
  virtual HRESULT GetMsgStoresTable(ULONG flags, LPMAPITABLE* table) = 0;
  // The entry id normally comes from a row of GetMsgStoresTable.
  virtual HRESULT OpenMsgStore(ULONG_PTR uiParam, ULONG entryIdSize, LPENTRYID entryId, LPCIID iid,
                               ULONG flags, LPMDB* store) = 0;
  virtual HRESULT OpenEntry(ULONG entryIdSize, LPENTRYID entryId, LPCIID iid, ULONG flags,
                            ULONG* objectType, LPUNKNOWN* object) = 0;
  virtual HRESULT CompareEntryIDs(ULONG size1, LPENTRYID id1, ULONG size2, LPENTRYID id2,
                                  ULONG flags, ULONG* result) = 0;
  virtual HRESULT Advise(ULONG entryIdSize, LPENTRYID entryId, ULONG eventMask,
                         LPMAPIADVISESINK sink, ULONG_PTR* connection) = 0;
  virtual HRESULT Unadvise(ULONG_PTR connection) = 0;
  virtual HRESULT Logoff(ULONG_PTR uiParam, ULONG flags, ULONG reserved) = 0;
};
using LPMAPISESSION = IMAPISession*;

// Type 0x000D is an object: these are opened through OpenProperty as tables, not read as values.
inline constexpr ULONG PR_CONTAINER_HIERARCHY = 0x360E000D;
inline constexpr ULONG PR_CONTAINER_CONTENTS = 0x360F000D;
