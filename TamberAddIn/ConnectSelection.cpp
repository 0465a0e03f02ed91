// The rules that select folders and messages for archiving and for deletion, the removal of an
// archived message, and the special-folder look-up of the store sinks.
#include "Platform/Mapi/MapiUtil.h"
#include "Platform/Win32/Time.h"
#include "TamberAddIn/Connect.h"
#include "TamberAddIn/MapiCallHelpers.h"

namespace {

using LOGGER::SEVERITY_FAILURE;
using LOGGER::SEVERITY_TRACE;

// Missing is kept apart from Failed because the failure is already logged by the reader, while a
// missing time is left to the caller to report.
enum class DeliveryTime { Read, Missing, Failed };

// PR_MESSAGE_DELIVERY_TIME of |pMessage| as a FILETIME count. A failed read is logged.
DeliveryTime ReadDeliveryTime(IMessage* pMessage, ULONGLONG& ullTime, LOGGER::CBWFuncLog& log) {
  // HrGetOneProp turns a missing property into the return value MAPI_E_NOT_FOUND, so value[0]
  // holds a real time once both tests have passed. ullTime is written in that case alone.
  CMapiBuffer<SPropValue> value;
  HRESULT hr = HrGetOneProp(pMessage, PR_MESSAGE_DELIVERY_TIME, value.Out());
  if (hr == MAPI_E_NOT_FOUND) return DeliveryTime::Missing;
  if (FAILED(hr)) {
    LogMapiFailure(log, u"pMessage->GetProps failed", u"GetProps returned 0x%08lx", hr);
    return DeliveryTime::Failed;
  }
  ullTime = CUtility::FileTimeToULongLong(value[0].Value.ft);
  return DeliveryTime::Read;
}

}  // namespace

// Reads the node's own flag; its parents and children are not consulted. A null or empty node, or
// an exception while the data is copied, counts as not needed.
BOOL CConnect::CheckIfFolderNeeded(const CFolderTree* pNode) {
  LOGGER::CBWFuncLog log(u"CConnect::CheckIfFolderNeeded");
  if (!pNode || pNode->IsEmpty()) {
    BWLOG_CONDITION(log, u"NULL == pNode", SEVERITY_FAILURE);
    return FALSE;
  }
  try {
    tag_FOLDER folder = *pNode->GetData();
    return folder.bNeeded;
  } catch (...) {
    BWLOG_CONDITION(log, u"catch...", SEVERITY_FAILURE);
    return FALSE;
  }
}

// When all mail is archived the answer is TRUE before the message is looked at. Otherwise a
// delivery time is required even if neither date bound is in use, so a message without one is left
// out.
BOOL CConnect::CheckIfMessageNeeded(IMessage* pMessage) {
  LOGGER::CBWFuncLog log(u"CConnect::CheckIfMessageNeeded");
  try {
    if (m_Options.IsArchivingAllMails()) {
      BWLOG_CONDITION(log, u"if( m_Options.IsArchivingAllMails( ) )", SEVERITY_TRACE);
      return TRUE;
    }
    if (!pMessage) return FALSE;
    ULONGLONG ullSentOn = 0;
    // With bounds of 100 and 200, the times 100 and 200 are selected, 99 and 201 are not.
    if (ReadDeliveryTime(pMessage, ullSentOn, log) != DeliveryTime::Read) return FALSE;
    // Both bounds are inclusive.
    if (m_Options.IsUseFromDate() && m_Options.GetFromDate() > ullSentOn) return FALSE;
    BWLOG_CONDITION(log,
                    u"if( ! m_Options.IsUseFromDate( ) || m_Options.GetFromDate( ) <= ullSentOn )",
                    SEVERITY_TRACE);
    if (m_Options.IsUseToDate() && m_Options.GetToDate() < ullSentOn) return FALSE;
    BWLOG_CONDITION(log, u"if( ! m_Options.IsUseToDate( ) || m_Options.GetToDate( ) >= ullSentOn )",
                    SEVERITY_TRACE);
    return TRUE;
  } catch (...) {
    BWLOG_CONDITION(log, u"catch( ... )", SEVERITY_TRACE);
    return FALSE;
  }
}

