// Every string, dialog template and bitmap id the add-in uses resolves in its resource library,
// and every control its dialogs reach is in their templates. The ids come from the add-in's own
// resource header, so a dialog with a wrong id fails here. The table lists them by what uses them.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "Platform/Ui/ResourceLibrary.h"
#include "TamberAddIn/Resource.h"

namespace {

// Names the lookup a table row goes through. String, dialog and bitmap ids are separate number
// spaces in a Windows resource library, so the same number may stand in rows of different kinds
// without a clash. The switch in the first test has no default, so a new kind needs its own case
// there or its rows would pass unchecked.
enum class Kind { String, Dialog, Bitmap };

// One row of the table. The rows are filled by position, so the order of the fields here must stay
// that of the braces below.
struct Use {
  Kind kind;
  // The plain number from the header. It is widened or narrowed at each lookup, to UINT for a
  // string and to WORD for a bitmap, so it has to be a positive value that fits in 16 bits.
  int id;
  // Read only by the failure trace, so a wrong wording here cannot fail a test. It points at a
  // string literal, which lives as long as the program.
  const char* what;
};

// A name the header lacks stops the build, while a name whose number has no resource in the
// library fails when the test runs. The order of rows has no effect beyond the order of the
// failures, and a row given twice is just looked up twice. An id that gets no row is not checked,
// so a newly used resource needs its row added here.
constexpr Use kUses[] = {
    // Connection, error notices, request handling.
    {Kind::String, IDS_DB_ERROR_NOTICE, "database error notice"},
    {Kind::String, IDS_INDEX_ERROR_NOTICE, "index error notice"},
    {Kind::String, IDS_MAIL_STORE_ERROR_NOTICE, "mail store error notice"},
    {Kind::String, IDS_UNSAVED_MARK_NOTICE, "notice of an archived message left unmarked"},
    {Kind::String, IDS_UNSAVED_MARK_STORE_FULL, "unmarked: the mail store is full"},
    {Kind::String, IDS_UNSAVED_MARK_ACCESS_DENIED, "unmarked: access denied"},
    {Kind::String, IDS_UNSAVED_MARK_GONE, "unmarked: message or folder gone"},
    {Kind::String, IDS_UNSAVED_MARK_REFUSED, "unmarked: refused with a code"},
    {Kind::String, IDS_UNMARKED_NOT_ARCHIVED, "notice of a message not archived for its mark"},
    {Kind::String, IDS_BATCH_JOURNAL_NOT_FOLLOWED, "batch journal whose replay failed"},
    {Kind::String, IDS_BATCH_JOURNAL_SET_ASIDE, "unusable batch journal set aside"},
    {Kind::String, IDS_BATCH_JOURNAL_NOT_SET_ASIDE, "unusable batch journal left in place"},
    {Kind::String, IDS_STATUS_ERROR_CAPTION, "error caption of the Status button"},
    {Kind::String, IDS_MESSAGE_CAPTION, "caption of every message box"},
    {Kind::String, IDS_ARCHIVE_KEY_NOT_STORED, "archive key not stored"},
    {Kind::String, IDS_SECURED_WITHOUT_PASSCODE, "secured archive without a passcode"},
    {Kind::String, IDS_PASSCODE_DOES_NOT_OPEN_KEY, "passcode does not open the key"},
    {Kind::String, IDS_KEY_MISSING_BESIDE_SECURED_ROWS, "key gone beside secured rows"},
    {Kind::String, IDS_KEY_FILE_UNREADABLE, "key file unreadable"},
    {Kind::String, IDS_RESTORED_FOLDER_NAME, "restored-items folder name"},
    {Kind::String, IDS_RESTORED_FOLDER_COMMENT, "restored-items folder comment"},
    {Kind::String, IDS_OFFER_CONVERSION, "offer to convert an earlier archive"},
    // Archive location dialog.
    {Kind::Dialog, IDD_ARCHIVE_LOCATION, "archive location dialog"},
    {Kind::String, IDS_LOCATION_PICKER_TITLE, "location folder picker title"},
    {Kind::String, IDS_LOCATION_EMPTY, "location empty"},
    {Kind::String, IDS_LOCATION_DRIVE_ROOT, "location is a drive root"},
    {Kind::String, IDS_LOCATION_RELATIVE, "location is relative"},
    {Kind::String, IDS_LOCATION_CURRENT_FOLDER, "location is the current folder"},
    {Kind::String, IDS_LOCATION_NOT_EMPTY, "location not empty"},
    {Kind::String, IDS_MOVE_WHILE_ARCHIVING, "manual run active while moving"},
    {Kind::String, IDS_LOCATION_NOT_USABLE, "new folder cannot be made"},
    {Kind::String, IDS_MOVE_FAILED, "move failed, archive put back"},
    {Kind::String, IDS_MOVE_FAILED_SPLIT, "move failed, archive not put back"},
    {Kind::String, IDS_CUT_MOVE_UNDONE, "cut-off move undone at start"},
    {Kind::String, IDS_CUT_MOVE_FINISHED, "cut-off move finished at start"},
    {Kind::String, IDS_CUT_MOVE_SPLIT, "cut-off move neither finished nor undone"},
    {Kind::String, IDS_MOVE_UNFINISHED, "move refused while an earlier one is unfinished"},
    // Passcode and folder-name dialogs.
    {Kind::Dialog, IDD_QUERY_PASSWORD, "access password dialog"},
    {Kind::Dialog, IDD_FOLDER_NAME, "folder-name dialog"},
    {Kind::String, IDS_PASSWORD_EMPTY, "nothing typed"},
    {Kind::String, IDS_PASSWORD_WRONG, "wrong password"},
    {Kind::String, IDS_FOLDER_IN_LIST, "junk folder already listed"},
    // Toolbar captions and tooltips.
    {Kind::String, IDS_STATUS_ARCHIVING, "Status: archiving"},
    {Kind::String, IDS_STATUS_READY, "Status: ready"},
    {Kind::String, IDS_STATUS_PAUSED, "Status: paused"},
    {Kind::String, IDS_STATUS_TIP, "Status tooltip"},
    {Kind::String, IDS_ARCHIVING_POPUP, "Archiving popup"},
    {Kind::String, IDS_ARCHIVE_NOW, "Archive Now"},
    {Kind::String, IDS_ARCHIVE_NOW_TIP, "Archive Now tooltip"},
    {Kind::String, IDS_AUTO_ARCHIVE, "Auto Archive"},
    {Kind::String, IDS_AUTO_ARCHIVE_TIP, "Auto Archive tooltip"},
    {Kind::String, IDS_PAUSE, "Pause"},
    {Kind::String, IDS_PAUSE_TIP, "Pause tooltip"},
    {Kind::String, IDS_OPTIONS, "Options"},
    {Kind::String, IDS_OPTIONS_TIP, "Options tooltip"},
    {Kind::String, IDS_SEARCH, "Search"},
    {Kind::String, IDS_SEARCH_TIP, "Search tooltip"},
    {Kind::String, IDS_TIMELINE, "Timeline"},
    {Kind::String, IDS_TIMELINE_TIP, "Timeline tooltip"},
    {Kind::String, IDS_HELP_POPUP, "Help popup"},
    {Kind::String, IDS_CONTENTS, "Contents"},
    {Kind::String, IDS_CONTENTS_TIP, "Contents tooltip"},
    {Kind::String, IDS_ABOUT, "About"},
    {Kind::String, IDS_ABOUT_TIP, "About tooltip"},
    {Kind::String, IDS_SUPPORT, "Support"},
    {Kind::String, IDS_SUPPORT_TIP, "Support tooltip"},
    // Toolbar pictures.
    {Kind::Bitmap, IDB_STATUS_AUTOMATIC, "Status: automatic"},
    {Kind::Bitmap, IDB_STATUS_ARCHIVING, "Status: archiving"},
    {Kind::Bitmap, IDB_STATUS_PAUSED, "Status: paused"},
    {Kind::Bitmap, IDB_STATUS_ERROR, "Status: error"},
    {Kind::Bitmap, IDB_STATUS_MASK, "Status mask"},
    {Kind::Bitmap, IDB_STATUS_ERROR_MASK, "Status error mask"},
    {Kind::Bitmap, IDB_OPTIONS, "Options picture"},
    {Kind::Bitmap, IDB_OPTIONS_MASK, "Options mask"},
    {Kind::Bitmap, IDB_SEARCH, "Search picture"},
    {Kind::Bitmap, IDB_SEARCH_MASK, "Search mask"},
    {Kind::Bitmap, IDB_TIMELINE, "Timeline picture"},
    {Kind::Bitmap, IDB_TIMELINE_MASK, "Timeline mask"},
    {Kind::Bitmap, IDB_ARCHIVING_ITEMS, "Archiving items picture"},
    {Kind::Bitmap, IDB_ARCHIVING_ITEMS_MASK, "Archiving items mask"},
    // About box and search launching.
    {Kind::Dialog, IDD_ABOUT, "about box"},
    {Kind::String, IDS_ABOUT_TEXT, "about text"},
    {Kind::String, IDS_SEARCH_NOT_STARTED, "search program not started"},
    // Options sheet and its pages.
    {Kind::String, IDS_OPTIONS_CAPTION, "options sheet caption"},
    {Kind::Dialog, IDD_OPTIONS_LOCATION, "location page"},
    {Kind::String, IDS_LOCATION_PAGE_TITLE, "location page title"},
    {Kind::Dialog, IDD_OPTIONS_FOLDERS, "folders page"},
    {Kind::String, IDS_FOLDERS_PAGE_TITLE, "folders page title"},
    {Kind::Dialog, IDD_OPTIONS_DATES, "dates page"},
    {Kind::String, IDS_DATES_PAGE_TITLE, "dates page title"},
    {Kind::Dialog, IDD_OPTIONS_JUNK, "junk page"},
    {Kind::String, IDS_JUNK_PAGE_TITLE, "junk page title"},
    {Kind::Dialog, IDD_OPTIONS_SECURITY, "security page"},
    {Kind::String, IDS_SECURITY_PAGE_TITLE, "security page title"},
    {Kind::Dialog, IDD_CONFIRM_PASSCODE, "confirm passcode dialog"},
    {Kind::String, IDS_PASSCODE_MISSING, "passcode missing"},
    {Kind::String, IDS_ENTRIES_DIFFER, "entries differ"},
    {Kind::String, IDS_PASSCODE_TOO_SHORT, "too short"},
    {Kind::String, IDS_PASSCODE_TOO_LONG, "too long"},
    {Kind::String, IDS_SECRET_TOO_MANY_BYTES, "too many UTF-8 bytes"},
    {Kind::String, IDS_PASSCODE_DOES_NOT_OPEN, "passcode does not open the archive"},
    {Kind::String, IDS_NO_SPACE_ALL_FOLDERS, "not enough space (all folders)"},
    {Kind::String, IDS_MAYBE_NO_SPACE_OPTIONS, "maybe not enough space (options)"},
    {Kind::String, IDS_MAYBE_NO_SPACE_WIZARD, "maybe not enough space (wizard)"},
    {Kind::String, IDS_DATES_REVERSED_OPTIONS, "date range reversed (options)"},
    {Kind::String, IDS_DATES_REVERSED_WIZARD, "date range reversed (wizard)"},
    {Kind::String, IDS_DELETION_WITHIN_A_YEAR, "deletion date within a year"},
    {Kind::String, IDS_DELETE_ARCHIVED_DATA, "delete archived data?"},
    {Kind::String, IDS_DELETE_WHILE_ARCHIVING, "manual run active while deleting"},
    {Kind::String, IDS_DELETION_FAILED, "deletion failed"},
    {Kind::String, IDS_DELETION_DONE, "deletion done"},
    {Kind::String, IDS_ACCESS_PASSWORD_MISSING, "access password missing"},
    // Set-up wizard.
    {Kind::String, IDS_WIZARD_CAPTION, "wizard caption and page title"},
    {Kind::Bitmap, IDB_WIZARD_WATERMARK, "wizard watermark"},
    {Kind::Bitmap, IDB_WIZARD_HEADER, "wizard header"},
    {Kind::Dialog, IDD_WIZARD_WELCOME, "welcome page"},
    {Kind::Dialog, IDD_WIZARD_LOCATION, "wizard location page"},
    {Kind::String, IDS_WIZARD_LOCATION_HEADER, "wizard location header"},
    {Kind::String, IDS_WIZARD_LOCATION_SUBTITLE, "wizard location subtitle"},
    {Kind::String, IDS_WIZARD_PICKER_TITLE, "wizard folder picker title"},
    {Kind::String, IDS_WIZARD_LOCATION_EMPTY, "wizard location empty"},
    {Kind::String, IDS_WIZARD_LOCATION_RELATIVE, "wizard location relative"},
    {Kind::String, IDS_WIZARD_PASSCODE_MISSING, "wizard passcode missing"},
    {Kind::Dialog, IDD_WIZARD_FOLDERS, "wizard folders page"},
    {Kind::String, IDS_WIZARD_FOLDERS_HEADER, "wizard folders header"},
    {Kind::String, IDS_WIZARD_FOLDERS_SUBTITLE, "wizard folders subtitle"},
    {Kind::Dialog, IDD_WIZARD_DATES, "wizard dates page"},
    {Kind::String, IDS_WIZARD_DATES_HEADER, "wizard dates header"},
    {Kind::String, IDS_WIZARD_DATES_SUBTITLE, "wizard dates subtitle"},
    {Kind::Dialog, IDD_WIZARD_JUNK, "wizard junk page"},
    {Kind::String, IDS_WIZARD_JUNK_HEADER, "wizard junk header"},
    {Kind::String, IDS_WIZARD_JUNK_SUBTITLE, "wizard junk subtitle"},
    {Kind::Dialog, IDD_WIZARD_ACCESS_PASSWORD, "wizard access password page"},
    {Kind::String, IDS_WIZARD_ACCESS_HEADER, "wizard access password header"},
    {Kind::String, IDS_WIZARD_ACCESS_SUBTITLE, "wizard access password subtitle"},
    {Kind::Dialog, IDD_WIZARD_FINISH, "finish page"},
    // Status, pause warning, wait and junk-folders dialogs.
    {Kind::Dialog, IDD_STATUS, "status dialog"},
    {Kind::String, IDS_DB_NOT_READABLE, "database not readable"},
    {Kind::String, IDS_STATUS_PLACEHOLDER, "status placeholder"},
    {Kind::Dialog, IDD_PAUSE_WARNING, "pause warning"},
    {Kind::Dialog, IDD_WAIT, "wait dialog"},
    {Kind::Dialog, IDD_JUNK_FOLDERS, "junk-folders dialog"},
};

// The add-in's resource library, loaded as the add-in loads it.
class AddInResourceIdsTest : public ::testing::Test {
 protected:
  // Runs anew before each test. A failed ASSERT returns from here at once, and googletest then
  // skips the test body but still calls TearDown, so the bodies can use both members without
  // checking them.
  void SetUp() override {
    // Has to come before the load, which names the library without a path. The folder is joined to
    // the macro by literal concatenation, so TAMBER_SOURCE_DIR must expand to a quoted string.
    platform::ui::AddResourceSearchFolder(TAMBER_SOURCE_DIR "/Platform/Ui/Resources");
    res = LoadLibraryW(u"TamberAddInRes.dll");
    // Stops before the lookup below is given a null handle.
    ASSERT_NE(res, nullptr);
    // The same library seen from two sides: the Win32 calls take the handle, while dialog
    // templates are read through this object, whose controls a test can list.
    module = platform::ui::FindResourceModule(res);
    ASSERT_TRUE(module);
  }
  // Also runs after a SetUp that failed at the load, hence the null check. The module pointer is
  // still held at this moment, since the members are destroyed with the fixture, after TearDown.
  void TearDown() override {
    if (res) FreeLibrary(res);
  }

