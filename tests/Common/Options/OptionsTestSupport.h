// Helpers of the option-set tests: files in the test root, registry values, member comparison.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Common/Options/COptions.h"
#include "Platform/Win32/CString.h"
#include "tests/Support/TestRoot.h"

namespace tamber::test {

CString PathIn(const TestRoot& root, const char* name);
void WriteFile(const CString& path, const std::string& bytes);
std::string ReadFile(const CString& path);
// Files left in the private temporary folder.
std::vector<std::string> TempFolderEntries();
// Sets (or, with null, deletes) a REG_SZ value under the product key of a hive.
void SetProductValue(bool machine, const char16_t* name, const char16_t* value);
CString GetProductValue(bool machine, const char16_t* name);
// A container like usroptions.vqx holding |xmlPath| under an entry of another name than
// "usroptions", with the container password of the settings.
void CZipArchiveWriteForTest(const CString& xmlPath, const CString& containerPath);
// "name/storeid/needed[children]" for a whole subtree, in order.
std::string DescribeTree(const CFolderTree& node);
// The members both option sets have (the selection apart), compared with gtest expectations.
template <class Options>
void ExpectSameSharedOptions(const Options& a, const Options& b) {
  EXPECT_EQ(a.GetMaxDBFileSize(), b.GetMaxDBFileSize());
  EXPECT_EQ(a.GetIdleTime(), b.GetIdleTime());
  EXPECT_EQ(a.IsUsingCompression(), b.IsUsingCompression());
  EXPECT_EQ(a.IsLastSessionPaused(), b.IsLastSessionPaused());
  EXPECT_EQ(a.IsDontShowPausedWarning(), b.IsDontShowPausedWarning());
  EXPECT_EQ(a.IsAlwaysStartAsAuto(), b.IsAlwaysStartAsAuto());
  EXPECT_EQ(a.GetArchiveLocation(), b.GetArchiveLocation());
  EXPECT_EQ(a.IsSecure(), b.IsSecure());
  EXPECT_EQ(a.IsAllFolders(), b.IsAllFolders());
  EXPECT_EQ(a.IsArchivingAllMails(), b.IsArchivingAllMails());
  EXPECT_EQ(a.IsUseFromDate(), b.IsUseFromDate());
  EXPECT_EQ(a.IsUseToDate(), b.IsUseToDate());
  EXPECT_EQ(a.GetFromDate(), b.GetFromDate());
  EXPECT_EQ(a.GetToDate(), b.GetToDate());
  EXPECT_EQ(a.IsDeleteArchived(), b.IsDeleteArchived());
  EXPECT_EQ(a.IsDeletePermanently(), b.IsDeletePermanently());
  EXPECT_EQ(a.GetDeleteBeforeDate(), b.GetDeleteBeforeDate());
  EXPECT_EQ(a.IsDeleteMovedToDeletedFolder(), b.IsDeleteMovedToDeletedFolder());
  EXPECT_EQ(a.IsDeleteMovedToJunkFolder(), b.IsDeleteMovedToJunkFolder());
  EXPECT_EQ(a.GetPGPHandling(), b.GetPGPHandling());
  EXPECT_EQ(a.IsUsingAccessPassword(), b.IsUsingAccessPassword());
  EXPECT_EQ(a.GetAccessPassword(), b.GetAccessPassword());
  EXPECT_EQ(a.IsDataDeleted(), b.IsDataDeleted());
  EXPECT_EQ(a.IsLoggingEnabled(), b.IsLoggingEnabled());
  EXPECT_EQ(a.GetToolbarPosition(), b.GetToolbarPosition());
  EXPECT_EQ(a.GetLinkGeneral(), b.GetLinkGeneral());
  EXPECT_EQ(a.GetLinkSourceID(), b.GetLinkSourceID());
}
// Every member that the files carry, compared with gtest expectations.
void ExpectSameOptions(const COptions& a, const COptions& b);

}  // namespace tamber::test
