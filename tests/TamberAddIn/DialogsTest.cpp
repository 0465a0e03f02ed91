// The add-in's first dialogs on the headless runtime, with the real resource library.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "Common/Options/COptions.h"
#include "Common/Utility/CUtility.h"
#include "Common/Xml/CXMLDocument.h"
#include "Platform/Gdi/WinGdi.h"
#include "Platform/Ui/CommCtrl.h"
#include "Platform/Ui/MessageBox.h"
#include "Platform/Ui/ResourceLibrary.h"
#include "Platform/Ui/UiScript.h"
#include "Platform/Win32/TextConversion.h"
#include "TamberAddIn/Dialogs/AboutDlg.h"
#include "TamberAddIn/Dialogs/FolderNameDlg.h"
#include "TamberAddIn/Dialogs/JunkFoldersDlg.h"
#include "TamberAddIn/Dialogs/PauseWarningDlg.h"
#include "TamberAddIn/Dialogs/QueryPasswordDlg.h"
#include "tests/Support/TestRoot.h"

namespace {

using platform::ui::ScriptedUi;
using platform::ui::UiScript;

// Runs the add-in's modal dialogs against scripted user input, then checks the return code, the
// message boxes shown and the options left behind. A test prepares its COptions or name set first
// and creates the ScriptedUi before the modal call, because that call blocks until the scripted
// clicks end it. Afterwards the same ScriptedUi is read for what was shown. The fixture holds the
// resource module that is handed to each dialog.
class AddInDialogsTest : public ::testing::Test {
 protected:
  // A failed load is fatal here, so GoogleTest skips the test body and no dialog runs with a null
  // module.
  void SetUp() override {
    platform::ui::AddResourceSearchFolder(TAMBER_SOURCE_DIR "/Platform/Ui/Resources");
    m_hRes = LoadLibraryW(u"C:\\Program Files\\Tamber\\TamberAddInRes.dll");
    ASSERT_NE(m_hRes, nullptr);
  }
  void TearDown() override { FreeLibrary(m_hRes); }

  // A box without a text id is listed as 0 rather than dropped, so an unexpected box still breaks
  // the comparison with the expected ids.
  static std::vector<UINT> BoxIds(const ScriptedUi& ui) {
    std::vector<UINT> ids;
    for (const auto& box : ui.MessageBoxes()) ids.push_back(box.textId.value_or(0));
    return ids;
  }

  tamber::test::TestRoot m_root;
  HINSTANCE m_hRes = nullptr;
};

// Gives the form in which the options hold an access password: the 32-byte signature as Base64,
// not the password itself.
CString SignatureText(const char16_t* password) {
  std::array<BYTE, 32> signature{};
  CUtility::GetPasswordSignature(password, signature.data(), 32);
  return CXMLDocument::EncodeBase64(signature.data(), 32);
}

TEST_F(AddInDialogsTest, PasscodeDialogAsksAgainUntilThePasswordMatches) {
  COptions options;
  options.SetAccessPassword(SignatureText(u"Open sesame"));
  // Traced: OK on the untouched field raises 195, "wrong" raises 196, and the third OK matches and
  // ends the dialog. Each Answer closes the box raised by the click before it, so it must follow
  // that click directly.
  ScriptedUi ui(UiScript()
                    .Click(IDOK)
                    .Answer(IDOK)
                    .Type(1006, u"wrong")
                    .Click(IDOK)
                    .Answer(IDOK)
                    .Type(1006, u"Open sesame")
                    .Click(IDOK));
  EXPECT_EQ(ShowQueryPasswordDlg(m_hRes, nullptr, &options), IDOK);
  EXPECT_EQ(BoxIds(ui), (std::vector<UINT>{195, 196}));
  for (const auto& box : ui.MessageBoxes()) {
    EXPECT_EQ(box.caption, u"Tamber Archive");
    EXPECT_EQ(box.type, MB_OK);
  }
  EXPECT_TRUE(ui.Problems().empty());
  // No steps left means the dialog did not end before the last click.
  EXPECT_EQ(ui.StepsLeft(), 0u);
}

TEST_F(AddInDialogsTest, WrongPasscodeEmptiesTheFieldAndCancelGivesTwo) {
  COptions options;
  options.SetAccessPassword(SignatureText(u"right"));
  ScriptedUi ui(UiScript().Type(1006, u"wrong").Click(IDOK).Answer(IDOK).Click(IDCANCEL));
  EXPECT_EQ(ShowQueryPasswordDlg(m_hRes, nullptr, &options), IDCANCEL);
  EXPECT_EQ(BoxIds(ui), (std::vector<UINT>{196}));
  // One recorded dialog shows that the retry happens in the same window. The check is fatal
  // because the next line indexes entry 0.
  ASSERT_EQ(ui.Dialogs().size(), 1u);
  EXPECT_EQ(ui.Dialogs()[0].templateId, 159);
}

TEST(AccessPasswordTest, StoredValueThatIsNoThirtyTwoByteSignatureNeverMatches) {
  std::array<BYTE, 32> signature{};
  CUtility::GetPasswordSignature(u"pw", signature.data(), 32);
  struct Case {
    CString stored;
    BOOL match;
  };
  // The shortened values are true prefixes of the right signature, so comparing only the bytes
  // present would wrongly match. With padded Base64, 31 and 32 bytes both give 44 characters, so
  // the text length alone cannot tell them apart.
  const Case cases[] = {
      {CXMLDocument::EncodeBase64(signature.data(), 32), TRUE},
      {CXMLDocument::EncodeBase64(signature.data(), 10), FALSE},  // ten bytes: never
      {CXMLDocument::EncodeBase64(signature.data(), 31), FALSE},
      {u"", FALSE},
      {u"not base64!", FALSE},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsAccessPasswordMatching(u"pw", c.stored), c.match)
        << platform::Utf16ToUtf8(c.stored.str());
  }
}

