// The object model stand-in over a profile made here: default folders, folders and items by id,
// HTMLBody from each source, the recorded user-facing calls and the explorer's close event.
#include <gtest/gtest.h>

#include <filesystem>

#include "Platform/Com/ComError.h"
#include "Platform/Com/DispEventSink.h"
#include "Platform/Mapi/CompressedRtf.h"
#include "Platform/Mapi/MapiSession.h"
#include "Platform/Mapi/MapiUtil.h"
#include "Platform/Mapi/StoreFolder.h"
#include "Platform/Outlook/Application.h"
#include "Platform/Outlook/MailItem.h"
#include "tests/Support/TestRoot.h"

namespace platform::outlook {
namespace {
namespace fs = std::filesystem;
using namespace platform::mapi;

// Builds a fresh mail profile on disk for each test and starts an Application over it, so tests
// share no messages, folders or recorded actions. Tests reach the data by two routes: through
// `ns`, the object model under test, and through `store`, the MailStore beneath it. The store
// route sets up messages and checks results without relying on the calls being tested. FolderOf
// and AddMessage link the two, turning the hex id text used by the object model into store GUIDs
// and back. SetUp stops at the first failed ASSERT, and gtest then skips the test body.
class ObjectModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    profile = root.path() / "profile";
    ASSERT_EQ(CreateMailProfile(profile, u"Personal Folders"), S_OK);
    ASSERT_EQ(Application::Start(profile, application), S_OK);
    ns = application->GetNamespace(u"MAPI");
    ASSERT_TRUE(ns);
    ComPtr<IUnknown> object = ns->GetMAPIOBJECT();
    ComPtr<IMAPISession> session;
    ASSERT_EQ(object->QueryInterface(IID_IMAPISession, reinterpret_cast<void**>(session.Out())),
              S_OK);
    // The downcast is unchecked and relies on the session behind the namespace being this
    // project's own MapiSession. `store` is a shared pointer, so it stays usable after the local
    // `session` is released.
    store = static_cast<MapiSession*>(session.get())->DefaultStore();
    ASSERT_TRUE(store);
  }

  // Takes the folder's hex entry id, parses it to bytes, decodes the store entry id and keeps just
  // the object GUID, which is the form MailStore's own calls take. Both optional results are
  // dereferenced unchecked, so `kind` has to be a folder the profile really has.
  GUID FolderOf(OlDefaultFolders kind) {
    auto id = StoreEntryId::Decode(*ParseHexText(ns->GetDefaultFolder(kind)->GetEntryID()));
    return id->object;
  }

  // A saved message in the inbox with `values`; gives its entry id text.
  std::u16string AddMessage(std::vector<SPropValue> values) {
    // Kept in a named local because OpenStoreEntry receives a raw pointer into these bytes.
    Bytes folderId = store->EntryIdOf(EntryKind::Folder, FolderOf(olFolderInbox));
    ComPtr<IUnknown> object;
    EXPECT_EQ(OpenStoreEntry(store, static_cast<ULONG>(folderId.size()),
                             reinterpret_cast<LPENTRYID>(folderId.data()), MAPI_BEST_ACCESS,
                             nullptr, object.Out()),
              S_OK);
    // A borrowed pointer: `object` holds the reference, so it must stay in scope while `folder` is
    // used. The static cast is right because the id was built with EntryKind::Folder.
    auto* folder = static_cast<IMAPIFolder*>(object.get());
    ComPtr<IMessage> message;
    EXPECT_EQ(folder->CreateMessage(nullptr, 0, message.Out()), S_OK);
    EXPECT_EQ(message->SetProps(static_cast<ULONG>(values.size()), values.data(), nullptr), S_OK);
    // Saving comes before reading PR_ENTRYID, since MAPI does not promise a new message an entry
    // id until it has been saved.
    EXPECT_EQ(message->SaveChanges(0), S_OK);
    LPSPropValue id = nullptr;
    EXPECT_EQ(HrGetOneProp(message.get(), PR_ENTRYID, &id), S_OK);
    // The id is turned into text before MAPIFreeBuffer releases the property that owns the bytes.
    std::u16string text = HexText({id->Value.bin.lpb, id->Value.bin.cb});
    MAPIFreeBuffer(id);
    return text;
  }

