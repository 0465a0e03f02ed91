// Resource files of the resource libraries, read as the helper library reads them.
#include <gtest/gtest.h>

#include <fstream>

#include "Global_DLL/BWGlobalMFC/BWPaths.h"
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

}  // namespace
}  // namespace BWGlobalMFC