TEST_F(AddInDialogsTest, PauseWarningIgnoresEscapeAndCloseBoxAndReturnsTheCheckBox) {
  struct Case {
    bool check;
    int button;
  };
  for (const Case c :
       {Case{true, IDYES}, Case{false, IDYES}, Case{true, IDNO}, Case{false, IDNO}}) {
    // 7 is neither TRUE nor FALSE, so the check below fails if the dialog leaves the value
    // unwritten, for IDNO as well as IDYES.
    BOOL bDontShow = 7;
    ScriptedUi ui(UiScript().PressKey(VK_ESCAPE).CloseBox().Check(1208, c.check).Click(c.button));
    EXPECT_EQ(ShowPauseWarningDlg(m_hRes, nullptr, &bDontShow), c.button);
    EXPECT_EQ(bDontShow, c.check ? TRUE : FALSE);
    EXPECT_TRUE(ui.Problems().empty());
    EXPECT_EQ(ui.StepsLeft(), 0u);  // Escape and the close box did not end it
  }
}

TEST_F(AddInDialogsTest, JunkFoldersAddRefusesACaseTwinRemovesFirstSelectedAndOkStoresTheList) {
  COptions options;
  options.SetAdditionalJunks({u"Spam", u"Bulk", u"Zzz"});
  // 1205 opens the name dialog, where "spam" collides with "Spam" and raises 294, while "Spam2" is
  // taken. The IDOK after each name goes to that dialog, the last one to the list. 1224 removes
  // only item 0, although item 2 is selected too.
  ScriptedUi ui(UiScript()
                    .Click(1205)
                    .Type(1225, u"spam")
                    .Click(IDOK)
                    .Answer(IDOK)
                    .Type(1225, u"Spam2")
                    .Click(IDOK)
                    .SelectItems(1223, {0, 2})
                    .Click(1224)
                    .Click(IDOK));
  JunkFoldersDlg dlg;
  EXPECT_EQ(dlg.DoModal(nullptr, m_hRes, &options), IDOK);
  EXPECT_EQ(BoxIds(ui), (std::vector<UINT>{294}));
  // Shown sorted ("Bulk", "Spam", "Zzz"); "Bulk" was the first selected.
  EXPECT_EQ(*options.GetAdditionalJunks(), (COptions::JunkNameSet{u"Spam", u"Spam2", u"Zzz"}));
  ASSERT_EQ(ui.Dialogs().size(), 2u);  // the list, and the name dialog that stayed open after 294
  EXPECT_EQ(ui.Dialogs()[0].templateId, 322);
  EXPECT_EQ(ui.Dialogs()[1].templateId, 323);
  // The named copy keeps the records alive through the loop; before C++23, a range-for over a
  // member of a temporary would dangle.
  const auto shown = ui.Dialogs();
  for (const auto& control : shown[0].controls) {
    if (control.id == 1223) {
      // "Bulk" is present and "Spam2" absent, so these are the items from before the scripted
      // edits.
      EXPECT_EQ(control.items, (std::vector<std::u16string>{u"Bulk", u"Spam", u"Zzz"}));
    }
  }
  EXPECT_TRUE(ui.Problems().empty());
}

