// Messages written here open with independent readers of the format: olefile (Debian's
// python3-olefile) lists the expected streams and msgconvert (libemail-outlook-message-perl) turns
// them into mail with the right subject and body. Skipped when the set-up script has not installed
// those tools.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "Platform/Mapi/MapiUtil.h"
#include "Platform/Mapi/MsgSession.h"
#include "Platform/Ole/StgApi.h"
#include "Platform/Win32/GlobalMemory.h"
#include "tests/Support/TestRoot.h"

// Builds one message through the MAPI interfaces, saves it once in a memory-backed storage and
// once straight to a file, and has outside programs read both results. The fixture's SetUp runs
// both savers, which share BuildMessage, before each test. The tests start their tools through
// RunProcess and judge the captured exit code and output. Tool runs share one scratch output file
// that each started run overwrites, so they must follow one another.
extern char** environ;

namespace {

using platform::ComPtr;
namespace fs = std::filesystem;

// The mail test repeats this subject and the body's sentences as narrow literals, so a change here
// has to be made there too.
constexpr char16_t kSubject[] = u"Quarterly archive report";
constexpr char16_t kBody[] = u"The archive holds 1234 messages.\r\nNothing was lost.\r\n";

struct ProcessResult {
  // Stays -1 when the program could not be started, and is also -1 when a signal ended it.
  int exitCode = -1;
  std::string output;  // stdout and stderr together
};

// Runs `argv` (argv[0] looked up in PATH) without a shell, its output caught in `outputFile`.
ProcessResult RunProcess(const std::vector<std::string>& argv, const fs::path& outputFile) {
  // The pointers borrow the strings in `argv`, which outlives the call. The list ends in a null
  // pointer because posix_spawnp finds the end of the arguments that way.
  std::vector<char*> args;
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child carries out these actions in the order they were added: standard output must already
  // point to the file when it is duplicated onto standard error, or error text would go to the
  // parent's output.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputFile.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  // A tool that reads its input meets end of file at once instead of waiting on the test runner's
  // terminal.
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  ProcessResult result;
  pid_t pid = 0;
  int error = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawnp returns the error number itself. Returning here leaves the output empty, so text
  // from an earlier run in the same file is not taken for this one's.
  if (error != 0) return result;
  int status = 0;
  // A signal can interrupt the wait before the child ends; only that case is retried.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  // Read only after the wait, when the child has finished writing.
  std::ifstream file(outputFile, std::ios::binary);
  result.output.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  return result;
}

// Lists every stream of a compound file, one path a line ("storage/stream").
constexpr char kListStreams[] =
    "import sys, olefile\n"
    "ole = olefile.OleFileIO(sys.argv[1])\n"
    "for entry in ole.listdir(streams=True, storages=False):\n"
    "    print('/'.join(entry))\n";

// A Python with olefile: Debian's own first (the package installs there), then the one in PATH.
std::string PythonWithOlefile(const fs::path& scratch) {
  for (std::string python : {"/usr/bin/python3", "python3"}) {
    // A missing interpreter and a failed import both give a non-zero code, so either one moves on
    // to the next candidate.
    if (RunProcess({python, "-c", "import olefile"}, scratch).exitCode == 0) return python;
  }
  // An empty result tells the caller to skip the test.
  return {};
}

// `tag` must be of a Unicode string type, since the value goes into `lpszW`. A failed ASSERT
// returns from this helper only, so BuildMessage carries on; the fixture notices the failure
// afterwards.
void SetText(IMAPIProp* object, ULONG tag, const char16_t* text) {
  SPropValue value{};
  value.ulPropTag = tag;
  value.Value.lpszW = const_cast<LPWSTR>(text);
  ASSERT_EQ(object->SetProps(1, &value, nullptr), S_OK);
}

void SetLong(IMAPIProp* object, ULONG tag, LONG number) {
  SPropValue value{};
  value.ulPropTag = tag;
  value.Value.l = number;
  ASSERT_EQ(object->SetProps(1, &value, nullptr), S_OK);
}

// A message with text, two recipients, a file attachment, an embedded message and a named
// property, saved into `storage`.
void BuildMessage(IStorage* storage) {
  ComPtr<IMessage> message;
  ASSERT_EQ(OpenIMsgOnIStg(nullptr, MAPIAllocateBuffer, MAPIAllocateMore, MAPIFreeBuffer,
                           MAPIGetDefaultMalloc(), nullptr, storage, nullptr, 0, 0, message.Out()),
            S_OK);
  ASSERT_EQ(WriteClassStg(storage, CLSID_MailMessage), S_OK);
  SetText(message.get(), PR_MESSAGE_CLASS_W, u"IPM.Note");
  SetText(message.get(), PR_SUBJECT_W, kSubject);
  SetText(message.get(), PR_BODY_W, kBody);
  SetText(message.get(), PR_SENDER_NAME_W, u"Archive Robot");
  SetText(message.get(), PR_SENDER_EMAIL_ADDRESS_W, u"robot@example.com");
  SetLong(message.get(), PR_MESSAGE_FLAGS, 1);
  // The client keeps these in step with the recipients; readers take the header lines from them.
  SetText(message.get(), PR_DISPLAY_TO_W, u"Jane Doe");
  SetText(message.get(), PR_DISPLAY_CC_W, u"John Roe");

  MAPINAMEID name{const_cast<GUID*>(&PS_PUBLIC_STRINGS), MNID_STRING, {}};
  name.Kind.lpwstrName = const_cast<LPWSTR>(u"TamberArchiveId");
  LPMAPINAMEID names[] = {&name};
  LPSPropTagArray tags = nullptr;
  // MAPI_CREATE has an ID assigned if the name has none yet.
  ASSERT_EQ(message->GetIDsFromNames(1, names, MAPI_CREATE, &tags), S_OK);
  // Only the ID is taken from the returned tag; the string type is put in here, because a name
  // lookup does not settle the type.
  SetText(message.get(), PROP_TAG(PT_UNICODE, PROP_ID(tags->aulPropTag[0])), u"A-42");
  MAPIFreeBuffer(tags);

  SPropValue to[4]{}, cc[4]{};
  const std::pair<SPropValue*, std::pair<const char16_t*, const char16_t*>> people[] = {
      {to, {u"Jane Doe", u"jane@example.com"}}, {cc, {u"John Roe", u"john@example.com"}}};
  // Fills the three text columns and the recipient type's tag for both rows; the type's value
  // differs per row and is set after the loop.
  for (const auto& [row, who] : people) {
    row[0].ulPropTag = PR_DISPLAY_NAME_W;
    row[0].Value.lpszW = const_cast<LPWSTR>(who.first);
    row[1].ulPropTag = PR_EMAIL_ADDRESS_W;
    row[1].Value.lpszW = const_cast<LPWSTR>(who.second);
    row[2].ulPropTag = PR_ADDRTYPE_W;
    row[2].Value.lpszW = const_cast<LPWSTR>(u"SMTP");
    row[3].ulPropTag = PR_RECIPIENT_TYPE;
  }
  to[3].Value.l = MAPI_TO;
  cc[3].Value.l = MAPI_CC;
  ADRLIST list{1, {{0, 4, to}}};
  ASSERT_EQ(message->ModifyRecipients(MODRECIP_ADD, &list), S_OK);
  // Added second, so this recipient is expected under #00000001, where the stream test looks for
  // its address.
  ADRLIST second{1, {{0, 4, cc}}};
  ASSERT_EQ(message->ModifyRecipients(MODRECIP_ADD, &second), S_OK);

  ComPtr<IAttach> file;
  ULONG number = 0;
  // Created before the embedded message, which gives it number 0 in the expected stream names.
  ASSERT_EQ(message->CreateAttach(nullptr, 0, &number, file.Out()), S_OK);
  SetLong(file.get(), PR_ATTACH_METHOD, ATTACH_BY_VALUE);
  SetText(file.get(), PR_ATTACH_LONG_FILENAME_W, u"numbers.txt");
  SetText(file.get(), PR_ATTACH_FILENAME_W, u"numbers.txt");
  std::uint8_t content[] = {'1', '2', '3', '\n'};
  SPropValue data{};
  data.ulPropTag = PR_ATTACH_DATA_BIN;
  data.Value.bin = {sizeof content, content};
  ASSERT_EQ(file->SetProps(1, &data, nullptr), S_OK);
  ASSERT_EQ(file->SaveChanges(0), S_OK);

  ComPtr<IAttach> attach;
  ASSERT_EQ(message->CreateAttach(nullptr, 0, &number, attach.Out()), S_OK);
  SetLong(attach.get(), PR_ATTACH_METHOD, ATTACH_EMBEDDED_MSG);
  SetText(attach.get(), PR_DISPLAY_NAME_W, u"Forwarded");
  ComPtr<IUnknown> inner;
  // MAPI_CREATE makes the inner message, as the new attachment has none yet.
  ASSERT_EQ(attach->OpenProperty(PR_ATTACH_DATA_OBJ, &IID_IMessage, 0, MAPI_CREATE | MAPI_MODIFY,
                                 inner.Out()),
            S_OK);
  // The cast is valid because IID_IMessage was asked for. `inner` keeps the reference, so
  // `embedded` must not be released.
  auto* embedded = static_cast<IMessage*>(inner.get());
  SetText(embedded, PR_MESSAGE_CLASS_W, u"IPM.Note");
  SetText(embedded, PR_SUBJECT_W, u"Forwarded note");
  SetText(embedded, PR_BODY_W, u"Inner body\r\n");
  // Saving goes from the inside out: embedded message, attachment, outer message, then the
  // storage. Each save hands its changes only to the level above, so a skipped or reordered step
  // would lose content.
  ASSERT_EQ(embedded->SaveChanges(0), S_OK);
  ASSERT_EQ(attach->SaveChanges(0), S_OK);
  ASSERT_EQ(message->SaveChanges(KEEP_OPEN_READWRITE), S_OK);
  // The memory storage is opened transacted, so its changes reach the underlying bytes only with
  // this commit.
  ASSERT_EQ(storage->Commit(STGC_DEFAULT), S_OK);
}

// The message saved on a global memory block, its bytes written out as they are.
void SaveThroughMemory(const fs::path& path) {
  ComPtr<ILockBytes> bytes;
  // TRUE ties the block's life to `bytes`, so its content must be copied out before that reference
  // goes.
  ASSERT_EQ(CreateILockBytesOnHGlobal(nullptr, TRUE, bytes.Out()), S_OK);
  ComPtr<IStorage> storage;
  ASSERT_EQ(StgCreateDocfileOnILockBytes(
                bytes.get(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_TRANSACTED,
                0, storage.Out()),
            S_OK);
  BuildMessage(storage.get());
  HGLOBAL block = nullptr;
  // Asked for after the build, since a block that grows may get a different handle.
  ASSERT_EQ(GetHGlobalFromILockBytes(bytes.get(), &block), S_OK);
  auto* data = static_cast<const char*>(GlobalLock(block));
  ASSERT_NE(data, nullptr);
  // The temporary stream closes at the end of this statement, so the file is complete before a
  // tool opens it.
  std::ofstream(path, std::ios::binary)
      .write(data, static_cast<std::streamsize>(GlobalSize(block)));
  GlobalUnlock(block);
}

void SaveToFile(const fs::path& path) {
  ComPtr<IStorage> storage;
  std::u16string name = path.u16string();
  ASSERT_EQ(StgCreateStorageEx(name.c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE,
                               STGFMT_STORAGE, 0, nullptr, nullptr, IID_IStorage,
                               reinterpret_cast<void**>(storage.Out())),
            S_OK);
  // `storage` is released on return, which closes the file before the readers need it.
  BuildMessage(storage.get());
}

class MsgInteropTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const auto& [name, save] :
         {std::pair{"memory.msg", &SaveThroughMemory}, std::pair{"file.msg", &SaveToFile}}) {
      m_files.push_back(m_root.path() / name);
      save(m_files.back());
      // A failed ASSERT inside a saver only leaves that function. This check stops SetUp too, and
      // the test body is then not run on a half-written file.
      ASSERT_FALSE(HasFatalFailure());
    }
  }

  fs::path Scratch() const { return m_root.path() / "output.txt"; }

  tamber::test::TestRoot m_root;
  std::vector<fs::path> m_files;
};

