// The conversion run over version-1 archives from the builder: what comes over, how it is
// stored, secured and indexed, and how the run ends when something is wrong.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <random>

#include "Common/SQL/CConfigSQL.h"
#include "Common/SQL/StorageResults.h"
#include "Common/Utility/CUtility.h"
#include "Migrator/ArchiveStaging.h"
#include "Migrator/ConversionRun.h"
#include "Migrator/Resource.h"
#include "Platform/Win32/FilePath.h"
#include "Platform/Win32/PrivateFolders.h"
#include "tests/Migrator/ConversionFixture.h"
#include "tests/Support/ChildProcess.h"
#include "tests/Support/FileSizeLimit.h"

namespace tamber::test {
namespace {

namespace fs = std::filesystem;

std::u16string U(const std::string& s) { return std::u16string(s.begin(), s.end()); }

std::string FindSevenZip() {
  for (const char* path : {"/usr/bin/7zz", "/usr/bin/7z", "/usr/local/bin/7zz"}) {
    if (access(path, X_OK) == 0) return path;
  }
  return {};
}

// The stored container of one row, as a file.
void WriteContainer(const fs::path& database, std::int64_t id, const fs::path& file) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* statement = nullptr;
  sqlite3_prepare_v2(db, "select MessageData from TBWMessagesData where MessageID = ?", -1,
                     &statement, nullptr);
  sqlite3_bind_int64(statement, 1, id);
  ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
  std::ofstream(file, std::ios::binary)
      .write(static_cast<const char*>(sqlite3_column_blob(statement, 0)),
             sqlite3_column_bytes(statement, 0));
  sqlite3_finalize(statement);
  sqlite3_close(db);
}

// Files holding mail and keys are the owner's alone, in folders of the owner's alone.
void ExpectPrivate(const fs::path& folder) {
  EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all) << folder;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const fs::perms expected = entry.is_directory()
                                   ? fs::perms::owner_all
                                   : fs::perms::owner_read | fs::perms::owner_write;
    EXPECT_EQ(entry.status().permissions() & fs::perms::all, expected) << entry.path();
  }
}

void ExpectProgressWithinBoundsToTheEnd(const std::vector<UINT>& progress) {
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.back(), 100u);
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  EXPECT_LE(*std::max_element(progress.begin(), progress.end()), 100u);
}

class ConversionRunTest : public ConversionFixture {
 protected:
  // |count| messages "full0x", "full1x", ... in database 1, each with a body of random letters
  // that does not pack small.
  void AddRandomMails(int count) {
    std::mt19937 random(5);
    for (int i = 0; i < count; ++i) {
      TestMail mail;
      mail.subject = u"full" + U(std::to_string(i)) + u"x";
      for (int c = 0; c < 6000; ++c) mail.body += static_cast<char16_t>(u'a' + random() % 26);
      AddMail(1, mail);
    }
  }
};

// Damage done to a version-1 database file as a broken disk or copy would do it.
void TruncateToHalf(const fs::path& file) { fs::resize_file(file, fs::file_size(file) / 2); }
void FillWithRandomBytes(const fs::path& file) {
  std::mt19937 random(7);
  std::string bytes(static_cast<std::size_t>(fs::file_size(file)), '\0');
  for (char& byte : bytes) byte = static_cast<char>(random() & 0xFF);
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}
void MakeEmpty(const fs::path& file) { std::ofstream(file, std::ios::binary | std::ios::trunc); }

