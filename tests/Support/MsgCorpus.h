// The project's copy of the .msg corpus (tests/fixtures/msg) for tests that read real messages:
// the file names, the bytes of a file, and the few fields of a .json companion that tests compare
// (top-level texts and the recipients). The companions are pretty-printed with one-blank indents,
// which the field lookup relies on; it is not a general JSON reader.
#pragma once

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "tests/Support/TestRoot.h"

namespace tamber::test {

inline std::filesystem::path MsgCorpusDir() { return FixturesDir() / "msg"; }

// The stems of every .msg file of the corpus, sorted ("test1" for test1.msg).
inline std::vector<std::string> MsgCorpusNames() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(MsgCorpusDir())) {
    if (entry.path().extension() == ".msg") names.push_back(entry.path().stem().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The whole file; empty when it cannot be read.
inline std::string ReadFileBytes(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// A name usable as a GoogleTest parameter name: every character but letters and digits is '_'.
inline std::string TestNameOf(std::string name) {
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

namespace detail {

inline void AppendUtf8(std::string& out, unsigned code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// The JSON string starting at the quote at `at`, decoded to UTF-8.
inline std::string JsonString(const std::string& json, std::size_t at) {
  std::string out;
  for (++at; at < json.size() && json[at] != '"'; ++at) {
    if (json[at] != '\\' || at + 1 >= json.size()) {
      out += json[at];
      continue;
    }
    char escape = json[++at];
    switch (escape) {
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 't':
        out += '\t';
        break;
      case 'b':
        out += '\b';
        break;
      case 'f':
        out += '\f';
        break;
      case 'u': {
        unsigned code = std::stoul(json.substr(at + 1, 4), nullptr, 16);
        at += 4;
        if (code >= 0xD800 && code < 0xDC00 && json.compare(at + 1, 2, "\\u") == 0) {
          unsigned low = std::stoul(json.substr(at + 3, 4), nullptr, 16);
          code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
          at += 6;
        }
        AppendUtf8(out, code);
        break;
      }
      default:
        out += escape;  // '"', '\\', '/'
    }
  }
  return out;
}

// The text field `key` at `indent` blanks inside json[from, to).
inline std::optional<std::string> JsonField(const std::string& json, const std::string& key,
                                            int indent, std::size_t from = 0,
                                            std::size_t to = std::string::npos) {
  const std::string needle = "\n" + std::string(indent, ' ') + "\"" + key + "\": \"";
  std::size_t at = json.find(needle, from);
  if (at == std::string::npos || at >= to) return std::nullopt;
  return JsonString(json, at + needle.size() - 1);
}

}  // namespace detail

// A text field of the message itself ("subject", "senderName", "messageDeliveryTime"), not of
// its attachments or recipients.
inline std::optional<std::string> CompanionText(const std::string& json, const std::string& key) {
  return detail::JsonField(json, key, 1);
}

// Whether the message itself lists attachments.
inline bool CompanionHasAttachments(const std::string& json) {
  return json.find("\n \"attachments\": [\n") != std::string::npos;
}

struct CompanionRecipient {
  std::string name;
  std::string email;
  std::string type;  // "to", "cc" or "bcc"
};

// The recipients of the message itself (embedded messages' recipients are left out).
inline std::vector<CompanionRecipient> CompanionRecipients(const std::string& json) {
  std::vector<CompanionRecipient> recipients;
  std::size_t begin = json.find("\n \"recipients\": [\n");
  if (begin == std::string::npos) return recipients;
  const std::size_t end = json.find("\n ]", begin);
  for (std::size_t at = json.find("\n  {", begin); at < end; at = json.find("\n  {", at + 1)) {
    const std::size_t close = json.find("\n  }", at);
    CompanionRecipient recipient;
    recipient.name = detail::JsonField(json, "name", 3, at, close).value_or("");
    recipient.email = detail::JsonField(json, "email", 3, at, close).value_or("");
    recipient.type = detail::JsonField(json, "recipType", 3, at, close).value_or("");
    recipients.push_back(recipient);
  }
  return recipients;
}

}  // namespace tamber::test
