// CRC-32 over strings, file blocks and file mappings.
#include "Global_DLL/BWGlobalMFC/CCrc32Static.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "Platform/Win32/FileHandle.h"
#include "Platform/Win32/FilePath.h"
#include "Platform/Win32/LastError.h"
#include "Platform/Win32/WinError.h"

namespace {

// ERROR_BAD_LENGTH: the size of the file could not be read.
constexpr DWORD kErrorBadLength = 24;

constexpr std::size_t kBlock = 4096;
// mmap needs an offset that is a multiple of the page size. 0xA00000 is 10485760, or 2560 pages of
// 4096 bytes, so each view after the first starts on a page border; a changed value must keep
// that.
constexpr ULONGLONG kView = 0xA00000;  // 10 MB views

// Closes the handle on each way out of the scope. An open that failed leaves INVALID_HANDLE_VALUE,
// which must not be closed.
struct HandleCloser {
  HANDLE handle;
  ~HandleCloser() {
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
};

HANDLE OpenForCrc(LPCWSTR path) {
  return CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                     FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
}

}  // namespace

// Shared by FileCrc32Win32 and FileCrc32Assembly, which differ only in |feed|. |crc| holds the
// running value while blocks are fed and is complemented once at the end, so a file that cannot be
// opened gives 0 beside the error number.
template <typename Feed>
DWORD CCrc32Static::ReadBlocks(LPCWSTR path, DWORD& crc, Feed feed) {
  crc = 0xFFFFFFFF;
  DWORD result = 0;
  HandleCloser file{OpenForCrc(path)};
  if (file.handle == INVALID_HANDLE_VALUE) {
    result = GetLastError();
  } else {
    BYTE buffer[kBlock];
    DWORD read = 0;
    // The last block is usually short, so |feed| gets the count read and not kBlock: 10000 bytes
    // arrive as 4096, 4096 and 1808.
    while (ReadFile(file.handle, buffer, kBlock, &read, nullptr) && read > 0)
      feed(buffer, read, crc);
  }
  crc = ~crc;
  return result;
}

DWORD CCrc32Static::StringCrc32(LPCWSTR text, DWORD& crc) {
  crc = 0xFFFFFFFF;
  // A null text counts as empty and gives 0.
  for (const char16_t* p = text; p != nullptr && *p != 0; ++p) {
    // Characters that differ only in the high byte feed the same value: U+0141 feeds 0x41, as "A"
    // does.
    CalcCrc32(static_cast<BYTE>(*p & 0xFF), crc);
  }
  crc = ~crc;
  return 0;
}

DWORD CCrc32Static::FileCrc32Win32(LPCWSTR path, DWORD& crc) {
  return ReadBlocks(path, crc, [](const BYTE* block, DWORD length, DWORD& value) {
    for (DWORD i = 0; i < length; ++i) CalcCrc32(block[i], value);
  });
}

DWORD CCrc32Static::FileCrc32Assembly(LPCWSTR path, DWORD& crc) {
  return ReadBlocks(path, crc, [](const BYTE* block, DWORD length, DWORD& value) {
    DWORD local = value;  // kept in a register for the block
    for (const BYTE* p = block; p != block + length; ++p) {
      // The same step as CalcCrc32; the two must stay equal, or the file functions would disagree.
      local = (local >> 8) ^ s_arrdwCrc32Table[(local ^ *p) & 0xFF];
    }
    value = local;
  });
}

DWORD CCrc32Static::FileCrc32Filemap(LPCWSTR path, DWORD& crc) {
  crc = 0xFFFFFFFF;
  DWORD result = 0;
  HandleCloser file{OpenForCrc(path)};
  LONGLONG size = 0;
  // A size of 0 takes none of the branches, since mmap refuses a length of 0; the CRC is then 0.
  if (file.handle == INVALID_HANDLE_VALUE) {
    result = GetLastError();
  } else if (!GetFileSizeQW(file.handle, size)) {
    result = kErrorBadLength;
  } else if (size > 0) {
    // The mapping is made on a descriptor of its own: the handle layer hides its descriptor.
    int fd = ::open(platform::ToFsPath(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      result = platform::ErrnoToWinError(errno);
    } else {
      // A file of 25 MB is mapped as 10, 10 and 5 MB, one view at a time.
      for (ULONGLONG offset = 0; offset < static_cast<ULONGLONG>(size);) {
        std::size_t length = static_cast<std::size_t>(
            std::min<ULONGLONG>(static_cast<ULONGLONG>(size) - offset, kView));
        void* view =
            ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE, fd, static_cast<off_t>(offset));
        if (view == MAP_FAILED) {
          result = platform::ErrnoToWinError(errno);
          // Leaves the loop and not the function, so the descriptor is still closed and the CRC
          // complemented.
          break;
        }
        const auto* bytes = static_cast<const BYTE*>(view);
        for (std::size_t i = 0; i < length; ++i) CalcCrc32(bytes[i], crc);
        ::munmap(view, length);
        offset += length;
      }
      ::close(fd);
    }
  }
  crc = ~crc;
  return result;
}

DWORD CCrc32Static::FileCrc32Streams(LPCWSTR, DWORD&) { return ERROR_NOT_SUPPORTED; }

bool CCrc32Static::GetFileSizeQW(HANDLE file, LONGLONG& size) {
  LARGE_INTEGER value{};
  if (!GetFileSizeEx(file, &value)) {
    size = 0;
    return false;
  }
  size = value.QuadPart;
  return true;
}

namespace BWGlobalMFC {
DWORD BWGetCRC(LPCWSTR path, DWORD& crc) { return CCrc32Static::FileCrc32Win32(path, crc); }
}  // namespace BWGlobalMFC