TEST_F(ConversionRunTest, PlainArchiveComesOverOnceFindableAndWhole) {
  TestMail first;
  first.subject = u"Grüße aus 東京";
  first.body = std::u16string(300, u'b') + u" zebrafinch " + std::u16string(400, u'c');
  first.cc = u"Carl Copy";
  first.deliveryTime = 133400000000000000ull;
  first.attachments = {{u"Quarterly report.pdf", u"", u"", 1234}, {u"", u"notes.txt", u"", 10}};
  Archive1Message row;
  row.sender = u"Jörg Müller";
  row.entryDT = 133400000100000000ull;
  const auto firstId = AddMail(1, first, row);
  TestMail deleted;
  deleted.subject = u"was deleted";
  Archive1Message deletedRow;
  deletedRow.deleted = true;
  AddMail(1, deleted, deletedRow);
  TestMail unpacked;
  unpacked.subject = u"stored unpacked";
  unpacked.body = u"kingfisher";
  Archive1Message unpackedRow;
  unpackedRow.zipped = false;
  AddMail(2, unpacked, unpackedRow);
  TestMail damaged;
  damaged.subject = u"damaged";
  const auto damagedId = AddMail(2, damaged);
  TestMail gap;
  gap.subject = u"removed";
  const auto gapId = AddMail(3, gap);
  TestMail last;
  last.subject = u"third file";
  last.body = u"nightingale";
  AddMail(3, last);
  Builder().Finish();
  ExecOnDatabase(Builder().Database(2), ("UPDATE TBWMessages SET MessageData = x'504B0304DEAD' "
                                         "WHERE MessageID = " +
                                         std::to_string(damagedId))
                                            .c_str());
  ExecOnDatabase(Builder().Database(3),
                 ("DELETE FROM TBWMessages WHERE MessageID = " + std::to_string(gapId)).c_str());
  const auto before = FilesUnder(v1Root);

  const RunOutcome outcome = Convert();

  EXPECT_EQ(outcome.result, TAMBER_SUCCESS);
  EXPECT_EQ(outcome.converted, 3);
  EXPECT_EQ(outcome.failed, 1) << "the damaged row";
  EXPECT_EQ(outcome.unreadFiles, 0);
  EXPECT_TRUE(host.messages.empty());
  ExpectProgressWithinBoundsToTheEnd(host.progress);
  EXPECT_EQ(FilesUnder(v1Root), before) << "the version-1 archive is only read";
  EXPECT_FALSE(fs::exists(target.string() + ".converting"));
  EXPECT_EQ(FileBytes(target / "Data" / "GUID.dat"), FileBytes(v1Root / "Data" / "GUID.dat"));
  EXPECT_FALSE(fs::exists(target / "Data" / "conf")) << "not secured: no key";
  ExpectPrivate(target);

  const auto rows = ReadConvertedArchive(target, u"");
  ASSERT_EQ(rows.size(), 3u);
  std::vector<std::u16string> subjects;
  for (const auto& r : rows) subjects.push_back(r.subject);
  EXPECT_EQ(subjects, (std::vector<std::u16string>{first.subject, unpacked.subject, last.subject}));
  const TestMail* mails[] = {&first, &unpacked, &last};
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].readResult, 1) << i;
    EXPECT_EQ(rows[i].msg, MakeMsgBytes(*mails[i])) << i;
    EXPECT_EQ(rows[i].flags & (TAMBER_FLAG_ZIPPED | TAMBER_FLAG_SECURED), TAMBER_FLAG_ZIPPED) << i;
    // The message's own size, as the add-in stores it, whether it came zipped or not.
    EXPECT_EQ(rows[i].messageSize, static_cast<int>(rows[i].msg.size())) << i;
  }
  const ConvertedRow& r0 = rows[0];
  EXPECT_EQ(r0.sender, u"Jörg Müller");
  EXPECT_EQ(r0.summary, first.body.substr(0, 500));
  EXPECT_EQ(r0.messageDT, first.deliveryTime);
  EXPECT_EQ(r0.entryDT, row.entryDT);
  EXPECT_EQ(r0.attachmentRows, 2);
  EXPECT_NE(r0.flags & TAMBER_FLAG_HAS_ATTACHMENTS, 0);
  EXPECT_EQ(r0.folderPath, u"\\Inbox");

  const std::u16string firstRow = U(r0.file) + u"." + U(std::to_string(r0.id));
  EXPECT_EQ(SearchIndex(target, u"zebrafinch"), std::vector<std::u16string>{firstRow});
  EXPECT_EQ(SearchIndex(target, u"Carl"), std::vector<std::u16string>{firstRow});
  EXPECT_EQ(SearchIndex(target, u"16ABE68005874995A8CC062DDC6EFE71"),
            std::vector<std::u16string>{firstRow});
  EXPECT_EQ(SearchIndex(target, u"nightingale").size(), 1u);
  EXPECT_TRUE(SearchIndex(target, u"damaged").empty());
  (void)firstId;
}

TEST_F(ConversionRunTest, SecuredArchiveGetsAKeyAndAsksForEachOldPassword) {
  const auto firstPassword =
      Builder().AddPassword(u"HOST\\user", u"the cat's name", 133000000000000000ull);
  const auto secondPassword =
      Builder().AddPassword(u"HOST\\user", u"the street", 133100000000000000ull);
  TestMail mail;
  mail.body = u"albatross " + std::u16string(600, u'q');
  mail.attachments = {{u"a.pdf", u"", u"", 3}};
  Archive1Message row;
  row.secured = true;
  row.password = u"pässwort";
  row.passwordID = firstPassword;
  AddMail(1, mail, row);
  mail.subject = u"same password";
  AddMail(1, mail, row);
  row.password = u"older";
  row.passwordID = secondPassword;
  mail.subject = u"older password";
  AddMail(2, mail, row);
  options.SetSecure(TRUE);
  ASSERT_TRUE(options.SetPasscode(u"Passcode1"));
  host.answers = {{IDOK, u"wrong"}, {IDOK, u"pässwort"}, {IDOK, u"older"}};

  const RunOutcome outcome = Convert();

  ASSERT_EQ(outcome.result, TAMBER_SUCCESS);
  EXPECT_EQ(outcome.converted, 3);
  ASSERT_EQ(host.prompts.size(), 3u) << "wrong, right, then the older password";
  EXPECT_EQ(host.prompts[0].hint, u"the cat's name");
  EXPECT_EQ(host.prompts[1].hint, u"the cat's name");
  EXPECT_EQ(host.prompts[2].hint, u"the street");
  EXPECT_EQ(host.prompts[2].date, 133100000000000000ull);

  // The key is stored only encrypted with the passcode, and its check container opens with it.
  CConfigSQL conf;
  ASSERT_EQ(conf.OpenConfigDB(CString((target / "Data" / "conf").u16string()), FALSE), 1);
  const LONGLONG keyRow = conf.GetLastRowID();
  ASSERT_EQ(keyRow, 1);
  CString encrypted;
  ASSERT_EQ(conf.GetEncryptedEncryptionKey(keyRow, encrypted), 1);
  BOOL tested = FALSE;
  EXPECT_EQ(conf.VerifyEncryptionKey(keyRow, u"Passcode1", &tested), 1);
  EXPECT_TRUE(tested);
  EXPECT_EQ(conf.VerifyEncryptionKey(keyRow, u"Passcode2", &tested), 0);
  conf.CloseConfigDB();
  CString key;
  ASSERT_TRUE(CUtility::DecryptData(u"Passcode1", encrypted, key));
  ASSERT_EQ(key.GetLength(), 31);
  for (int i = 0; i < key.GetLength(); ++i) {
    EXPECT_TRUE((key[i] >= u'0' && key[i] <= u'9') || (key[i] >= u'A' && key[i] <= u'F'));
  }

  const auto rows = ReadConvertedArchive(target, key.str());
  ASSERT_EQ(rows.size(), 3u);
  for (const auto& r : rows) {
    EXPECT_EQ(r.readResult, 1);
    EXPECT_EQ(r.flags & 0x111, 0x111) << "zipped, secured, attachments kept";
    EXPECT_EQ(r.messageSize, static_cast<int>(r.msg.size())) << "not the encrypted container's";
    EXPECT_TRUE(r.summary.empty());
    EXPECT_EQ(r.attachmentRows, 0);
  }
  EXPECT_EQ(ReadConvertedArchive(target, u"0123456789ABCDEF0123456789ABCDE")[0].readResult,
            TAMBER_ERROR_WRONG_PASSWORD);
  EXPECT_EQ(SearchIndex(target, u"albatross").size(), 3u);

  // An independent reader opens the containers with the key, and only with it.
  const std::string sevenZip = FindSevenZip();
  if (sevenZip.empty()) GTEST_SKIP() << "7-Zip is not installed";
  const fs::path container = root.path() / "container.zip";
  WriteContainer(target / "Data" / "1", 1, container);
  EXPECT_EQ(
      RunChild({sevenZip, "t", "-p" + key.ToUtf8(), container.string()}, root.path()).exitCode, 0);
  EXPECT_NE(RunChild({sevenZip, "t", "-pwrong", container.string()}, root.path()).exitCode, 0);
}

