// Reading whole MAPI tables for the add-in's store and folder look-ups.
//
// A store answers MAPI_E_BUSY while it is still filling a table. The read then waits for the
// table (WaitForCompletion with a finite timeout) and asks again, but at most kMaxBusyRetries
// times: these reads run on the mail client's user-interface thread too, which must never be
// held without bound by a store that stays busy. A QueryRows call may also give fewer rows than
// asked for, so the read goes on until the table gives none.
#pragma once

#include <functional>

#include "Platform/Logging/BWLog.h"
#include "Platform/Mapi/MapiInterfaces.h"
#include "TamberAddIn/EntryIdList.h"

// Busy answers tolerated per table read, and the wait for the table before each retry.
inline constexpr int kMaxBusyRetries = 20;
inline constexpr ULONG kBusyWaitMilliseconds = 500;

// Every row of |table| from its cursor on, in the table's order, as one row set (0 rows for an
// empty table) that the caller frees with FreeProws. |expected| is the caller's row count, used
// as the first request's size. On failure *rows is null and the result is the failing call's
// (MAPI_E_BUSY when the store stayed busy); "if( MAPI_E_BUSY == hr )" is logged for each busy
// answer. A long read (the archiving run's) passes |stopRequested|: it is asked before each
// wait, and a true answer ends the read with MAPI_E_USER_CANCEL.
HRESULT QueryAllRows(IMAPITable* table, ULONG expected, LPSRowSet* rows, LOGGER::CBWFuncLog& log,
                     const std::function<bool()>& stopRequested = {});

// The same read, a few hundred rows at a time, keeping of each row only the value of |tag| (a
// binary property: rows without it are passed over) in |ids|: a long table is never held whole
// as MAPI rows. |ids| holds what was read before a failure.
HRESULT QueryAllBinaries(IMAPITable* table, ULONG tag, CEntryIdList& ids, LOGGER::CBWFuncLog& log,
                         const std::function<bool()>& stopRequested = {});
