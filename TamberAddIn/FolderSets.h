// The special-folder sets of the add-in (junk, deleted items, outbox): each key is the pair of
// upper-case hexadecimal texts (store entry identifier, folder entry identifier), kept ordered.
//
// The sets are members of CConnect. The junk set is rebuilt on the user-interface thread (options
// sheet, wizard) while an archiving run may be reading it on its own thread, so every read and
// write of a set goes through CConnect's m_folderSetsLock; a rebuild builds the new set aside and
// swaps it in under the lock.
#pragma once

#include <mutex>
#include <set>
#include <utility>

#include "Platform/Win32/CString.h"

using FOLDER_KEY = std::pair<CString, CString>;
using FOLDERS_SET = std::set<FOLDER_KEY>;

// Exclusion bits of CConnect::IsMailFolder.
inline constexpr ULONG EXCLUDE_JUNK = 1;
inline constexpr ULONG EXCLUDE_DELETEDITEMS = 2;
inline constexpr ULONG EXCLUDE_OUTBOX = 4;

// Default-folder kinds of CConnect::GetDefaultFolder.
enum DEFAULT_FOLDER_KIND {
  FOLDER_INBOX = 0,           // the receive folder of the default message class
  FOLDER_DELETED_ITEMS = 1,   // PR_IPM_WASTEBASKET_ENTRYID
  FOLDER_OUTBOX = 2,          // PR_IPM_OUTBOX_ENTRYID
  FOLDER_SENT_ITEMS = 3,      // PR_IPM_SENTMAIL_ENTRYID
  FOLDER_RESTORED_ITEMS = 4,  // the store's named property TAMBER_RESTOREDITEMS_ENTRYID
};
