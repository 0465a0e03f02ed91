// The library's frame (loaded, registered as an extension module, its own module state) and the
// small converters.
#include <gtest/gtest.h>

#include "Global_DLL/BWGlobalMFC/BWGlobalMFCApp.h"
#include "Global_DLL/BWGlobalMFC/CBWGlobalFunc.h"
#include "Platform/AFX/CDynLinkLibrary.h"

using namespace BWGlobalMFC;

// Checks that the library is loaded with a module state and application object separate from the
// program's, and that its small converters handle odd input. AFX_MANAGE_STATE makes the library's
// state current for one scope, and the program's state must be back once that scope ends. The
// converters return whether they succeeded and write through a reference, which they leave alone
// on failure.
TEST(BWGlobalMFCFrame, LoadsWithItsOwnStateAndJoinsTheResourceSearch) {
  EXPECT_GE(AfxExtensionLibraryCount(), 1);
  AFX_MODULE_STATE* library = BWGlobalMFCModuleState();
  ASSERT_NE(library, nullptr);
  EXPECT_NE(library, AfxGetAppModuleState());
  EXPECT_NE(library->m_pCurrentWinApp, nullptr);
  EXPECT_EQ(AfxGetApp(), nullptr);  // the program made no application object of its own
  {
    AFX_MANAGE_STATE(library);
    EXPECT_EQ(AfxGetApp(), library->m_pCurrentWinApp);
  }
  EXPECT_EQ(AfxGetModuleState(), AfxGetAppModuleState());
}

TEST(BWGlobalMFCConverters, BooleanTexts) {
  struct Case {
    const char16_t* text;
    BOOL result;
    int out;
  };
  // A 7 in the last column means out was not written. Case is ignored, but a leading blank is
  // enough to fail.
  const Case cases[] = {{u"TRUE", TRUE, 1}, {u"true", TRUE, 1}, {u"False", TRUE, 0},
                        {u"yes", FALSE, 7}, {u"", FALSE, 7},    {u" TRUE", FALSE, 7}};
  for (const Case& c : cases) {
    int out = 7;
    EXPECT_EQ(S_TO_BOOL(c.text, out), c.result) << CString(c.text).ToUtf8();
    EXPECT_EQ(out, c.out) << CString(c.text).ToUtf8();
  }
  EXPECT_EQ(BOOL_TO_S(2), u"TRUE");
  EXPECT_EQ(BOOL_TO_S(0), u"FALSE");
}

TEST(BWGlobalMFCConverters, IntegersAndSplits) {
  int value = 5;
  // Digits are read up to the first other character, so trailing letters do no harm.
  EXPECT_TRUE(S_TO_INT(u"-42abc", value));
  EXPECT_EQ(value, -42);
  EXPECT_TRUE(S_TO_INT(u"003", value));
  EXPECT_EQ(value, 3);
  EXPECT_FALSE(S_TO_INT(u"txt", value));
  EXPECT_EQ(value, 3);
  DWORD high = 0, low = 0;
  BWSplitUnsignedInt64(BWMakeUnsignedInt64(0x12345678u, 0x9ABCDEF0u), high, low);
  EXPECT_EQ(high, 0x12345678u);
  EXPECT_EQ(low, 0x9ABCDEF0u);
  EXPECT_EQ(GetModifiedDateTime(0xFFFFFFFFFFFFFFFFULL), -1);
  EXPECT_EQ(BWHourToSecs(2), 7200u);
  // 50000 * 86400 is 4320000000; less 2^32 (4294967296) that leaves 25032704 on both sides.
  EXPECT_EQ(BWDaysToSecs(50000), 50000u * 86400u);  // wraps in 32 bits
}
