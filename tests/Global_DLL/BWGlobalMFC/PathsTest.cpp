// Resource files of the resource libraries, read as the helper library reads them, and the shell
// item lists of paths.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "Global_DLL/BWGlobalMFC/BWPaths.h"
#include "Platform/Com/Malloc.h"
#include "Platform/Ui/ResourceLibrary.h"
#include "Platform/Win32/FilePath.h"
#include "Platform/Win32/WinUser.h"
#include "tests/Support/TestRoot.h"

namespace BWGlobalMFC {
namespace {

namespace fs = std::filesystem;

void WriteUtf16(const fs::path& file, std::u16string_view text) {
  fs::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary);
  for (char16_t c : text) out << static_cast<char>(c & 0xFF) << static_cast<char>(c >> 8);
}

TEST(BWPaths, ResourceFilesComeFromTheLibrarysFolderByTypeAndName) {
  tamber::test::TestRoot root;
  const fs::path library = root.path() / "PagesRes";
  fs::create_directories(library);
  std::ofstream(library / "strings.txt") << "1 Pages\n";
  WriteUtf16(library / "HTML" / "about.htm", u"<p>\u00dcber uns</p>");
  WriteUtf16(library / "HTML" / "7", u"<p>seven</p>");
  WriteUtf16(library / "TEMPLATE" / "letter", u"Dear {name},");
  WriteUtf16(root.path() / "outside.htm", u"not a resource");
  const std::u16string file = platform::FromFsPath(root.path() / "PagesRes.dll").str();
  HMODULE module = LoadLibraryW(file.c_str());
  ASSERT_NE(module, nullptr);

  const struct {
    const char* what;
    LPCWSTR name;
    LPCWSTR type;
    const char16_t* text;
  } cases[] = {
      {"HTML by name", u"about.htm", u"RT_HTML", u"<p>\u00dcber uns</p>"},
      {"type in any case", u"about.htm", u"rt_html", u"<p>\u00dcber uns</p>"},
      {"HTML type and name by number", MAKEINTRESOURCEW(7), MAKEINTRESOURCEW(23), u"<p>seven</p>"},
      {"a type of its own", u"letter", u"TEMPLATE", u"Dear {name},"},
      {"missing", u"gone.htm", u"RT_HTML", u""},
      {"no way out of the folder", u"../../outside.htm", u"RT_HTML", u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(BWGetResourceFile(module, c.name, c.type), CString(c.text));
    EXPECT_EQ(BWGetResourceFile(file.c_str(), c.name, c.type), CString(c.text));
  }
  FreeLibrary(module);
  EXPECT_EQ(BWGetResourceFile(u"/no/such/LibraryRes.dll", u"about.htm", u"RT_HTML"), CString());
}

// A text of |length| characters whose every position can be told from the others' (so that a
// cut or a repeated piece shows), ending in '$'.
std::u16string Numbered(std::size_t length) {
  std::u16string text;
  for (std::size_t i = 0; text.size() < length; ++i)
    text += u"<" + std::u16string(1, u'a' + i % 26);
  text.resize(length);
  if (length > 0) text.back() = u'$';
  return text;
}

// A string table text is given whole whatever its length, also where it just fills the first
// buffer of 256 characters or reaches far beyond it.
TEST(BWPaths, MyLoadStringGivesATextOfAnyLengthWhole) {
  tamber::test::TestRoot root;
  const fs::path library = root.path() / "TextsRes";
  fs::create_directories(library);
  const std::size_t lengths[] = {1, 254, 255, 256, 257, 511, 600};
  {
    std::ofstream strings(library / "strings.txt", std::ios::binary);
    for (std::size_t i = 0; i < std::size(lengths); ++i) {
      const std::u16string text = Numbered(lengths[i]);
      strings << 100 + i << ' ' << std::string(text.begin(), text.end()) << "\n";
    }
  }
  HMODULE module = LoadLibraryW(platform::FromFsPath(root.path() / "TextsRes.dll").str().c_str());
  ASSERT_NE(module, nullptr);
  for (std::size_t i = 0; i < std::size(lengths); ++i) {
    SCOPED_TRACE(lengths[i]);
    const CString text = MyLoadString(static_cast<UINT>(100 + i), module);
    EXPECT_EQ(text.GetLength(), static_cast<int>(lengths[i]));
    EXPECT_TRUE(text == CString(Numbered(lengths[i]).c_str()));
  }
  EXPECT_TRUE(MyLoadString(99, module).IsEmpty()) << "no such string";
  FreeLibrary(module);
}

// Only a path that exists gets an item list, and the list gives that path back whole, whatever
// letters and separators it is written with; one too long for a MAX_PATH buffer is not cut.
TEST(BWPaths, PathIDListOfAnExistingPathGivesThePathBack) {
  tamber::test::TestRoot root;
  const fs::path folder = root.path() / u8"Mein Ordner \u00fc \u65e5\u672c";
  fs::create_directories(folder);
  std::ofstream(folder / "notes.txt") << "x";
  fs::path deep = root.path();
  while (deep.native().size() < 300) deep /= "a folder of some length";
  fs::create_directories(deep);
  const std::u16string folderText = platform::FromFsPath(folder).str();
  std::u16string backslashed = platform::FromFsPath(folder / "notes.txt").str();
  std::replace(backslashed.begin(), backslashed.end(), u'/', u'\\');

  const struct {
    const char* what;
    std::u16string path;
    bool listed;
    bool givenBack;
  } cases[] = {
      {"a folder with spaces and non-ASCII letters", folderText, true, true},
      {"a file, written with backslashes", backslashed, true, true},
      {"longer than MAX_PATH", platform::FromFsPath(deep).str(), true, false},
      {"missing", folderText + u"/gone", false, false},
      {"empty", u"", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LPITEMIDLIST list = BW_GetPathIDList(CString(c.path.c_str()));
    ASSERT_EQ(list != nullptr, c.listed);
    if (list == nullptr) continue;
    char16_t back[MAX_PATH];
    back[0] = u'?';
    EXPECT_EQ(SHGetPathFromIDListW(list, back), c.givenBack ? TRUE : FALSE);
    EXPECT_EQ(std::u16string(back), c.givenBack ? c.path : u"");
    CoTaskMemFree(list);
  }
}

}  // namespace
}  // namespace BWGlobalMFC