  // The property points into `text` and copies nothing, so the string must outlive the SetProps
  // call. The non-const reference makes callers pass a named string, not a temporary.
  static SPropValue Text(ULONG tag, std::u16string& text) {
    SPropValue value{};
    value.ulPropTag = tag;
    value.Value.lpszW = text.data();
    return value;
  }
  // Borrows the buffer as Text does: `bytes` must stay alive and must not be resized until the
  // property has been set.
  static SPropValue Binary(ULONG tag, Bytes& bytes) {
    SPropValue value{};
    value.ulPropTag = tag;
    value.Value.bin = {static_cast<ULONG>(bytes.size()), bytes.data()};
    return value;
  }

  // Declared first so that it is destroyed last, after the application and store that work on
  // files below its path.
  tamber::test::TestRoot root;
  fs::path profile;
  ComPtr<Application> application;
  ComPtr<NameSpace> ns;
  std::shared_ptr<MailStore> store;
};

TEST_F(ObjectModelTest, DefaultFoldersAreTheStoresSpecialFolders) {
  struct Case {
    OlDefaultFolders kind;
    const char16_t* name;
    OlItemType itemType;
  };
  const Case cases[] = {{olFolderInbox, u"Inbox", olMailItem},
                        {olFolderDeletedItems, u"Deleted Items", olMailItem},
                        {olFolderOutbox, u"Outbox", olMailItem},
                        {olFolderSentMail, u"Sent Items", olMailItem},
                        {olFolderJunk, u"Junk E-mail", olMailItem},
                        {olFolderCalendar, u"Calendar", olAppointmentItem},
                        {olFolderContacts, u"Contacts", olContactItem}};
  const std::u16string storeId = HexText(store->StoreEntryId());
  for (const Case& c : cases) {
    // Names the folder kind in any failure message, as the checks in this loop look the same for
    // each case.
    SCOPED_TRACE(c.kind);
    ComPtr<MAPIFolder> folder = ns->GetDefaultFolder(c.kind);
    EXPECT_EQ(folder->GetName(), c.name);
    EXPECT_EQ(folder->GetStoreID(), storeId);
    EXPECT_EQ(folder->GetDefaultItemType(), c.itemType);
    // The ids the folder reports open it again, within its store or without one.
    EXPECT_EQ(ns->GetFolderFromID(folder->GetEntryID(), storeId)->GetName(), c.name);
    EXPECT_EQ(ns->GetFolderFromID(folder->GetEntryID())->GetName(), c.name);
  }
  EXPECT_THROW(ns->GetDefaultFolder(static_cast<OlDefaultFolders>(99)), _com_error);
}

