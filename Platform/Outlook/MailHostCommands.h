// The commands of the mail-client host program (tamber-mailhost): a profile made of
// folder-based message stores (Platform/Mapi/MapiSession.h) created, filled with .msg files,
// listed, and changed as a user of the mail client would change it. Every change goes through
// the store, so moves and deletions raise the store's notifications. Errors are one sentence on
// `err` naming the real cause, with a non-zero result; nothing throws out of RunMailHost. Text
// from mail and file names is printed with control characters escaped, and each line a caller
// may wait for (the id of an imported message) is flushed as soon as it is true.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace platform::outlook {

// `args` without the program name. Returns the process exit code: 0 done, 1 the command
// failed, 2 the command line is wrong.
int RunMailHost(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace platform::outlook
