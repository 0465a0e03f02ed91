// MakeRowData: the row block of a record.
#include "TamberSearchUtility/Messages/RowData.h"

#include <algorithm>

namespace {

void CopyCut(char16_t (&target)[MAX_PATH], const CString& text) {
  // A 300-unit text keeps units 0 to 258, and the terminator lands at 259, the array's last index.
  const int length = std::min(text.GetLength(), MAX_PATH - 1);
  std::copy(text.GetString(), text.GetString() + length, target);
  target[length] = u'\0';
}

}  // namespace

// The texts are copied into the block's own arrays, so it stays usable after the record is gone.
ROW_DATA MakeRowData(const SEARCH_RESULT& record) {
  ROW_DATA row;
  CopyCut(row.DBPath, record.DBPath);
  CopyCut(row.MessageID, record.MessageID);
  row.bEncrypted = record.bEncrypted;
  CopyCut(row.PasswordID, record.PasswordID);
  return row;
}