// Returns 0 to keep the message, 1 to delete it and -1 to delete it permanently. Every doubtful
// case (no message, no delivery time, a failed read or conversion, an exception) gives 0.
int CConnect::IsMessageShouldBeDeleted(IMessage* pMessage) {
  LOGGER::CBWFuncLog log(u"CConnect::IsMessageShouldBeDeleted");
  try {
    if (!m_Options.IsDeleteArchived()) return 0;
    BWLOG_CONDITION(log, u"if( m_Options.IsDeleteArchived( ) )", SEVERITY_TRACE);
    if (!pMessage) return 0;
    ULONGLONG ullDeliveredOn = 0;
    switch (ReadDeliveryTime(pMessage, ullDeliveredOn, log)) {
      case DeliveryTime::Read:
        break;
      case DeliveryTime::Missing:
        BWLOG_CONDITION(log, u"if( PT_ERROR == ( PROP_TYPE_MASK & pPropValue[0].ulPropTag ) )",
                        SEVERITY_FAILURE);
        return 0;
      case DeliveryTime::Failed:
        return 0;
    }
    // The limit is kept as the start of a local day (as the options page stores it), the
    // delivery time is UTC: compared in local time, so a message delivered on the limit's local
    // day is never deleted however far the zone lies from UTC. Strictly before the limit: a
    // message delivered exactly at it stays.
    FILETIME ftLocal{};
    const FILETIME ftUtc = CUtility::ULongLongToFileTime(ullDeliveredOn);
    // Without a local time there is nothing to compare with the limit, so the message stays.
    if (!FileTimeToLocalFileTime(&ftUtc, &ftLocal)) return 0;
    // Take a limit of 10 March 00:00 in a zone two hours ahead of UTC. Delivery on 9 March at
    // 22:30 UTC is 00:30 on 10 March there, so the message stays; 21:30 UTC is 23:30 on 9 March,
    // so it may go.
    if (m_Options.GetDeleteBeforeDate() <= CUtility::FileTimeToULongLong(ftLocal)) return 0;
    BWLOG_CONDITION(log, u"if( m_Options.GetDeleteBeforeDate( ) > ullDeliveredOn )",
                    SEVERITY_TRACE);
    if (m_Options.IsDeletePermanently()) {
      BWLOG_CONDITION(log, u"if( m_Options.IsDeletePermanently( ) )", SEVERITY_TRACE);
      return -1;
    }
    BWLOG_CONDITION(log, u" ! if( m_Options.IsDeletePermanently( ) )", SEVERITY_TRACE);
    return 1;
  } catch (...) {
    BWLOG_CONDITION(log, u"catch...", SEVERITY_FAILURE);
    return 0;
  }
}

// Returns 1 when the message was deleted or moved and 0 otherwise. pFolder must be the folder that
// holds the message, since the deletion or move is asked of it; pMessage only supplies the entry
// id.
int CConnect::DeleteMsg(IMAPIFolder* pFolder, IMessage* pMessage, BOOL bPermanent) {
  if (!pFolder || !pMessage) return 0;
  LOGGER::CBWFuncLog log(u"CConnect::DeleteMsg");
  try {
    CMapiBuffer<SPropValue> entryId;
    HRESULT hr = HrGetOneProp(pMessage, PR_ENTRYID, entryId.Out());
    if (FAILED(hr)) {
      LogMapiFailure(log, u"pMessage->GetProps failed", u"GetProps returned 0x%08lx", hr);
      return 0;
    }
    // The list points into the entryId buffer without copying, so that buffer has to outlive the
    // calls below.
    ENTRYLIST entries{1, &entryId->Value.bin};
    if (bPermanent) {
      hr = pFolder->DeleteMessages(&entries, 0, nullptr, 0);
      if (FAILED(hr)) {
        LogMapiFailure(log, u"pMapiFolderInterface->DeleteMessages failed",
                       u"pMapiFolderInterface->DeleteMessages returned 0x%08lx", hr);
        return 0;
      }
    } else {
      // Always the Deleted Items folder of the store the run is walking.
      if (!m_pCurrentMsgStore) {
        // GetMsgStore sets the current store only when called with bJustOpen FALSE. Without one,
        // the message is left where it is rather than deleted for good.
        BWLOG_CONDITION(log, u"if( NULL == m_pCurrentMsgStore )", SEVERITY_FAILURE);
        return 0;
      }
      CMapiBuffer<SPropValue> wastebasket;
      hr = HrGetOneProp(m_pCurrentMsgStore, PR_IPM_WASTEBASKET_ENTRYID, wastebasket.Out());
      // This code is a failure code too, so it must be tested before FAILED to get its own log
      // text.
      if (hr == MAPI_E_NOT_FOUND) {
        BWLOG_CONDITION(log, u"Retrieving Deleted Items folder failed", SEVERITY_FAILURE);
        return 0;
      }
      if (FAILED(hr)) {
        LogMapiFailure(log, u"m_pCurrentMsgStore->GetProps failed", u"GetProps returned 0x%08lx",
                       hr);
        return 0;
      }
      platform::ComPtr<IMAPIFolder> deletedItems(
          OpenFolder(m_pCurrentMsgStore, wastebasket->Value.bin, log,
                     u"m_pCurrentMsgStore->OpenEntry failed"));
      if (!deletedItems) return 0;
      // MESSAGE_MOVE makes this a move; without the flag the original would remain in pFolder.
      hr = pFolder->CopyMessages(&entries, nullptr, deletedItems.get(), 0, nullptr, MESSAGE_MOVE);
      if (FAILED(hr)) {
        LogMapiFailure(log, u"pMapiFolderInterface->CopyMessages failed",
                       u"CopyMessages returned 0x%08lx", hr);
        return 0;
      }
    }
    log.LogReturn(1);
    return 1;
  } catch (...) {
    BWLOG_CONDITION(log, u"catch...", SEVERITY_FAILURE);
    return 0;
  }
}

// Both ids are compared in the text form EntryIdText gives, so the set must hold its entries in
// that same form.
BOOL CConnect::CheckIfFoundInFoldersSet(const FOLDERS_SET& setFolders, const SBinary& storeEntryID,
                                        const SBinary& folderEntryID) {
  LOGGER::CBWFuncLog log(u"CConnect::CheckIfFoundInFoldersSet");
  if (!IsInSpecialFolderSet(setFolders, EntryIdText(storeEntryID), EntryIdText(folderEntryID)))
    return FALSE;
  BWLOG_CONDITION(log, u"Founded", SEVERITY_TRACE);
  return TRUE;
}
