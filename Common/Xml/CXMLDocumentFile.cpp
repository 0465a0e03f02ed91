// CXMLDocument: reading and writing text files, and the UTF-8 conversions they use.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "Common/Xml/CXMLDocument.h"
#include "Platform/Win32/FilePath.h"

namespace {

constexpr char16_t kInvalid = u'?';

CString ErrnoText(int error) { return CString::FromUtf8(std::strerror(error)); }

struct FileCloser {
  void operator()(std::FILE* file) const {
    if (file) std::fclose(file);
  }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// Opens a new temporary file beside |target| that no other writer can be using ("x": the name
// must not exist yet).
FileHandle CreateTempBeside(const std::filesystem::path& target, std::filesystem::path& tempPath,
                            int& error) {
  std::random_device seed;
  std::mt19937 random(seed());
  error = EEXIST;
  for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
    tempPath = target;
    tempPath += ".tmp" + std::to_string(random() % 1000000000u);
    errno = 0;
    FileHandle file(std::fopen(tempPath.c_str(), "wbx"));
    if (file) {
      // The documents written here are settings: a new file is the owner's alone. Set while the
      // file is still empty, so nothing is ever readable by others.
      std::error_code ec;
      std::filesystem::permissions(
          tempPath, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write, ec);
      error = 0;
      return file;
    }
    error = errno ? errno : EIO;
  }
  return nullptr;
}

}  // namespace

bool CXMLDocument::ReadTextFile(const char16_t* path, std::u16string& text, CString* result,
                                unsigned* flags) {
  const std::filesystem::path fsPath = platform::ToFsPath(path ? path : u"");
  errno = 0;
  FileHandle file(std::fopen(fsPath.c_str(), "rb"));
  if (!file) {
    if (result) *result = ErrnoText(errno ? errno : ENOENT);
    return false;
  }
  unsigned docFlags = flags ? *flags : 0;

  // The whole file in one read; a read error is reported rather than taken as a short file.
  std::vector<unsigned char> bytes;
  unsigned char chunk[65536];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, file.get())) > 0) {
    bytes.insert(bytes.end(), chunk, chunk + got);
  }
  if (std::ferror(file.get())) {
    if (result) *result = ErrnoText(errno ? errno : EIO);
    return false;
  }
  text.clear();
  const size_t size = bytes.size();
  CString summary;
  if (size >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
    docFlags = (docFlags | MDF_UTF16LEFILE) & ~MDF_UTF8PREAMBLE;
    // An odd last byte is ignored. A zero unit ends the text, as a zero byte does in UTF-8: XML
    // has no such character, and every writer of these texts takes them as zero-ended strings.
    size_t units = 0;
    text.resize((size - 2) / 2);
    for (; units < text.size(); ++units) {
      text[units] = static_cast<char16_t>(bytes[2 + 2 * units] | (bytes[3 + 2 * units] << 8));
      if (text[units] == 0) break;
    }
    text.resize(units);
    summary.Format(u"%s%d wide chars", u"UTF-16LE BOM + ", static_cast<int>(units));
  } else {
    size_t skip = 0;
    const char16_t* prefix = u"";
    if (size >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
      docFlags = (docFlags | MDF_UTF8PREAMBLE) & ~MDF_UTF16LEFILE;
      skip = 3;
      prefix = u"UTF-8 BOM + ";
    } else {
      docFlags &= ~(MDF_UTF16LEFILE | MDF_UTF8PREAMBLE);
    }
    const char* utf8 = reinterpret_cast<const char*>(bytes.data()) + skip;
    const int count = static_cast<int>(size - skip);
    const int units = DecodeUTF8(nullptr, utf8, count);
    text.resize(units);
    DecodeUTF8(text.data(), utf8, count);
    summary.Format(u"%s%d bytes to %d wide chars", prefix, count, units);
  }
  if (result) *result = summary;
  if (flags) *flags = docFlags;
  return true;
}

