#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "Platform/ZipEngine/CZipException.h"
#include "Platform/ZipEngine/CZipMemFile.h"

namespace {

TEST(CZipMemFile, GrowsOwnBufferThatTheCallerFreesAfterDetach) {
  CZipMemFile file(1024);
  std::string text(5000, 'x');
  file.Write(text.data(), static_cast<UINT>(text.size()));
  file.Seek(-10, CZipAbstractFile::end);
  char tail[20] = {};
  EXPECT_EQ(file.Read(tail, sizeof tail), 10u);
  file.SetLength(2);
  EXPECT_EQ(file.GetLength(), 2u);
  EXPECT_THROW(file.Seek(-1, CZipAbstractFile::begin), CZipException);

  const auto length = file.GetLength();
  BYTE* buffer = file.Detach();
  ASSERT_NE(buffer, nullptr);
  EXPECT_EQ(std::memcmp(buffer, "xx", length), 0);
  std::free(buffer);  // as the system releases an extracted message
  EXPECT_EQ(file.GetLength(), 0u);
}

TEST(CZipMemFile, CallersFixedBufferIsUsedInPlaceAndNeverGrown) {
  BYTE bytes[4] = {1, 2, 3, 4};
  {
    CZipMemFile file(bytes, sizeof bytes, 0);
    EXPECT_EQ(file.GetData(), bytes);
    file.Seek(2, CZipAbstractFile::begin);
    file.Write("\x09", 1);
    EXPECT_THROW(file.Write("\x09\x09", 2), CZipException);
  }  // not freed: it is the caller's
  EXPECT_EQ(bytes[2], 9);
  // With a growth step the data moves into a buffer of the file's own.
  CZipMemFile growing(bytes, sizeof bytes, 16);
  growing.SeekToEnd();
  growing.Write("\x05", 1);
  EXPECT_NE(growing.GetData(), bytes);
  EXPECT_EQ(growing.GetLength(), 5u);
}

}  // namespace
