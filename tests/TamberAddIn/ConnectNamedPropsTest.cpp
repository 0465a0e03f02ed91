// The add-in's named-property tags, looked up per store, and the PGP status of messages, over
// the profile of StoreProfile.h.
#include <gtest/gtest.h>

#include "Platform/Mapi/MapiAllocator.h"
#include "Platform/Mapi/MapiFaults.h"
#include "TamberAddIn/TamberNamedProps.h"
#include "tests/TamberAddIn/StoreProfile.h"

namespace {
namespace mapi = platform::mapi;
using tamber::test::StoreProfile;

// The tags |object|'s store gives the string names |names| of |set| (PT_UNICODE).
std::vector<ULONG> TagsOf(IMAPIProp* object, const GUID& set,
                          std::initializer_list<const char16_t*> names) {
  // MAPINAMEID holds non-const pointers to the set and the name, so both are copied into locals
  // that outlive the call.
  GUID guid = set;
  std::vector<std::u16string> texts(names.begin(), names.end());
  // Sized up front and never grown, because pointers keeps the addresses of its elements.
  std::vector<MAPINAMEID> entries(texts.size());
  std::vector<LPMAPINAMEID> pointers;
  for (size_t i = 0; i < texts.size(); ++i) {
    entries[i] = {&guid, MNID_STRING, {}};
    entries[i].Kind.lpwstrName = texts[i].data();
    pointers.push_back(&entries[i]);
  }
  LPSPropTagArray tags = nullptr;
  // MAPI_CREATE gives an id to a name the store has not mapped yet, so S_OK means that every name
  // has one.
  EXPECT_EQ(object->GetIDsFromNames(static_cast<ULONG>(pointers.size()), pointers.data(),
                                    MAPI_CREATE, &tags),
            S_OK);
  std::vector<ULONG> result;
  // GetIDsFromNames returns tags without a property type; the id is kept and PT_UNICODE put in.
  // The null check lets a failed call end in an empty vector.
  for (ULONG i = 0; tags && i < tags->cValues; ++i)
    result.push_back(CHANGE_PROP_TYPE(tags->aulPropTag[i], PT_UNICODE));
  MAPIFreeBuffer(tags);
  return result;
}

class ConnectNamedPropsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The archive store has mapped other names first, so its ids differ from the default
    // store's.
    auto archive = p.OpenFolder(u"Archive 2024", u"Inbox");
    // Named-property ids are handed out per store, so these three names take ids that the default
    // store still has free for others.
    TagsOf(archive.get(), PS_PUBLIC_STRINGS, {u"Keywords", u"Category", u"Project"});
    stores = c.GetPSTsSet(FALSE);
    ASSERT_NE(stores, nullptr);
  }
  void TearDown() override { c.FreePSTsSet(stores); }
  // Opens the named store as the connect's current one, which is what makes it look up the tags.
  // The caller gives it back with FreeMsgStore.
  IMsgStore* OpenCurrent(const char16_t* name) {
    return c.GetMsgStore(stores, p.StoreRow(stores, name), FALSE);
  }

  StoreProfile p;
  // Bound to an object that p owns, so p has to be declared before it.
  CConnect& c = *p.connect.get();
  LPSRowSet stores = nullptr;
};

TEST_F(ConnectNamedPropsTest, EachCurrentStoreGetsItsOwnTags) {
  struct Expected {
    const char16_t* store;
    std::vector<ULONG> stamps, pgp;
  } expected[2];
  const char16_t* names[] = {u"Personal Folders", u"Archive 2024"};
  // The expected tags are read through a folder of each store, without going through the connect's
  // own look-up.
  for (int i = 0; i < 2; ++i) {
    auto folder = p.OpenFolder(names[i], u"Inbox");
    expected[i] = {
        names[i], TagsOf(folder.get(), PS_TAMBER_PROPS, {kTamberPropGuidName, kTamberPropInfoName}),
        TagsOf(folder.get(), PS_INTERNET_HEADERS, {kPGPUniversalName, kPGPUniversalDecryptedName})};
  }
  // If both stores had the same tags, the checks below could not notice tags taken from the wrong
  // store.
  ASSERT_NE(expected[0].stamps, expected[1].stamps);
  ASSERT_NE(expected[0].pgp, expected[1].pgp);
  for (const Expected& store : expected) {
    IMsgStore* opened = OpenCurrent(store.store);
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(c.m_pCurrentMsgStore, opened);
    EXPECT_EQ((std::vector<ULONG>{c.m_ulPropGuidTag, c.m_ulPropInfoTag}), store.stamps);
    EXPECT_EQ((std::vector<ULONG>{c.m_ulPGPProp, c.m_ulPGPDecryptedProp}), store.pgp);
    c.FreeMsgStore(opened, FALSE);
  }
}

TEST_F(ConnectNamedPropsTest, AFailedLookUpNeverLeavesThePreviousStoresTags) {
  IMsgStore* first = OpenCurrent(u"Personal Folders");
  ASSERT_NE(first, nullptr);
  // Shows that the look-up works without the fault, so the zeros further down are not simply how
  // it always ends.
  ASSERT_NE(c.m_ulPGPProp, 0u);
  c.FreeMsgStore(first, FALSE);
  // Both look-ups of the next store map only one of their two names.
  mapi::MapiFaults::Arm(mapi::FaultPoint::GetIDsFromNames, MAPI_W_ERRORS_RETURNED, 2);
  IMsgStore* second = OpenCurrent(u"Archive 2024");
  ASSERT_NE(second, nullptr);
  // One name of each pair was mapped, yet both tags of the pair are 0: a pair is taken whole or
  // not at all.
  EXPECT_EQ(c.m_ulPropGuidTag, 0u);
  EXPECT_EQ(c.m_ulPropInfoTag, 0u);
  EXPECT_EQ(c.m_ulPGPProp, 0u);
  EXPECT_EQ(c.m_ulPGPDecryptedProp, 0u);
  c.FreeMsgStore(second, FALSE);
}