bool CXMLDocument::WriteTextFile(const char16_t* path, std::u16string_view text, CString* result,
                                 unsigned* flags) {
  const unsigned docFlags = flags ? *flags : 0;
  const std::filesystem::path target = platform::ToFsPath(path ? path : u"");

  std::vector<char> bytes;
  CString summary;
  const int units = static_cast<int>(text.size());
  if (docFlags & MDF_UTF16LEFILE) {
    bytes.reserve(2 + 2 * text.size());
    bytes.push_back(static_cast<char>(0xFF));
    bytes.push_back(static_cast<char>(0xFE));
    for (char16_t u : text) {
      bytes.push_back(static_cast<char>(u & 0xFF));
      bytes.push_back(static_cast<char>(u >> 8));
    }
    summary.Format(u"%s%d wide chars", u"UTF-16LE BOM + ", units);
  } else {
    const bool bom = docFlags & MDF_UTF8PREAMBLE;
    const int count = EncodeUTF8(nullptr, text, 0);
    const size_t skip = bom ? 3 : 0;
    bytes.resize(skip + count + 1);
    if (bom) {
      bytes[0] = static_cast<char>(0xEF);
      bytes[1] = static_cast<char>(0xBB);
      bytes[2] = static_cast<char>(0xBF);
    }
    EncodeUTF8(bytes.data() + skip, text, count + 1);
    bytes.resize(skip + count);  // drop the terminator
    summary.Format(u"%d wide chars to %s%d bytes", units, bom ? u"UTF-8 BOM + " : u"", count);
  }

  // The target is replaced only by a completely written and closed file, so that a full disk
  // or a failing device never leaves a truncated settings file behind.
  std::filesystem::path tempPath;
  int error = 0;
  FileHandle file = CreateTempBeside(target, tempPath, error);
  if (!file) {
    if (result) *result = ErrnoText(error);
    return false;
  }
  errno = 0;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size();
  if (ok) ok = std::fflush(file.get()) == 0;
  if (!ok) error = errno ? errno : EIO;
  errno = 0;
  if (std::fclose(file.release()) != 0 && ok) {
    ok = false;
    error = errno ? errno : EIO;
  }
  std::error_code ec;
  if (ok) {
    // Keep the owner's permissions of the file being replaced (a read-only file stays so);
    // others never get any.
    const auto status = std::filesystem::status(target, ec);
    if (!ec && std::filesystem::is_regular_file(status)) {
      std::filesystem::permissions(tempPath,
                                   status.permissions() & std::filesystem::perms::owner_all, ec);
    }
    std::filesystem::rename(tempPath, target, ec);
    if (ec) {
      ok = false;
      error = ec.value();
    }
  }
  if (!ok) {
    std::filesystem::remove(tempPath, ec);
    if (result) *result = ErrnoText(error);
    return false;
  }
  if (result) *result = summary;
  if (flags) *flags = docFlags;
  return true;
}

int CXMLDocument::EncodeUTF8(char* out, std::u16string_view text, int room) {
  int written = 0;
  const size_t n = text.size();
  for (size_t i = 0; i < n; ++i) {
    char32_t cp = text[i];
    if (cp >= 0xD800 && cp <= 0xDFFF) {
      // Only a high surrogate followed by a low one is a pair; anything else cannot be
      // represented in UTF-8 and must not swallow the unit after it.
      if (cp <= 0xDBFF && i + 1 < n && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
        cp = (((cp & 0x3FF) << 10) | (text[i + 1] & 0x3FF)) + 0x10000;
        ++i;
      } else {
        cp = u'?';
      }
    } else if (cp == 0) {
      // A zero byte ends the text for every reader of these files (DecodeUTF8): written as it
      // stands, it would cut off everything after it, a whole options file's rest.
      cp = u'?';
    }
    unsigned char buf[4];
    int len;
    if (cp < 0x80) {
      buf[0] = static_cast<unsigned char>(cp);
      len = 1;
    } else if (cp < 0x800) {
      buf[0] = static_cast<unsigned char>(0xC0 | (cp >> 6));
      buf[1] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
      len = 2;
    } else if (cp < 0x10000) {
      buf[0] = static_cast<unsigned char>(0xE0 | (cp >> 12));
      buf[1] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
      buf[2] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
      len = 3;
    } else {
      buf[0] = static_cast<unsigned char>(0xF0 | (cp >> 18));
      buf[1] = static_cast<unsigned char>(0x80 | ((cp >> 12) & 0x3F));
      buf[2] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
      buf[3] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
      len = 4;
    }
    if (out) {
      if (written + len > room) break;
      std::memcpy(out + written, buf, len);
    }
    written += len;
  }
  if (out && written < room) out[written] = 0;
  return written;
}

int CXMLDocument::DecodeUTF8(char16_t* out, const char* bytes, int count) {
  // The system's own reading of UTF-8, which every program that reads these files shares: the
  // lead byte's bits alone give the length, so files read alike everywhere.
  const auto* p = reinterpret_cast<const unsigned char*>(bytes);
  int units = 0;
  int i = 0;
  auto put = [&](char16_t u) {
    if (out) out[units] = u;
    ++units;
  };
  while (i < count) {
    const unsigned char lead = p[i];
    if (lead == 0) break;  // a zero byte ends the text
    if (lead < 0x80) {
      put(lead);
      ++i;
      continue;
    }
    int follow;
    char32_t cp;
    if (!(lead & 0x20)) {
      follow = 1;
      cp = lead & 0x1F;
    } else if (!(lead & 0x10)) {
      follow = 2;
      cp = lead & 0x0F;
    } else if (!(lead & 0x08)) {
      follow = 3;
      cp = lead & 0x07;
    } else {
      put(kInvalid);
      ++i;
      continue;
    }
    // A sequence cut off by the end of the bytes ends the text: it is dropped, not guessed at.
    if (i + follow >= count) break;
    int j = 1;
    for (; j <= follow && (p[i + j] & 0x80); ++j) cp = (cp << 6) | (p[i + j] & 0x3F);
    if (j <= follow) {
      // The byte without its high bit is not part of the sequence: it is read again.
      put(kInvalid);
      i += j;
      continue;
    }
    i += follow + 1;
    if (cp > 0x10FFFF) {
      put(kInvalid);  // no UTF-16 form
    } else if (cp >= 0x10000) {
      cp -= 0x10000;
      put(static_cast<char16_t>(0xD800 | (cp >> 10)));
      put(static_cast<char16_t>(0xDC00 | (cp & 0x3FF)));
    } else {
      put(static_cast<char16_t>(cp));
    }
  }
  return out ? i : units;
}
