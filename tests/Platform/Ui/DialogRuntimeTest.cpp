// The headless dialog runtime: resource libraries, modal loops reached from other threads,
// controls driven by a script, default answers, and the records.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <future>
#include <thread>

#include "Platform/Ui/CommCtrl.h"
#include "Platform/Ui/Dialogs.h"
#include "Platform/Ui/MessageBox.h"
#include "Platform/Ui/ResourceLibrary.h"
#include "Platform/Ui/TrayClicks.h"
#include "Platform/Ui/UiScript.h"
#include "Platform/Win32/LastError.h"
#include "Platform/Win32/Windows.h"
#include "tests/Support/TestRoot.h"

namespace {

using platform::ui::ScriptedUi;
using platform::ui::UiScript;

// Writes a resource library as a folder of small files, opens its dialog 40 with several dialog
// procedures and lets a scripted user act on it. The steps are put together in a UiScript; a
// ScriptedUi made before DialogBoxParamW plays them, and its records are read once that call has
// returned. The dialog procedures are plain functions, so they hand over what they saw in globals,
// which the tests that check them reset first. The last test opens no dialog: it reads answers
// files into steps.
class DialogRuntimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto dir = m_root.path() / "res" / "TestRes";
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "strings.txt") << "# test\n7 Hello\\tthere\n8 Are you sure?\n";
    std::ofstream(dir / "bitmaps.txt") << "5 tiny.bmp\n";
    // Just enough of a BMP header to tell the size: the width is at offset 18 and the height at
    // 22, four bytes each with the lowest first, so the header may end at byte 26. This picture is
    // 3 by 2.
    std::string bmp(26, '\0');
    bmp[0] = 'B';
    bmp[1] = 'M';
    bmp[18] = 3;
    bmp[22] = 2;
    std::ofstream(dir / "tiny.bmp", std::ios::binary) << bmp;
    std::ofstream(dir / "dialogs.txt") << "dialog 40 \"Test\" 0 0 100 100\n"
                                          "  edit 10 \"\" 0 0 50 10 limit=4\n"
                                          "  edit 11 \"\" 0 0 50 10 password\n"
                                          "  radio 20 \"A\" 0 0 50 10 group\n"
                                          "  radio 21 \"B\" 0 0 50 10\n"
                                          "  combobox 30 \"\" 0 0 50 10\n"
                                          "  defbutton 1 \"OK\" 0 0 50 10\n"
                                          "  button 2 \"Cancel\" 0 0 50 10\n"
                                          "  button 3 \"Off\" 0 0 50 10 disabled\n"
                                          "end\n";
    platform::ui::AddResourceSearchFolder(m_root.path() / "res");
    // The folder in this path does not matter: the library is found by its name, TestRes, in the
    // search folder added above.
    m_hRes = LoadLibraryW(u"D:\\nowhere\\TestRes.dll");
    ASSERT_NE(m_hRes, nullptr);
  }
  void TearDown() override { FreeLibrary(m_hRes); }

  tamber::test::TestRoot m_root;
  HINSTANCE m_hRes = nullptr;
};

TEST_F(DialogRuntimeTest, ResourceLibraryGivesStringsBitmapsAndRefusesWhatIsMissing) {
  char16_t text[16];
  // The file holds a backslash and a t, which are read as one tab: 5 + 1 + 5 = 11 characters.
  EXPECT_EQ(LoadStringW(m_hRes, 7, text, 16), 11);
  EXPECT_EQ(std::u16string(text), u"Hello\tthere");
  // A room of 6 takes five characters and the zero, and the cut length is what comes back.
  EXPECT_EQ(LoadStringW(m_hRes, 7, text, 6), 5);
  EXPECT_EQ(LoadStringW(m_hRes, 99, text, 16), 0);
  // The buffer still held the cut text of the call before; a missing string empties it.
  EXPECT_EQ(text[0], 0);
  HBITMAP bitmap = LoadBitmapW(m_hRes, MAKEINTRESOURCEW(5));
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(platform::HandleTable::Instance().Get<platform::ui::BitmapObject>(bitmap)->width, 3);
  EXPECT_TRUE(DeleteObject(bitmap));
  EXPECT_EQ(LoadBitmapW(m_hRes, MAKEINTRESOURCEW(6)), nullptr);
  EXPECT_EQ(LoadLibraryW(u"NoSuchRes.dll"), nullptr);
  EXPECT_EQ(DialogBoxParamW(m_hRes, MAKEINTRESOURCEW(41), nullptr, nullptr, 0), -1);
}

