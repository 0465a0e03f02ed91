// The system's message texts by error number.
#include "Platform/Win32/SystemMessages.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "Platform/Win32/LastError.h"
#include "Platform/Win32/WinError.h"

namespace {

struct SystemText {
  DWORD error;
  std::u16string_view text;
};

// The texts are stored without their line ending, which FormatMessageW appends. An error number
// missing here makes it fail with ERROR_MR_MID_NOT_FOUND.
constexpr SystemText kTexts[] = {
    {ERROR_SUCCESS, u"The operation completed successfully."},
    {ERROR_INVALID_FUNCTION, u"Incorrect function."},
    {ERROR_FILE_NOT_FOUND, u"The system cannot find the file specified."},
    {ERROR_PATH_NOT_FOUND, u"The system cannot find the path specified."},
    {ERROR_TOO_MANY_OPEN_FILES, u"The system cannot open the file."},
    {ERROR_ACCESS_DENIED, u"Access is denied."},
    {ERROR_INVALID_HANDLE, u"The handle is invalid."},
    {ERROR_NOT_ENOUGH_MEMORY,
     u"Not enough memory resources are available to process this command."},
    {ERROR_INVALID_DATA, u"The data is invalid."},
    {ERROR_OUTOFMEMORY, u"Not enough memory resources are available to complete this operation."},
    {ERROR_NOT_SAME_DEVICE, u"The system cannot move the file to a different disk drive."},
    {ERROR_NO_MORE_FILES, u"There are no more files."},
    {ERROR_WRITE_FAULT, u"The system cannot write to the specified device."},
    {ERROR_READ_FAULT, u"The system cannot read from the specified device."},
    {ERROR_SHARING_VIOLATION,
     u"The process cannot access the file because it is being used by another process."},
    {ERROR_HANDLE_EOF, u"Reached the end of the file."},
    {ERROR_NOT_SUPPORTED, u"The request is not supported."},
    {ERROR_FILE_EXISTS, u"The file exists."},
    {ERROR_INVALID_PARAMETER, u"The parameter is incorrect."},
    {ERROR_DISK_FULL, u"There is not enough space on the disk."},
    {ERROR_INSUFFICIENT_BUFFER, u"The data area passed to a system call is too small."},
    {ERROR_INVALID_NAME, u"The filename, directory name, or volume label syntax is incorrect."},
    {ERROR_DIR_NOT_EMPTY, u"The directory is not empty."},
    {ERROR_ALREADY_EXISTS, u"Cannot create a file when that file already exists."},
    {ERROR_FILENAME_EXCED_RANGE, u"The filename or extension is too long."},
    {ERROR_MORE_DATA, u"More data is available."},
    {ERROR_NO_MORE_ITEMS, u"No more data is available."},
    {ERROR_DIRECTORY, u"The directory name is invalid."},
    {ERROR_CANCELLED, u"The operation was canceled by the user."},
    {ERROR_BUSY, u"The requested resource is in use."},
};

}  // namespace

// Looks the number up, adds CR LF, then copies the text either into the caller's buffer or into a
// new block. Each failure sets the last error and returns 0 before any text is copied.
DWORD FormatMessageW(DWORD flags, LPCVOID, DWORD messageId, DWORD, LPWSTR buffer, DWORD size,
                     void*) {
  // The buffer is needed in both modes: it receives either the text or the pointer to the
  // allocated block.
  if ((flags & FORMAT_MESSAGE_FROM_SYSTEM) == 0 || buffer == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // A linear search in which the first match wins, so the table needs no particular order.
  const auto* found =
      std::find_if(std::begin(kTexts), std::end(kTexts),
                   [&](const SystemText& entry) { return entry.error == messageId; });
  if (found == std::end(kTexts)) {
    SetLastError(ERROR_MR_MID_NOT_FOUND);
    return 0;
  }
  std::u16string text(found->text);
  text += u"\r\n";
  LPWSTR target = buffer;
  if ((flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) != 0) {
    // The extra element holds the terminator. The block comes from calloc because LocalFree
    // releases it with free; changing one means changing the other.
    target = static_cast<LPWSTR>(std::calloc(text.size() + 1, sizeof(char16_t)));
    if (target == nullptr) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return 0;
    }
    *reinterpret_cast<LPWSTR*>(buffer) = target;
  } else if (size < text.size() + 1) {
    // The size counts characters and must include the terminator: "The file exists." has 16, CR LF
    // makes 18, so 19 are needed and 18 is returned. In allocating mode the size is not looked at.
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::copy(text.begin(), text.end(), target);
  target[text.size()] = 0;
  return static_cast<DWORD>(text.size());
}

// A null block is accepted, since free ignores null.
HLOCAL LocalFree(HLOCAL block) {
  std::free(block);
  return nullptr;
}