TEST_F(MsgInteropTest, OlefileListsTheExpectedStreams) {
  std::string python = PythonWithOlefile(Scratch());
  if (python.empty()) GTEST_SKIP() << "python3-olefile is not installed (scripts/setup.sh)";
  // These are required streams, not the full list; extra ones pass. The eight hex digits are
  // property ID and type: 0037001F is property 0x0037 as Unicode text (0x001F). Property 0x3701
  // appears as 37010102, the file's binary data, and as 3701000D, a storage holding the embedded
  // message.
  const std::set<std::string> expected = {
      "__properties_version1.0",
      "__substg1.0_001A001F",  // message class
      "__substg1.0_0037001F",  // subject
      "__substg1.0_1000001F",  // body
      "__nameid_version1.0/__substg1.0_00020102",
      "__nameid_version1.0/__substg1.0_00030102",
      "__nameid_version1.0/__substg1.0_00040102",
      "__recip_version1.0_#00000000/__properties_version1.0",
      "__recip_version1.0_#00000000/__substg1.0_3001001F",
      "__recip_version1.0_#00000001/__substg1.0_3003001F",
      "__attach_version1.0_#00000000/__properties_version1.0",
      "__attach_version1.0_#00000000/__substg1.0_37010102",
      "__attach_version1.0_#00000000/__substg1.0_3707001F",
      "__attach_version1.0_#00000001/__properties_version1.0",
      "__attach_version1.0_#00000001/__substg1.0_3701000D/__properties_version1.0",
      "__attach_version1.0_#00000001/__substg1.0_3701000D/__substg1.0_0037001F",
  };
  for (const auto& file : m_files) {
    ProcessResult listed = RunProcess({python, "-c", kListStreams, file.string()}, Scratch());
    ASSERT_EQ(listed.exitCode, 0) << listed.output;
    std::set<std::string> streams;
    std::istringstream lines(listed.output);
    for (std::string line; std::getline(lines, line);) streams.insert(line);
    for (const auto& stream : expected) {
      // EXPECT keeps the loop going, so one run reports every missing stream.
      EXPECT_TRUE(streams.count(stream)) << file.filename() << " lacks " << stream << "\n"
                                         << listed.output;
    }
  }
}

