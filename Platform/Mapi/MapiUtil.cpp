// HrGetOneProp turns a PT_ERROR answer into its error, as MAPI does.
#include "Platform/Mapi/MapiUtil.h"

#include <fstream>
#include <iterator>

#include "Platform/Ole/MemoryStream.h"

// Fetches single properties, frees nested MAPI allocations and opens files as memory streams.
// HrGetOneProp hands over the value only when GetProps delivered a real one, and otherwise frees
// it. A writable stream keeps the path and rewrites the whole file at each commit.
HRESULT HrGetOneProp(LPMAPIPROP object, ULONG tag, LPSPropValue* value) {
  if (!object || !value) return MAPI_E_INVALID_PARAMETER;
  *value = nullptr;
  // Laid out like a tag array: the count, then one tag.
  ULONG one[2] = {1, tag};
  ULONG count = 0;
  LPSPropValue values = nullptr;
  HRESULT hr = object->GetProps(reinterpret_cast<LPSPropTagArray>(one), 0, &count, &values);
  if (FAILED(hr)) return hr;
  if (count != 1 || !values || PROP_TYPE(values->ulPropTag) == PT_ERROR) {
    HRESULT error = (values && count == 1) ? values->Value.err : MAPI_E_NOT_FOUND;
    MAPIFreeBuffer(values);
    // A code that is no failure becomes MAPI_E_NOT_FOUND, so success never comes with a null
    // value.
    return FAILED(error) ? error : MAPI_E_NOT_FOUND;
  }
  *value = values;
  return S_OK;
}

void FreeProws(LPSRowSet rows) {
  if (!rows) return;
  // Rows go first, since the set holds the only pointers to them.
  for (ULONG i = 0; i < rows->cRows; ++i) MAPIFreeBuffer(rows->aRow[i].lpProps);
  MAPIFreeBuffer(rows);
}

void FreePadrlist(LPADRLIST list) {
  if (!list) return;
  for (ULONG i = 0; i < list->cEntries; ++i) MAPIFreeBuffer(list->aEntries[i].rgPropVals);
  MAPIFreeBuffer(list);
}

HRESULT OpenStreamOnFile(LPALLOCATEBUFFER, LPFREEBUFFER, ULONG flags, const char* fileName,
                         const char* prefix, LPSTREAM* stream) {
  if (!stream || !fileName) return MAPI_E_INVALID_PARAMETER;
  *stream = nullptr;
  if (prefix || (flags & SOF_UNIQUEFILENAME)) return MAPI_E_NO_SUPPORT;
  auto bytes = std::make_shared<platform::ole::StreamBytes>();
  std::string path = fileName;
  if (!(flags & STGM_CREATE)) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return STG_E_FILENOTFOUND;
    bytes->assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
  // The low two bits are the access mode: 0 reads, 1 writes, 2 does both.
  bool writable = (flags & 3) != STGM_READ;
  auto result = platform::MakeCom<platform::ole::MemoryStream>(bytes, std::u16string(), writable);
  if (writable) {
    result->SetCommitHandler([path](const platform::ole::StreamBytes& data) -> HRESULT {
      std::ofstream file(path, std::ios::binary | std::ios::trunc);
      file.write(reinterpret_cast<const char*>(data.data()), static_cast<long>(data.size()));
      return file ? S_OK : STG_E_WRITEFAULT;
    });
    if (flags & STGM_CREATE) {
      // Creates or empties the file now, so a bad path fails here and not at the first commit.
      HRESULT hr = result->Commit(0);
      if (FAILED(hr)) return hr;
    }
  }
  *stream = result.Detach();
  return S_OK;
}