// A reader unpacks no more than twice the row's MessageSize (at least 4 MiB, or 64 times the
// container): a big message that deflates to almost nothing must still come out whole.
TEST_F(ConversionRunTest, ABigWellDeflatingMessageStillUnpacks) {
  TestMail big;
  big.subject = u"mostly blank";
  big.body = u"pelican" + std::u16string(5u << 20, u' ');  // 10 MiB of UTF-16
  const std::vector<std::uint8_t> msg = MakeMsgBytes(big);
  AddMail(1, big);

  ASSERT_EQ(Convert().converted, 1);

  const auto rows = ReadConvertedArchive(target, u"");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].messageSize, static_cast<int>(msg.size()));
  EXPECT_EQ(rows[0].readResult, 1);
  EXPECT_EQ(rows[0].msg, msg);
  EXPECT_EQ(SearchIndex(target, u"pelican").size(), 1u);
}

TEST_F(ConversionRunTest, RollsOverAtTheSizeLimitOfTheOptions) {
  // The limit comes from cusoptions.xml as the user's options give it.
  const fs::path custom = root.path() / "cusoptions.xml";
  ASSERT_TRUE(options.SaveCustomOptions(CString(custom.u16string())));
  std::string xml(reinterpret_cast<const char*>(FileBytes(custom).data()),
                  FileBytes(custom).size());
  const auto at = xml.find("m_ullMaxDBFileSize Value=\"");
  ASSERT_NE(at, std::string::npos);
  const auto valueAt = at + std::string("m_ullMaxDBFileSize Value=\"").size();
  xml.replace(valueAt, xml.find('"', valueAt) - valueAt, "60000");
  std::ofstream(custom, std::ios::binary | std::ios::trunc) << xml;
  ASSERT_TRUE(options.LoadCustomOptions(CString(custom.u16string())));
  ASSERT_EQ(options.GetMaxDBFileSize(), 60000u);

  std::mt19937 random(3);
  for (int i = 0; i < 12; ++i) {
    TestMail mail;
    mail.subject = u"word" + U(std::to_string(i)) + u"x";
    for (int c = 0; c < 12000; ++c) mail.body += static_cast<char16_t>(u'a' + random() % 26);
    AddMail(1 + i / 6, mail);
  }
  const RunOutcome outcome = Convert();
  ASSERT_EQ(outcome.result, TAMBER_SUCCESS);
  EXPECT_EQ(outcome.converted, 12);
  const auto files = DatabaseFiles(target);
  EXPECT_GE(files.size(), 3u);
  const auto rows = ReadConvertedArchive(target, u"");
  ASSERT_EQ(rows.size(), 12u);
  for (int i = 0; i < 12; ++i) {
    const auto& r = rows[static_cast<size_t>(i)];
    EXPECT_EQ(r.subject, u"word" + U(std::to_string(i)) + u"x");
    EXPECT_EQ(SearchIndex(target, r.subject),
              std::vector<std::u16string>{U(r.file) + u"." + U(std::to_string(r.id))});
  }
}

