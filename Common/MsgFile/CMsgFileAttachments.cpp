// CMsgFile::GetAttachments: the attachment list of the open message, as the converter stores it
// beside each converted message.
#include <memory>

#include "Common/MsgFile/CMsgFile.h"
#include "Platform/Logging/BWLog.h"
#include "Platform/Mapi/MapiAllocator.h"
#include "Platform/Mapi/MapiStoreInterfaces.h"
#include "Platform/Mapi/MapiUtil.h"

namespace {

struct TableRelease {
  void operator()(IMAPITable* table) const { table->Release(); }
};
struct AttachRelease {
  void operator()(IAttach* attach) const { attach->Release(); }
};
// FreeProws releases the property array of each row as well as the row set itself; MAPIFreeBuffer
// on the set alone would leak them.
struct RowsFree {
  void operator()(LPSRowSet rows) const { FreeProws(rows); }
};
struct ValuesFree {
  void operator()(LPSPropValue values) const { MAPIFreeBuffer(values); }
};

// MAPI marks a property it could not deliver by putting PT_ERROR in the tag's type; the value then
// holds an error code, so it must not be read as text or number.
bool IsError(const SPropValue& value) { return PROP_TYPE(value.ulPropTag) == PT_ERROR; }

// The order of the properties read from one attachment.
enum : ULONG { kLongFileName, kFileName, kDisplayName, kSize, kAttachPropCount };

}  // namespace

HRESULT CMsgFile::GetAttachments(MAIL_ATTACHMENT_VECTOR& attachments) {
  LOGGER::CBWFuncLog log(u"CMsgFile::GetAttachments");
  if (FALSE == m_bIsopen) {
    BWLOG_CONDITION(log, u"if( FALSE == m_bIsopen )", LOGGER::SEVERITY_FAILURE);
    return E_FAIL;
  }
  IMAPITable* rawTable = nullptr;
  HRESULT hr = m_pMessage->GetAttachmentTable(MAPI_UNICODE, &rawTable);
  if (FAILED(hr) || !rawTable) return FAILED(hr) ? hr : E_FAIL;
  std::unique_ptr<IMAPITable, TableRelease> table(rawTable);

  // With a single column, lpProps[0] of each row below is the attachment number.
  SPropTagArray numberColumn{1, {PR_ATTACH_NUM}};
  hr = table->SetColumns(&numberColumn, 0);
  if (FAILED(hr)) return hr;
  ULONG ulCount = 0;
  hr = table->GetRowCount(0, &ulCount);
  // No attachments: returns the success code and leaves the caller's vector as it was.
  if (FAILED(hr) || ulCount == 0) return hr;

  LPSRowSet rawRows = nullptr;
  hr = table->QueryRows(static_cast<LONG>(ulCount), 0, &rawRows);
  // MAPI_E_BUSY means that the table is still working on an earlier operation, so the same query
  // is repeated until it gives another answer.
  while (MAPI_E_BUSY == hr) {
    BWLOG_CONDITION(log, u"if( MAPI_E_BUSY == hr )", LOGGER::SEVERITY_RECOVERABLE);
    ULONG ulStatus = 0;
    table->WaitForCompletion(0, 0, &ulStatus);
    hr = table->QueryRows(static_cast<LONG>(ulCount), 0, &rawRows);
  }
  if (FAILED(hr) || !rawRows) return hr;
  std::unique_ptr<SRowSet, RowsFree> rows(rawRows);

  for (ULONG i = 0; i < rows->cRows; ++i) {
    const SRow& row = rows->aRow[i];
    if (row.cValues < 1 || IsError(row.lpProps[0])) continue;
    IAttach* rawAttach = nullptr;
    hr = m_pMessage->OpenAttach(static_cast<ULONG>(row.lpProps[0].Value.l), nullptr,
                                MAPI_BEST_ACCESS, &rawAttach);
    if (FAILED(hr) || !rawAttach) continue;
    std::unique_ptr<IAttach, AttachRelease> attach(rawAttach);

    // SPropTagArray is declared with a variable-length tail, so room for four tags is taken as raw
    // bytes, aligned for the structure.
    alignas(SPropTagArray) BYTE tagBytes[CbNewSPropTagArray(kAttachPropCount)] = {};
    auto* tags = reinterpret_cast<LPSPropTagArray>(tagBytes);
    tags->cValues = kAttachPropCount;
    tags->aulPropTag[kLongFileName] = PR_ATTACH_LONG_FILENAME_W;
    tags->aulPropTag[kFileName] = PR_ATTACH_FILENAME_W;
    tags->aulPropTag[kDisplayName] = PR_DISPLAY_NAME_W;
    tags->aulPropTag[kSize] = PR_ATTACH_SIZE;
    ULONG ulValues = 0;
    LPSPropValue rawValues = nullptr;
    // A missing property does not fail the call: GetProps then answers a warning, which FAILED
    // lets pass, and values come back in the order of the tags.
    hr = attach->GetProps(tags, MAPI_UNICODE, &ulValues, &rawValues);
    if (FAILED(hr) || !rawValues) continue;
    std::unique_ptr<SPropValue, ValuesFree> values(rawValues);
    if (ulValues < kAttachPropCount) continue;

    MAIL_ATTACHMENT entry;
    // Relies on the enum order, best name first. If the long name is an error and the short one is
    // "REPORT~1.DOC", the loop stores that and stops before the display name.
    for (ULONG name = kLongFileName; name <= kDisplayName; ++name) {
      if (!IsError(values.get()[name]) && values.get()[name].Value.lpszW) {
        entry.Name = values.get()[name].Value.lpszW;
        break;
      }
    }
    entry.Size = IsError(values.get()[kSize]) ? 0 : values.get()[kSize].Value.l;
    attachments.push_back(std::move(entry));
  }
  // Still holds the result for the last attachment tried: if the third of three cannot be opened,
  // its failure is returned although the first two may have been appended.
  return hr;
}