TEST_F(ObjectModelTest, FolderFromIdOfAStoreIsItsTopFolderAndOtherStoresAreRefused) {
  PropertyMap props = store->StoreProps();
  std::u16string storeEntry = HexText(props[PROP_ID(PR_ENTRYID)].bytes);
  std::u16string storeId = HexText(store->StoreEntryId());
  EXPECT_EQ(ns->GetFolderFromID(storeEntry, storeId)->GetDefaultItemType(), olMailItem);

  std::shared_ptr<MailStore> other;
  // This store is created beside the profile and never added to it, so its id is well formed yet
  // unknown to the namespace.
  ASSERT_EQ(MailStore::Create(root.path() / "other", u"Other", false, other), S_OK);
  std::u16string inbox = ns->GetDefaultFolder(olFolderInbox)->GetEntryID();
  const std::u16string otherStoreId = HexText(other->StoreEntryId());
  struct Case {
    std::u16string entryId, storeId;
    HRESULT error;
  };
  // The first case pairs a good folder id with the foreign store. The next two have bad entry ids:
  // "0102" is valid hex but only two bytes long, and "XYZ" is not hex at all. The last has a good
  // folder id but a store id that is not hex.
  const Case cases[] = {{inbox, otherStoreId, MAPI_E_NOT_FOUND},
                        {u"0102", u"", MAPI_E_INVALID_ENTRYID},
                        {u"XYZ", u"", MAPI_E_INVALID_ENTRYID},
                        {inbox, u"nothex", MAPI_E_INVALID_ENTRYID}};
  for (const Case& c : cases) {
    try {
      ns->GetFolderFromID(c.entryId, c.storeId);
      // Reached only if the call did not throw; without it, a missing error would pass unnoticed.
      ADD_FAILURE() << "no error";
    } catch (const _com_error& error) {
      EXPECT_EQ(error.Error(), c.error);
    }
  }
}

TEST_F(ObjectModelTest, NamespaceIsMapiOnly) {
  // The fixture asks for "MAPI" in capitals, so this lower-case request shows that the match
  // ignores case.
  EXPECT_TRUE(application->GetNamespace(u"mapi"));
  EXPECT_THROW(application->GetNamespace(u"LDAP"), _com_error);
}

TEST_F(ObjectModelTest, ItemFromIdFindsMailAndThrowsWhenGone) {
  GUID imported, appointment;
  GUID inbox = FolderOf(olFolderInbox);
  ASSERT_EQ(
      store->ImportMessageFile(tamber::test::FixturesDir() / "msg" / "sent.msg", inbox, imported),
      S_OK);
  ASSERT_EQ(store->ImportMessageFile(tamber::test::FixturesDir() / "msg" / "Friday Lunch.msg",
                                     inbox, appointment),
            S_OK);
  std::u16string id = HexText(store->EntryIdOf(EntryKind::Message, imported));
  std::u16string storeId = HexText(store->StoreEntryId());

  ComPtr<MailItem> mail = AsMailItem(ns->GetItemFromID(id, storeId).get());
  ASSERT_TRUE(mail);
  EXPECT_EQ(mail->GetEntryID(), id);
  EXPECT_EQ(mail->GetSubject(), u"Sent time");
  // An appointment is an item, but no mail item.
  ComPtr<IUnknown> other =
      ns->GetItemFromID(HexText(store->EntryIdOf(EntryKind::Message, appointment)));
  ASSERT_TRUE(other);
  EXPECT_FALSE(AsMailItem(other.get()));

  // Deletes through the store, not through `mail`, so the item object is left holding the id of a
  // message that no longer exists.
  ASSERT_EQ(store->DeleteMessage(imported), S_OK);
  try {
    ns->GetItemFromID(id);
    ADD_FAILURE() << "no error";
  } catch (const _com_error& error) {
    EXPECT_EQ(error.Error(), MAPI_E_NOT_FOUND);
    EXPECT_FALSE(error.Description().empty());
  }
  // The item object outlives its message: reading it fails with the store's answer.
  BSTR html = nullptr;
  // Calls the COM-style getter, which reports failure as an HRESULT, so the exact code can be
  // compared without a catch block. The out pointer has to remain null on failure.
  EXPECT_EQ(mail->get_HTMLBody(&html), MAPI_E_NOT_FOUND);
  EXPECT_EQ(html, nullptr);
  // A folder's id is not an item's.
  EXPECT_THROW(ns->GetItemFromID(ns->GetDefaultFolder(olFolderInbox)->GetEntryID()), _com_error);
}