// Full output files (a cap on each file while the volume has room): the row goes into the next
// numbered file.
TEST_F(ConversionRunTest, AFullFileRollsOverIntoTheNextNumberedFile) {
  CUtility::SetDeviceFreeSpaceProbe([](const char16_t*) { return 1ull << 40; });
  AddRandomMails(8);
  Builder().Finish();

  CConversionRun::SetOutputPageAllowance(6);
  const RunOutcome outcome = Convert();
  CConversionRun::SetOutputPageAllowance(-1);
  CUtility::SetDeviceFreeSpaceProbe(nullptr);
  EXPECT_EQ(outcome.result, TAMBER_SUCCESS);
  EXPECT_EQ(outcome.converted, 8);
  EXPECT_EQ(outcome.failed, 0);
  EXPECT_GE(DatabaseFiles(target).size(), 3u);
  const auto rows = ReadConvertedArchive(target, u"");
  ASSERT_EQ(rows.size(), 8u);
  for (int i = 0; i < 8; ++i) {
    const auto& r = rows[static_cast<size_t>(i)];
    EXPECT_EQ(r.subject, u"full" + U(std::to_string(i)) + u"x");
    EXPECT_EQ(r.readResult, 1);
    EXPECT_EQ(SearchIndex(target, r.subject),
              std::vector<std::u16string>{U(r.file) + u"." + U(std::to_string(r.id))});
  }
}

std::u16string SystemReason(int error) { return U(std::generic_category().message(error)); }

// A full disk ends the run at once, publishes nothing and is named, with the new folder and the
// system's text for it. The disk is full for the run when even a fresh file takes no row, or when
// a write fails while the volume has less room than the storage layer's bound between a full file
// and a full disk.
TEST_F(ConversionRunTest, AFullDiskEndsTheRunNamingItAndPublishesNothing) {
  AddRandomMails(8);
  Builder().Finish();

  struct Case {
    const char* what;
    unsigned long long freeBytes;  // the room the volume reports
    int pageAllowance;             // the pages each output file may grow by; -1 for no cap
    rlim_t fileSizeLimit;          // the bytes any file may reach; RLIM_INFINITY for no limit
  };
  const std::vector<Case> cases = {
      {"a fresh database file takes no row", 1ull << 40, 0, RLIM_INFINITY},
      {"the database meets the full disk", 1ull << 20, 2, RLIM_INFINITY},
      {"every file meets the full disk", 1ull << 20, -1, 48 * 1024},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(target);
    host = RecordingHost();
    CUtility::SetDeviceFreeSpaceProbe([&c](const char16_t*) { return c.freeBytes; });
    CConversionRun::SetOutputPageAllowance(c.pageAllowance);
    RunOutcome outcome;
    {
      std::optional<FileSizeLimit> limit;
      if (c.fileSizeLimit != RLIM_INFINITY) limit.emplace(c.fileSizeLimit);
      outcome = Convert();
    }
    CConversionRun::SetOutputPageAllowance(-1);
    CUtility::SetDeviceFreeSpaceProbe(nullptr);

    EXPECT_EQ(outcome.result, CConversionRun::kDiskFull);
    EXPECT_EQ(outcome.failed, 1) << "the run ended at the first write the disk refused";
    EXPECT_EQ(platform::ToFsPath(outcome.problemPath), target);
    EXPECT_EQ(outcome.problemReason, SystemReason(ENOSPC));
    EXPECT_TRUE(host.messages.empty()) << "the dialog tells the cause";
    EXPECT_GE(host.hides, 1);
    EXPECT_FALSE(fs::exists(target)) << "no part of an archive to point the options at";
    EXPECT_FALSE(fs::exists(target.string() + ".converting"));
  }
}

// Runs that end early or find nothing: result, what the user was told, and what is left.
TEST_F(ConversionRunTest, EndsEarlyWithItsReasonAndPublishesNothing) {
  TestMail mail;
  Archive1Message secured;
  secured.secured = true;
  secured.password = u"secret";
  AddMail(1, mail);
  AddMail(1, mail, secured);
  AddMail(2, mail);
  AddMail(3, mail);
  Builder().Finish();

  struct Case {
    const char* what;
    std::function<void(ConversionFixture&)> arrange;
    int result;
    std::vector<UINT> messages;
    bool targetLeft;  // the target folder exists afterwards (as it did before)
  };
  // Cases arrange the archive (and the host) of a fresh copy of the fixture's folders.
  const std::vector<Case> cases = {
      {"target not empty",
       [](ConversionFixture& f) {
         fs::create_directories(f.target);
         std::ofstream(f.target / "keep.txt") << "mine";
       },
       CConversionRun::kStoppedByUser,
       {IDS_TARGET_NOT_EMPTY},
       true},
      {"version-1 folder missing",
       [](ConversionFixture& f) { fs::remove_all(f.v1Root); },
       CConversionRun::kStoppedByUser,
       {IDS_SOURCE_EMPTY},
       false},
      {"no database 1",
       [](ConversionFixture& f) { fs::remove(f.v1Root / "Data" / "1"); },
       TAMBER_ERROR_NO_DATA,
       {},
       false},
      {"cancel in the first file's prompt",
       [](ConversionFixture& f) {
         f.host.answers = {{IDCANCEL, u""}};
       },
       CConversionRun::kStoppedByUser,
       {},
       false},
  };
  const fs::path pristine = root.path() / "pristine";
  fs::copy(root.path() / "v1", pristine, fs::copy_options::recursive);
  for (const Case& c : cases) {
    fs::remove_all(root.path() / "v1");
    fs::remove_all(target);
    fs::copy(pristine, root.path() / "v1", fs::copy_options::recursive);
    host = RecordingHost();
    c.arrange(*this);
    const RunOutcome outcome = Convert();
    EXPECT_EQ(outcome.result, c.result) << c.what;
    EXPECT_EQ(host.messages, c.messages) << c.what;
    EXPECT_EQ(fs::exists(target), c.targetLeft) << c.what;
    EXPECT_FALSE(fs::exists(target.string() + ".converting")) << c.what;
    if (c.result == CConversionRun::kStoppedByUser) {
      EXPECT_GE(host.hides, 1) << c.what;
    }
  }
}

