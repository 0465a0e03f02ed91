// The command table of tamber-mailhost: one function per command, and one row per command giving
// its name, its lines of help, how many arguments it takes and which options. A new command is a
// new function and a new row; the dispatcher checks the counts and options, so every command
// refuses extra arguments and unknown options alike.
// Folders are named on the command line by their display names below the top of the default
// store, joined with '/', compared without regard to case ("inbox/projects").
#include "Platform/Outlook/MailHostCommands.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <limits>

#include "Platform/Mapi/WholeFile.h"
#include "Platform/Outlook/InternetMailImporter.h"
#include "Platform/Outlook/MailHostContext.h"
#include "Platform/Outlook/MailHostRun.h"
#include "Platform/Outlook/TerminalText.h"
#include "Platform/Win32/TextConversion.h"

namespace platform::outlook {
namespace fs = std::filesystem;
using namespace platform::mapi;

namespace {

// The words after the command: its values and the options (e.g. "--force") it was given.
struct Arguments {
  // For a command with ownOptions this holds every word, options included, and `options` stays
  // empty.
  std::vector<std::string> values;
  std::vector<std::string> options;
  bool Has(std::string_view option) const {
    return std::find(options.begin(), options.end(), option) != options.end();
  }
};

// One row of the table. ParseArguments reads the limits and options, Dispatch the name,
// opensProfile and run, and Usage joins the help texts. Rows are filled by position, so a new
// field belongs at the end with a default, as ownOptions has.
struct Command {
  const char* name;
  const char* help;   // lines of the usage text, each starting with two spaces
  const char* needs;  // the sentence for a wrong count of arguments
  // Both limits are inclusive and count values only, not options.
  std::size_t minValues;
  std::size_t maxValues;
  std::vector<std::string> options;
  bool opensProfile;  // false: the command makes or does not need the profile
  int (*run)(MailHostContext&, const Arguments&);
  // True: every word goes to the command as a value, which reads its own options ("run").
  bool ownOptions = false;
};

// No vector can hold more values than this, so the check for too many arguments never fires for
// such a command.
constexpr std::size_t kAny = std::numeric_limits<std::size_t>::max();

// Names and paths from outside go through TerminalText before they are printed; Quoted also puts
// quotation marks round them.
std::string Shown(const std::string& text) { return TerminalText(text); }
std::string Quoted(const std::string& text) { return "\"" + TerminalText(text) + "\""; }
// The hex form that import and move print for a stored message; list prints the same kind of text
// from a row's PR_ENTRYID.
std::string EntryIdText(MailStore& store, const GUID& message) {
  return Utf16ToUtf8(HexText(store.EntryIdOf(EntryKind::Message, message)));
}
// The system's own words for the last failing file step ("No space left on device").
std::string Cause() {
  // The last file error is kept outside this function and outlives a step. The commands that
  // change the store therefore call ClearLastFileError right before the store call; otherwise a
  // cause left by an earlier step could be named. With no file error recorded, the store itself is
  // given as the cause.
  std::error_code cause = LastFileError();
  return cause ? TerminalText(cause.message()) : std::string("an error of the store");
}

// Names become folder names and store names as they are: a name that is not UTF-8 is refused
// before anything is made, rather than stored with its bad bytes replaced.
bool IsUtf8(const std::string& text) { return Utf8ToUtf16Strict(text).has_value(); }
int NotUtf8(MailHostContext& host, const std::string& what, const std::string& text) {
  return host.Fail(what + " " + Quoted(text) + " is not UTF-8 text; names must be UTF-8.", 2);
}

int Create(MailHostContext& host, const Arguments& args) {
  std::string storeName = args.values.empty() ? "Personal Folders" : args.values[0];
  // Checked first because CreateMailProfile gets the name through the lenient conversion, and by
  // then it would be too late to refuse it.
  if (!IsUtf8(storeName)) return NotUtf8(host, "The store name", storeName);
  std::string shown = Shown(host.Profile().string());
  ClearLastFileError();
  HRESULT hr = CreateMailProfile(host.Profile(), Utf8ToUtf16(storeName));
  // Two different refusals: a profile is there already, or something else occupies the path.
  // Neither is a file error, so Cause is not used for them.
  if (hr == MAPI_E_COLLISION) return host.Fail("There is a profile at " + shown + " already.");
  if (hr == STG_E_FILEALREADYEXISTS)
    return host.Fail(shown + " exists and is neither a profile nor an empty folder.");
  if (FAILED(hr))
    return host.Fail("The profile at " + shown + " could not be made: " + Cause() + ".");
  host.Report("Created the profile at " + shown);
  return 0;
}

// Says which files of `folder` are not listed because they cannot be read as messages.
void ReportUnreadable(MailHostContext& host, const std::string& folder,
                      const std::vector<fs::path>& unreadable) {
  // The result of Fail is dropped on purpose: unreadable files are named on standard error, but
  // list still returns 0.
  for (const auto& file : unreadable)
    host.Fail("The file " + Shown(file.string()) + " in " + folder +
              " cannot be read as a message; it is not listed.");
}

// Counts what `list FOLDER` would show, so the two never disagree.
void ListFolders(MailHostContext& host, MailStore& store, const GUID& folder, int depth,
                 const std::string& path) {
  for (const GUID& child : store.ChildFolders(folder)) {
    std::string name = TerminalText(FolderDisplayName(store, child));
    // Built from names already prepared for the terminal, so this path is for messages and not for
    // looking a folder up.
    std::string childPath = path.empty() ? name : path + "/" + name;
    std::vector<fs::path> unreadable;
    std::size_t count = store.ContentsRows(child, &unreadable).size();
    // Two spaces per level: the top folders start at depth 1, under the store's name at the
    // margin.
    host.Out() << std::string(static_cast<std::size_t>(depth) * 2, ' ') << name << " (" << count
               << ")\n";
    ReportUnreadable(host, childPath, unreadable);
    // Goes down right after the folder's own line, so sub folders appear directly below their
    // parent.
    ListFolders(host, store, child, depth + 1, childPath);
  }
}

int List(MailHostContext& host, const Arguments& args) {
  // Without a folder, every store of the profile is listed; with one, only a folder of the default
  // store can be named.
  if (args.values.empty()) {
    for (const auto& store : host.Session().Stores()) {
      PropertyMap props = store->StoreProps();
      host.Out() << TerminalText(UnicodeOf(props[PROP_ID(PR_DISPLAY_NAME_W)])) << "\n";
      ListFolders(host, *store, store->RootFolder(), 1, "");
    }
    return 0;
  }
  auto folder = host.FindFolder(args.values[0]);
  if (!folder) return host.Fail("There is no folder " + Quoted(args.values[0]) + ".");
  auto store = host.DefaultStore();
  std::vector<fs::path> unreadable;
  for (PropertyMap& row : store->ContentsRows(*folder, &unreadable)) {
    auto subject = row.find(PROP_ID(PR_SUBJECT_W));
    std::u16string text;
    // The subject may be held in another string type, hence the conversion. A message with no
    // subject, or one that cannot be converted, is still listed by its entry id with empty text.
    if (subject != row.end()) {
      if (auto converted = ConvertValue(subject->second, PT_UNICODE)) text = UnicodeOf(*converted);
    }
    host.Out() << Utf16ToUtf8(HexText(row[PROP_ID(PR_ENTRYID)].bytes)) << "  " << TerminalText(text)
               << "\n";
  }
  ReportUnreadable(host, Shown(args.values[0]), unreadable);
  return 0;
}

// The sentence for a file that import could not take, by what went wrong.
std::string ImportFailure(HRESULT hr, const std::string& file, const std::string& folder) {
  std::string shown = Shown(file);
  if (hr == STG_E_FILENOTFOUND) return "There is no file " + shown + "; it was skipped.";
  // Must stand before the next test: both cases arrive as STG_E_READFAULT, and only the last file
  // error tells a device, pipe or directory from a failed read.
  if (hr == STG_E_READFAULT && LastFileError() == NotARegularFile())
    return shown + " is not a regular file (only regular files are imported); it was skipped.";
  if (hr == STG_E_READFAULT) return "The file " + shown + " could not be read: " + Cause() + ".";
  if (hr == MAPI_E_CORRUPT_DATA)
    return "The file " + shown + " is not a message file that can be read; it was skipped.";
  if (hr == MAPI_E_NOT_FOUND)
    return "The folder " + folder + " is gone; " + shown + " was skipped.";
  // What is left is taken as a failure to store, and Cause adds the system's words when a file
  // step was behind it.
  return "The message in " + shown + " could not be stored in " + folder + ": " + Cause() + ".";
}

// Each file is tried on its own: a failure is reported and counted, and the next file follows.
// However many fail, the exit code is 1.
int Import(MailHostContext& host, const Arguments& args) {
  auto folder = host.FindFolder(args.values[0]);
  if (!folder) return host.Fail("There is no folder " + Quoted(args.values[0]) + ".");
  auto store = host.DefaultStore();
  int failures = 0;
  // Starts at 1 because value 0 is the folder.
  for (std::size_t i = 1; i < args.values.size(); ++i) {
    const std::string& file = args.values[i];
    // Missing files, .msg files and files that do not start like mail all give false and go on to
    // ImportMessageFile, whose error code picks the sentence in ImportFailure.
    if (IsInternetMailSource(file)) {
      // Returns the number of problems, having printed them itself, so nothing more is reported
      // here.
      failures += ImportInternetMail(*store, *folder, file, host.Out(), host.Err(),
                                     isatty(STDERR_FILENO) == 1);
      continue;
    }
    GUID message;
    ClearLastFileError();
    HRESULT hr = store->ImportMessageFile(file, *folder, message);
    if (FAILED(hr)) {
      host.Fail(ImportFailure(hr, file, Quoted(args.values[0])));
      ++failures;
      continue;
    }
    // Out at once: a caller knows what is stored even if this process is killed right after.
    host.Report(EntryIdText(*store, message) + "  " + Shown(file));
  }
  // Reached even when files failed, since the loop never returns early.
  store->Notifier().Drain();
  return failures ? 1 : 0;
}

int MakeFolder(MailHostContext& host, const Arguments& args) {
  const std::string& path = args.values[0];
  if (!IsUtf8(path)) return NotUtf8(host, "The folder name", path);
  // Splits at the last slash: in "Inbox/Projects/New" it is at 14, giving the parent
  // "Inbox/Projects" and the name "New". A path without a slash has an empty parent path and is
  // looked up that way.
  std::size_t slash = path.rfind('/');
  std::string parentPath = slash == std::string::npos ? "" : path.substr(0, slash);
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  auto parent = host.FindFolder(parentPath);
  if (!parent) return host.Fail("There is no folder " + Quoted(parentPath) + ".");
  // Catches an empty argument and a path that ends in a slash, such as "Inbox/".
  if (name.empty()) return host.Fail("A folder needs a name.", 2);
  GUID created;
  auto store = host.DefaultStore();
  ClearLastFileError();
  HRESULT hr = store->CreateFolder(*parent, Utf8ToUtf16(name), u"", u"IPF.Note", false, created);
  // Told apart from the other failures because a taken name is no file error, and Cause would have
  // nothing useful to say.
  if (hr == MAPI_E_COLLISION) return host.Fail("There is a folder " + Quoted(path) + " already.");
  if (FAILED(hr))
    return host.Fail("The folder " + Quoted(path) + " could not be made: " + Cause() + ".");
  store->Notifier().Drain();
  return 0;
}

// The message named by the hex entry id `hex` and its store: 0, or the exit code after saying
// that `hex` is no entry id or that no store of the profile holds such a message.
struct NamedMessage {
  // Filled by FindMessage; use it only after that returned 0, since on failure the id may be set
  // without a usable store.
  StoreEntryId id;
  std::shared_ptr<MailStore> store;
};
int FindMessage(MailHostContext& host, const std::string& hex, NamedMessage& found) {
  auto id = host.MessageId(hex);
  // Text that is no entry id is a usage error with code 2; a well-formed id that leads nowhere
  // gets the other message below.
  if (!id) return host.Fail(Quoted(hex) + " is not the entry id of a message.", 2);
  found.id = *id;
  found.store = host.StoreOf(*id);
  // An id can name a known store and still be stale, so the store is also asked whether the
  // message is in one of its folders.
  if (!found.store || !found.store->FolderOfMessage(id->object))
    return host.Fail("There is no message " + Shown(hex) + ".");
  return 0;
}

// The message may come from any store of the profile, but the destination is a folder of the
// default store, so a move can cross stores.
int Move(MailHostContext& host, const Arguments& args) {
  const std::string& hex = args.values[0];
  NamedMessage message;
  if (int failed = FindMessage(host, hex, message)) return failed;
  auto folder = host.FindFolder(args.values[1]);
  if (!folder) return host.Fail("There is no folder " + Quoted(args.values[1]) + ".");
  GUID moved;
  auto target = host.DefaultStore();
  ClearLastFileError();
  HRESULT hr = message.store->TransferMessage(message.id.object, *target, *folder, true, moved);
  // The message was there in FindMessage but may have gone since, for example by another process,
  // so the same sentence is needed again.
  if (hr == MAPI_E_NOT_FOUND) return host.Fail("There is no message " + Shown(hex) + ".");
  if (FAILED(hr)) return host.Fail("The message could not be moved: " + Cause() + ".");
  // Prints the id made from the target store and the GUID that TransferMessage gave back; a caller
  // should go on with this one and not with the id it passed in.
  host.Report(EntryIdText(*target, moved));
  message.store->Notifier().Drain();
  return 0;
}

// The store is found from the entry id, so a message in any store of the profile can be deleted,
// not just one in the default store.
int Delete(MailHostContext& host, const Arguments& args) {
  NamedMessage message;
  if (int failed = FindMessage(host, args.values[0], message)) return failed;
  ClearLastFileError();
  if (FAILED(message.store->DeleteMessage(message.id.object)))
    return host.Fail("The message could not be deleted: " + Cause() + ".");
  message.store->Notifier().Drain();
  return 0;
}

// The file appears whole or not at all (a temporary beside it, synced, renamed), 0600 unless the
// umask is stricter; an existing file is replaced only with --force, a link never written through.
int Export(MailHostContext& host, const Arguments& args) {
  const std::string& hex = args.values[0];
  const fs::path target = args.values[1];
  std::string shown = Shown(target.string());
  NamedMessage message;
  if (int failed = FindMessage(host, hex, message)) return failed;
  auto file = message.store->MessageFile(message.id.object);
  if (!file) return host.Fail("There is no message " + Shown(hex) + ".");
  std::error_code error;
  // Looks at the name itself and not at what a link points to, so even a link whose target is
  // missing is noticed.
  auto status = fs::symlink_status(target, error);
  // Comes before --force is considered, so that option does not override the refusal.
  if (status.type() == fs::file_type::symlink)
    return host.Fail(shown + " is a symbolic link; nothing is written through it.");
  bool force = args.Has("--force");
  // Uses the status already taken, without a second look at the disk. This check gives an early
  // answer before the message is read; the write below still has to cope with a file that turns up
  // later.
  if (fs::exists(status) && !force)
    return host.Fail(shown + " exists already; add --force to replace it.");
  std::vector<std::uint8_t> bytes;
  if ((error = ReadWholeFile(*file, false, bytes)))
    return host.Fail("The message " + Shown(hex) + " could not be read: " + Cause() + ".");
  WriteOptions options;
  // Without --force the write itself must also refuse an existing file, since one may appear
  // between the check above and this step.
  options.replace = force;
  options.privateExactly = false;
  options.syncFolder = true;
  if ((error = WriteWholeFile(target, bytes, options))) {
    // The file appeared after the first check; the user gets the same advice as if it had been
    // there from the start.
    if (error == std::errc::file_exists)
      return host.Fail(shown + " exists already; add --force to replace it.");
    return host.Fail("The message could not be written to " + shown + ": " + Cause() + ".");
  }
  return 0;
}

// This command and the next work from the file argument alone and never touch the context's
// profile, so their rows leave opensProfile false.
int InstallAddIn(MailHostContext& host, const Arguments& args) {
  return InstallAddInCommand(args.values, host.Out(), host.Err());
}
int UninstallAddIn(MailHostContext& host, const Arguments& args) {
  return UninstallAddInCommand(args.values, host.Out(), host.Err());
}
// Gets the profile's path and not an opened session, and the words just as typed, because its row
// sets ownOptions and leaves opensProfile false.
int RunClient(MailHostContext& host, const Arguments& args) {
  return RunCommand(host.Profile(), args.values, host.Out(), host.Err());
}

// Built at the first call and kept until the program ends, so the returned reference stays good.
// The order of the rows is the order of the help text.
const std::vector<Command>& Commands() {
  // clang-format off
  static const std::vector<Command> commands = {
      {"create",
       "  create [STORE NAME]         make the profile with one store (default \"Personal Folders\")\n"
       "                              and the usual folders: Inbox, Sent Items, Deleted Items,\n"
       "                              Outbox, Drafts, Junk E-mail, Calendar, Contacts, Sync Issues\n",
       "create takes at most a store name.",
       0, 1, {}, false, &Create},
      {"import",
       "  import FOLDER FILE...       copy .msg files (regular files only) into FOLDER (e.g. Inbox\n"
       "                              or Inbox/Projects); prints each new entry id as it is stored;\n"
       "                              .eml files, mbox files, Maildirs and Maildir trees are\n"
       "                              imported as Internet mail\n",
       "import needs a folder and at least one message file or mail folder.",
       2, kAny, {}, true, &Import},
      {"mkdir",
       "  mkdir FOLDER                create a folder (its parent must exist)\n",
       "mkdir needs one folder path.",
       1, 1, {}, true, &MakeFolder},
      {"list",
       "  list                        list the folders of every store with their message counts\n"
       "  list FOLDER                 list the messages of FOLDER: entry id and subject\n",
       "list takes at most one folder.",
       0, 1, {}, true, &List},
      {"move",
       "  move ENTRYID FOLDER         move a message (by its hex entry id) into FOLDER\n",
       "move needs an entry id and a folder.",
       2, 2, {}, true, &Move},
      {"delete",
       "  delete ENTRYID              delete a message for good\n",
       "delete needs one entry id.",
       1, 1, {}, true, &Delete},
      {"export",
       "  export [--force] ENTRYID FILE\n"
       "                              write a message out as a .msg file (mode 0600); an existing\n"
       "                              FILE is replaced only with --force, a link never written to\n",
       "export needs an entry id and a file name.",
       2, 2, {"--force"}, true, &Export},
      {"install-addin",
       "  install-addin FILE          register an add-in library and list it to load at start-up\n",
       "install-addin needs the add-in library's file.",
       1, 1, {}, false, &InstallAddIn},
      {"uninstall-addin",
       "  uninstall-addin FILE        unregister it and take it off the add-in list\n",
       "uninstall-addin needs the add-in library's file.",
       1, 1, {}, false, &UninstallAddIn},
      {"run",
       "  run [STEPS] [--exit-when-idle] [--show-toolbar]\n"
       "                              run the mail client with its add-ins; the steps play the\n"
       "                              user, in order, once the add-ins are idle:\n"
       "                                --press CAPTION   press a toolbar button by its caption\n"
       "                                --type TEXT       type into the toolbar's search box\n"
       "                                --enter           press Enter in the search box\n"
       "                                --power CODE      send a power broadcast (e.g. 4: suspend)\n"
       "                                --active          the user touches the keyboard\n"
       "                                --close           close the explorer (ends the run)\n"
       "                                --script FILE     steps from a file: press/type/enter/\n"
       "                                                  power/active/close lines\n"
       "                              without --exit-when-idle the run ends when the explorer is\n"
       "                              closed; Ctrl+C (SIGINT) or SIGTERM ends it at any time,\n"
       "                              an archiving run under way stopping at its next message\n"
       "                              (the next run archives the rest); every message\n"
       "                              box an add-in shows goes to standard error, and one with\n"
       "                              the error icon makes the run end with exit code 3; on a\n"
       "                              terminal (or with --show-toolbar) each toolbar change is\n"
       "                              shown, such as the Status button's caption during a run\n",
       "run takes steps, --exit-when-idle and --show-toolbar.",
       0, kAny, {}, false, &RunClient, true},
  };
  // clang-format on
  return commands;
}

std::string Usage() {
  std::string text =
      "Usage: tamber-mailhost [--profile DIR] COMMAND [ARGUMENTS]\n"
      "\n"
      "Plays the mail client over a profile of message stores on disk. Without --profile the\n"
      "profile is the user's own, in the XDG data folder (tamber-mailhost/Profile).\n"
      "\n"
      "Commands:\n";
  // Every row brings its own line breaks and indentation, so a new command shows up here without
  // further work.
  for (const Command& command : Commands()) text += command.help;
  text +=
      "  --help                      show this text\n"
      "\n"
      "Files put into a folder of a store by hand are picked up at its next listing and may be\n"
      "renamed to the store's own names (<32 hex digits>.msg). Files that cannot be read as\n"
      "messages are not listed or counted; each is named on standard error.\n";
  return text;
}

// Splits the words after the command into values and options; "--" ends the options.
// 0, or the exit code after reporting a word that is not an option of `command`.
int ParseArguments(MailHostContext& host, const Command& command,
                   const std::vector<std::string>& words, Arguments& args) {
  // Returns before the count checks as well, so the limits in such a row have no effect; the
  // command must check its own words.
  if (command.ownOptions) {
    args.values = words;
    return 0;
  }
  bool optionsEnded = false;
  for (const std::string& word : words) {
    // Only the first "--" is dropped; a later one is a value like any other. This lets values
    // start with dashes: after "export --", the word "--force" is taken as the entry id. Words
    // with a single dash are values throughout.
    if (!optionsEnded && word == "--") {
      optionsEnded = true;
    } else if (!optionsEnded && word.size() > 2 && word.compare(0, 2, "--") == 0) {
      // Matches the whole word, so an option cannot carry a value as in "--force=yes"; that would
      // be refused as unknown.
      if (std::find(command.options.begin(), command.options.end(), word) == command.options.end())
        return host.Fail(
            Quoted(word) + " is not an option of " + command.name + "; see tamber-mailhost --help.",
            2);
      args.options.push_back(word);
    } else {
      args.values.push_back(word);
    }
  }
  if (args.values.size() < command.minValues) return host.Fail(command.needs, 2);
  // The first surplus value sits at index maxValues: for move, which takes 2, a third word is
  // values[2] and is the one named.
  if (args.values.size() > command.maxValues)
    return host.Fail(std::string(command.needs) + " " + Quoted(args.values[command.maxValues]) +
                         " is one argument too many.",
                     2);
  return 0;
}

// Takes the words in a fixed order: an optional profile, then the command's name, then the words
// for that command. Codes from the argument check and from opening the profile are passed on
// unchanged.
int Dispatch(const std::vector<std::string>& argsIn, std::ostream& out, std::ostream& err) {
  std::vector<std::string> words = argsIn;
  fs::path profile;
  // Recognised only as the first word and with a folder after it. A lone "--profile" stays in
  // place and is refused further down as an unknown command.
  if (words.size() >= 2 && words[0] == "--profile") {
    profile = words[1];
    words.erase(words.begin(), words.begin() + 2);
  } else {
    profile = DefaultProfileDir();
  }
  MailHostContext host(profile, out, err);
  // No command is a mistake, so the text goes to standard error with code 2; help that was asked
  // for goes to standard output with 0.
  if (words.empty()) {
    err << Usage();
    return 2;
  }
  // Answered before the table is searched and without opening the profile, so help works when
  // there is no profile yet.
  if (words[0] == "--help" || words[0] == "-h" || words[0] == "help") {
    out << Usage();
    return 0;
  }
  std::string name = words[0];
  words.erase(words.begin());
  for (const Command& command : Commands()) {
    if (name != command.name) continue;
    Arguments args;
    // Arguments are checked before the profile is opened, so a mistyped command is refused without
    // touching it.
    if (int wrong = ParseArguments(host, command, words, args)) return wrong;
    if (command.opensProfile) {
      // Commands that need the profile can rely on it being open; create must not get here, since
      // it makes the profile.
      if (int failed = host.Open()) return failed;
    }
    return command.run(host, args);
  }
  return host.Fail(Quoted(name) + " is not a command; see tamber-mailhost --help.", 2);
}

}  // namespace

// The outermost call: an exception derived from std::exception becomes one line and code 1. It
// writes to `err` directly because the context lives inside Dispatch and is already gone. Work
// done before the exception is not undone.
int RunMailHost(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  try {
    return Dispatch(args, out, err);
  } catch (const std::exception& error) {
    err << "tamber-mailhost: The command stopped: " << TerminalText(error.what()) << ".\n";
    return 1;
  }
}

}  // namespace platform::outlook
