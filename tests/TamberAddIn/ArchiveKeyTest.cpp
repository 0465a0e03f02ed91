// The archive identifier file and the archive key: written whole, never replaced on a read
// failure, verified before use and re-keyed only with the right old passcode.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "Common/SQL/CConfigSQL.h"
#include "Common/SQL/StorageResults.h"
#include "Common/Utility/CUtility.h"
#include "TamberAddIn/Connect.h"
#include "tests/Support/TestRoot.h"

namespace {

namespace fs = std::filesystem;

// Each test gets its own CConnect whose archive location is a folder under the test root. The
// constructor only sets the path. Tests that plant a file themselves must create "Data" first,
// while SetArchiveGUID and LoadArchiveKey are called without that step.
class ArchiveKeyTest : public ::testing::Test {
 protected:
  ArchiveKeyTest() : m_connect(new CConnect()) {
    m_archive = m_root.path() / "archive";
    m_connect->m_strArchiveLocation = CString::FromUtf8(m_archive.string());
  }

  fs::path GuidFile() const { return m_archive / "Data" / "GUID.dat"; }
  CString ConfPath() const { return CString::FromUtf8((m_archive / "Data" / "conf").string()); }

  // Returns -1 when "conf" cannot be opened and 0 when it opens but holds no key, so a test can
  // tell the two states apart.
  int KeyRows() {
    CConfigSQL config;
    if (config.OpenConfigDB(ConfPath(), FALSE) != TAMBER_SUCCESS) return -1;
    const int count = config.GetRecordsCount();
    config.CloseConfigDB();
    return count;
  }

