#include "Platform/Mapi/InternetMessageParser.h"

#include <fcntl.h>

#include <algorithm>
#include <cstring>
#include <fstream>

#include "Platform/Mapi/HeaderFieldCutter.h"

namespace platform::mapi {
namespace {

// GMime moves the MIME header fields (Content-Type, Content-Transfer-Encoding, ...) from the
// message to its part, so a message whose only header lines are those has them there.
bool HasHeaders(GMimeMessage* message) {
  for (GMimeObject* object : {GMIME_OBJECT(message), g_mime_message_get_mime_part(message)}) {
    GMimeHeaderList* headers = object ? g_mime_object_get_header_list(object) : nullptr;
    if (headers && g_mime_header_list_get_count(headers) > 0) return true;
  }
  return false;
}

// GMime ends lines at LF only, so a file whose lines end in a lone CR (as old Macintosh mail
// programs wrote them) would be read as one long line and its header fields lost. When the first
// line of `data` ends in a lone CR, every lone CR becomes LF, in place; a file with LF line ends
// keeps any lone CR its content has.
void MakeLoneCrLineEndsLf(char* data, std::size_t length) {
  char* const end = data + length;
  char* first = std::find_if(data, end, [](char c) { return c == '\r' || c == '\n'; });
  if (first == end || *first != '\r' || (first + 1 != end && first[1] == '\n')) return;
  for (char* p = first; p != end; ++p)
    if (*p == '\r' && (p + 1 == end || p[1] != '\n')) *p = '\n';
}

// The mbox "Status" (and "X-Status") header carries 'R' once the message was read.
bool ReadInMbox(GMimeMessage* message) {
  const char* status = g_mime_object_get_header(GMIME_OBJECT(message), "Status");
  return status && std::strchr(status, 'R');
}

}  // namespace

namespace {

struct ByteArrayRelease {
  void operator()(GByteArray* array) const {
    if (array) g_byte_array_unref(array);
  }
};
using ByteArrayHolder = std::unique_ptr<GByteArray, ByteArrayRelease>;

// Parses the message in `bytes`, which the message keeps (its parts refer to them, nothing of
// the content is copied).
GObjectHolder<GMimeMessage> ParseBytes(ByteArrayHolder bytes, std::string& reason) {
  EnsureGMimeStarted();
  if (bytes->len == 0) {
    reason = "the file is empty";
    return nullptr;
  }
  MakeLoneCrLineEndsLf(reinterpret_cast<char*>(bytes->data), bytes->len);
  g_byte_array_set_size(bytes.get(), static_cast<guint>(CutLongHeaderFields(
                                         reinterpret_cast<char*>(bytes->data), bytes->len)));
  GObjectHolder<GMimeStream> stream(g_mime_stream_mem_new_with_byte_array(bytes.release()));
  GObjectHolder<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
  g_mime_parser_set_format(parser.get(), GMIME_FORMAT_MESSAGE);
  GObjectHolder<GMimeMessage> message(g_mime_parser_construct_message(parser.get(), nullptr));
  if (!message || !HasHeaders(message.get())) {
    reason = "it is not a mail message (no header lines)";
    return nullptr;
  }
  return message;
}

}  // namespace

GObjectHolder<GMimeMessage> ParseInternetMessage(std::span<const char> bytes, std::string& reason) {
  ByteArrayHolder copy(g_byte_array_sized_new(static_cast<guint>(bytes.size())));
  g_byte_array_append(copy.get(), reinterpret_cast<const guint8*>(bytes.data()),
                      static_cast<guint>(bytes.size()));
  return ParseBytes(std::move(copy), reason);
}

GObjectHolder<GMimeMessage> ParseInternetMessageFile(const std::filesystem::path& file,
                                                     std::string& reason) {
  std::ifstream in(file, std::ios::binary | std::ios::ate);
  std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : -1;
  if (size < 0 || !in.seekg(0)) {
    reason = "it cannot be read";
    return nullptr;
  }
  // A message's bytes are held in one array of at most 4 GiB.
  if (size > static_cast<std::streamoff>(G_MAXUINT32)) {
    reason = "it is larger than 4 GiB";
    return nullptr;
  }
  ByteArrayHolder bytes(g_byte_array_sized_new(static_cast<guint>(size)));
  g_byte_array_set_size(bytes.get(), static_cast<guint>(size));
  if (size > 0 && !in.read(reinterpret_cast<char*>(bytes->data), size)) {
    reason = "it cannot be read";
    return nullptr;
  }
  return ParseBytes(std::move(bytes), reason);
}

std::unique_ptr<MboxReader> MboxReader::Open(const std::filesystem::path& file,
                                             std::string& reason) {
  EnsureGMimeStarted();
  std::ifstream probe(file, std::ios::binary);
  char start[5] = {};
  if (!probe || !probe.read(start, sizeof start) || std::memcmp(start, "From ", 5) != 0) {
    reason = probe.is_open() ? "it does not start with a \"From \" line" : "it cannot be read";
    return nullptr;
  }
  GError* error = nullptr;
  GObjectHolder<GMimeStream> stream(g_mime_stream_fs_open(file.c_str(), O_RDONLY, 0, &error));
  if (!stream) {
    reason = error ? error->message : "it cannot be read";
    if (error) g_error_free(error);
    return nullptr;
  }
  GObjectHolder<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
  g_mime_parser_set_format(parser.get(), GMIME_FORMAT_MBOX);
  return std::unique_ptr<MboxReader>(new MboxReader(std::move(parser)));
}

bool MboxReader::Next(GObjectHolder<GMimeMessage>& message, bool& read, std::string& reason) {
  message.reset();
  read = false;
  if (g_mime_parser_eos(m_parser.get())) return false;
  GObjectHolder<GMimeMessage> parsed(g_mime_parser_construct_message(m_parser.get(), nullptr));
  if (!parsed) return false;  // nothing but the end was left
  ++m_entry;
  if (!HasHeaders(parsed.get())) {
    reason = "it is not a mail message (no header lines)";
    return true;
  }
  read = ReadInMbox(parsed.get());
  message = std::move(parsed);
  return true;
}

}  // namespace platform::mapi
