// The host program tamber-mailhost run as a child process: a profile it makes and fills with a
// copy of the corpus reopens in another process with every property equal, and wrong commands
// end with a clear sentence and a non-zero exit.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Platform/Mapi/FolderLock.h"
#include "Platform/Mapi/MapiSession.h"
#include "Platform/Mapi/MsgFileIo.h"
#include "Platform/Mapi/StoreMessage.h"
#include "Platform/Outlook/MailHostCommands.h"
#include "tests/Support/TestRoot.h"
#include "tests/Support/Unprivileged.h"

// The tests work on a separate program: a command line is forked and executed, the child is
// reaped, and its exit code and captured output are compared with what is expected. What one
// command leaves for the next is the profile directory under a per-test root, so the order of
// commands matters. Some tests put files straight into that directory, open it in the test process
// with MapiSession, or call RunMailHost directly to watch the output stream. File size limits and
// umasks are applied in the child, which leaves the test process itself unchanged.
extern char** environ;

namespace platform::outlook {
namespace {
namespace fs = std::filesystem;
using namespace platform::mapi;

// The -1 stays when the fork or waitpid fails and is also used when a signal ended the child. A
// real exit status is 0 to 255, so it cannot be mistaken for one.
struct RunResult {
  int exitCode = -1;
  std::string out, err;
};

// How a child is started besides its arguments.
struct RunLimits {
  rlim_t fileSize = RLIM_INFINITY;  // bytes one file may grow to: a disk that fills up
  // The child sets this value itself, so file modes do not depend on the umask of the shell that
  // runs the tests.
  mode_t umask = 022;
};

class MailHostTest : public ::testing::Test {
 protected:
  // The output paths travel with the pid because the files are read after the child has ended, and
  // several children may be running at once.
  struct Child {
    pid_t pid = -1;
    fs::path outFile, errFile;
  };

