// Path-token filters over texts and files; the browser launch and the file dialogs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "BWTestFiles.h"
#include "Global_DLL/BWGlobalMFC/BWBrowser.h"
#include "Global_DLL/BWGlobalMFC/BWPaths.h"
#include "Global_DLL/BWGlobalMFC/CBackupFilterManager.h"
#include "Platform/Ui/UiScript.h"
#include "Platform/Win32/KnownFolders.h"
#include "tests/Support/TestRoot.h"
#include "tests/Support/WaitFor.h"

using namespace BWGlobalMFC;
using bwtest::ReadBytes;
using bwtest::Text;
using bwtest::WriteBytes;
namespace fs = std::filesystem;

// Checks that known paths turn into $$P_...$$ tokens and back, first in texts and then in whole
// files, and that addresses and dialogs reach the system. The Reverse calls put tokens in and the
// plain calls put paths back, so most cases run as round trips. The second argument brings in the
// application paths given to SetAppPath beforehand; the third handles backslashes written double.
// The browser test swaps the opener for a recording script, and the dialog test answers its
// pickers from a script, so neither needs a desktop.
TEST(BWFilters, AppDataPathsBecomeTokensAndComeBack) {
  tamber::test::TestRoot root;
  CBackupFilterManager filters;
  CString appData = BW_GetSpecialFolder(CSIDL_APPDATA);
  ASSERT_FALSE(appData.IsEmpty());
  CString upper = appData;
  upper.MakeUpper();
  CString text = CString(u"log=") + upper + u"/Brindlewick/x.log";
  EXPECT_TRUE(filters.FilterString_Reverse(text, FALSE, FALSE));
  EXPECT_EQ(text, u"log=$$P_APPDATA$$/Brindlewick/x.log");
  EXPECT_TRUE(filters.FilterString(text, FALSE, FALSE));
  EXPECT_EQ(text, CString(u"log=") + appData + u"/Brindlewick/x.log");

  // One call replaces a token from the path table once, so the second copy stays. The application
  // tokens below are replaced wherever they occur.
  CString twice = u"$$P_APPDATA$$ and $$P_APPDATA$$";
  filters.FilterString(twice, FALSE, FALSE);
  EXPECT_EQ(twice, appData + u" and $$P_APPDATA$$");

  filters.SetAppPath(u"C:\\Prog\\Tamber", u"C:\\Prog\\Tamber\\run.exe");
  CString app = u"$$P_APPPATH$$;$$P_APPPATH$$;$$P_APPPATHEXE$$";
  EXPECT_TRUE(filters.FilterString(app, TRUE, FALSE));
  EXPECT_EQ(app, u"C:\\Prog\\Tamber;C:\\Prog\\Tamber;C:\\Prog\\Tamber\\run.exe");
  // The folder is the beginning of the program path, so the longer path has to win: otherwise the
  // last part would come out as $$P_APPPATH$$\run.exe.
  EXPECT_TRUE(filters.FilterString_Reverse(app, TRUE, FALSE));
  EXPECT_EQ(app, u"$$P_APPPATH$$;$$P_APPPATH$$;$$P_APPPATHEXE$$");

  CString nothing = u"no paths here";
  EXPECT_FALSE(filters.FilterString_Reverse(nothing, TRUE, FALSE));
  EXPECT_EQ(nothing, u"no paths here");
  // An empty text counts as success, while a text without a known path returns FALSE above.
  CString empty;
  EXPECT_TRUE(filters.FilterString_Reverse(empty, FALSE, FALSE));
}

