#include "Platform/Mapi/InternetMessageParser.h"

#include <fcntl.h>

#include <cstring>
#include <fstream>

namespace platform::mapi {
namespace {

bool HasHeaders(GMimeMessage* message) {
  GMimeHeaderList* headers = g_mime_object_get_header_list(GMIME_OBJECT(message));
  return headers && g_mime_header_list_get_count(headers) > 0;
}

// The mbox "Status" (and "X-Status") header carries 'R' once the message was read.
bool ReadInMbox(GMimeMessage* message) {
  const char* status = g_mime_object_get_header(GMIME_OBJECT(message), "Status");
  return status && std::strchr(status, 'R');
}

}  // namespace

GObjectHolder<GMimeMessage> ParseInternetMessage(std::span<const char> bytes, std::string& reason) {
  EnsureGMimeStarted();
  if (bytes.empty()) {
    reason = "the file is empty";
    return nullptr;
  }
  GObjectHolder<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(bytes.data(), bytes.size()));
  GObjectHolder<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
  g_mime_parser_set_format(parser.get(), GMIME_FORMAT_MESSAGE);
  GObjectHolder<GMimeMessage> message(g_mime_parser_construct_message(parser.get(), nullptr));
  if (!message || !HasHeaders(message.get())) {
    reason = "it is not a mail message (no header lines)";
    return nullptr;
  }
  return message;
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