TEST_F(ConnectNamedPropsTest, LookUpsWriteNothingUnlessEveryNameIsMapped) {
  auto folder = p.OpenFolder(u"Personal Folders", u"Inbox");
  // Values that are no real tags, so that any write by a failed look-up shows.
  ULONG a = 7, b = 9;
  // Armed for three calls, one for each of the three look-ups that follow; after them the fault is
  // used up and the later calls succeed.
  mapi::MapiFaults::Arm(mapi::FaultPoint::GetIDsFromNames, MAPI_W_ERRORS_RETURNED, 3);
  c.GetTamberPropTags(folder.get(), &a, &b);
  c.GetPGPPropTags(folder.get(), &a, &b);
  EXPECT_EQ(c.GetTamberRestoredItemsFolderPropTag(folder.get()), 0u);
  EXPECT_EQ(a, 7u);
  EXPECT_EQ(b, 9u);
  // A null object is accepted and leaves the output as it was.
  c.GetTamberPropTags(nullptr, &a, &b);
  EXPECT_EQ(a, 7u);

  c.GetTamberPropTags(folder.get(), &a, &b);
  EXPECT_EQ((std::vector<ULONG>{a, b}),
            TagsOf(folder.get(), PS_TAMBER_PROPS, {kTamberPropGuidName, kTamberPropInfoName}));
  // This tag comes back typed as binary, unlike the string tags above, and its id must not be the
  // one of the first stamp.
  ULONG restored = c.GetTamberRestoredItemsFolderPropTag(folder.get());
  EXPECT_EQ(PROP_TYPE(restored), static_cast<ULONG>(PT_BINARY));
  EXPECT_NE(PROP_ID(restored), PROP_ID(a));
}

TEST_F(ConnectNamedPropsTest, PGPStatusFromTheTwoHeaderProperties) {
  // The universal property decides whether there is a PGP status at all, and being present is
  // enough, even when empty: an empty text with FALSE gives PGP_ENCRYPTED. Only a decrypted value
  // of TRUE, in upper or lower case, turns that into PGP_DECRYPTED; yes does not. TRUE without the
  // universal property stays PGP_NONE.
  struct Case {
    const char16_t* universal;  // null: absent
    const char16_t* decrypted;  // null: absent
    int expected;
  } cases[] = {{nullptr, nullptr, PGP_NONE},   {nullptr, u"TRUE", PGP_NONE},
               {u"1", nullptr, PGP_ENCRYPTED}, {u"", u"FALSE", PGP_ENCRYPTED},
               {u"1", u"yes", PGP_ENCRYPTED},  {u"1", u"TRUE", PGP_DECRYPTED},
               {u"1", u"true", PGP_DECRYPTED}, {u"1", u"TrUe", PGP_DECRYPTED}};
  IMsgStore* store = OpenCurrent(u"Archive 2024");
  ASSERT_NE(store, nullptr);
  for (const Case& test : cases) {
    // A new message for each case, so that no property set by an earlier one is left on it.
    auto message = p.AddMessage(u"Archive 2024", u"Inbox", u"pgp");
    auto tags =
        TagsOf(message.get(), PS_INTERNET_HEADERS, {kPGPUniversalName, kPGPUniversalDecryptedName});
    std::vector<SPropValue> values;
    // Holds writable copies for lpszW, declared outside the loop because the values point into
    // them until SetProps has run.
    std::u16string texts[2];
    const char16_t* given[] = {test.universal, test.decrypted};
    for (int i = 0; i < 2; ++i) {
      // A null entry leaves the property off the message, which differs from setting it to an
      // empty text.
      if (!given[i]) continue;
      texts[i] = given[i];
      SPropValue value{};
      value.ulPropTag = tags[i];
      value.Value.lpszW = texts[i].data();
      values.push_back(value);
    }
    if (!values.empty()) {
      ASSERT_EQ(message->SetProps(static_cast<ULONG>(values.size()), values.data(), nullptr), S_OK);
    }
    EXPECT_EQ(c.GetMessagePGPStatus(message.get()), test.expected);
  }
  // Without tags (no current store yet, or after it was freed) every message counts as none.
  c.FreeMsgStore(store, FALSE);
  auto message = p.AddMessage(u"Archive 2024", u"Inbox", u"pgp");
  // The tag is looked up directly in the store, since the connect's own tags are 0 by now. The
  // message thus does carry the property with the value 1, which gave PGP_ENCRYPTED while the
  // store was current, and the PGP_NONE below comes from the cleared tags alone.
  auto tags = TagsOf(message.get(), PS_INTERNET_HEADERS, {kPGPUniversalName});
  std::u16string text = u"1";
  SPropValue value{};
  value.ulPropTag = tags[0];
  value.Value.lpszW = text.data();
  ASSERT_EQ(message->SetProps(1, &value, nullptr), S_OK);
  EXPECT_EQ(c.GetMessagePGPStatus(message.get()), PGP_NONE);
}

}  // namespace