TEST(BWFilters, DoubledBackslashes) {
  tamber::test::TestRoot root;
  CBackupFilterManager filters;
  filters.SetAppPath(u"C:\\Prog", u"C:\\Prog\\a.exe");
  CString text = u"\"Path\"=\"C:\\\\Prog\\\\a.exe\"";
  // The application paths are compared as stored; a doubled form is not the stored one.
  EXPECT_FALSE(filters.FilterString_Reverse(text, TRUE, TRUE));
  // Tokens and paths are parallel arrays: the entry at one index belongs to the entry at the same
  // index in the other, so both must grow together.
  filters.m_arrTokens.Add(u"$$P_TEST$$");
  filters.m_arrPaths.Add(u"C:\\Data\\Mail");
  // Four backslashes in the source are two in the text. The stored C:\Data\Mail must match in its
  // doubled form and in any case; the doubled pair before x.pst lies outside the match and stays.
  CString reg = u"\"Store\"=\"c:\\\\data\\\\mail\\\\x.pst\"";
  EXPECT_TRUE(filters.FilterString_Reverse(reg, FALSE, TRUE));
  EXPECT_EQ(reg, u"\"Store\"=\"$$P_TEST$$\\\\x.pst\"");
  EXPECT_TRUE(filters.FilterString(reg, FALSE, TRUE));
  // The path comes back with its backslashes doubled but in the stored spelling, so the lower case
  // of the input is lost.
  EXPECT_EQ(reg, u"\"Store\"=\"C:\\\\Data\\\\Mail\\\\x.pst\"");
}

