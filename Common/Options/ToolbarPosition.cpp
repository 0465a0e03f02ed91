// The toolbar position's elements in the user options.
#include "Common/Options/ToolbarPosition.h"

void WriteToolbarPosition(COptionWriter& writer, const tag_TOOLBARPOSITION& position) {
  writer.AddBool(u"m_ToolbarPosition.bValidData", position.bValidData);
  writer.AddBool(u"m_ToolbarPosition.bVisible", position.bVisible);
  writer.AddLong(u"m_ToolbarPosition.nTop", position.nTop);
  writer.AddLong(u"m_ToolbarPosition.nLeft", position.nLeft);
  writer.AddLong(u"m_ToolbarPosition.nRowIndex", position.nRowIndex);
  writer.AddLong(u"m_ToolbarPosition.nPosition", position.nPosition);
}

void ReadToolbarPosition(COptionReader& reader, tag_TOOLBARPOSITION& position) {
  reader.ReadBool(u"m_ToolbarPosition.bValidData", position.bValidData);
  reader.ReadBool(u"m_ToolbarPosition.bVisible", position.bVisible);
  reader.ReadLong(u"m_ToolbarPosition.nTop", position.nTop);
  reader.ReadLong(u"m_ToolbarPosition.nLeft", position.nLeft);
  reader.ReadLong(u"m_ToolbarPosition.nRowIndex", position.nRowIndex);
  reader.ReadLong(u"m_ToolbarPosition.nPosition", position.nPosition);
}
