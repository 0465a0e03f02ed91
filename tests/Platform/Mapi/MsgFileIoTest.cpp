// Message files: a message written while letting go of its content (its values move into the
// file's tree instead of being copied) gives the very file the same message written as a copy
// gives, for the corpus files and for a message with every kind of value the layout stores apart.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Platform/Mapi/MsgFileIo.h"
#include "tests/Support/TestRoot.h"

namespace platform::mapi {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

Bytes Patterned(std::size_t size, std::uint8_t seed) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(seed + i * 13);
  return bytes;
}

PropertyValue MultiValued(ULONG tag, std::vector<Bytes> items) {
  PropertyValue value;
  value.tag = tag;
  value.items = std::move(items);
  return value;
}

// Strings, a large binary value, multi-valued strings, binaries and longs, a recipient, a
// by-value attachment and an attachment holding a message with an attachment of its own.
MessageData EveryKindOfValue() {
  MessageData data;
  data.props[0x0037] = MakeUnicode(0x0037001F, u"Subject");
  data.props[0x1000] = PropertyValue{0x1000001E, Bytes{'b', 'o', 'd', 'y'}, {}};
  data.props[0x1009] = MakeBinary(0x10090102, Patterned(70000, 3));
  data.props[0x8001] = MultiValued(0x8001101F, {Bytes{'a', 0}, Bytes{}, Bytes{'c', 0, 'd', 0}});
  data.props[0x8002] = MultiValued(0x80021102, {Patterned(5000, 1), Bytes{}, Patterned(9, 2)});
  data.props[0x8003] = MultiValued(0x80031003, {Bytes{1, 0, 0, 0}, Bytes{2, 0, 0, 0}});
  RecipientData recipient;
  recipient.rowId = 0;
  recipient.props[0x3001] = MakeUnicode(PR_DISPLAY_NAME_W, u"Anna");
  data.recipients.push_back(std::move(recipient));
  data.nextRecipientId = 1;
  AttachmentData byValue;
  byValue.number = 0;
  byValue.props[PROP_ID(PR_ATTACH_METHOD)] = MakeLong(PR_ATTACH_METHOD, ATTACH_BY_VALUE);
  byValue.props[PROP_ID(PR_ATTACH_DATA_BIN)] = MakeBinary(PR_ATTACH_DATA_BIN, Patterned(200000, 7));
  data.attachments.push_back(std::move(byValue));
  AttachmentData message;
  message.number = 1;
  message.props[PROP_ID(PR_ATTACH_METHOD)] = MakeLong(PR_ATTACH_METHOD, ATTACH_EMBEDDED_MSG);
  message.embedded = std::make_unique<MessageData>();
  message.embedded->props[0x0037] = MakeUnicode(0x0037001F, u"Inner");
  AttachmentData inner;
  inner.props[PROP_ID(PR_ATTACH_DATA_BIN)] = MakeBinary(PR_ATTACH_DATA_BIN, Patterned(4097, 9));
  message.embedded->attachments.push_back(std::move(inner));
  message.embedded->nextAttachmentId = 1;
  data.attachments.push_back(std::move(message));
  data.nextAttachmentId = 2;
  return data;
}

TEST(MsgFileIoTest, AMessageLetGoIsWrittenAsTheSameFileAsACopy) {
  tamber::test::TestRoot root;
  struct Case {
    std::string name;
    MessageData data;
    NamedPropertyMap names;
  };
  std::vector<Case> cases;
  cases.push_back({"every kind of value", EveryKindOfValue(), NamedPropertyMap()});
  for (const auto& entry : fs::directory_iterator(tamber::test::FixturesDir() / "msg")) {
    if (entry.path().extension() != ".msg") continue;
    Case corpus{entry.path().filename().string(), MessageData(), NamedPropertyMap()};
    ASSERT_EQ(ReadMessageFile(entry.path(), corpus.data, corpus.names), S_OK) << corpus.name;
    cases.push_back(std::move(corpus));
  }
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path copied = root.path() / "copied.msg";
    const fs::path moved = root.path() / "moved.msg";
    ASSERT_EQ(WriteMessageFile(copied, c.data, c.names), S_OK);
    const MessageData original = c.data;
    ASSERT_EQ(WriteMessageFile(moved, std::move(c.data), c.names), S_OK);
    EXPECT_TRUE(c.data.props.empty() && c.data.attachments.empty());
    EXPECT_EQ(ReadFile(moved), ReadFile(copied));
    MessageData read;
    NamedPropertyMap names;
    ASSERT_EQ(ReadMessageFile(moved, read, names), S_OK);
    EXPECT_EQ(read.attachments.size(), original.attachments.size());
    for (const auto& [id, value] : original.props) {
      ASSERT_TRUE(read.props.count(id)) << std::hex << id;
      EXPECT_TRUE(read.props.at(id) == value) << std::hex << id;
    }
  }
}

}  // namespace
}  // namespace platform::mapi