// Written by the dialog's thread and read by the worker, which sleeps on it until it is no longer
// null.
std::atomic<HWND> g_dialog{nullptr};
std::atomic<int> g_appMessages{0};
// Publishes its window when it is initialised and answers WM_APP with wParam + 1. It leaves every
// command unhandled, so it never ends the dialog by itself.
INT_PTR RecordingProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM) {
  if (msg == WM_INITDIALOG) {
    g_dialog = hDlg;
    // The store alone does not wake a thread that is already blocked in wait.
    g_dialog.notify_all();
    return TRUE;
  }
  if (msg == WM_APP) {
    ++g_appMessages;
    // A dialog procedure's return value only says that the message was handled; the sender's
    // result has to be left in DWLP_MSGRESULT.
    SetWindowLongPtrW(hDlg, DWLP_MSGRESULT, static_cast<LONG_PTR>(wParam + 1));
    return TRUE;
  }
  return FALSE;
}

TEST_F(DialogRuntimeTest, WorkerSendsToTheModalDialogAndEndsIt) {
  // A handle left from an earlier dialog would let the worker's wait return at once, with a window
  // that is gone.
  g_dialog = nullptr;
  g_appMessages = 0;
  // Without a step the runtime would give the dialog its default answer; Wait leaves the ending to
  // the worker.
  ScriptedUi ui(UiScript().Wait());
  std::thread worker([] {
    g_dialog.wait(nullptr);
    EXPECT_EQ(SendMessageW(g_dialog, WM_APP, 41, 0), 42);  // DWLP_MSGRESULT comes back
    EXPECT_TRUE(EndDialog(g_dialog, 77));
  });
  EXPECT_EQ(DialogBoxParamW(m_hRes, MAKEINTRESOURCEW(40), nullptr, RecordingProc, 0), 77);
  worker.join();
  EXPECT_EQ(g_appMessages, 1);
  EXPECT_FALSE(IsWindow(g_dialog));
}

// A worker started by a click asks at once and enables a button when it is done: the script's
// await, taken with the click, holds the dialog's steps, so the worker's box gets its answer.
int g_workerAnswer = 0;
// Started inside the dialog procedure but joined by the test. The join also makes it sound to read
// the plain int above afterwards.
std::thread g_worker;
INT_PTR WorkerProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM) {
  if (msg == WM_INITDIALOG) {
    EnableWindow(GetDlgItem(hDlg, 3), FALSE);
    return TRUE;
  }
  if (msg == WM_COMMAND && LOWORD(wParam) == IDOK) {
    // The click returns at once, so the dialog's loop stays free to serve the worker's box and its
    // message. hDlg is copied because the thread outlives this call.
    g_worker = std::thread([hDlg] {
      g_workerAnswer = MessageBoxW(hDlg, u"Go on?", u"Q", MB_YESNO);
      // Sent after the answer is stored and handled on the dialog's thread. Button 3 is therefore
      // enabled only once g_workerAnswer is set.
      SendMessageW(hDlg, WM_APP, 0, 0);
    });
    return TRUE;
  }
  if (msg == WM_APP) {
    EnableWindow(GetDlgItem(hDlg, 3), TRUE);
    return TRUE;
  }
  if (msg == WM_COMMAND && LOWORD(wParam) == 3) {
    EndDialog(hDlg, 3);
    return TRUE;
  }
  return FALSE;
}

TEST_F(DialogRuntimeTest, AwaitTakenWithTheClickLeavesTheNextStepsToTheWorker) {
  // The order depends on how the two threads happen to run, so one good round would prove little.
  for (int round = 0; round < 20; ++round) {
    g_workerAnswer = 0;
    // IDNO is meant for the worker's box. If the steps ran on straight after the first click, the
    // box might not be there yet and button 3 would still be disabled.
    ScriptedUi ui(UiScript().Click(IDOK).AwaitEnabled(3).Answer(IDNO).Click(3));
    EXPECT_EQ(DialogBoxParamW(m_hRes, MAKEINTRESOURCEW(40), nullptr, WorkerProc, 0), 3);
    // Needed in every round: assigning a new thread to g_worker while it is still joinable would
    // end the program.
    g_worker.join();
    EXPECT_EQ(g_workerAnswer, IDNO);
    // gtest evaluates the streamed part only on failure, so the first problem is not touched when
    // the list is empty.
    EXPECT_TRUE(ui.Problems().empty()) << ui.Problems()[0];
    EXPECT_EQ(ui.StepsLeft(), 0u);
  }
}

