// Every string, dialog template and bitmap id the add-in uses resolves in its resource library.
// The table lists them by what uses them.
#include <gtest/gtest.h>

#include <string>

#include "Platform/Ui/ResourceLibrary.h"

namespace {

enum class Kind { String, Dialog, Bitmap };

struct Use {
  Kind kind;
  int id;
  const char* what;
};

constexpr Use kUses[] = {
    // Connection, error notices, request handling.
    {Kind::String, 201, "database error notice"},
    {Kind::String, 203, "index error notice"},
    {Kind::String, 283, "error caption of the Status button"},
    {Kind::String, 284, "caption of every message box"},
    {Kind::String, 296, "archive key not stored"},
    {Kind::String, 304, "restored-items folder name"},
    {Kind::String, 305, "restored-items folder comment"},
    {Kind::String, 300, "offer to convert an earlier archive"},
    // Archive location dialog.
    {Kind::Dialog, 137, "archive location dialog"},
    {Kind::String, 134, "location folder picker title"},
    {Kind::String, 110, "location empty"},
    {Kind::String, 301, "location is a drive root"},
    {Kind::String, 299, "location is relative"},
    {Kind::String, 162, "location is the current folder"},
    {Kind::String, 183, "location not empty"},
    {Kind::String, 211, "manual run active while moving"},
    // Passcode and folder-name dialogs.
    {Kind::Dialog, 159, "access password dialog"},
    {Kind::Dialog, 323, "folder-name dialog"},
    {Kind::String, 195, "nothing typed"},
    {Kind::String, 196, "wrong password"},
    {Kind::String, 294, "junk folder already listed"},
    // Toolbar captions and tooltips.
    {Kind::String, 241, "Status: archiving"},
    {Kind::String, 242, "Status: ready"},
    {Kind::String, 276, "Status: paused"},
    {Kind::String, 247, "Status tooltip"},
    {Kind::String, 254, "Archiving popup"},
    {Kind::String, 255, "Archive Now"},
    {Kind::String, 256, "Archive Now tooltip"},
    {Kind::String, 257, "Auto Archive"},
    {Kind::String, 258, "Auto Archive tooltip"},
    {Kind::String, 243, "Pause"},
    {Kind::String, 245, "Pause tooltip"},
    {Kind::String, 248, "Options"},
    {Kind::String, 249, "Options tooltip"},
    {Kind::String, 250, "Search"},
    {Kind::String, 251, "Search tooltip"},
    {Kind::String, 252, "Timeline"},
    {Kind::String, 253, "Timeline tooltip"},
    {Kind::String, 259, "Help popup"},
    {Kind::String, 260, "Contents"},
    {Kind::String, 261, "Contents tooltip"},
    {Kind::String, 262, "About"},
    {Kind::String, 263, "About tooltip"},
    {Kind::String, 266, "Support"},
    {Kind::String, 267, "Support tooltip"},
    // Toolbar pictures.
    {Kind::Bitmap, 289, "Status: automatic"},
    {Kind::Bitmap, 288, "Status: archiving"},
    {Kind::Bitmap, 287, "Status: paused"},
    {Kind::Bitmap, 290, "Status: error"},
    {Kind::Bitmap, 278, "Status mask"},
    {Kind::Bitmap, 302, "Status error mask"},
    {Kind::Bitmap, 279, "Options picture"},
    {Kind::Bitmap, 280, "Options mask"},
    {Kind::Bitmap, 281, "Search picture"},
    {Kind::Bitmap, 282, "Search mask"},
    {Kind::Bitmap, 283, "Timeline picture"},
    {Kind::Bitmap, 294, "Timeline mask"},
    {Kind::Bitmap, 308, "Archiving items picture"},
    {Kind::Bitmap, 309, "Archiving items mask"},
    // About box and search launching.
    {Kind::Dialog, 100, "about box"},
    {Kind::String, 277, "about text"},
    {Kind::String, 198, "search program not started"},
    // Options sheet and its pages.
    {Kind::String, 144, "options sheet caption"},
    {Kind::Dialog, 122, "location page"},
    {Kind::String, 136, "location page title"},
    {Kind::Dialog, 129, "folders page"},
    {Kind::String, 139, "folders page title"},
    {Kind::Dialog, 125, "dates page"},
    {Kind::String, 141, "dates page title"},
    {Kind::Dialog, 1195, "junk page"},
    {Kind::String, 273, "junk page title"},
    {Kind::Dialog, 131, "security page"},
    {Kind::String, 154, "security page title"},
    {Kind::Dialog, 161, "confirm passcode dialog"},
    {Kind::String, 113, "passcode missing"},
    {Kind::String, 191, "entries differ"},
    {Kind::String, 287, "too short"},
    {Kind::String, 288, "too long"},
    {Kind::String, 330, "too many UTF-8 bytes"},
    {Kind::String, 297, "passcode does not open the archive"},
    {Kind::String, 179, "not enough space (all folders)"},
    {Kind::String, 217, "maybe not enough space (options)"},
    {Kind::String, 278, "maybe not enough space (wizard)"},
    {Kind::String, 143, "date range reversed (options)"},
    {Kind::String, 132, "date range reversed (wizard)"},
    {Kind::String, 289, "deletion date within a year"},
    {Kind::String, 158, "delete archived data?"},
    {Kind::String, 220, "manual run active while deleting"},
    {Kind::String, 280, "deletion failed"},
    {Kind::String, 282, "deletion done"},
    {Kind::String, 168, "access password missing"},
    // Set-up wizard.
    {Kind::String, 108, "wizard caption and page title"},
    {Kind::Bitmap, 101, "wizard watermark"},
    {Kind::Bitmap, 106, "wizard header"},
    {Kind::Dialog, 117, "welcome page"},
    {Kind::Dialog, 111, "wizard location page"},
    {Kind::String, 115, "wizard location header"},
    {Kind::String, 118, "wizard location subtitle"},
    {Kind::String, 107, "wizard folder picker title"},
    {Kind::String, 103, "wizard location empty"},
    {Kind::String, 303, "wizard location relative"},
    {Kind::String, 105, "wizard passcode missing"},
    {Kind::Dialog, 116, "wizard folders page"},
    {Kind::String, 121, "wizard folders header"},
    {Kind::String, 124, "wizard folders subtitle"},
    {Kind::Dialog, 119, "wizard dates page"},
    {Kind::String, 126, "wizard dates header"},
    {Kind::String, 128, "wizard dates subtitle"},
    {Kind::Dialog, 1196, "wizard junk page"},
    {Kind::String, 274, "wizard junk header"},
    {Kind::String, 275, "wizard junk subtitle"},
    {Kind::Dialog, 133, "wizard access password page"},
    {Kind::String, 155, "wizard access password header"},
    {Kind::String, 156, "wizard access password subtitle"},
    {Kind::Dialog, 9, "finish page"},
    // Status, pause warning, wait and junk-folders dialogs.
    {Kind::Dialog, 146, "status dialog"},
    {Kind::String, 236, "database not readable"},
    {Kind::String, 240, "status placeholder"},
    {Kind::Dialog, 317, "pause warning"},
    {Kind::Dialog, 320, "wait dialog"},
    {Kind::Dialog, 322, "junk-folders dialog"},
};

TEST(AddInResourceIdsTest, EveryIdTheAddInUsesResolves) {
  platform::ui::AddResourceSearchFolder(TAMBER_SOURCE_DIR "/Platform/Ui/Resources");
  HMODULE res = LoadLibraryW(u"TamberAddInRes.dll");
  ASSERT_NE(res, nullptr);
  auto module = platform::ui::FindResourceModule(res);
  ASSERT_TRUE(module);
  for (const Use& use : kUses) {
    SCOPED_TRACE(std::to_string(use.id) + " " + use.what);
    switch (use.kind) {
      case Kind::String: {
        char16_t text[260];
        EXPECT_GT(LoadStringW(res, static_cast<UINT>(use.id), text, 260), 0);
        break;
      }
      case Kind::Dialog:
        EXPECT_NE(module->FindDialog(use.id), nullptr);
        break;
      case Kind::Bitmap: {
        HBITMAP bitmap = LoadBitmapW(res, MAKEINTRESOURCEW(static_cast<WORD>(use.id)));
        ASSERT_NE(bitmap, nullptr);
        EXPECT_GT(platform::HandleTable::Instance().Get<platform::ui::BitmapObject>(bitmap)->width,
                  0);
        DeleteObject(bitmap);
        break;
      }
    }
  }
  FreeLibrary(res);
}

}  // namespace
