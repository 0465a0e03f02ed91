// Helpers of the storage tests: message bytes, message containers as the archiving run makes
// them, taking a returned block, adding a message with fixed header fields, and a fixture with a
// fresh root and a free-space probe the test sets.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "Common/SQL/CSQL.h"
#include "Common/SQL/StorageResults.h"
#include "Platform/Win32/CString.h"
#include "Platform/Win32/WinTypes.h"
#include "tests/Support/TestRoot.h"

namespace storage::test {

using Bytes = std::vector<BYTE>;

CString PathIn(const std::filesystem::path& folder, const char* name);
// |size| bytes of a pattern that |seed| varies.
Bytes Message(size_t size, BYTE seed);
// A one-entry ZIP holding |message|, encrypted with |password| unless it is null.
Bytes Container(const Bytes& message, const char16_t* password);
// The bytes of a global memory block, which is freed.
Bytes TakeBlock(HGLOBAL block);
int Add(CSQL& db, const Bytes& data, int flags,
        const MAIL_ATTACHMENT_VECTOR* attachments = nullptr);

// What a write that meets a full file gives, by the room left on the volume: -47 (roll over to
// the next file) with room, -48 when the volume itself is full.
struct FullFileCase {
  ULONGLONG freeSpace;
  int result;
};
inline constexpr FullFileCase kFullFileCases[] = {{200ULL << 20, TAMBER_ERROR_DB_FULL},
                                                  {50ULL << 20, TAMBER_ERROR_DB_EXCEPTION}};

class StorageTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  tamber::test::TestRoot m_root;
  ULONGLONG m_freeSpace = 1ULL << 40;
};

}  // namespace storage::test