TEST_F(MsgInteropTest, MsgconvertMakesMailWithSubjectAndBody) {
  // Its help exits non-zero; what matters is that it starts and its Perl modules load.
  if (RunProcess({"msgconvert", "--help"}, Scratch()).output.find("Usage:") == std::string::npos) {
    // A program that cannot be started gives empty output, which also ends up here.
    GTEST_SKIP() << "msgconvert is not usable (libemail-outlook-message-perl, scripts/setup.sh)";
  }
  for (const auto& file : m_files) {
    // The name follows the input, memory.msg giving memory.eml, so the two conversions do not
    // share an output file.
    fs::path eml = m_root.path() / (file.stem().string() + ".eml");
    ProcessResult converted =
        RunProcess({"msgconvert", "--outfile", eml.string(), file.string()}, Scratch());
    ASSERT_EQ(converted.exitCode, 0) << converted.output;
    std::ifstream in(eml, std::ios::binary);
    std::string mail{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // The leading newline ties the match to the start of a header line.
    EXPECT_NE(mail.find("\nSubject: Quarterly archive report"), std::string::npos) << mail;
    // The body's two sentences are looked for separately, so the check does not depend on how the
    // converter writes line ends.
    EXPECT_NE(mail.find("The archive holds 1234 messages."), std::string::npos) << mail;
    EXPECT_NE(mail.find("Nothing was lost."), std::string::npos) << mail;
    // The addresses come from the recipient table, matched by display name.
    EXPECT_NE(mail.find("\nTo: Jane Doe <jane@example.com>"), std::string::npos) << mail;
    EXPECT_NE(mail.find("\nCc: John Roe <john@example.com>"), std::string::npos) << mail;
    EXPECT_NE(mail.find("numbers.txt"), std::string::npos) << mail;
    // The embedded message's subject shows that the nested content was carried over too.
    EXPECT_NE(mail.find("Forwarded note"), std::string::npos) << mail;
  }
}

}  // namespace
