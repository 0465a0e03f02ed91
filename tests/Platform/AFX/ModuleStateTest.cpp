// Module states, application objects and the resource search over extension libraries.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "Platform/AFX/CDynLinkLibrary.h"
#include "Platform/AFX/CWinApp.h"
#include "Platform/Ui/ResourceLibrary.h"
#include "tests/Support/TestRoot.h"

namespace {

// The first test switches between the program's module state and this library state, and checks
// that a switch holds for one thread and one scope while each state keeps its own application
// object. The second builds two resource libraries on disk, makes one the resource handle and
// registers the other as an extension, then looks strings up through both. It ends by undoing the
// registration and putting the old handle back.
AFX_MODULE_STATE g_libraryState(true);

class LibraryApp : public CWinApp {
 public:
  LibraryApp() : CWinApp(u"LibraryApp") {}
};

}  // namespace

TEST(AfxModuleState, EachModuleKeepsItsOwnApplicationPerThread) {
  AFX_MODULE_STATE* program = AfxGetAppModuleState();
  EXPECT_EQ(AfxGetModuleState(), program);
  EXPECT_FALSE(program->m_bDLL);
  EXPECT_NE(program->m_hCurrentInstanceHandle, nullptr);
  {
    AFX_MANAGE_STATE(&g_libraryState);
    // The object registers with the state that is current when it is built, so it must come after
    // the switch; it is also destroyed before the switch is undone.
    LibraryApp app;
    EXPECT_EQ(AfxGetApp(), &app);
    EXPECT_EQ(std::u16string(app.m_pszAppName), u"LibraryApp");
    std::thread other([&] {
      // Another thread has not switched: it sees the program's state.
      EXPECT_EQ(AfxGetModuleState(), program);
      EXPECT_EQ(AfxGetApp(), nullptr);
    });
    other.join();
    {
      AFX_MANAGE_STATE(program);
      EXPECT_EQ(AfxGetApp(), nullptr);
    }
    EXPECT_EQ(AfxGetApp(), &app);
  }
  EXPECT_EQ(AfxGetModuleState(), program);
  EXPECT_EQ(g_libraryState.m_pCurrentWinApp, nullptr);  // the application object is gone
}

TEST(AfxModuleState, ResourceSearchTriesTheModuleThenEachExtensionLibrary) {
  tamber::test::TestRoot root;
  auto makeLibrary = [&](const char* name, const char* strings) {
    auto dir = root.path() / "res" / name;
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "strings.txt") << strings;
  };
  // String 7 is in both libraries, 8 only in the extension and 9 in neither, so the cases below
  // show the order of the search as well as its failure.
  makeLibrary("ProgramRes", "7 from the program\n");
  makeLibrary("ExtensionRes", "7 from the extension\n8 only in the extension\n");
  platform::ui::AddResourceSearchFolder(root.path() / "res");
  HMODULE program = LoadLibraryW(u"ProgramRes.dll");
  HMODULE extension = LoadLibraryW(u"ExtensionRes.dll");
  ASSERT_NE(program, nullptr);
  ASSERT_NE(extension, nullptr);
  HINSTANCE previous = AfxGetResourceHandle();
  AfxSetResourceHandle(program);

  AFX_EXTENSION_MODULE module;
  EXPECT_FALSE(AfxInitExtensionModule(module, nullptr));
  ASSERT_TRUE(AfxInitExtensionModule(module, extension));
  int before = AfxExtensionLibraryCount();
  // No pointer is kept: the constructor enters the object in the extension list, and
  // AfxTermExtensionModule takes it out again.
  new CDynLinkLibrary(module);
  EXPECT_EQ(AfxExtensionLibraryCount(), before + 1);

  struct Case {
    UINT id;
    BOOL found;
    const char16_t* text;
  };
  const Case cases[] = {
      {7, TRUE, u"from the program"}, {8, TRUE, u"only in the extension"}, {9, FALSE, u""}};
  for (const Case& c : cases) {
    // The old text shows that a failed lookup empties the string instead of leaving it alone.
    CString text = u"stale";
    EXPECT_EQ(AfxLoadString(c.id, text), c.found) << c.id;
    EXPECT_EQ(text, c.text) << c.id;
  }
  AfxTermExtensionModule(module);
  EXPECT_EQ(AfxExtensionLibraryCount(), before);
  CString text;
  // The program library is still the resource handle here, so 8 fails because the extension has
  // left the search.
  EXPECT_FALSE(AfxLoadString(8, text));
  // The handle is put back before the libraries are freed, so that it does not refer to an
  // unloaded module.
  AfxSetResourceHandle(previous);
  FreeLibrary(extension);
  FreeLibrary(program);
}