// What a conversion killed half-way leaves: its staging folder, made as the converter makes it,
// with a database half written.
void LeaveKilledConversion(const fs::path& target) {
  CArchiveStaging staging(CString(target.u16string()));
  ASSERT_EQ(staging.Prepare(), CArchiveStaging::Prepared::Ready);
  fs::create_directories(target.string() + ".converting/Data");
  std::ofstream(target.string() + ".converting/Data/1") << "half written";
}

const std::vector<std::uint8_t> kMine{'m', 'i', 'n', 'e'};

TEST_F(ConversionRunTest, IgnoredAndEmptyAndLeftoverCases) {
  TestMail mail;
  mail.body = u"heron";
  Archive1Message secured;
  secured.secured = true;
  secured.password = u"secret";
  AddMail(1, mail, secured);
  AddMail(1, mail);
  Builder().Finish();
  fs::remove(v1Root / "Data" / "conf");  // an old archive without its configuration
  // What a killed conversion left behind is thrown away.
  LeaveKilledConversion(target);
  host.answers = {{IDIGNORE, u""}};

  const RunOutcome outcome = Convert();

  EXPECT_EQ(outcome.result, TAMBER_SUCCESS);
  EXPECT_EQ(outcome.converted, 1);
  EXPECT_EQ(outcome.failed, 1) << "the ignored message is not converted, and says so";
  ASSERT_EQ(host.prompts.size(), 1u);
  EXPECT_TRUE(host.prompts[0].hint.empty());
  EXPECT_FALSE(fs::exists(v1Root / "Data" / "conf")) << "read only: never created";
  EXPECT_EQ(ReadConvertedArchive(target, u"").size(), 1u);
  EXPECT_EQ(SearchIndex(target, u"heron").size(), 1u);
}

// Only a staging folder that the converter made is ever removed: anything else of that name (the
// user's folder, file or link) stays as it is and the run is refused, naming it.
TEST_F(ConversionRunTest, TheStagingFolderIsRemovedOnlyWhenTheConverterMadeIt) {
  TestMail mail;
  mail.body = u"plover";
  AddMail(1, mail);
  Builder().Finish();
  const fs::path staging = target.string() + ".converting";
  const fs::path mine = root.path() / "mine";

  struct Case {
    const char* what;
    std::function<void()> arrange;
    bool converted;
  };
  const std::vector<Case> cases = {
      {"the user's folder of that name",
       [&] {
         fs::create_directories(staging / "Data");
         std::ofstream(staging / "Data" / "1") << "mine";
       },
       false},
      {"the user's empty-looking folder holding only a hidden file",
       [&] {
         fs::create_directories(staging);
         std::ofstream(staging / ".notes") << "mine";
       },
       false},
      {"the user's file of that name", [&] { std::ofstream(staging) << "mine"; }, false},
      {"a link of that name to the user's folder",
       [&] { fs::create_directory_symlink(mine, staging); }, false},
      {"an empty folder (a conversion killed before it marked its folder)",
       [&] { fs::create_directories(staging); }, true},
      {"what a conversion killed half-way left", [&] { LeaveKilledConversion(target); }, true},
  };
  for (const Case& c : cases) {
    fs::remove_all(target);
    fs::remove_all(staging);
    fs::remove_all(mine);
    fs::create_directories(mine);
    std::ofstream(mine / "keep.txt") << "mine";
    host = RecordingHost();
    c.arrange();
    std::map<fs::path, std::vector<std::uint8_t>> before;
    if (fs::is_directory(fs::symlink_status(staging))) before = FilesUnder(staging);

    const RunOutcome outcome = Convert();

    EXPECT_TRUE(host.messages.empty()) << c.what << ": the dialog tells the cause";
    EXPECT_EQ(FileBytes(mine / "keep.txt"), kMine) << c.what;
    if (c.converted) {
      EXPECT_EQ(outcome.result, TAMBER_SUCCESS) << c.what;
      EXPECT_EQ(SearchIndex(target, u"plover").size(), 1u) << c.what;
      EXPECT_FALSE(fs::exists(staging)) << c.what;
      for (const auto& entry : fs::recursive_directory_iterator(target)) {
        EXPECT_NE(entry.path().filename().string().front(), '.')
            << c.what << ": the new archive carries nothing of the converter's own";
      }
    } else {
      EXPECT_EQ(outcome.result, CConversionRun::kStagingNotOurs) << c.what;
      EXPECT_EQ(platform::ToFsPath(outcome.problemPath), staging) << c.what;
      EXPECT_TRUE(fs::exists(fs::symlink_status(staging))) << c.what << ": left as it was";
      if (fs::is_directory(fs::symlink_status(staging))) {
        EXPECT_EQ(FilesUnder(staging), before) << c.what;
      }
      EXPECT_FALSE(fs::exists(target)) << c.what;
    }
  }
}

