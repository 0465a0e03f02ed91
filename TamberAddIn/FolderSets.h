// The special-folder sets of the add-in (junk, deleted items, outbox): each key is the pair of
// upper-case hexadecimal texts (store entry identifier, folder entry identifier), kept ordered.
#pragma once

#include <set>
#include <utility>

#include "Platform/Win32/CString.h"

using FOLDER_KEY = std::pair<CString, CString>;
using FOLDERS_SET = std::set<FOLDER_KEY>;

// Exclusion bits of CConnect::IsMailFolder.
inline constexpr ULONG EXCLUDE_JUNK = 1;
inline constexpr ULONG EXCLUDE_DELETEDITEMS = 2;
inline constexpr ULONG EXCLUDE_OUTBOX = 4;