TEST_F(ObjectModelTest, HtmlBodyComesFromHtmlThenRtfThenText) {
  std::u16string subject = u"S";
  // PR_HTML in the code page of PR_INTERNET_CPID.
  std::string htmlText = "<p>caf\xE9</p>";
  Bytes html(htmlText.begin(), htmlText.end());
  SPropValue cpid{};
  cpid.ulPropTag = PR_INTERNET_CPID;
  // In code page 1252 the byte E9 is é, so the expected HTML holds U+00E9.
  cpid.Value.l = 1252;
  std::u16string fromHtml = AddMessage({Text(PR_SUBJECT_W, subject), Binary(PR_HTML, html), cpid});
  // HTML carried in RTF: tags, text between them, RTF-only parts, escapes and a replaced tag.
  std::string rtfText =
      "{\\rtf1\\ansi\\ansicpg1252\\fromhtml1 \\deff0{\\fonttbl{\\f0 Arial;}}\r\n"
      "{\\*\\htmltag19 <html>}{\\*\\htmltag50 <body>}\\htmlrtf {\\b \\htmlrtf0 caf\\'e9 "
      "\\{x\\}\\htmlrtf \\par\r\n}\\htmlrtf0 {\\*\\htmltag64 <p>}\\uc1\\u8364 ?"
      "{\\*\\mhtmltag84 <a href=\"x\">}{\\*\\htmltag84 <a href=\"mangled\">}link"
      "{\\*\\htmltag92 </a>\\par }{\\*\\htmltag58 </body>}}";
  Bytes rtf = CompressRtf(Bytes(rtfText.begin(), rtfText.end()));
  std::u16string fromRtf = AddMessage({Binary(PR_RTF_COMPRESSED, rtf)});
  // Plain text only.
  std::u16string body = u"a<b & \"c\"";
  std::u16string fromText = AddMessage({Text(PR_BODY_W, body)});

  struct Case {
    std::u16string id;
    std::u16string html;
  } const cases[] = {
      {fromHtml, u"<p>caf\u00E9</p>"},
      {fromRtf, u"<html><body>caf\u00E9 {x}<p>\u20AC<a href=\"x\">link</a>\r\n</body>"},
      {fromText, u"<html><body><pre>a&lt;b &amp; &quot;c&quot;</pre></body></html>"}};
  // Each message sets a single body property, so each case exercises one source alone. For plain
  // text, the characters <, & and the quotes are escaped before the text is wrapped in a pre
  // element.
  for (const Case& c : cases) {
    ComPtr<MailItem> mail = AsMailItem(ns->GetItemFromID(c.id).get());
    ASSERT_TRUE(mail);
    EXPECT_EQ(mail->GetHTMLBody(), c.html);
  }

  // A real message that keeps its HTML in RTF (Japanese code page).
  GUID imported;
  ASSERT_EQ(store->ImportMessageFile(tamber::test::FixturesDir() / "msg" / "sent.msg",
                                     FolderOf(olFolderInbox), imported),
            S_OK);
  std::u16string sent =
      AsMailItem(ns->GetItemFromID(HexText(store->EntryIdOf(EntryKind::Message, imported))).get())
          ->GetHTMLBody();
  // Searching backwards from position 0 can match only at the start, so this is a "starts with"
  // check.
  EXPECT_EQ(sent.rfind(u"<html", 0), 0u);
  EXPECT_NE(sent.find(u"Test mail"), std::u16string::npos);
  EXPECT_NE(sent.find(u"</html>"), std::u16string::npos);
  EXPECT_EQ(sent.find(u"htmltag"), std::u16string::npos);
  EXPECT_EQ(sent.find(u"MS PGothic;"), std::u16string::npos);  // the font table is dropped
}