// What ControlsProc found when OK was pressed. The starting values differ from those the script
// should lead to, so a handler that never ran is noticed.
struct Observed {
  std::u16string typed;
  bool radioB = false;
  LRESULT pick = -1;
  int answer = 0;
};
Observed g_observed;
INT_PTR ControlsProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM) {
  if (msg == WM_INITDIALOG) {
    for (const char16_t* item : {u"one", u"two"}) {
      SendDlgItemMessageW(hDlg, 30, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    }
    // Starts on A, so that B being checked later can only come from the script's click.
    CheckRadioButton(hDlg, 20, 21, 20);
    return TRUE;
  }
  if (msg == WM_COMMAND && LOWORD(wParam) == IDOK) {
    char16_t text[16];
    GetDlgItemTextW(hDlg, 10, text, 16);
    g_observed.typed = text;
    g_observed.radioB = IsDlgButtonChecked(hDlg, 21) == BST_CHECKED;
    g_observed.pick = SendDlgItemMessageW(hDlg, 30, CB_GETCURSEL, 0, 0);
    g_observed.answer = MessageBoxW(hDlg, u"Are you sure?", u"Q", MB_YESNO | MB_ICONQUESTION);
    // Only Yes ends the dialog. After No it stays open, and OK has to be pressed again.
    if (g_observed.answer == IDYES) EndDialog(hDlg, IDOK);
    return TRUE;
  }
  if (msg == WM_COMMAND && LOWORD(wParam) == IDCANCEL) {
    EndDialog(hDlg, IDCANCEL);
    return TRUE;
  }
  return FALSE;
}

TEST_F(DialogRuntimeTest, ScriptDrivesControlsAndMessageBoxesAndEverythingIsRecorded) {
  g_observed = {};
  // The click on 3 fails because the button is disabled. Return then presses the default button,
  // OK, whose box is answered No; the second OK gets Yes and ends the dialog. That makes two
  // boxes, one problem and one dialog.
  ScriptedUi ui(UiScript()
                    .Type(10, u"abcdef")
                    .Type(11, u"secret")
                    .Click(21)
                    .Pick(30, 1)
                    .Click(3)
                    .PressKey(VK_RETURN)
                    .Answer(IDNO)
                    .Click(IDOK)
                    .Answer(IDYES));
  EXPECT_EQ(DialogBoxParamW(m_hRes, MAKEINTRESOURCEW(40), nullptr, ControlsProc, 0), IDOK);
  EXPECT_EQ(g_observed.typed, u"abcd");  // the typing limit
  EXPECT_TRUE(g_observed.radioB);
  EXPECT_EQ(g_observed.pick, 1);
  ASSERT_EQ(ui.MessageBoxes().size(), 2u);
  EXPECT_EQ(ui.MessageBoxes()[0].answer, IDNO);
  // The procedure passed the text as a literal; the record still names string 8, which has the
  // same words in strings.txt.
  EXPECT_EQ(ui.MessageBoxes()[0].textId, std::optional<UINT>(8));
  EXPECT_EQ(ui.MessageBoxes()[1].answer, IDYES);
  ASSERT_EQ(ui.Problems().size(), 1u);  // the click on the disabled button
  EXPECT_NE(ui.Problems()[0].find("disabled"), std::string::npos);
  ASSERT_EQ(ui.Dialogs().size(), 1u);
  EXPECT_EQ(ui.Dialogs()[0].result, IDOK);
  EXPECT_FALSE(ui.Dialogs()[0].defaultAnswer);
}

TEST_F(DialogRuntimeTest, WithoutStepsTheDefaultButtonAnswersAndARefusingDialogIsCancelled) {
  ScriptedUi ui;
  // The default button is OK, so ControlsProc asks its question. With no step left the box takes
  // its own default, Yes, and the dialog ends with IDOK.
  EXPECT_EQ(DialogBoxParamW(m_hRes, MAKEINTRESOURCEW(40), nullptr, ControlsProc, 0), IDOK);
  ASSERT_EQ(ui.MessageBoxes().size(), 1u);
  EXPECT_TRUE(ui.MessageBoxes()[0].defaultAnswer);
  EXPECT_EQ(ui.MessageBoxes()[0].answer, IDYES);
  EXPECT_TRUE(ui.Dialogs()[0].defaultAnswer);
  // A procedure that ignores every command: the loop still ends.
  EXPECT_EQ(DialogBoxParamW(m_hRes, MAKEINTRESOURCEW(40), nullptr, RecordingProc, 0), IDCANCEL);
}

// Fills the password edit before any step is played; Escape arrives here as the IDCANCEL command.
INT_PTR PrefillProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM) {
  if (msg == WM_INITDIALOG) {
    SetDlgItemTextW(hDlg, 11, u"secret");
    return TRUE;
  }
  if (msg == WM_COMMAND && LOWORD(wParam) == IDCANCEL) EndDialog(hDlg, IDCANCEL);
  return FALSE;
}

