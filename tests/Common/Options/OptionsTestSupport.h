// Helpers of the option-set tests: files in the test root, registry values, member comparison.
#pragma once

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
// Every member that the files carry, compared with gtest expectations.
void ExpectSameOptions(const COptions& a, const COptions& b);

}  // namespace tamber::test
