// The toolbar position's elements in the user options, one row each.
#include "Common/Options/ToolbarPosition.h"

#include "Common/Options/OptionFieldTable.h"

namespace {

// WriteToolbarPosition and ReadToolbarPosition both work from this one table, so an element's name
// is paired with its field in a single place. A name changed here changes for both directions at
// once, and options saved under the old name no longer match.
const option_fields::OptionTable<tag_TOOLBARPOSITION>& ToolbarFields() {
  using R = option_fields::Rows<tag_TOOLBARPOSITION>;
  // Built at the first call and kept until the program ends, so the reference handed out stays
  // valid.
  static const option_fields::OptionTable<tag_TOOLBARPOSITION> table = {
      R::Flag(u"m_ToolbarPosition.bValidData", &tag_TOOLBARPOSITION::bValidData),
      R::Flag(u"m_ToolbarPosition.bVisible", &tag_TOOLBARPOSITION::bVisible),
      R::Long(u"m_ToolbarPosition.nTop", &tag_TOOLBARPOSITION::nTop),
      R::Long(u"m_ToolbarPosition.nLeft", &tag_TOOLBARPOSITION::nLeft),
      R::Long(u"m_ToolbarPosition.nRowIndex", &tag_TOOLBARPOSITION::nRowIndex),
      R::Long(u"m_ToolbarPosition.nPosition", &tag_TOOLBARPOSITION::nPosition),
  };
  return table;
}

}  // namespace

void WriteToolbarPosition(COptionWriter& writer, const tag_TOOLBARPOSITION& position) {
  option_fields::WriteFields(writer, position, ToolbarFields());
}

void ReadToolbarPosition(COptionReader& reader, tag_TOOLBARPOSITION& position) {
  option_fields::ReadFields(reader, position, ToolbarFields());
}