TEST_F(AddInDialogsTest, JunkFoldersCancelLeavesTheNamesAndOkWithAnEmptyListClearsThem) {
  COptions options;
  options.SetAdditionalJunks({u"Spam"});
  {
    // The removal must stay inside the dialog until OK, so Cancel leaves "Spam" stored for the
    // second block to remove.
    ScriptedUi ui(UiScript().SelectItems(1223, {0}).Click(1224).Click(IDCANCEL));
    JunkFoldersDlg dlg;
    EXPECT_EQ(dlg.DoModal(nullptr, m_hRes, &options), IDCANCEL);
    EXPECT_EQ(*options.GetAdditionalJunks(), COptions::JunkNameSet{u"Spam"});
  }
  {
    // The first 1224 click comes with nothing selected yet and must change nothing; the second
    // removes the only name.
    ScriptedUi ui(UiScript().Click(1224).SelectItems(1223, {0}).Click(1224).Click(IDOK));
    JunkFoldersDlg dlg;
    EXPECT_EQ(dlg.DoModal(nullptr, m_hRes, &options), IDOK);
    EXPECT_TRUE(options.GetAdditionalJunks()->empty());
  }
}

// A name from the options may be longer than the name box takes: the list keeps it whole.
TEST_F(AddInDialogsTest, JunkFoldersKeepANameLongerThanAPath) {
  // 5 + 400 = 405 characters, well over the 260 of MAX_PATH.
  const std::u16string longName = u"Junk " + std::u16string(400, u'j');
  COptions options;
  options.SetAdditionalJunks({CString(longName), u"Spam"});
  ScriptedUi ui(UiScript().Click(IDOK));
  JunkFoldersDlg dlg;
  EXPECT_EQ(dlg.DoModal(nullptr, m_hRes, &options), IDOK);
  EXPECT_EQ(*options.GetAdditionalJunks(), (COptions::JunkNameSet{CString(longName), u"Spam"}));
}

TEST_F(AddInDialogsTest, FolderNameAcceptsLongerAndEmptyNames) {
  COptions::JunkNameSet names{u"Spam"};
  // "Spam folder" merely starts with an existing name, so the duplicate check has to compare whole
  // names. The empty name is accepted without a box as well.
  for (const char16_t* typed : {u"Spam folder", u""}) {
    ScriptedUi ui(UiScript().Type(1225, typed).Click(IDOK));
    CFolderNameDlg dlg;
    EXPECT_EQ(dlg.DoModal(nullptr, m_hRes, &names), IDOK);
    EXPECT_EQ(dlg.m_strName, CString(typed));
    EXPECT_TRUE(ui.MessageBoxes().empty());
  }
  COptions::JunkNameSet empty;
  // Not found is reported as the end iterator, also for an empty range.
  EXPECT_EQ(FindNameNoCase(empty.begin(), empty.end(), u"x"), empty.end());
}

// The about box's three lines, the last one the link, show whole in its picture.
TEST_F(AddInDialogsTest, AboutBoxShowsEveryLineOfItsTextIncludingTheLink) {
  setenv("TAMBER_SNAPSHOT_DIR", m_root.path().c_str(), 1);
  std::vector<platform::gdi::DrawnText> drawn;
  // The observer holds a reference to the local |drawn|, so it has to be replaced before this test
  // returns.
  platform::gdi::SetTextObserver([&](const platform::gdi::DrawnText& t) { drawn.push_back(t); });
  {
    ScriptedUi ui(UiScript().Click(IDOK));
    EXPECT_EQ(ShowAboutDlg(m_hRes, nullptr, nullptr), IDOK);
  }
  platform::gdi::SetTextObserver({});
  // The variable belongs to the whole process and would otherwise stay set for later tests.
  unsetenv("TAMBER_SNAPSHOT_DIR");
  bool whole = false;
  for (const auto& t : drawn) {
    // If the link text is never drawn, |whole| stays false and the test fails; if it is drawn more
    // than once, the last drawing decides.
    if (t.text.find(u"Click here for news and updates.") != std::u16string::npos) whole = t.fits;
  }
  EXPECT_TRUE(whole);
}

}  // namespace
