// The shared elements of "cusoptions.xml".
#include "Common/Options/CustomOptionsForm.h"

#include "Common/Options/OptionValues.h"

// Carries the shared settings between a document and an option set through a struct of references,
// so a value read lands in the set's own member at once. Writing and reading must keep the same
// element order, because the reader only searches forward.
void WriteCustomOptions(COptionWriter& writer, const CCustomOptionFields& fields) {
  writer.AddULongLong(u"m_ullMaxDBFileSize", fields.ullMaxDBFileSize);
  writer.AddLong(u"m_lIdleTime", fields.lIdleTime);
  writer.AddBool(u"m_bCompressed", fields.bCompressed);
  writer.AddBool(u"m_bLastSessionPaused", fields.bLastSessionPaused);
  writer.AddBool(u"m_bDontShowPausedWarning", fields.bDontShowPausedWarning);
  writer.AddBool(u"m_bAlwaysStartAsAuto", fields.bAlwaysStartAsAuto);
  writer.AddText(u"m_strArchiveLocation", fields.strArchiveLocation);
  writer.AddBool(u"m_bEnableLogging", fields.bEnableLogging);
}

void ReadCustomOptions(COptionReader& reader, CCustomOptionFields& fields,
                       ULONGLONG ullMaxSizeLimit) {
  // The number is stored first and corrected after. With a limit of 1073741824, both 0 and
  // 2147483648 end as 1073741824, while 1 stays. A missing element skips the correction too.
  if (reader.Find(u"m_ullMaxDBFileSize") &&
      COptionValues::StringToULongLong(reader.Value(), fields.ullMaxDBFileSize)) {
    if (fields.ullMaxDBFileSize == 0 || fields.ullMaxDBFileSize > ullMaxSizeLimit) {
      fields.ullMaxDBFileSize = ullMaxSizeLimit;
    }
  }
  if (reader.Find(u"m_lIdleTime")) {
    // Converted into a local, so a refused value such as 0 or -5 never reaches the member.
    LONG idle = 0;
    if (COptionValues::StringToLong(reader.Value(), idle) && idle > 0) fields.lIdleTime = idle;
  }
  reader.ReadBool(u"m_bCompressed", fields.bCompressed);
  reader.ReadBool(u"m_bLastSessionPaused", fields.bLastSessionPaused);
  reader.ReadBool(u"m_bDontShowPausedWarning", fields.bDontShowPausedWarning);
  reader.ReadBool(u"m_bAlwaysStartAsAuto", fields.bAlwaysStartAsAuto);
  reader.ReadText(u"m_strArchiveLocation", fields.strArchiveLocation);
  reader.ReadBool(u"m_bEnableLogging", fields.bEnableLogging);
}
