// tag_TOOLBARPOSITION: the add-in toolbar's last place, and its six elements in the user options
// ("m_ToolbarPosition.bValidData" ... "m_ToolbarPosition.nPosition", in that order).
#pragma once

#include "Common/Options/OptionDocument.h"

struct tag_TOOLBARPOSITION {
  bool bValidData = false;  // the other fields hold a recorded place
  bool bVisible = false;
  int nTop = 0;
  int nLeft = 0;
  int nRowIndex = 0;
  int nPosition = 0;

  friend bool operator==(const tag_TOOLBARPOSITION&, const tag_TOOLBARPOSITION&) = default;
};

void WriteToolbarPosition(COptionWriter& writer, const tag_TOOLBARPOSITION& position);
void ReadToolbarPosition(COptionReader& reader, tag_TOOLBARPOSITION& position);