TEST(BWFilters, FilesAreReplacedWholeAndTextFilesComeOutAsAnsi) {
  tamber::test::TestRoot root;
  CBackupFilterManager filters;
  filters.SetAppPath(u"/opt/tamber", u"/opt/tamber/bin/run");
  struct Case {
    const char* name;
    const char16_t* text;
    int expected;
  };
  // The extension alone decides, whatever its case; a name without one counts as not text.
  const Case kinds[] = {
      {"a.INI", u"x", 1}, {"b.exe", u"x", 0}, {"noext", u"x", 0}, {"c.Reg", u"x", 1}};
  for (const Case& c : kinds)
    EXPECT_EQ(CBackupFilterManager::IsFileAscII(CString::FromUtf8(c.name)), c.expected);

  fs::path unicode = root.path() / "conf.txt";
  // FF FE is the UTF-16 little-endian byte order mark, so the loop writes the low byte of each
  // unit first.
  std::string bytes = "\xFF\xFE";
  for (char16_t unit : std::u16string(u"home=/opt/tamber/data\r\nü\r\n")) {
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  WriteBytes(unicode, bytes);
  CString path = Text(unicode);
  EXPECT_EQ(filters.FilterFile_Reverse(path, TRUE, FALSE), 1);
  // The file changes encoding on the way: the mark is gone and ü, one UTF-16 unit before, is now
  // the two UTF-8 bytes C3 BC. The way back restores the path but not the UTF-16.
  EXPECT_EQ(ReadBytes(unicode), "home=$$P_APPPATH$$/data\r\n\xC3\xBC\r\n");
  EXPECT_EQ(filters.FilterFile(path, TRUE, FALSE), 1);
  EXPECT_EQ(ReadBytes(unicode), "home=/opt/tamber/data\r\n\xC3\xBC\r\n");

  fs::path binary = root.path() / "data.bin";
  // The length is given because the data holds a zero byte, which would end a plain literal. The
  // 19-character path becomes a 16-character token, so 28 bytes turn into 25, and the bytes around
  // it must survive unchanged.
  WriteBytes(binary, std::string("\x01\x02/opt/tamber/bin/run\0\x03\xFFtail", 28));
  CString binaryPath = Text(binary);
  EXPECT_EQ(filters.FilterFile_Reverse(binaryPath, TRUE, FALSE), 1);
  EXPECT_EQ(ReadBytes(binary), std::string("\x01\x02$$P_APPPATHEXE$$\0\x03\xFFtail", 25));
  EXPECT_EQ(filters.FilterFile(binaryPath, TRUE, FALSE), 1);
  EXPECT_EQ(ReadBytes(binary), std::string("\x01\x02/opt/tamber/bin/run\0\x03\xFFtail", 28));
  std::size_t files = 0;
  for (auto& entry : fs::directory_iterator(root.path())) files += entry.is_regular_file();
  EXPECT_EQ(files, 2u);  // no temporary file left beside them
  CString missing = Text(root.path() / "missing.txt");
  EXPECT_EQ(filters.FilterFile(missing, TRUE, FALSE), 0);
}

TEST(BWBrowser, OpensTheAddressWithTheShellInEveryForm) {
  tamber::test::TestRoot root;
  fs::path record = root.path() / "opened.txt";
  fs::path recorder = root.path() / "recorder.sh";
  // The script appends its first argument as one line. The address with a blank in it therefore
  // shows up whole only if it was passed as a single argument.
  WriteBytes(recorder, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + record.string() + "'\n");
  fs::permissions(recorder, fs::perms::owner_all);
  ::setenv("TAMBER_OPENER", recorder.c_str(), 1);
  BWLauchIEBrowser(u"https://example.com/a?b=c d", 0, 0);
  BWLauchIEBrowser(u"https://example.com/second", 0, 1);
  ::unsetenv("TAMBER_OPENER");
  std::string lines;
  // The opener is a separate process, so the test waits for both lines; each is then searched for
  // on its own, which leaves their order open.
  for (const std::string& line : tamber::test::WaitForLines(record, 2)) lines += line + "\n";
  EXPECT_NE(lines.find("https://example.com/a?b=c d\n"), std::string::npos);
  EXPECT_NE(lines.find("https://example.com/second\n"), std::string::npos);
}

TEST(BWBrowser, FileDialogsAndErrorTexts) {
  tamber::test::TestRoot root;
  using platform::ui::ScriptedUi;
  using platform::ui::UiScript;
  {
    // The pickers take these answers in order; the empty one stands for a cancelled dialog, which
    // must return 0 and leave path alone.
    ScriptedUi ui(UiScript().ChoosePath(u"/data/in.msg").ChoosePath(u"").ChoosePath(u"/data/out"));
    CString path = u"unchanged";
    EXPECT_NE(BWBrowseForFile(nullptr, nullptr, nullptr, path, 0), 0);
    EXPECT_EQ(path, u"/data/in.msg");
    path = u"unchanged";
    EXPECT_EQ(BWBrowseForFile(nullptr, nullptr, u"Mail\0*.msg\0", path, OFN_FILEMUSTEXIST), 0);
    EXPECT_EQ(path, u"unchanged");
    EXPECT_NE(BWBrowseForSaveFile(nullptr, nullptr, nullptr, u"txt", path), 0);
    // The chosen name has no extension, so the default "txt" is added to it.
    EXPECT_EQ(path, u"/data/out.txt");
    auto pickers = ui.Pickers();
    ASSERT_EQ(pickers.size(), 3u);
    EXPECT_EQ(pickers[0].kind, platform::ui::ShownPicker::Kind::OpenFile);
    EXPECT_EQ(pickers[2].kind, platform::ui::ShownPicker::Kind::SaveFile);
  }
  {
    // Without a scripted answer the dialog ends as if cancelled.
    ScriptedUi ui;
    CString path = u"kept";
    EXPECT_EQ(BWBrowseForSaveFile(nullptr, nullptr, nullptr, nullptr, path), 0);
    EXPECT_EQ(path, u"kept");
  }
  char16_t text[512] = {};
  EXPECT_TRUE(BWGetErrorMessage(text, 2, 512));
  EXPECT_EQ(CString(text).Left(42), u"The system cannot find the file specified.");
  char16_t small[8] = {};
  EXPECT_TRUE(BWGetErrorMessage(small, 2, 8));
  // Eight units hold seven characters and the closing zero, so the message is cut and still
  // reported as a success.
  EXPECT_EQ(CString(small), u"The sys");
  EXPECT_FALSE(BWGetErrorMessage(text, 987654, 512));
  // The buffer still held the earlier message, so an unknown code has to empty it as well as
  // return FALSE.
  EXPECT_EQ(text[0], 0);
  EXPECT_EQ(BWMakeFile(u"", nullptr).Right(18), u"/libBWGlobalMFC.so");
  EXPECT_EQ(BWMakeFile(u"x.res", nullptr).Right(6), u"/x.res");
}