  // Reads in binary so that zero bytes survive. A missing file gives an empty string.
  static std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // Declared before m_connect so that it is destroyed after it, as members go in reverse order.
  tamber::test::TestRoot m_root;
  fs::path m_archive;
  platform::ComPtr<CConnect> m_connect;
};

// Empty text passes, so callers check the length as well.
bool IsUpperHexText(const CString& text) {
  for (int i = 0; i < text.GetLength(); ++i) {
    const char16_t c = text[i];
    if (!((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F'))) return false;
  }
  return true;
}

TEST_F(ArchiveKeyTest, NewGuidsAreDistinctInBothForms) {
  const CString braced = CConnect::CreateGUID(FALSE);
  // 32 digits, four hyphens and two braces make 38.
  ASSERT_EQ(braced.GetLength(), 38);
  EXPECT_EQ(braced[0], u'{');
  EXPECT_EQ(braced[37], u'}');
  std::set<CString> seen;
  for (int i = 0; i < 200; ++i) {
    const CString digits = CConnect::CreateGUID(TRUE);
    ASSERT_EQ(digits.GetLength(), 32);
    EXPECT_TRUE(IsUpperHexText(digits)) << digits.ToUtf8();
    seen.insert(digits);
  }
  // The set drops duplicates, so 200 entries mean that no two identifiers were equal.
  EXPECT_EQ(seen.size(), 200u);
}

TEST_F(ArchiveKeyTest, IdentifierFileIsSixtyFourBytesAndNeverReplaced) {
  const CString id = CConnect::CreateGUID(TRUE);
  ASSERT_TRUE(m_connect->SetArchiveGUID(id));
  const std::string bytes = ReadFile(GuidFile());
  // 32 digits at two bytes each, low byte first, with no byte order mark or terminator. A hex
  // digit fits in the low byte, so the second byte is zero.
  ASSERT_EQ(bytes.size(), 64u);
  EXPECT_EQ(bytes[0], static_cast<char>(id[0]));
  EXPECT_EQ(bytes[1], 0);
  EXPECT_EQ(fs::status(GuidFile()).permissions() & fs::perms::all, fs::perms::owner_read |
                                                                      fs::perms::owner_write);
  CString read;
  ASSERT_EQ(m_connect->ReadArchiveGUID(read), TAMBER_SUCCESS);
  EXPECT_EQ(read, id);

  // A second identifier must not take the place of the one messages are stamped with.
  EXPECT_FALSE(m_connect->SetArchiveGUID(CConnect::CreateGUID(TRUE)));
  EXPECT_EQ(ReadFile(GuidFile()), bytes);
  // The refused call must not leave a ".new" file beside the identifier either.
  EXPECT_FALSE(fs::exists(GuidFile().string() + ".new"));
}

TEST_F(ArchiveKeyTest, MissingIdentifierIsNoDataAndDamagedOnesAreErrors) {
  CString read(u"untouched");
  // The preset text shows that a missing file leaves the output argument as it was.
  EXPECT_EQ(m_connect->ReadArchiveGUID(read), TAMBER_ERROR_NO_DATA);
  EXPECT_EQ(read, u"untouched");

  // A well-formed file built by hand: 32 digits, each followed by a zero byte. The damaged cases
  // below are mostly cut or altered from it.
  const std::string good = [] {
    std::string bytes;
    for (char c : std::string("0123456789ABCDEF0123456789ABCDEF")) {
      bytes += c;
      bytes += '\0';
    }
    return bytes;
  }();
  const struct {
    const char* name;
    std::string content;
  } damaged[] = {
      {"empty", ""},
      {"ten bytes", good.substr(0, 10)},
      {"one byte short", good.substr(0, 63)},
      {"lower-case digits", [&] {
         std::string b = good;
         // Byte 20 is the low byte of digit 10, an 'A'. Only its case changes, so the value would
         // be the same and the spelling alone makes the file invalid.
         b[20] = 'a';
         return b;
       }()},
      {"not digits", std::string(64, 'x')},
  };
  for (const auto& c : damaged) {
    SCOPED_TRACE(c.name);
    fs::create_directories(GuidFile().parent_path());
    // The temporary stream closes at the end of the statement, so the content is on disk before
    // the reads below.
    std::ofstream(GuidFile(), std::ios::binary | std::ios::trunc) << c.content;
    EXPECT_EQ(m_connect->ReadArchiveGUID(read), TAMBER_ERROR_DB_EXCEPTION);
    EXPECT_FALSE(m_connect->GetArchiveGUID(read));
    // Even an unusable identifier blocks a new one, and the file keeps its bytes.
    EXPECT_FALSE(m_connect->SetArchiveGUID(CConnect::CreateGUID(TRUE)));
    EXPECT_EQ(ReadFile(GuidFile()), c.content);
  }
}

TEST_F(ArchiveKeyTest, KeyIsMadeOnceReadBackAndRefusedForAWrongPasscode) {
  ASSERT_EQ(m_connect->LoadArchiveKey(u"first pass"), TAMBER_SUCCESS);
  const CString key = m_connect->m_SecurityOptions.strArchiveKey;
  EXPECT_EQ(key.GetLength(), 31);
  EXPECT_TRUE(IsUpperHexText(key));
  EXPECT_EQ(KeyRows(), 1);

  // Clears the key held in memory, so that the next load has to get it from "conf" and the
  // comparison proves something.
  m_connect->m_SecurityOptions = SECURITY_OPTIONS{};
  ASSERT_EQ(m_connect->LoadArchiveKey(u"first pass"), TAMBER_SUCCESS);
  EXPECT_EQ(m_connect->m_SecurityOptions.strArchiveKey, key);
  EXPECT_EQ(KeyRows(), 1);

  m_connect->m_SecurityOptions = SECURITY_OPTIONS{};
  EXPECT_EQ(m_connect->LoadArchiveKey(u"wrong pass"), TAMBER_ERROR_WRONG_PASSWORD);
  EXPECT_TRUE(m_connect->m_SecurityOptions.strArchiveKey.IsEmpty());
  EXPECT_EQ(KeyRows(), 1);
}

TEST_F(ArchiveKeyTest, UnreadableConfigurationIsAnErrorNotANewKey) {
  fs::create_directories(m_archive / "Data");
  const std::string garbage(4096, '\x5a');
  std::ofstream(m_archive / "Data" / "conf", std::ios::binary) << garbage;
  const int result = m_connect->LoadArchiveKey(u"pass");
  EXPECT_NE(result, TAMBER_SUCCESS);
  // These two codes stand for a missing "conf" and one without a key row, as the passcode test
  // below shows. Damage must not look like either, or a caller could take the archive for one that
  // has no key yet.
  EXPECT_NE(result, TAMBER_ERROR_NO_DATA);
  EXPECT_NE(result, TAMBER_ERROR_NO_KEY);
  EXPECT_EQ(ReadFile(m_archive / "Data" / "conf"), garbage);
}

TEST_F(ArchiveKeyTest, PasscodeChangeNeedsTheOldPasscodeAndKeepsTheKey) {
  EXPECT_EQ(m_connect->UpdateUserPasscode(u"a", u"b"), TAMBER_ERROR_NO_DATA);
  fs::create_directories(m_archive / "Data");
  CConfigSQL config;
  // Opening with TRUE creates "conf" without a key row, which moves the result from no data to no
  // key.
  ASSERT_EQ(config.OpenConfigDB(ConfPath(), TRUE), TAMBER_SUCCESS);
  config.CloseConfigDB();
  EXPECT_EQ(m_connect->UpdateUserPasscode(u"a", u"b"), TAMBER_ERROR_NO_KEY);

  ASSERT_EQ(m_connect->LoadArchiveKey(u"one"), TAMBER_SUCCESS);
  const CString key = m_connect->m_SecurityOptions.strArchiveKey;

  EXPECT_EQ(m_connect->UpdateUserPasscode(u"not one", u"two"), TAMBER_ERROR_WRONG_PASSWORD);
  EXPECT_EQ(KeyRows(), 1);
  ASSERT_EQ(m_connect->UpdateUserPasscode(u"one", u"two"), TAMBER_SUCCESS);
  ASSERT_EQ(m_connect->UpdateUserPasscode(u"two", u"three"), TAMBER_SUCCESS);
  // Each successful change adds a row and keeps the earlier ones: one from the first load plus two
  // changes. The refused change added none.
  EXPECT_EQ(KeyRows(), 3);

  const struct {
    const char16_t* passcode;
    // The rows made for "one" and "two" are still stored, yet only the newest passcode is
    // accepted.
    int expected;
  } tests[] = {{u"three", 1}, {u"two", 0}, {u"one", 0}};
  for (const auto& t : tests) {
    BOOL tested = TRUE;
    EXPECT_EQ(CConnect::IsThisTheCorrectEncryptionKey(m_connect->m_strArchiveLocation, t.passcode,
                                                      &tested),
              t.expected)
        << CString(t.passcode).ToUtf8();
  }
  m_connect->m_SecurityOptions = SECURITY_OPTIONS{};
  ASSERT_EQ(m_connect->LoadArchiveKey(u"three"), TAMBER_SUCCESS);
  // The key is the one from before both changes, so rows secured earlier stay readable under the
  // new passcode.
  EXPECT_EQ(m_connect->m_SecurityOptions.strArchiveKey, key);
}

// The last path part counts as a number, not as text, so 9 becomes 10 and 199 becomes 200.
// Separators stay as given, even when a path mixes both kinds.
TEST(NextDatabasePathTest, NumbersCountUpInTheSameFolder) {
  const struct {
    const char16_t* current;
    const char16_t* next;
  } tests[] = {
      {u"C:\\archive\\Data\\1", u"C:\\archive\\Data\\2"},
      {u"C:\\archive\\Data\\9", u"C:\\archive\\Data\\10"},
      {u"/home/u/archive\\Data\\199", u"/home/u/archive\\Data\\200"},
      {u"/home/u/archive/Data/41", u"/home/u/archive/Data/42"},
  };
  for (const auto& t : tests) {
    EXPECT_EQ(CConnect::GetNextDBFilePath(t.current), CString(t.next))
        << CString(t.current).ToUtf8();
  }
}

}  // namespace
