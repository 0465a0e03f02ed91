// Whole message files on disk for the folder-based store: reading one (its content and its own
// named-property map) and writing one so that it replaces the old file in a single rename; a
// reader sees the old file or the new one, never a part. The files are Outlook message files
// (class CLSID_MailMessage), written by the message-file layout of MsgFileFormat.h.
#pragma once

#include <filesystem>

#include "Platform/Mapi/MessageData.h"
#include "Platform/Mapi/NamedPropertyMap.h"

namespace platform::mapi {

// STG_E_FILENOTFOUND for a missing file, MAPI_E_CORRUPT_DATA (or the storage's error) for a
// file that is not a readable message file.
HRESULT ReadMessageFile(const std::filesystem::path& file, MessageData& data,
                        NamedPropertyMap& names);
// Writes a new file beside `file` (a hidden name in the same folder), syncs it and renames it
// over `file`.
HRESULT WriteMessageFile(const std::filesystem::path& file, const MessageData& data,
                         const NamedPropertyMap& names);

}  // namespace platform::mapi
