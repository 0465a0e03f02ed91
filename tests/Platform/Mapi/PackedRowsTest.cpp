// Rows kept packed come back as they went in: every kind of value, empty ones, and the code page
// a string value was read with (a table converts 8-bit strings with it).
#include <gtest/gtest.h>

#include "Platform/Mapi/PackedRows.h"

namespace platform::mapi {
namespace {

TEST(PackedRowsTest, RowsComeBackWithEveryValueAndCodePage) {
  PropertyValue ansi = MakeBinary(PROP_TAG(PT_STRING8, 0x0037), Bytes{'S', 0xE9, 0});
  ansi.codePage = 1252;
  PropertyValue multi;
  multi.tag = PROP_TAG(PT_MV_BINARY, 0x6800);
  multi.items = {Bytes{1, 2}, Bytes{}, Bytes{3}};
  const std::vector<PropertyMap> rows = {
      {},
      {{PROP_ID(PR_ENTRYID), MakeBinary(PR_ENTRYID, Bytes(40, 7))}},
      {{PROP_ID(PR_SUBJECT_W), MakeUnicode(PR_SUBJECT_W, u"")},
       {PROP_ID(PR_MESSAGE_SIZE), MakeLong(PR_MESSAGE_SIZE, -5)},
       {0x0037, ansi},
       {0x6800, multi}},
  };
  PackedRows packed;
  for (const PropertyMap& row : rows) packed.Append(row);
  ASSERT_EQ(packed.size(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const PropertyMap back = packed.At(i);
    EXPECT_EQ(back, rows[i]) << i;
    for (const auto& [id, value] : rows[i]) EXPECT_EQ(back.at(id).codePage, value.codePage) << i;
  }
}

}  // namespace
}  // namespace platform::mapi