  // Starts the host with `args` (no shell), its output caught in files of the test root. With a
  // file size limit, SIGXFSZ is ignored so a write that passes it fails with EFBIG instead.
  Child Start(std::vector<std::string> args, const RunLimits& limits = {}) {
    // The program path becomes argv[0], and execve takes it as the file to run, with no PATH
    // search.
    args.insert(args.begin(), TAMBER_MAILHOST_PATH);
    // The pointers refer to the strings in `args`, so the vector must not change after this. The
    // null at the end is what tells execve where the arguments stop.
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    Child child;
    // Numbering the children gives the first host1.out and host1.err, the second host2.out and so
    // on, so racing children do not overwrite one another's output.
    int n = ++m_children;
    child.outFile = root.path() / ("host" + std::to_string(n) + ".out");
    child.errFile = root.path() / ("host" + std::to_string(n) + ".err");
    // O_CLOEXEC closes these descriptors at exec. The copies that dup2 makes on 1 and 2 do not
    // carry the flag and stay open as the child's stdout and stderr.
    int out = ::open(child.outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    int err = ::open(child.errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    child.pid = ::fork();
    // Strings, argv and descriptors are prepared before the fork because the child must not
    // allocate. The size limit covers every file the child writes, its captured output included,
    // so a very small limit also bounds how long an error sentence can be. Exit code 127 means
    // that exec itself failed.
    if (child.pid == 0) {
      // Only async-signal-safe calls until exec.
      rlimit limit{limits.fileSize, limits.fileSize};
      ::setrlimit(RLIMIT_FSIZE, &limit);
      ::signal(SIGXFSZ, SIG_IGN);
      ::umask(limits.umask);
      ::dup2(out, 1);
      ::dup2(err, 2);
      ::execve(argv[0], argv.data(), environ);
      ::_exit(127);
    }
    ::close(out);
    ::close(err);
    // ASSERT_GT would not compile here, as it returns without a value. A child with pid -1 goes
    // back to the caller, and Wait turns it into the default result.
    EXPECT_GT(child.pid, 0) << "fork failed";
    return child;
  }
  // Blocks until the child ends and reads the files after that, when the output is complete. Call
  // it once per child: a second waitpid for the same pid fails and gives the default result.
  RunResult Wait(const Child& child) {
    RunResult result;
    int status = 0;
    // The pid is checked first because waitpid with -1 waits for any child and could reap another
    // one that is still to be waited for.
    if (child.pid <= 0 || ::waitpid(child.pid, &status, 0) != child.pid) return result;
    EXPECT_TRUE(WIFEXITED(status)) << "the host did not exit by itself";
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = ReadAll(child.outFile);
    result.err = ReadAll(child.errFile);
    return result;
  }
  RunResult Run(std::vector<std::string> args, const RunLimits& limits = {}) {
    return Wait(Start(std::move(args), limits));
  }
  // Runs the host on this test's profile.
  RunResult Host(std::vector<std::string> args, const RunLimits& limits = {}) {
    // The option goes in front of the command, and Start then puts the program path in front of
    // both: program, --profile, path, command, arguments.
    args.insert(args.begin(), {"--profile", profile.string()});
    return Run(std::move(args), limits);
  }
  // A missing file reads as an empty string, the same as an empty one.
  static std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // The temporary stream is destroyed at the end of the statement, which writes the bytes out
  // before the next command runs. The parent folder must exist already.
  static void WriteFile(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
  }
  static fs::path SampleMessage() { return tamber::test::FixturesDir() / "msg" / "A memo.msg"; }
  // A copy of the sample message at `file` with `mode`.
  static void CopySample(const fs::path& file, fs::perms mode = fs::perms(0644)) {
    // The mode is set after the copy, and chmod is not subject to the umask, so the file ends up
    // with exactly `mode`.
    fs::copy_file(SampleMessage(), file, fs::copy_options::overwrite_existing);
    fs::permissions(file, mode);
  }
  // The profile with the sample message imported into Inbox; its entry id.
  std::string ProfileWithOneMessage() {
    // Leaves sample.msg in the test root, where later steps of some tests import it again.
    // Failures here are reported but do not stop the caller.
    EXPECT_EQ(Host({"create"}).exitCode, 0);
    fs::path source = root.path() / "sample.msg";
    CopySample(source);
    RunResult imported = Host({"import", "Inbox", source.string()});
    EXPECT_EQ(imported.exitCode, 0) << imported.err;
    // The import prints the entry id, two spaces and the file, so the text before the first double
    // space is the id.
    return imported.out.substr(0, imported.out.find("  "));
  }
  // Store folders are directories of the same name on disk, which lets tests plant files in them
  // and change their modes.
  fs::path Inbox() const { return profile / "Personal Folders" / "Inbox"; }
  // A newline at the end adds no empty line: "a\nb\n" gives two entries and an empty text none.
  static std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  // Directory order is unspecified, so the names are sorted for comparison. Names starting with a
  // dot are included, which is how leftover temporaries come to light.
  static std::vector<std::string> NamesIn(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  tamber::test::TestRoot root;
  // The initializer uses `root`, so this member must stay declared after it. The directory itself
  // is not made here; the create command does that.
  fs::path profile = root.path() / "profile";

 private:
  int m_children = 0;
};

// Named values compared by name: each file and the store number names their own way.
void ExpectSameProps(const PropertyMap& original, const NamedPropertyMap& originalNames,
                     const PropertyMap& stored, const NamedPropertyMap& storeNames,
                     const std::string& where) {
  // The comparison goes one way: each value in `original` must be in `stored`, while extra values
  // in `stored` are not reported. The count keeps an empty or fully skipped map from passing
  // unnoticed.
  std::size_t compared = 0;
  for (const auto& [id, value] : original) {
    if (IsStoreComputedId(id)) continue;
    ULONG storedId = id;
    // The number of a named property has meaning only within its own map, so it is translated from
    // the original id to the name and from there to the store's id. A name missing on either side
    // fails the assertion, which leaves this helper but not the calling test.
    if (id >= kFirstNamedId) {
      const PropertyName* name = originalNames.NameOf(id);
      auto found = name ? storeNames.Find(*name) : std::nullopt;
      ASSERT_TRUE(found) << where << " named " << std::hex << id;
      storedId = *found;
    }
    auto found = stored.find(storedId);
    ASSERT_NE(found, stored.end()) << where << " " << std::hex << id;
    // Only the type part of the tag is compared. The id part may rightly differ for a named
    // property, so comparing whole tags would fail on equal values.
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
  // These four leading arguments are subtracted again below when the number of imported files is
  // checked.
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
  // The ids are map keys, so this also shows that they are distinct: with 10 files there are 14
  // arguments and there must be 10 different ids.
  ASSERT_EQ(fileOfId.size(), import.size() - 4);

  // The folder is asked for in lower case although it is shown as "Inbox", so this also checks
  // that case does not matter in the lookup.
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
    // The ids are ASCII hex digits, so widening them character by character gives the same text in
    // UTF-16.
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
    // The sizes must be equal before the loop, which indexes both lists with one counter. Pairing
    // by position also requires the store to keep the order of recipients, and likewise of
    // attachments below.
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
  // The test root is itself imported in a later case that expects no mail in it, so nothing placed
  // here may be a Maildir or end in .eml or .mbox.
  fs::path notMail = root.path() / "note.txt";
  std::ofstream(notMail) << "not a message";
  std::string other = (root.path() / "none").string();
  std::string p = profile.string();
  fs::path fifo = root.path() / "pipe.msg";
  // Opening a FIFO for reading waits for a writer. There is none here, so a host that tried it
  // would hang and this test with it.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    std::vector<std::string> args;
    // In this table 1 stands for a well-formed command that could not be carried out, 2 for a
    // command line that is refused as such.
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
      // Extra arguments and unknown options are refused, not ignored.
      {{"--profile", p, "mkdir", "A", "B"}, 2, "\"B\" is one argument too many"},
      {{"--profile", p, "list", "Inbox", "Outbox"}, 2, "\"Outbox\" is one argument too many"},
      {{"--profile", p, "delete", "00", "11"}, 2, "\"11\" is one argument too many"},
      {{"--profile", p, "export", "00", "f", "g"}, 2, "\"g\" is one argument too many"},
      {{"--profile", p, "create", "Store", "More"}, 2, "\"More\" is one argument too many"},
      {{"--profile", p, "import", "--force", "Inbox", "x"}, 2, "\"--force\" is not an option"},
      {{"--profile", p, "run", "--power", "9999999999999999999"}, 2, "is not an option of run"},
      // Only regular files are imported: a FIFO or a device would block or never end.
      {{"--profile", p, "import", "Inbox", fifo.string()}, 1, "is not a regular file"},
      {{"--profile", p, "import", "Inbox", "/dev/zero"}, 1, "is not a regular file"},
      // A folder is taken as Internet mail (Maildirs and .eml or .mbox files inside).
      {{"--profile", p, "import", "Inbox", root.path().string()}, 1,
       "holds no Maildir, .eml or .mbox file"},
      {{"--profile", p, "import", "Inbox", other}, 1, "There is no file"},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const auto& arg : c.args) shown += arg + " ";
    RunResult result = Run(c.args);
    EXPECT_EQ(result.exitCode, c.exitCode) << shown << result.err;
    // An empty message means that stderr is not checked for this case.
    if (!c.message.empty()) {
      EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    }
  }
  // Help that was asked for goes to stdout with exit code 0, unlike the usage text for an empty
  // command line, which goes to stderr with 2.
  RunResult help = Run({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  for (const char* command : {"create", "import", "mkdir", "list", "move", "delete", "export"})
    EXPECT_NE(help.out.find(std::string("  ") + command), std::string::npos) << command;
}

// An 8-bit message whose code page only its internet code page names (ISO-2022-JP, stored as
// Shift_JIS), listed by another process.
TEST_F(MailHostTest, ListShowsEightBitSubjectsInTheirCodePage) {
  ASSERT_EQ(Run({"--profile", profile.string(), "create"}).exitCode, 0);
  // The same property id as the Unicode subject but with the 8-bit string type, so the value is
  // stored as raw bytes.
  constexpr ULONG PR_SUBJECT_A = CHANGE_PROP_TYPE(PR_SUBJECT_W, PT_STRING8);
  const std::string_view subject =
      "\x93\xfa\x96\x7b\x8c\xea\x20\x4e\x6f\x6e\x20\x55\x6e\x69\x63\x6f\x64\x65\x20\x83\x5e\x83"
      "\x43\x83\x67\x83\x8b";
  MessageData data;
  data.props[PROP_ID(PR_MESSAGE_CLASS_W)] = MakeUnicode(PR_MESSAGE_CLASS_W, u"IPM.Note");
  data.props[PROP_ID(PR_SUBJECT_A)] =
      PropertyValue{PR_SUBJECT_A, Bytes(subject.begin(), subject.end()), {}};
  // No other code page property is set on the message, so a listing that ignored this one could
  // not show the subject correctly.
  data.props[PROP_ID(PR_INTERNET_CPID)] = MakeLong(PR_INTERNET_CPID, 50220);
  fs::path file = root.path() / "japanese.msg";
  ASSERT_EQ(WriteMessageFile(file, data, NamedPropertyMap()), S_OK);
  ASSERT_EQ(Run({"--profile", profile.string(), "import", "Inbox", file.string()}).exitCode, 0);

  RunResult listed = Run({"--profile", profile.string(), "list", "Inbox"});
  ASSERT_EQ(listed.exitCode, 0) << listed.err;
  EXPECT_NE(listed.out.find("  日本語 Non Unicode タイトル\n"), std::string::npos) << listed.out;
}

// Every mode a store file or folder can have, by path below `dir`.
std::map<std::string, unsigned> ModesBelow(const fs::path& dir) {
  // lstat describes a symbolic link itself rather than its target. The mask drops the file type
  // bits and keeps the permission, set-id and sticky bits.
  std::map<std::string, unsigned> modes;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    struct stat info {};
    ::lstat(entry.path().c_str(), &info);
    modes[fs::relative(entry.path(), dir).string()] = info.st_mode & 07777;
  }
  return modes;
}

TEST_F(MailHostTest, StoreFilesAreOwnerOnlyWhateverTheSourceModeAndExportsFollowTheUmask) {
  // With umask 0 nothing is masked out of the modes the host asks for, so the 0700 and 0600 found
  // below must be its own choice.
  ASSERT_EQ(Host({"create"}, {RLIM_INFINITY, 0}).exitCode, 0);
  std::vector<std::string> import = {"import", "Inbox"};
  // The wide modes must not carry over to the store, and a read-only 0400 source must still become
  // a 0600 file. The names hold the mode in decimal: 0777 gives source511.msg.
  for (unsigned mode : {0777u, 0666u, 0644u, 0400u}) {
    fs::path source = root.path() / ("source" + std::to_string(mode) + ".msg");
    CopySample(source, fs::perms(mode));
    import.push_back(source.string());
  }
  ASSERT_EQ(Host(import, {RLIM_INFINITY, 0}).exitCode, 0);
  ASSERT_EQ(Host({"mkdir", "Inbox/Projects"}, {RLIM_INFINITY, 0}).exitCode, 0);
  RunResult listed = Host({"list", "Inbox"}, {RLIM_INFINITY, 0});
  std::string id = listed.out.substr(0, listed.out.find("  "));
  fs::path parent = profile.parent_path();
  EXPECT_EQ(ModesBelow(parent).at("profile"), 0700u);
  std::size_t files = 0;
  for (const auto& [path, mode] : ModesBelow(profile)) {
    bool folder = fs::is_directory(profile / path);
    EXPECT_EQ(mode, folder ? 0700u : 0600u) << path;
    files += folder ? 0 : 1;
  }
  EXPECT_GE(files, 4u + 11u);  // the messages, the folders' and the store's descriptors

  struct Case {
    mode_t umask;
    unsigned expected;
  };
  // The results follow from 0600 & ~umask. Neither 022 nor 077 touches the owner's bits, so 0600
  // remains, while 0277 also clears the owner's write bit 0200 and leaves 0400.
  for (const Case& c : {Case{0, 0600}, Case{022, 0600}, Case{077, 0600}, Case{0277, 0400}}) {
    fs::path target = root.path() / ("export" + std::to_string(c.umask) + ".msg");
    ASSERT_EQ(Host({"export", id, target.string()}, {RLIM_INFINITY, c.umask}).exitCode, 0);
    EXPECT_EQ(ModesBelow(root.path()).at(target.filename().string()), c.expected) << c.umask;
  }
}

TEST_F(MailHostTest, ExportAppearsWholeOrNotAtAllAndReplacesOnlyWhenAsked) {
  std::string id = ProfileWithOneMessage();
  std::string message = ReadAll(SampleMessage());
  // The message must be well above the 4096 byte limit used below, so that the export breaks off
  // part-way instead of fitting.
  ASSERT_GT(message.size(), 8192u);
  fs::path out = root.path() / "out";
  fs::create_directories(out);
  const std::string old = "the user's old file";
  const std::string tooLarge = std::strerror(EFBIG);
  struct Case {
    const char* name;
    bool existing;
    bool force;
    rlim_t fileSize;
    int exitCode;
    bool replaced;        // the target holds the message afterwards
    std::string message;  // in stderr
  };
  const Case cases[] = {
      {"new", false, false, RLIM_INFINITY, 0, true, ""},
      {"kept", true, false, RLIM_INFINITY, 1, false, "exists already; add --force"},
      {"forced", true, true, RLIM_INFINITY, 0, true, ""},
      {"full over old", true, true, 4096, 1, false, tooLarge},
      {"full new", false, false, 4096, 1, false, tooLarge},
  };
  for (const Case& c : cases) {
    fs::remove_all(out);
    fs::create_directories(out);
    fs::path target = out / "message.msg";
    if (c.existing) WriteFile(target, old);
    std::vector<std::string> args = {"export", id, target.string()};
    // Gives "export --force <id> <target>": the option goes behind the command and before its
    // arguments.
    if (c.force) args.insert(args.begin() + 1, "--force");
    RunResult result = Host(args, {c.fileSize, 022});
    EXPECT_EQ(result.exitCode, c.exitCode) << c.name << result.err;
    if (!c.message.empty()) {
      EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    }
    // The real cause must come through, not a general I/O error in its place.
    EXPECT_EQ(result.err.find("Input/output error"), std::string::npos) << result.err;
    // Nothing beside the target: no temporary, no 0-byte leftover.
    std::vector<std::string> expected;
    // The target is expected if it was there before or the export succeeded. A failed export to a
    // new name must leave the folder empty.
    if (c.existing || c.replaced) expected.push_back("message.msg");
    EXPECT_EQ(NamesIn(out), expected) << c.name;
    if (c.replaced) {
      EXPECT_EQ(ReadAll(target), message) << c.name;
    }
    if (c.existing && !c.replaced) {
      EXPECT_EQ(ReadAll(target), old) << c.name;
    }
  }

  // A symbolic link is never written through, not even with --force.
  fs::path victim = root.path() / "victim";
  // The link's target does not exist, so writing through the link would create it. That makes the
  // check for `victim` below enough to detect it.
  fs::path link = out / "link.msg";
  fs::create_symlink(victim, link);
  RunResult linked = Host({"export", "--force", id, link.string()});
  EXPECT_EQ(linked.exitCode, 1);
  EXPECT_NE(linked.err.find("is a symbolic link"), std::string::npos) << linked.err;
  EXPECT_FALSE(fs::exists(victim));
  EXPECT_TRUE(fs::is_symlink(link));
}

TEST_F(MailHostTest, FailedCreateLeavesNothingAndTheNextCreateMakesTheWholeProfile) {
  RunResult failed = Host({"create"}, {1024, 022});
  EXPECT_EQ(failed.exitCode, 1);
  EXPECT_NE(failed.err.find(std::strerror(EFBIG)), std::string::npos) << failed.err;
  EXPECT_FALSE(fs::exists(profile));
  // Searches for "profile" anywhere in the names, so a half-made directory beside the profile with
  // a longer name is found too.
  for (const auto& name : NamesIn(root.path()))
    EXPECT_EQ(name.find("profile"), std::string::npos) << "left behind: " << name;

  ASSERT_EQ(Host({"create"}).exitCode, 0);
  RunResult listed = Host({"list"});
  for (const char* folder : {"Inbox", "Sent Items", "Deleted Items", "Outbox", "Drafts",
                             "Junk E-mail", "Calendar", "Contacts", "Sync Issues"})
    EXPECT_NE(listed.out.find(std::string("  ") + folder + " (0)"), std::string::npos) << folder;

  // An empty folder made for the profile beforehand is fine; one holding other things is not.
  fs::path empty = root.path() / "empty";
  fs::create_directories(empty);
  EXPECT_EQ(Run({"--profile", empty.string(), "create"}).exitCode, 0);
  fs::path busy = root.path() / "busy";
  fs::create_directories(busy);
  WriteFile(busy / "notes.txt", "mine");
  RunResult refused = Run({"--profile", busy.string(), "create"});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_NE(refused.err.find("neither a profile nor an empty folder"), std::string::npos);
  EXPECT_EQ(NamesIn(busy), std::vector<std::string>{"notes.txt"});
}

TEST_F(MailHostTest, ConcurrentMkdirOfOneNameMakesOneFolder) {
  ASSERT_EQ(Host({"create"}).exitCode, 0);
  constexpr int kRounds = 4, kRacers = 6;
  for (int round = 0; round < kRounds; ++round) {
    std::string name = "Race" + std::to_string(round);
    // All racers of a round are started before the first is waited for, so that their mkdir calls
    // can overlap. Each round uses a fresh name, which repeats the race four times with six
    // processes.
    std::vector<Child> racers;
    for (int i = 0; i < kRacers; ++i)
      racers.push_back(Start({"--profile", profile.string(), "mkdir", "Inbox/" + name}));
    int made = 0;
    for (const Child& racer : racers) {
      RunResult result = Wait(racer);
      if (result.exitCode == 0) {
        ++made;
      } else {
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_NE(result.err.find("There is a folder"), std::string::npos) << result.err;
      }
    }
    EXPECT_EQ(made, 1) << name;
  }
  RunResult listed = Host({"list"});
  for (int round = 0; round < kRounds; ++round) {
    // Four spaces are the indentation of a folder inside Inbox. The search is repeated from just
    // after the first hit, so a second folder of that name would be found.
    std::string line = "    Race" + std::to_string(round) + " (0)\n";
    std::size_t first = listed.out.find(line);
    EXPECT_NE(first, std::string::npos) << listed.out;
    EXPECT_EQ(listed.out.find(line, first + 1), std::string::npos) << listed.out;
  }
}

TEST_F(MailHostTest, CountsAgreeWithListingsAndUnreadableFilesAreNamed) {
  ProfileWithOneMessage();
  // Dropped in by hand: three readable messages (one named by its id in lower-case hex) and
  // files that are no readable messages.
  const std::string lowerHex = "0123456789abcdef0123456789abcdef";
  // With the message already imported, this copy and the next make the three readable ones that
  // both listings must count.
  CopySample(Inbox() / (lowerHex + ".msg"));
  CopySample(Inbox() / "Upper Case.MSG");
  WriteFile(Inbox() / "random.msg", std::string(3000, '\x5A'));
  WriteFile(Inbox() / "empty.msg", "");
  fs::create_symlink("/etc/passwd", Inbox() / "system.msg");
  ASSERT_EQ(::mkfifo((Inbox() / "pipe.msg").c_str(), 0600), 0);
  fs::create_directory(Inbox() / "folder.msg");
  // The name has the form the store gives its own files, 32 hex digits, so this shows that a
  // fitting name does not make a damaged file count as a message.
  WriteFile(Inbox() / (std::string(32, 'A') + ".msg"), "damaged, under a store name");

  RunResult folders = Host({"list"});
  RunResult messages = Host({"list", "Inbox"});
  ASSERT_EQ(folders.exitCode, 0) << folders.err;
  ASSERT_EQ(messages.exitCode, 0) << messages.err;
  EXPECT_NE(folders.out.find("  Inbox (3)\n"), std::string::npos) << folders.out;
  std::vector<std::string> rows = Lines(messages.out);
  EXPECT_EQ(rows.size(), 3u) << messages.out;
  for (const char* bad : {"random.msg", "empty.msg", "system.msg", "pipe.msg", "folder.msg",
                          "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA.msg"}) {
    EXPECT_NE(messages.err.find(std::string(bad) + " in Inbox cannot be read"), std::string::npos)
        << bad << "\n"
        << messages.err;
    EXPECT_NE(folders.err.find(std::string(bad) + " in Inbox cannot be read"), std::string::npos)
        << bad;
  }
  // The lower-case name keeps its id and can be exported by it.
  std::string upperHex = lowerHex;
  std::transform(upperHex.begin(), upperHex.end(), upperHex.begin(), ::toupper);
  auto row = std::find_if(rows.begin(), rows.end(), [&](const std::string& line) {
    // A row starts with the entry id of 80 hex digits. The last 32, from position 48 on, are the
    // message's own id, shown in upper case whatever the case of the file name.
    return line.compare(48, 32, upperHex) == 0;
  });
  ASSERT_NE(row, rows.end()) << messages.out;
  fs::path exported = root.path() / "lower.msg";
  RunResult exportedRun = Host({"export", row->substr(0, 80), exported.string()});
  EXPECT_EQ(exportedRun.exitCode, 0) << exportedRun.err;
  EXPECT_EQ(ReadAll(exported), ReadAll(SampleMessage()));
  // Nothing was followed or replaced through the link.
  EXPECT_TRUE(fs::is_symlink(Inbox() / "system.msg"));
}

TEST_F(MailHostTest, StaleTemporariesGoWhenTheFolderIsOpenedButNotWhileAWriterIsAtWork) {
  ProfileWithOneMessage();
  // Three forms of unfinished file, all starting with a dot: a message being written, a new folder
  // and a folder descriptor.
  const std::vector<std::string> stale = {".0123456789ABCDEF0123456789ABCDEF.msg.tmp.Ab12Cd",
                                          ".FEDCBA9876543210FEDCBA9876543210.new",
                                          ".folder.props.Xy34Zw"};
  auto plant = [&] {
    for (const auto& name : stale) WriteFile(Inbox() / name, "half a message");
  };
  auto present = [&] {
    std::size_t count = 0;
    for (const auto& name : stale) count += fs::exists(Inbox() / name) ? 1 : 0;
    return count;
  };
  plant();
  {
    // A writer in another process holds the folder while its temporary exists.
    FolderLock writing(Inbox(), FolderLock::Mode::Shared);
    // The lock is held by this process while the host runs as another, so its listing must succeed
    // and yet leave the temporaries alone. The end of the block releases the lock, and the next
    // listing may remove them.
    ASSERT_TRUE(writing.Held());
    EXPECT_EQ(Host({"list", "Inbox"}).exitCode, 0);
    EXPECT_EQ(present(), stale.size());
  }
  RunResult listed = Host({"list", "Inbox"});
  EXPECT_EQ(listed.exitCode, 0);
  EXPECT_EQ(present(), 0u);
  EXPECT_EQ(Lines(listed.out).size(), 1u);
  EXPECT_EQ(listed.err, "");
}

TEST_F(MailHostTest, FailuresNameTheirRealCause) {
  ProfileWithOneMessage();
  fs::path source = root.path() / "sample.msg";
  fs::path truncated = root.path() / "truncated.msg";
  // The start of a real message file, so the damage shows when its structure is read and not in
  // its first bytes.
  WriteFile(truncated, ReadAll(SampleMessage()).substr(0, 3000));
  const std::string full = std::strerror(EFBIG);
  struct Case {
    std::vector<std::string> args;
    rlim_t fileSize;
    std::string expected;
    std::string wrong;  // what the message must not say
  };
  const Case cases[] = {
      {{"import", "Inbox", source.string()},
       4096,
       "could not be stored in \"Inbox\": " + full,
       "is not a message file"},
      {{"mkdir", "Inbox/Full"}, 100, "could not be made: " + full, "may exist"},
      {{"mkdir", "Inbox"}, RLIM_INFINITY, "There is a folder \"Inbox\" already", "could not"},
      // Damage is reported in our words, without the compound-file library's assertion lines.
      {{"import", "Inbox", truncated.string()}, RLIM_INFINITY, "is not a message file", "CRITICAL"},
  };
  for (const Case& c : cases) {
    RunResult result = Host(c.args, {c.fileSize, 022});
    EXPECT_EQ(result.exitCode, 1) << c.args[0] << result.err;
    EXPECT_NE(result.err.find(c.expected), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find(c.wrong), std::string::npos) << result.err;
    // One newline means one sentence, with no library output or second message around it. In the
    // case limited to 100 bytes the whole line must fit into that, as stderr is a limited file
    // too.
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
  }
  // The message from the beginning is still the only one: neither failed import left anything that
  // is listed.
  EXPECT_EQ(Lines(Host({"list", "Inbox"}).out).size(), 1u);
}

TEST_F(MailHostTest, ReadOnlyFoldersAreBlamedNotTheSource) {
  ProfileWithOneMessage();
  // Permission bits do not hold root back, so as root the host could write to the folder in spite
  // of its mode.
  tamber::test::AsUnprivilegedUser(root.path(), [&] {
    fs::path source = root.path() / "sample.msg";
    fs::permissions(Inbox(), fs::perms(0500));
    RunResult imported = Host({"import", "Inbox", source.string()});
    RunResult made = Host({"mkdir", "Inbox/Sub"});
    // Both commands have run by now. The mode is restored before any check, because files cannot
    // be removed from a folder without write permission and the test root has to be cleaned up.
    fs::permissions(Inbox(), fs::perms(0700));
    const std::string denied = std::strerror(EACCES);
    EXPECT_EQ(imported.exitCode, 1);
    EXPECT_NE(imported.err.find("could not be stored in \"Inbox\": " + denied), std::string::npos)
        << imported.err;
    EXPECT_EQ(made.exitCode, 1);
    EXPECT_NE(made.err.find("could not be made: " + denied), std::string::npos) << made.err;
  });
}

TEST_F(MailHostTest, ControlCharactersInSubjectsAndNamesArePrintedEscaped) {
  ASSERT_EQ(Host({"create"}).exitCode, 0);
  ASSERT_EQ(Host({"mkdir", "Inbox/two\nlines"}).exitCode, 0);
  ASSERT_EQ(Host({"mkdir", "Inbox/\x1b[31mred"}).exitCode, 0);
  {
    ComPtr<IMAPISession> raw;
    ASSERT_EQ(MapiSession::Logon(profile, raw.Out()), S_OK);
    auto store = static_cast<MapiSession*>(raw.get())->DefaultStore();
    // Depends on the order in which the store returns its folders: index 4 must be Inbox, since
    // the message is looked for in that folder's listing below.
    GUID inbox = store->ChildFolders(store->RootFolder())[4];
    MessageData data;
    // The literal is split because a hex escape takes in every hex digit after it: written
    // together, \x9b and the 2 would form one other character.
    data.props[PROP_ID(PR_SUBJECT_W)] = MakeUnicode(PR_SUBJECT_W,
                                                    u"\x1b]0;owned\x07 hi\r\n\x9b"
                                                    u"2J");
    ASSERT_EQ(store->SaveMessage(NewGuid(), inbox, data), S_OK);
    store->Notifier().Drain();
  }
  RunResult folders = Host({"list"});
  RunResult messages = Host({"list", "Inbox"});
  for (const RunResult* result : {&folders, &messages}) {
    // Newline is not checked this way, since it rightly ends each row. The bytes C2 9B are U+009B,
    // a control character above ASCII, in UTF-8.
    EXPECT_EQ(result->out.find('\x1b'), std::string::npos) << result->out;
    EXPECT_EQ(result->out.find('\r'), std::string::npos) << result->out;
    EXPECT_EQ(result->out.find("\xc2\x9b"), std::string::npos) << result->out;
  }
  EXPECT_NE(folders.out.find("    two\\nlines (0)\n"), std::string::npos) << folders.out;
  EXPECT_NE(folders.out.find("    \\x1B[31mred (0)\n"), std::string::npos) << folders.out;
  EXPECT_NE(messages.out.find("  \\x1B]0;owned\\x07 hi\\r\\n\\u009B2J\n"), std::string::npos)
      << messages.out;
}

TEST_F(MailHostTest, NamesThatAreNotUtf8WorkForFilesAndAreRefusedForFolders) {
  // The bytes FF and FE do not occur in UTF-8, so the path works only if the host passes it on as
  // bytes without converting it.
  fs::path odd = root.path() / "prof\xff\xfe";
  ASSERT_EQ(Run({"--profile", odd.string(), "create"}).exitCode, 0);
  fs::path source = root.path() / "m\xe9ssage.msg";
  CopySample(source);
  RunResult imported = Run({"--profile", odd.string(), "import", "Inbox", source.string()});
  EXPECT_EQ(imported.exitCode, 0) << imported.err;
  EXPECT_NE(imported.out.find("m\\xE9ssage.msg\n"), std::string::npos) << imported.out;
  RunResult listed = Run({"--profile", odd.string(), "list"});
  EXPECT_NE(listed.out.find("  Inbox (1)"), std::string::npos) << listed.out << listed.err;

  // Split so that the hex escape ends after ff; the a and d that follow are hex digits and would
  // be read as part of it.
  RunResult folder = Run({"--profile", odd.string(), "mkdir",
                          "Inbox/b\xff"
                          "ad"});
  EXPECT_EQ(folder.exitCode, 2);
  EXPECT_NE(folder.err.find("is not UTF-8 text"), std::string::npos) << folder.err;
  // The same listing as before shows that the refused mkdir left no folder behind.
  EXPECT_EQ(Run({"--profile", odd.string(), "list"}).out, listed.out);
}

// An output stream that remembers how much had been written at each flush.
class FlushRecorder : public std::stringbuf {
 public:
  std::vector<std::size_t> flushedAt;

 protected:
  // std::ostream::flush ends up here. The length is noted before returning 0, which reports
  // success; -1 would set the stream's bad bit.
  int sync() override {
    flushedAt.push_back(str().size());
    return 0;
  }
};

TEST_F(MailHostTest, EachImportedIdIsFlushedAsItIsStored) {
  ASSERT_EQ(Host({"create"}).exitCode, 0);
  std::vector<std::string> args = {"--profile", profile.string(), "import", "Inbox"};
  for (int i = 0; i < 5; ++i) {
    fs::path source = root.path() / ("m" + std::to_string(i) + ".msg");
    CopySample(source);
    args.push_back(source.string());
  }
  FlushRecorder recorder;
  std::ostream out(&recorder);
  std::ostringstream err;
  // Runs inside the test process, because the output file of a child would show the text but not
  // when it was flushed. No program name comes first in these arguments.
  ASSERT_EQ(RunMailHost(args, out, err), 0) << err.str();
  std::string text = recorder.str();
  std::vector<std::size_t> lineEnds;
  for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1))
    lineEnds.push_back(at + 1);
  ASSERT_EQ(lineEnds.size(), 5u);
  // For each line some flush must have happened when the output ended exactly there. With five
  // lines of 100 bytes, a single flush at the end would record 500 and miss 100 to 400.
  for (std::size_t end : lineEnds)
    EXPECT_NE(std::find(recorder.flushedAt.begin(), recorder.flushedAt.end(), end),
              recorder.flushedAt.end())
        << "not flushed after the line ending at " << end;
}

}  // namespace
}  // namespace platform::outlook