TEST_F(DialogRuntimeTest, PasswordEditIsMaskedInTheRecord) {
  ScriptedUi ui(UiScript().PressKey(VK_ESCAPE));
  EXPECT_EQ(DialogBoxParamW(m_hRes, MAKEINTRESOURCEW(40), nullptr, PrefillProc, 0), IDCANCEL);
  const auto shown = ui.Dialogs();
  ASSERT_EQ(shown.size(), 1u);
  for (const auto& c : shown[0].controls) {
    if (c.id == 11) {
      // One asterisk for each character of "secret".
      EXPECT_EQ(c.text, u"******");
    }
  }
}

TEST(AnswersFileTest, ReadsEveryVerbAndRejectsUnknownLines) {
  tamber::test::TestRoot root;
  auto file = root.path() / "answers.txt";
  std::ofstream(file) << "# answers\ntype 10 two words\nclick 1\ncheck 5 1\npick 6 2\n"
                         "select 7 0,2\nkey escape\nclose\nanswer yes\nwait\nawait 2\n"
                         "rowclick 7 3 2\nrowclick 7 1\ntrayclick right 32001\n"
                         "trayclick double 32001\n";
  std::string error;
  auto script = UiScript::FromAnswersFile(file, error);
  ASSERT_TRUE(script) << error;
  // One step for each line; the line starting with # gives none.
  ASSERT_EQ(script->Steps().size(), 14u);
  // The text is the whole rest of the line, with its space.
  EXPECT_EQ(script->Steps()[0].text, u"two words");
  EXPECT_EQ(script->Steps()[4].items, (std::vector<int>{0, 2}));
  EXPECT_EQ(script->Steps()[7].value, IDYES);
  EXPECT_EQ(script->Steps()[9].kind, platform::ui::ScriptStep::Kind::AwaitEnabled);
  EXPECT_EQ(script->Steps()[9].control, 2);
  EXPECT_EQ(script->Steps()[10].items, (std::vector<int>{3, 2})) << "row 3, column 2";
  EXPECT_EQ(script->Steps()[11].items, (std::vector<int>{1, 0})) << "the first column unless named";
  EXPECT_EQ(script->Steps()[12].kind, platform::ui::ScriptStep::Kind::TrayClick);
  EXPECT_EQ(script->Steps()[12].control, 32001);
  // A tray click keeps the mouse message in value: right is the button going up, double the double
  // click. The command it is meant for is in control.
  EXPECT_EQ(script->Steps()[12].value, static_cast<int>(WM_RBUTTONUP));
  EXPECT_EQ(script->Steps()[13].value, static_cast<int>(WM_LBUTTONDBLCLK));
  for (const char* bad :
       {"click\n", "rowclick 7\n", "rowclick 7 1 x\n", "trayclick left 1\n", "trayclick right\n"}) {
    std::ofstream(file) << bad;
    EXPECT_FALSE(UiScript::FromAnswersFile(file, error)) << bad;
    EXPECT_NE(error.find(":1:"), std::string::npos);
  }
}

}  // namespace
