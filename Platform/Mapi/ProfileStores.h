// Stores of a profile folder (MapiSession.h): a mail store with the folders a mail client makes
// for it, and a store that holds no mail at all, such as a subscribed calendar. A profile may
// hold several of each; the session lists them in the order of their folder names.
#pragma once

#include <filesystem>
#include <string_view>

#include "Platform/Com/HResult.h"

namespace platform::mapi {

// A new mail store in `profile`/`dirName` named `storeName` with the usual folders: Inbox (the
// receive folder), Sent Items, Deleted Items, Outbox, Drafts, "Junk E-mail", Calendar, Contacts
// and "Sync Issues", each named by its store property. MAPI_E_COLLISION when the folder already
// holds a store.
HRESULT AddMailStore(const std::filesystem::path& profile, const std::filesystem::path& dirName,
                     std::u16string_view storeName, bool isDefault);

// A new store without mail: its top folders are Calendar and Contacts, and it keeps no receive,
// sent-items, deleted-items, outbox or junk folder.
HRESULT AddNonMailStore(const std::filesystem::path& profile, const std::filesystem::path& dirName,
                        std::u16string_view storeName);

}  // namespace platform::mapi
