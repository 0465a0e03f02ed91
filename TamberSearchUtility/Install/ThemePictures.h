// The desktop search program's theme pictures, drawn for 96 dots per inch and written into
// |folder| as the PNG files its theme file names (SearchHeader.png, SearchTab.png,
// TimeLineTab.png, MailImageList.png, ImageList.png, AboutHeader.png, BtnSearch.png). Pictures 0
// and 1 of the two image lists are a message and a message with attachments; magenta is
// transparent in them. False when a file could not be written.
#pragma once

#include <filesystem>

namespace theme_pictures {

bool Draw(const std::filesystem::path& folder);

}  // namespace theme_pictures
