// A further mail store is made the way CreateMailProfile makes the default one (so both keep
// the same folders), in a private folder beside its place, and then renamed into the profile.
#include "Platform/Mapi/ProfileStores.h"

#include <memory>

#include "Platform/Mapi/MailStore.h"
#include "Platform/Mapi/MapiSession.h"
#include "Platform/Mapi/MapiStoreInterfaces.h"

namespace platform::mapi {
namespace fs = std::filesystem;

namespace {

// Adds stores to a profile folder. The mail store is built complete in a side folder and reaches
// its final place by one rename, so a failed build leaves no half-made store there; only then is
// its default mark cleared if need be. The store without mail is created in place, given its two
// folders, and then told their entry ids. File system failures of the rename are reported as
// STG_E_WRITEFAULT.
HRESULT ErrorOf(const std::error_code& error) { return error ? STG_E_WRITEFAULT : S_OK; }

}  // namespace

HRESULT AddMailStore(const fs::path& profile, const fs::path& dirName,
                     std::u16string_view storeName, bool isDefault) {
  std::error_code error;
  const fs::path target = profile / dirName;
  if (fs::exists(target / kStoreFileName, error)) return MAPI_E_COLLISION;
  const fs::path building = profile / (".adding-" + dirName.filename().string());
  // Leftovers of an interrupted earlier attempt would otherwise mix with the new build.
  fs::remove_all(building, error);
  HRESULT hr = CreateMailProfile(building, storeName);
  const fs::path made = building / "Personal Folders";
  // An empty folder in the target's place would stop the rename on Windows, so it goes first. One
  // that holds other files is kept, and the rename then fails.
  if (SUCCEEDED(hr) && fs::is_directory(target, error) && fs::is_empty(target, error))
    fs::remove(target, error);
  if (SUCCEEDED(hr)) {
    fs::rename(made, target, error);
    hr = ErrorOf(error);
  }
  // Runs after success and failure alike; on success the store has already moved out.
  fs::remove_all(building, error);
  if (FAILED(hr) || isDefault) return hr;
  std::shared_ptr<MailStore> store;
  hr = MailStore::Open(target, store);
  if (FAILED(hr)) return hr;
  // The store was made as a default one, so a further store has to be told that it is not.
  return store->UpdateStoreProps([](PropertyMap& props) {
    props[PROP_ID(PR_DEFAULT_STORE)] = MakeBool(PR_DEFAULT_STORE, false);
  });
}

HRESULT AddNonMailStore(const fs::path& profile, const fs::path& dirName,
                        std::u16string_view storeName) {
  std::shared_ptr<MailStore> store;
  HRESULT hr = MailStore::Create(profile / dirName, storeName, false, store);
  if (FAILED(hr)) return hr;
  struct TopFolder {
    const char16_t* name;
    const char16_t* containerClass;
    ULONG storeTag;
  };
  const TopFolder folders[] = {{u"Calendar", u"IPF.Appointment", PR_IPM_APPOINTMENT_ENTRYID},
                               {u"Contacts", u"IPF.Contact", PR_IPM_CONTACT_ENTRYID}};
  // Gathered over both folders and written in one update, so a failed CreateFolder leaves neither
  // id in the store's properties.
  PropertyMap special;
  for (const TopFolder& folder : folders) {
    GUID created;
    hr = store->CreateFolder(store->RootFolder(), folder.name, u"", folder.containerClass, false,
                             created);
    if (FAILED(hr)) return hr;
    special[PROP_ID(folder.storeTag)] =
        MakeBinary(folder.storeTag, store->EntryIdOf(EntryKind::Folder, created));
  }
  // merge adds only the ids the store does not have yet; an existing property keeps its value.
  return store->UpdateStoreProps([&](PropertyMap& props) { props.merge(special); });
}

}  // namespace platform::mapi