TEST_F(ObjectModelTest, UserCallsAreRecordedAndDeleteEmptiesDeletedItems) {
  std::u16string subject = u"Hello";
  std::u16string id = AddMessage({Text(PR_SUBJECT_W, subject)});
  ComPtr<MailItem> mail = AsMailItem(ns->GetItemFromID(id).get());
  ComPtr<MailItem> reply = mail->Reply();
  // The reply has not been saved, so it has no entry id; its Display action below is therefore
  // expected with an empty one.
  EXPECT_EQ(reply->GetEntryID(), u"");
  reply->Display();
  mail->ReplyAll()->Display();
  mail->Forward()->Display();
  mail->Delete();  // into Deleted Items
  GUID deletedItems = FolderOf(olFolderDeletedItems);
  ASSERT_EQ(store->MessagesIn(deletedItems).size(), 1u);
  EXPECT_TRUE(store->MessagesIn(FolderOf(olFolderInbox)).empty());
  // Read between the two deletes: the move gave the message a new id, which `mail` now reports,
  // and the second recorded Delete is expected to carry it.
  std::u16string movedId = mail->GetEntryID();
  EXPECT_NE(movedId, id);
  mail->Delete();  // from Deleted Items: gone for good
  EXPECT_TRUE(store->MessagesIn(deletedItems).empty());
  // A third delete has nothing left to act on. It must throw and also leave no record, as the
  // expected list ends with two Delete entries.
  EXPECT_THROW(mail->Delete(), _com_error);

  // The whole list is compared, so order matters as well as content. Each Delete carries the id
  // from before it ran: the inbox id first, then `movedId`. Reply, ReplyAll and Forward are
  // recorded against the source message, while Display is recorded against the new draft with its
  // RE: or FW: subject.
  const std::vector<RecordedAction> expected = {
      {u"Reply", id, u"Hello"},    {u"Display", u"", u"RE: Hello"},
      {u"ReplyAll", id, u"Hello"}, {u"Display", u"", u"RE: Hello"},
      {u"Forward", id, u"Hello"},  {u"Display", u"", u"FW: Hello"},
      {u"Delete", id, u"Hello"},   {u"Delete", movedId, u"Hello"}};
  EXPECT_EQ(application->Actions(), expected);
}

// A dispatch sink on the explorer's events, counting Close.
struct CloseCounter {
  int closes = 0;
  // The handler captures `this`, so a counter must not be copied or moved, and must outlive any
  // event delivery to its sink.
  ComPtr<DispEventSink> sink =
      MakeCom<DispEventSink>(IID_ExplorerEvents, [this](DISPID id, DISPPARAMS*) {
        if (id == DISPID_ExplorerClose) ++closes;
        return S_OK;
      });
};

TEST_F(ObjectModelTest, ExplorerCloseReachesAdvisedSinksOnce) {
  ComPtr<Explorer> explorer = application->ActiveExplorer();
  ASSERT_TRUE(explorer);
  CloseCounter advised, dropped;
  ASSERT_EQ(advised.sink->DispEventAdvise(explorer.get()), S_OK);
  ASSERT_EQ(dropped.sink->DispEventAdvise(explorer.get()), S_OK);
  ASSERT_EQ(dropped.sink->DispEventUnadvise(explorer.get()), S_OK);
  EXPECT_EQ(dropped.sink->Cookie(), DispEventSink::kNotAdvised);
  // The first unadvise reset the cookie, so a second one has no connection to end and reports that
  // as an error.
  EXPECT_EQ(dropped.sink->DispEventUnadvise(explorer.get()), CONNECT_E_NOCONNECTION);
  explorer->Close();
  // The second Close must not raise the event again, which is why the count below stays at 1.
  explorer->Close();
  EXPECT_EQ(advised.closes, 1);
  EXPECT_EQ(dropped.closes, 0);
  EXPECT_FALSE(application->ActiveExplorer());
  // Closing does not drop the connection by itself: the sink can still unadvise successfully
  // afterwards, and only then does the explorer's sink count reach zero.
  EXPECT_EQ(advised.sink->DispEventUnadvise(explorer.get()), S_OK);  // as the add-in does
  EXPECT_EQ(explorer->AdvisedSinks(), 0u);
}

}  // namespace
}  // namespace platform::outlook