// A run killed just after its publishing rename leaves the new archive with the converter's mark
// in it: the next run removes that mark and nothing else, and asks for another folder as for any
// folder that holds something.
TEST_F(ConversionRunTest, TheNextRunRemovesTheMarkThatAKillJustAfterPublishingLeft) {
  AddMail(1, TestMail{});
  Builder().Finish();
  LeaveKilledConversion(target);
  fs::rename(target.string() + ".converting", target);
  std::ofstream(target / ".notes") << "mine";

  const RunOutcome outcome = Convert();

  EXPECT_EQ(outcome.result, CConversionRun::kStoppedByUser);
  EXPECT_EQ(host.messages, std::vector<UINT>{IDS_TARGET_NOT_EMPTY});
  std::vector<fs::path> left;
  for (const auto& entry : fs::directory_iterator(target)) left.push_back(entry.path().filename());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<fs::path>{".notes", "Data"}));
  EXPECT_EQ(FileBytes(target / ".notes"), kMine);
  EXPECT_TRUE(fs::exists(target / "Data" / "1"));
}

// A new folder that is a link gets the archive in the folder the link names (what the user sees
// through the link), and the link stays. A link whose chain does not end names no folder: the
// run is refused, naming it, and the link stays as it is.
TEST_F(ConversionRunTest, ANewFolderThatIsALinkGetsTheArchiveInTheFolderItNames) {
  TestMail mail;
  mail.body = u"grebe";
  AddMail(1, mail);
  Builder().Finish();
  const fs::path chosen = root.path() / "chosen";
  const fs::path via = root.path() / "via";

  struct Case {
    const char* what;
    std::function<void()> arrange;  // makes the new folder a link
    bool converted;
  };
  const std::vector<Case> cases = {
      {"a link to an empty folder",
       [&] {
         fs::create_directories(chosen);
         fs::create_directory_symlink(chosen, target);
       },
       true},
      {"a relative link to a link to an empty folder",
       [&] {
         fs::create_directories(chosen);
         fs::create_directory_symlink("chosen", via);
         fs::create_directory_symlink("via", target);
       },
       true},
      {"a link to a folder not made yet", [&] { fs::create_directory_symlink(chosen, target); },
       true},
      {"a link in a loop",
       [&] {
         fs::create_directory_symlink("via", target);
         fs::create_directory_symlink(target.filename(), via);
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const fs::path& path : {target, chosen, via}) fs::remove_all(path);
    host = RecordingHost();
    c.arrange();

    const RunOutcome outcome = Convert();

    EXPECT_TRUE(fs::is_symlink(target)) << "the link stays a link";
    for (const auto& entry : fs::directory_iterator(root.path())) {
      EXPECT_EQ(entry.path().string().find(".converting"), std::string::npos) << entry.path();
    }
    if (c.converted) {
      EXPECT_EQ(outcome.result, TAMBER_SUCCESS);
      EXPECT_EQ(SearchIndex(chosen, u"grebe").size(), 1u);
      EXPECT_EQ(ReadConvertedArchive(chosen, u"").size(), 1u);
    } else {
      EXPECT_EQ(outcome.result, CConversionRun::kNotPublished);
      EXPECT_EQ(platform::ToFsPath(outcome.problemPath), target);
      EXPECT_EQ(outcome.problemReason, SystemReason(ELOOP));
      EXPECT_FALSE(fs::exists(chosen));
    }
  }
}

// A run that makes no new archive says which cause it was, with the folder or file and the
// system's reason; none of them passes for unreadable version-1 files.
TEST_F(ConversionRunTest, EachCauseOfAFailedRunHasItsOwnResult) {
  TestMail mail;
  Archive1Message secured;
  secured.secured = true;
  secured.password = u"secret";
  AddMail(1, mail);
  AddMail(1, mail, secured);
  Builder().Finish();
  const fs::path newArchive = target;

  struct Case {
    const char* what;
    std::function<void()> arrange;
    int result;
    std::function<fs::path()> problemPath;
    int reason;  // the system's error number the reason is the text of
  };
  const std::vector<Case> cases = {
      {"the new folder lies under a file",
       [&] {
         std::ofstream(root.path() / "a file") << "x";
         target = root.path() / "a file" / "new archive";
       },
       CConversionRun::kStagingNotMade, [&] { return fs::path(target.string() + ".converting"); },
       ENOTDIR},
      {"the new archive's database cannot be made",
       [&] {
         CConversionRun::SetStagingHook([](const CString& staging) {
           fs::create_directories(platform::ToFsPath(staging.str()) / "Data" / "1");
         });
       },
       CConversionRun::kOutputNotOpened,
       [&] { return fs::path(target.string() + ".converting") / "Data" / "1"; }, EISDIR},
      {"the new folder was filled while the run went on",
       [&] {
         host.onPrompt = [&] {
           fs::create_directories(target);
           std::ofstream(target / "keep.txt") << "mine";
         };
       },
       CConversionRun::kNotPublished, [&] { return target; }, ENOTEMPTY},
  };
  for (const Case& c : cases) {
    target = newArchive;
    fs::remove_all(target);
    host = RecordingHost();
    host.answers = {{IDOK, u"secret"}};
    c.arrange();

    const RunOutcome outcome = Convert();
    CConversionRun::SetStagingHook(nullptr);

    EXPECT_EQ(outcome.result, c.result) << c.what;
    EXPECT_EQ(platform::ToFsPath(outcome.problemPath), c.problemPath()) << c.what;
    EXPECT_EQ(outcome.problemReason, SystemReason(c.reason)) << c.what;
    EXPECT_TRUE(host.messages.empty()) << c.what << ": the dialog tells the cause";
    EXPECT_FALSE(fs::exists(target.string() + ".converting")) << c.what;
    EXPECT_FALSE(fs::exists(target / "Data")) << c.what << ": no new archive";
  }
  EXPECT_EQ(FileBytes(newArchive / "keep.txt"), kMine) << "the user's file stays";
}

TEST_F(ConversionRunTest, AnArchiveWithoutRowsConvertsToAnEmptyArchive) {
  TestMail mail;
  const auto id = AddMail(1, mail);
  Builder().Finish();
  ExecOnDatabase(Builder().Database(1),
                 ("DELETE FROM TBWMessages WHERE MessageID = " + std::to_string(id)).c_str());
  const RunOutcome outcome = Convert();
  EXPECT_EQ(outcome.result, TAMBER_SUCCESS);
  EXPECT_EQ(outcome.converted, 0);
  EXPECT_EQ(host.progress, std::vector<UINT>{100});
  EXPECT_EQ(DatabaseFiles(target), std::vector<std::string>{"1"});
}

// Damaged version-1 databases: what cannot be read is counted, an archive without a single readable
// file is not made, and the version-1 archive stays as it was.
TEST_F(ConversionRunTest, DamagedDatabasesAreCountedAndNeverPassForWhole) {
  // Two files of six messages each, large enough to span many pages.
  for (int database : {1, 2}) {
    for (int i = 0; i < 6; ++i) {
      TestMail mail;
      mail.subject = U("file " + std::to_string(database) + " message " + std::to_string(i));
      mail.body = std::u16string(6000, static_cast<char16_t>(u'a' + i));
      Archive1Message row;
      row.zipped = i % 2 == 0;
      AddMail(database, mail, row);
    }
  }
  Builder().Finish();
  const fs::path pristine = root.path() / "pristine";
  fs::copy(root.path() / "v1", pristine, fs::copy_options::recursive);

  const auto file = [this](int n) { return v1Root / "Data" / std::to_string(n); };
  struct Case {
    const char* what;
    std::function<void()> damage;
    int result;
    int converted;
    int unreadFiles;
  };
  const std::vector<Case> cases = {
      {"second file truncated to half", [&] { TruncateToHalf(file(2)); }, TAMBER_SUCCESS, 6, 1},
      {"second file random bytes", [&] { FillWithRandomBytes(file(2)); }, TAMBER_SUCCESS, 6, 1},
      {"first file random bytes", [&] { FillWithRandomBytes(file(1)); }, TAMBER_SUCCESS, 6, 1},
      {"second file emptied", [&] { MakeEmpty(file(2)); }, TAMBER_SUCCESS, 6, 1},
      {"every file truncated to half",
       [&] {
         TruncateToHalf(file(1));
         TruncateToHalf(file(2));
       },
       CConversionRun::kNothingReadable, 0, 2},
      {"every file random bytes",
       [&] {
         FillWithRandomBytes(file(1));
         FillWithRandomBytes(file(2));
       },
       CConversionRun::kNothingReadable, 0, 2},
  };
  for (const Case& c : cases) {
    fs::remove_all(root.path() / "v1");
    fs::remove_all(target);
    fs::copy(pristine, root.path() / "v1", fs::copy_options::recursive);
    c.damage();
    const auto before = FilesUnder(v1Root);
    host = RecordingHost();

    const RunOutcome outcome = Convert();

    EXPECT_EQ(outcome.result, c.result) << c.what;
    EXPECT_EQ(outcome.converted, c.converted) << c.what;
    EXPECT_EQ(outcome.failed, 0) << c.what;
    EXPECT_EQ(outcome.unreadFiles, c.unreadFiles) << c.what;
    EXPECT_TRUE(host.messages.empty()) << c.what << ": the dialog tells the counts";
    EXPECT_EQ(FilesUnder(v1Root), before) << c.what << ": the version-1 archive is only read";
    EXPECT_FALSE(fs::exists(target.string() + ".converting")) << c.what;
    if (c.result == TAMBER_SUCCESS) {
      // Every message of the readable file, nothing from the damaged one.
      EXPECT_EQ(ReadConvertedArchive(target, u"").size(), 6u) << c.what;
    } else {
      EXPECT_FALSE(fs::exists(target)) << c.what << ": no archive to point the options at";
    }
  }
}

// What a version-1 client killed inside a transaction leaves: |sql| ran without its commit, so
// the file holds some of the transaction's pages and "<file>-journal" the pages as they were.
void LeaveHotJournal(const fs::path& file, const std::string& sql) {
  const std::vector<std::uint8_t> committed = FileBytes(file);
  const fs::path journal = file.string() + "-journal";
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  // A cache of a few pages spills the transaction into the file before its commit, as a client
  // writing a large batch does.
  ASSERT_EQ(
      sqlite3_exec(db, ("PRAGMA cache_size = 2; BEGIN; " + sql).c_str(), nullptr, nullptr, nullptr),
      SQLITE_OK)
      << sqlite3_errmsg(db);
  const std::vector<std::uint8_t> killedFile = FileBytes(file);
  const std::vector<std::uint8_t> killedJournal = FileBytes(journal);
  sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  ASSERT_NE(killedFile, committed) << file << ": the transaction never reached the file";
  ASSERT_FALSE(killedJournal.empty());
  for (const auto& [path, bytes] : {std::pair{file, killedFile}, std::pair{journal, killedJournal}})
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

// The converter's own folders of copies in the private temporary folder.
std::vector<fs::path> CopyFolders() {
  std::vector<fs::path> folders;
  for (const auto& entry : fs::directory_iterator(platform::PrivateTempFolder()))
    if (entry.path().filename().string().rfind("MIG", 0) == 0) folders.push_back(entry.path());
  return folders;
}

// A client killed inside a transaction leaves a hot journal beside a sound file: the converter
// reads the file as the journal's roll-back leaves it, in a private copy that goes with the run,
// and leaves every version-1 file as it was. Only a file still damaged after that is unreadable.
TEST_F(ConversionRunTest, AHotJournalIsRolledBackInAPrivateCopyAndTheVersion1FilesStayAsTheyWere) {
  const auto password = Builder().AddPassword(u"HOST\\user", u"the first pet", 5);
  std::vector<std::u16string> expected;
  for (int database : {1, 2}) {
    for (int i = 0; i < 3; ++i) {
      TestMail mail;
      mail.subject = U("file " + std::to_string(database) + " message " + std::to_string(i));
      mail.body = std::u16string(6000, static_cast<char16_t>(u'a' + i));
      Archive1Message row;
      // The second file's messages are secured: the run asks with the hint of "conf".
      row.secured = database == 2;
      row.password = u"pässwort";
      row.passwordID = password;
      AddMail(database, mail, row);
      expected.push_back(mail.subject);
    }
  }
  Builder().Finish();
  const fs::path pristine = root.path() / "pristine";
  fs::copy(root.path() / "v1", pristine, fs::copy_options::recursive);
  const auto file = [this](const char* name) { return v1Root / "Data" / name; };
  const std::string halfWritten =
      "UPDATE TBWMessages SET Subject = 'half-written', MessageData = zeroblob(100000);";

  struct Case {
    const char* what;
    std::function<void()> kill;
    int converted;
    int unreadFiles;
  };
  const std::vector<Case> cases = {
      {"hot journal of the first file", [&] { LeaveHotJournal(file("1"), halfWritten); }, 6, 0},
      {"hot journal of conf",
       [&] {
         LeaveHotJournal(file("conf"),
                         "UPDATE TBWPasswordsHistory SET Hint = 'half-written';"
                         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                         "WHERE i < 200) INSERT INTO TBWPasswordsHistory(Hint) "
                         "SELECT zeroblob(2000) FROM n;");
       },
       6, 0},
      {"hot journal of the second file, its committed pages cut to half after the kill",
       [&] {
         // Rows appended: the journal holds only the few pages the new rows changed.
         const auto committedSize = fs::file_size(file("2"));
         LeaveHotJournal(file("2"),
                         "INSERT INTO TBWMessages(Subject, MessageData) "
                         "SELECT 'half-written', zeroblob(100000) FROM TBWMessages;");
         fs::resize_file(file("2"), committedSize / 2);
       },
       3, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(root.path() / "v1");
    fs::remove_all(target);
    fs::copy(pristine, root.path() / "v1", fs::copy_options::recursive);
    c.kill();
    const auto before = FilesUnder(v1Root);
    host = RecordingHost();
    host.answers = {{IDOK, u"pässwort"}};
    std::vector<fs::path> copiesDuringRun;
    host.onPrompt = [&] {
      copiesDuringRun = CopyFolders();
      for (const fs::path& folder : copiesDuringRun) ExpectPrivate(folder);
    };

    const RunOutcome outcome = Convert();

    EXPECT_EQ(outcome.result, TAMBER_SUCCESS);
    EXPECT_EQ(outcome.converted, c.converted);
    EXPECT_EQ(outcome.failed, 0);
    EXPECT_EQ(outcome.unreadFiles, c.unreadFiles);
    if (c.unreadFiles == 0) {
      ASSERT_EQ(host.prompts.size(), 1u);
      EXPECT_EQ(host.prompts[0].hint, u"the first pet") << "the committed hint";
      EXPECT_EQ(copiesDuringRun.size(), 1u) << "the run reads a copy";
      std::vector<std::u16string> subjects;
      for (const auto& row : ReadConvertedArchive(target, u"")) subjects.push_back(row.subject);
      std::sort(subjects.begin(), subjects.end());
      EXPECT_EQ(subjects, expected);
    }
    EXPECT_EQ(FilesUnder(v1Root), before) << "the version-1 files, journals included, stay";
    EXPECT_TRUE(CopyFolders().empty()) << "the copies go with the run";
  }
}

}  // namespace
}  // namespace tamber::test
