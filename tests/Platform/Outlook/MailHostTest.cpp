// The host program tamber-mailhost run as a child process: a profile it makes and fills with a
// copy of the corpus reopens in another process with every property equal, and wrong commands
// end with a clear sentence and a non-zero exit.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "Platform/Mapi/MapiSession.h"
#include "Platform/Mapi/MsgFileIo.h"
#include "Platform/Mapi/StoreMessage.h"
#include "tests/Support/TestRoot.h"

extern char** environ;

namespace platform::outlook {
namespace {
namespace fs = std::filesystem;
using namespace platform::mapi;

struct RunResult {
  int exitCode = -1;
  std::string out, err;
};

class MailHostTest : public ::testing::Test {
 protected:
  // Runs the host with `args` (no shell), its output caught in files of the test root.
  RunResult Run(std::vector<std::string> args) {
    args.insert(args.begin(), TAMBER_MAILHOST_PATH);
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    fs::path outFile = root.path() / "host.out", errFile = root.path() / "host.err";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    pid_t pid = 0;
    int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    RunResult result;
    if (spawned != 0) {
      ADD_FAILURE() << "posix_spawn: " << spawned;
      return result;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status)) << "the host did not exit by itself";
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = ReadAll(outFile);
    result.err = ReadAll(errFile);
    return result;
  }
  static std::string ReadAll(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  tamber::test::TestRoot root;
  fs::path profile = root.path() / "profile";
};

// Named values compared by name: each file and the store number names their own way.
void ExpectSameProps(const PropertyMap& original, const NamedPropertyMap& originalNames,
                     const PropertyMap& stored, const NamedPropertyMap& storeNames,
                     const std::string& where) {
  std::size_t compared = 0;
  for (const auto& [id, value] : original) {
    if (IsStoreComputedId(id)) continue;
    ULONG storedId = id;
    if (id >= kFirstNamedId) {
      const PropertyName* name = originalNames.NameOf(id);
      auto found = name ? storeNames.Find(*name) : std::nullopt;
      ASSERT_TRUE(found) << where << " named " << std::hex << id;
      storedId = *found;
    }
    auto found = stored.find(storedId);
    ASSERT_NE(found, stored.end()) << where << " " << std::hex << id;
    EXPECT_EQ(PROP_TYPE(found->second.tag), PROP_TYPE(value.tag)) << where << " " << std::hex << id;
    EXPECT_EQ(found->second.bytes, value.bytes) << where << " " << std::hex << id;
    EXPECT_EQ(found->second.items, value.items) << where << " " << std::hex << id;
    ++compared;
  }
  EXPECT_GT(compared, 0u) << where;
}

TEST_F(MailHostTest, ImportedCorpusReopensInAnotherProcessWithEveryPropertyEqual) {
  ASSERT_EQ(Run({"--profile", profile.string(), "create"}).exitCode, 0);
  // A copy of the corpus, so that nothing can write to the fixtures.
  fs::path corpus = root.path() / "corpus";
  fs::create_directories(corpus);
  std::vector<std::string> import = {"--profile", profile.string(), "import", "Inbox"};
  for (const auto& entry : fs::directory_iterator(tamber::test::FixturesDir() / "msg")) {
    if (entry.path().extension() != ".msg") continue;
    fs::copy_file(entry.path(), corpus / entry.path().filename());
    import.push_back((corpus / entry.path().filename()).string());
  }
  RunResult imported = Run(import);
  ASSERT_EQ(imported.exitCode, 0) << imported.err;
  // One line per file: "<entry id>  <file>".
  std::map<std::string, fs::path> fileOfId;
  std::istringstream lines(imported.out);
  for (std::string line; std::getline(lines, line);) {
    auto gap = line.find("  ");
    ASSERT_NE(gap, std::string::npos) << line;
    fileOfId[line.substr(0, gap)] = line.substr(gap + 2);
  }
  ASSERT_EQ(fileOfId.size(), import.size() - 4);

  RunResult listed = Run({"--profile", profile.string(), "list", "inbox"});
  ASSERT_EQ(listed.exitCode, 0) << listed.err;
  for (const auto& [id, file] : fileOfId) EXPECT_NE(listed.out.find(id), std::string::npos) << id;
  RunResult folders = Run({"--profile", profile.string(), "list"});
  EXPECT_NE(folders.out.find("  Inbox (" + std::to_string(fileOfId.size()) + ")"),
            std::string::npos)
      << folders.out;

  // This process never wrote the profile: everything comes from disk.
  ComPtr<IMAPISession> raw;
  ASSERT_EQ(MapiSession::Logon(profile, raw.Out()), S_OK);
  auto store = static_cast<MapiSession*>(raw.get())->DefaultStore();
  ASSERT_TRUE(store);
  for (const auto& [hex, file] : fileOfId) {
    auto id = StoreEntryId::Decode(*ParseHexText(std::u16string(hex.begin(), hex.end())));
    ASSERT_TRUE(id) << hex;
    auto folder = store->FolderOfMessage(id->object);
    ASSERT_TRUE(folder) << file;
    MessageData original, stored;
    NamedPropertyMap originalNames;
    ASSERT_EQ(ReadMessageFile(file, original, originalNames), S_OK) << file;
    ASSERT_EQ(store->LoadMessage(id->object, *folder, stored), S_OK) << file;
    std::string where = file.filename().string();
    ExpectSameProps(original.props, originalNames, stored.props, *store->SharedNames(), where);
    ASSERT_EQ(stored.recipients.size(), original.recipients.size()) << where;
    for (std::size_t i = 0; i < original.recipients.size(); ++i)
      ExpectSameProps(original.recipients[i].props, originalNames, stored.recipients[i].props,
                      *store->SharedNames(), where + " recipient");
    ASSERT_EQ(stored.attachments.size(), original.attachments.size()) << where;
    for (std::size_t i = 0; i < original.attachments.size(); ++i)
      ExpectSameProps(original.attachments[i].props, originalNames, stored.attachments[i].props,
                      *store->SharedNames(), where + " attachment");
  }
}

TEST_F(MailHostTest, WrongCommandsFailWithASentence) {
  fs::path notMail = root.path() / "note.txt";
  std::ofstream(notMail) << "not a message";
  std::string other = (root.path() / "none").string();
  std::string p = profile.string();
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    std::string message;  // in stderr
  };
  // Cases run in order: the profile exists from the first on.
  const Case cases[] = {
      {{"--profile", p, "create"}, 0, ""},
      {{"--profile", p, "create"}, 1, "There is a profile at"},
      {{}, 2, "Usage: tamber-mailhost"},
      {{"--profile", p, "frobnicate"}, 2, "\"frobnicate\" is not a command"},
      {{"--profile", other, "list"}, 1, "There is no profile at"},
      {{"--profile", p, "list", "Nowhere"}, 1, "There is no folder \"Nowhere\""},
      {{"--profile", p, "import", "Inbox"}, 2, "import needs a folder"},
      {{"--profile", p, "import", "Inbox", notMail.string()}, 1, "is not a message file"},
      {{"--profile", p, "delete", "ZZ"}, 2, "is not the entry id of a message"},
      {{"--profile", p, "move", std::string(80, '0'), "Inbox"}, 2, "is not the entry id"},
      {{"--profile", p, "export"}, 2, "export needs an entry id"},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const auto& arg : c.args) shown += arg + " ";
    RunResult result = Run(c.args);
    EXPECT_EQ(result.exitCode, c.exitCode) << shown << result.err;
    if (!c.message.empty()) {
      EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    }
  }
  RunResult help = Run({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  for (const char* command : {"create", "import", "mkdir", "list", "move", "delete", "export"})
    EXPECT_NE(help.out.find(std::string("  ") + command), std::string::npos) << command;
}

// An 8-bit message whose code page only its internet code page names (ISO-2022-JP, stored as
// Shift_JIS), listed by another process.
TEST_F(MailHostTest, ListShowsEightBitSubjectsInTheirCodePage) {
  ASSERT_EQ(Run({"--profile", profile.string(), "create"}).exitCode, 0);
  constexpr ULONG PR_SUBJECT_A = CHANGE_PROP_TYPE(PR_SUBJECT_W, PT_STRING8);
  const std::string_view subject =
      "\x93\xfa\x96\x7b\x8c\xea\x20\x4e\x6f\x6e\x20\x55\x6e\x69\x63\x6f\x64\x65\x20\x83\x5e\x83"
      "\x43\x83\x67\x83\x8b";
  MessageData data;
  data.props[PROP_ID(PR_MESSAGE_CLASS_W)] = MakeUnicode(PR_MESSAGE_CLASS_W, u"IPM.Note");
  data.props[PROP_ID(PR_SUBJECT_A)] =
      PropertyValue{PR_SUBJECT_A, Bytes(subject.begin(), subject.end()), {}};
  data.props[PROP_ID(PR_INTERNET_CPID)] = MakeLong(PR_INTERNET_CPID, 50220);
  fs::path file = root.path() / "japanese.msg";
  ASSERT_EQ(WriteMessageFile(file, data, NamedPropertyMap()), S_OK);
  ASSERT_EQ(Run({"--profile", profile.string(), "import", "Inbox", file.string()}).exitCode, 0);

  RunResult listed = Run({"--profile", profile.string(), "list", "Inbox"});
  ASSERT_EQ(listed.exitCode, 0) << listed.err;
  EXPECT_NE(listed.out.find("  日本語 Non Unicode タイトル\n"), std::string::npos) << listed.out;
}

}  // namespace
}  // namespace platform::outlook
