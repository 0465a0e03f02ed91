// The program as a user starts it, headless: installed configuration and theme, the resource
// library, the access password asked in its dialog, the main dialog run by a script (or an
// answers file) to its end, its keys taken as the user presses them.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "Common/Options/ProductSecrets.h"
#include "Common/Theme/CGlobalColors.h"
#include "Global_DLL/bw_encryption/src/bwenc.h"
#include "Platform/Gdi/WinGdi.h"
#include "Platform/Logging/BWLog.h"
#include "Platform/Ui/ResourceLibrary.h"
#include "Platform/Ui/UiScript.h"
#include "Platform/Win32/MessageQueue.h"
#include "Platform/Win32/Registry.h"
#include "Platform/Win32/SharedSection.h"
#include "Platform/Win32/Windows.h"
#include "TamberSearchUtility/App/CTamberSearchUtilityUiApp.h"
#include "TamberSearchUtility/App/SharedInstances.h"
#include "TamberSearchUtility/App/StandaloneInstances.h"
#include "tests/Support/TestRoot.h"
#include "tests/Support/WaitFor.h"

namespace {

namespace fs = std::filesystem;
using platform::ui::ScriptedUi;
using platform::ui::UiScript;

// Leaves only the ".tenc" file behind, so a program that reads the settings must have decrypted
// them. The key comes from CProductSecrets, the program's own source for it. The ASSERT ends this
// function only: the calling test goes on after a failure.
void Encrypt(const fs::path& plain, const std::string& text) {
  std::ofstream(plain) << text;
  fs::path target = plain;
  target += ".tenc";
  ASSERT_EQ(0, bwenc_file_encrypt(plain.u16string().c_str(), target.u16string().c_str(), 32,
                                  CProductSecrets::GetConfigFilesPassword()));
  fs::remove(plain);
}

// The program installed under |root|: App Paths, the encrypted configuration and theme.
void InstallProgram(const tamber::test::TestRoot& root) {
  platform::ui::AddResourceSearchFolder(TAMBER_SOURCE_DIR "/Platform/Ui/Resources");
  const fs::path install = root.path() / "install";
  fs::create_directories(install);
  HKEY key = nullptr;
  RegCreateKeyExW(HKEY_LOCAL_MACHINE, CMRegistryData::kInstallKey, 0, nullptr, 0, KEY_ALL_ACCESS,
                  nullptr, &key, nullptr);
  const std::u16string path = install.u16string();
  // The size is in bytes and includes the terminating zero, hence one more than the length, times
  // two for UTF-16.
  RegSetValueExW(key, u"Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                 static_cast<DWORD>((path.size() + 1) * 2));
  const std::u16string file = (install / "TamberSearchUtility").u16string();
  RegSetValueExW(key, u"", 0, REG_SZ, reinterpret_cast<const BYTE*>(file.c_str()),
                 static_cast<DWORD>((file.size() + 1) * 2));
  RegCloseKey(key);
  // ThemeFileName must match the name of the theme encrypted below. Both are given without
  // ".tenc", which Encrypt appends.
  Encrypt(install / "Config_Search.xml",
          "<Config><AppConfig><ResFile>TamberSearchUtilityRes</ResFile>"
          "<ThemeFileName>Theme.xml</ThemeFileName>"
          "<TimelineListMaxItemsCount>25</TimelineListMaxItemsCount></AppConfig></Config>");
  Encrypt(install / "Theme.xml", "<Theme><Colors><clrDlgBk>F0F4FA</clrDlgBk></Colors></Theme>");
}

TEST(ProgramRunTest, StartsWithThemeAndRunsTheMainDialogToItsEnd) {
  tamber::test::TestRoot root;
  InstallProgram(root);
  StandaloneInstances instances;
  // Button 1020 works only on the search page and 1019 only on the timeline page, so the two
  // clicks go to the timeline and back before the dialog is closed.
  ScriptedUi ui{UiScript().Click(1020).Click(1019).CloseBox()};
  CTamberSearchUtilityUiApp app(instances, CString());
  app.InitInstance();
  app.ExitInstance();
  LOGGER::CBWLog::Instance().StopLogging();
  EXPECT_EQ(app.GetOutcome(), CTamberSearchUtilityApp::Outcome::Ran);
  // The theme's text is read as red, green, blue: "F0F4FA" becomes RGB(0xF0, 0xF4, 0xFA). A reader
  // that took it as a raw COLORREF would swap red and blue.
  EXPECT_EQ(GetGlobalColors().Get(theme::clrDlgBk), RGB(0xF0, 0xF4, 0xFA)) << "theme file read";
  ASSERT_EQ(ui.Dialogs().size(), 1u);
  EXPECT_EQ(ui.Dialogs()[0].templateId, 132);
  // Both checks are needed: no steps left shows that the script was used up, and no problems shows
  // that its steps could be carried out.
  EXPECT_EQ(ui.StepsLeft(), 0u);
  EXPECT_TRUE(ui.Problems().empty());
}

TEST(ProgramRunTest, AnAnswersFilesKeysReachTheShortcutsAndTheQueryAndItsPictureShowsTheIcon) {
  tamber::test::TestRoot root;
  InstallProgram(root);
  const fs::path pictures = root.path() / "pictures";
  fs::create_directories(pictures);
  setenv("TAMBER_SNAPSHOT_DIR", pictures.c_str(), 1);
  // Each search that starts finds the query empty and says so (text 156).
  const fs::path answers = root.path() / "answers.txt";
  // The clicks double as checks of the page: 1019 can be clicked only if Alt+T has turned to the
  // timeline, and 1020 only if Alt+S has turned back. Each search stops at a message box, so its
  // key is followed by an "answer ok", and a search too many or too few would put the rest of the
  // script out of step.
  std::ofstream(answers) << "key alt+t\n"
                            "click 1019\n"            // only enabled on the timeline page
                            "key alt+t\nkey alt+s\n"  // on the timeline page: back, no search
                            "click 1020\n"            // only enabled on the search page
                            "key alt+s\n"             // back again, no search
                            "key escape\n"            // taken: the dialog stays
                            "key alt+s\nanswer ok\n"  // on the search page: Search
                            "type 1000 \nkey enter\nanswer ok\n"
                            "close\n";
  std::string error;
  auto script = UiScript::FromAnswersFile(answers, error);
  ASSERT_TRUE(script.has_value()) << error;
  ScriptedUi ui(*script);
  StandaloneInstances instances;
  CTamberSearchUtilityUiApp app(instances, CString());
  app.InitInstance();
  app.ExitInstance();
  LOGGER::CBWLog::Instance().StopLogging();
  unsetenv("TAMBER_SNAPSHOT_DIR");
  EXPECT_EQ(ui.StepsLeft(), 0u);
  EXPECT_TRUE(ui.Problems().empty()) << (ui.Problems().empty() ? "" : ui.Problems()[0]);
  const auto boxes = ui.MessageBoxes();
  // The two boxes belong to the last Alt+S and to Enter. The two earlier Alt+S keys were pressed
  // on the timeline page, where the key only changes the page.
  ASSERT_EQ(boxes.size(), 2u) << "Alt+S and Enter searched; Alt+S on the timeline did not";
  for (const auto& box : boxes) EXPECT_EQ(box.textId.value_or(0), 156u);
  ASSERT_EQ(ui.Dialogs().size(), 1u);
  EXPECT_FALSE(ui.Dialogs()[0].defaultAnswer) << "Escape did not end it";

  // The caption of the main dialog's picture leads with the program's icon.
  auto picture =
      static_cast<HBITMAP>(LoadImageW(nullptr, (pictures / "dialog-132.png").u16string().c_str(),
                                      IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
  ASSERT_NE(picture, nullptr);
  HDC screen = CreateSurfaceDC(1, 1);
  HDC dc = CreateCompatibleDC(screen);
  SelectObject(dc, picture);
  int iconPixels = 0;
  // Looks at a square of 12 by 12 pixels, 144 in all, at the left of the caption. More than 100 of
  // them must differ from the plain caption colour, which leaves room for an icon with some
  // see-through corners.
  for (int y = 6; y < 18; ++y) {
    for (int x = 6; x < 18; ++x)
      iconPixels += GetPixel(dc, x, y) != GetSysColor(COLOR_ACTIVECAPTION);
  }
  EXPECT_GT(iconPixels, 100);
  // The picture is still selected into this DC, and a selected bitmap can't be deleted, so the DC
  // has to go first.
  DeleteDC(dc);
  DeleteDC(screen);
  DeleteObject(picture);
}

// Runs the first instance on a thread of its own and the later starts on the test's thread, all
// sharing one named section. Word 0 of it counts the running instances, and word 1 is non-zero
// while the first one's dialog takes hand-overs.
TEST(ProgramRunTest, ASecondStartHandsOverToTheFirstWhichComesToTheFront) {
  tamber::test::TestRoot root;
  InstallProgram(root);
  // The first instance shows its main dialog until the test closes it.
  ScriptedUi ui{UiScript().Wait()};
  std::atomic<int> firstOutcome{-1};
  std::thread first([&] {
    SharedInstances instances;
    CTamberSearchUtilityUiApp app(instances, CString());
    app.InitInstance();
    app.ExitInstance();
    firstOutcome = static_cast<int>(app.GetOutcome());
  });
  // Opens the section under the program's own name, so the test reads the very words the instances
  // use. A start made before word 1 is set would find no dialog to hand over to, hence the wait.
  platform::SharedSection section(u"TamberSearchUtility", 2);
  ASSERT_TRUE(
      tamber::test::WaitFor([&] { return section.Word(1).load() != 0; }, std::chrono::seconds(60)))
      << "the first instance's dialog takes hand-overs";
  // Another program's window is in front.
  WNDCLASSEXW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.lpszClassName = u"SomeOtherProgram";
  RegisterClassExW(&wc);
  HWND other = CreateWindowExW(0, u"SomeOtherProgram", u"", WS_OVERLAPPED, 0, 0, 10, 10, nullptr,
                               nullptr, nullptr, nullptr);
  // Without this the first dialog could already be in front, and the check after the hand-overs
  // would pass although nothing had moved it.
  SetForegroundWindow(other);

  // One start with arguments and one without: the hand-over must not depend on the command line.
  // Each start has its own instances object, gone at the end of its round, before the count is
  // read.
  for (const char16_t* line : {u"-whatever the start said", u""}) {
    SharedInstances instances;
    CTamberSearchUtilityUiApp second(instances, line);
    EXPECT_FALSE(second.InitInstance());
    second.ExitInstance();
    EXPECT_EQ(second.GetOutcome(), CTamberSearchUtilityApp::Outcome::HandedOver);
  }
  // The first instance's own count is the 1 that remains. A later start that kept its count would
  // leave 2 or 3 here.
  EXPECT_EQ(section.Word(0).load(), 1) << "each later start took its count back";
  HWND firstDialog = GetForegroundWindow();
  ASSERT_NE(firstDialog, other) << "the first instance came to the front";
  ASSERT_NE(firstDialog, nullptr);
  EXPECT_EQ(ui.Dialogs().size(), 1u) << "no second main dialog";

  // The script's Wait() leaves the dialog open, so this message is what ends it. Posting returns
  // at once, and join then waits until the first instance has left ExitInstance and stored its
  // outcome.
  PostMessageW(firstDialog, WM_CLOSE, 0, 0);
  first.join();
  LOGGER::CBWLog::Instance().StopLogging();
  EXPECT_EQ(firstOutcome, static_cast<int>(CTamberSearchUtilityApp::Outcome::Ran));
  EXPECT_EQ(section.Word(1).load(), 0) << "the ended instance takes no more hand-overs";

  // With no first window, a start is a full instance again.
  ScriptedUi next{UiScript().CloseBox()};
  // The test still holds the section open, so the section itself exists when this instance starts.
  // It must go by the words in it, now back at 0, to see that no first instance is running.
  SharedInstances instances;
  CTamberSearchUtilityUiApp third(instances, CString());
  third.InitInstance();
  third.ExitInstance();
  LOGGER::CBWLog::Instance().StopLogging();
  EXPECT_EQ(third.GetOutcome(), CTamberSearchUtilityApp::Outcome::Ran);
  DestroyWindow(other);
}

}  // namespace