  // Null until the load succeeds, which is how TearDown knows whether there is a library to free.
  HMODULE res = nullptr;
  // Shared ownership keeps the module object alive for the whole test. The template pointers the
  // tests get from FindDialog are borrowed from it and are not freed by them.
  std::shared_ptr<platform::ui::ResourceModule> module;
};

// Walks the whole table in one test. A missing string or dialog is noted and the loop goes on, so
// one run can report several wrong ids; a missing bitmap ends the test there, and the rows after
// it are not looked at.
TEST_F(AddInResourceIdsTest, EveryIdTheAddInUsesResolves) {
  for (const Use& use : kUses) {
    // The expectations below are the same for each row of a kind, so without this trace a failure
    // would not tell which id it was about.
    SCOPED_TRACE(std::to_string(use.id) + " " + use.what);
    switch (use.kind) {
      case Kind::String: {
        // The size need not fit the longest text. LoadStringW cuts a longer one to the buffer and
        // returns the characters copied, so a text of 300 characters gives 259 and still passes.
        char16_t text[260];
        // The result is 0 both for an id with no string and for an empty string, so an entry that
        // is present but blank fails too. The wording itself is not compared.
        EXPECT_GT(LoadStringW(res, static_cast<UINT>(use.id), text, 260), 0);
        break;
      }
      case Kind::Dialog:
        // Asks only whether the template exists. What it contains is the matter of the second
        // test.
        EXPECT_NE(module->FindDialog(use.id), nullptr);
        break;
      case Kind::Bitmap: {
        // The id travels inside a pointer value that has room for 16 bits. The cast keeps the low
        // ones, so 70000 would be looked up as 4464.
        HBITMAP bitmap = LoadBitmapW(res, MAKEINTRESOURCEW(static_cast<WORD>(use.id)));
        // Fatal, unlike the checks of the other kinds, because the next statement follows the
        // handle to its object.
        ASSERT_NE(bitmap, nullptr);
        // A handle alone does not show that a picture was read, so the object behind it must also
        // have a width.
        EXPECT_GT(platform::HandleTable::Instance().Get<platform::ui::BitmapObject>(bitmap)->width,
                  0);
        // The test owns the bitmap it loaded. The width check above does not return on failure, so
        // the bitmap is released in that case as well.
        DeleteObject(bitmap);
        break;
      }
    }
  }
}

// Finds each dialog and searches its list of controls for the id. This catches a control that was
// renumbered or dropped from the template while the code still asks for it.
TEST_F(AddInResourceIdsTest, EveryControlTheDialogsUseIsInTheirTemplate) {
  // One row for each pair, so a dialog with several controls is repeated: the junk-folders dialog
  // has three rows. A control that dialog code newly reaches needs a row of its own.
  const struct {
    int dialog;
    int control;
  } uses[] = {
      {IDD_QUERY_PASSWORD, IDC_ACCESS_PASSWORD}, {IDD_FOLDER_NAME, IDC_FOLDER_NAME},
      {IDD_JUNK_FOLDERS, IDC_JUNK_ADD},          {IDD_JUNK_FOLDERS, IDC_JUNK_LIST},
      {IDD_JUNK_FOLDERS, IDC_JUNK_REMOVE},       {IDD_PAUSE_WARNING, IDC_DONT_SHOW_AGAIN},
      {IDD_WAIT, IDC_UPDATE_PROGRESS},
  };
  for (const auto& use : uses) {
    // Gives the two numbers as dialog/control, since several rows share a dialog and its id alone
    // would not single out the row.
    SCOPED_TRACE(std::to_string(use.dialog) + "/" + std::to_string(use.control));
    const platform::ui::DialogTemplate* dialog = module->FindDialog(use.dialog);
    // The search below reads through the pointer, so a missing template has to end the test here.
    ASSERT_NE(dialog, nullptr);
    // Matches the id alone, not the type or place of the control. A template without controls
    // makes any_of false and so fails.
    EXPECT_TRUE(std::any_of(dialog->controls.begin(), dialog->controls.end(),
                            [&](const auto& control) { return control.id == use.control; }));
  }
}

}  // namespace
