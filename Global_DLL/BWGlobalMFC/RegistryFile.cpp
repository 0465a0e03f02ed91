// Parsing and applying registry files.
#include "Global_DLL/BWGlobalMFC/RegistryFile.h"

#include <charconv>
#include <fstream>
#include <iterator>
#include <sstream>
#include <variant>
#include <vector>

#include "Platform/Win32/FilePath.h"
#include "Platform/Win32/Registry.h"
#include "Platform/Win32/TextConversion.h"
#include "Platform/Win32/WinError.h"

namespace BWGlobalMFC {

namespace {

// Reads registry files and carries them out. ReadRegistryFileText turns the bytes into UTF-16;
// ApplyRegistryText joins continued lines, parses them all into a list of key and value steps, and
// only then runs the steps in file order. A line that cannot be read therefore stops the work
// before the registry is touched. A value step names no key: it applies to the key opened by the
// key step before it, so the order must be kept. A registry error ends the run, and the steps
// before it stay done.
struct KeyStep {
  HKEY root;
  std::u16string path;
  bool remove;
};
// |data| holds the bytes just as RegSetValueExW gets them, numbers low byte first and texts with
// their terminator. |type| and |data| are not used when |remove| is set.
struct ValueStep {
  std::u16string name;  // empty for the default value (@)
  bool remove = false;
  DWORD type = REG_SZ;
  std::vector<BYTE> data;
};
using Step = std::variant<KeyStep, ValueStep>;

// The name must match in full and in capitals; another root, or a short form such as HKCU, makes
// the line unreadable.
std::optional<HKEY> RootOf(std::u16string_view name) {
  if (name == u"HKEY_CURRENT_USER") return HKEY_CURRENT_USER;
  if (name == u"HKEY_LOCAL_MACHINE") return HKEY_LOCAL_MACHINE;
  if (name == u"HKEY_CLASSES_ROOT") return HKEY_CLASSES_ROOT;
  return std::nullopt;
}

// A quoted text at |at| (which holds the opening quote); moves |at| past the closing quote.
std::optional<std::u16string> QuotedText(std::u16string_view line, std::size_t& at) {
  std::u16string text;
  for (++at; at < line.size(); ++at) {
    // A backslash stands for the character after it, so C:\\Dir in the file gives C:\Dir, and \"
    // does not end the text.
    if (line[at] == u'\\' && at + 1 < line.size()) {
      text += line[++at];
    } else if (line[at] == u'"') {
      ++at;
      return text;
    } else {
      text += line[at];
    }
  }
  return std::nullopt;
}

// Digits gather until a comma ends the byte: "0a,ff," gives 0A FF. A comma at the end is allowed,
// but an empty place (",,") or a third digit makes the list unreadable.
std::optional<std::vector<BYTE>> HexBytes(std::u16string_view text) {
  std::vector<BYTE> bytes;
  std::string digits;
  for (char16_t c : text) {
    if (c == u' ' || c == u'\t') continue;
    if (c == u',') {
      if (digits.empty()) return std::nullopt;
      // |digits| holds one or two hex digits here, so stoul cannot throw and the value fits a
      // byte.
      bytes.push_back(static_cast<BYTE>(std::stoul(digits, nullptr, 16)));
      digits.clear();
      continue;
    }
    bool hex = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    if (!hex || digits.size() == 2) return std::nullopt;
    digits += static_cast<char>(c);
  }
  if (!digits.empty()) bytes.push_back(static_cast<BYTE>(std::stoul(digits, nullptr, 16)));
  return bytes;
}

// |line| must begin with "@" or a quote, as ApplyRegistryText checks: line[0] is read at once, and
// QuotedText skips its first character without looking at it.
std::optional<ValueStep> ValueLine(std::u16string_view line) {
  ValueStep step;
  std::size_t at = 0;
  if (line[0] == u'@') {
    at = 1;
  } else {
    auto name = QuotedText(line, at);
    if (!name) return std::nullopt;
    step.name = *name;
  }
  while (at < line.size() && line[at] == u' ') ++at;
  if (at >= line.size() || line[at] != u'=') return std::nullopt;
  std::u16string_view data = line.substr(at + 1);
  while (!data.empty() && data.front() == u' ') data.remove_prefix(1);
  if (data == u"-") {
    step.remove = true;
    return step;
  }
  if (!data.empty() && data.front() == u'"') {
    std::size_t quote = 0;
    auto text = QuotedText(data, quote);
    if (!text) return std::nullopt;
    step.type = REG_SZ;
    // The terminator counts in the data size: "AB" is stored as 41 00 42 00 00 00.
    for (char16_t c : *text) {
      step.data.push_back(static_cast<BYTE>(c & 0xFF));
      step.data.push_back(static_cast<BYTE>(c >> 8));
    }
    step.data.push_back(0);
    step.data.push_back(0);
    return step;
  }
  if (data.rfind(u"dword:", 0) == 0) {
    std::u16string_view digits = data.substr(6);
    // Eight hex digits fill the 32 bits; a ninth would push the first one out.
    if (digits.empty() || digits.size() > 8) return std::nullopt;
    DWORD value = 0;
    for (char16_t c : digits) {
      int nibble = c >= u'0' && c <= u'9'   ? c - u'0'
                   : c >= u'a' && c <= u'f' ? c - u'a' + 10
                   : c >= u'A' && c <= u'F' ? c - u'A' + 10
                                            : -1;
      if (nibble < 0) return std::nullopt;
      // "1f" goes from 0x1 to 0x1F and is stored below as 1F 00 00 00.
      value = (value << 4) | static_cast<DWORD>(nibble);
    }
    step.type = REG_DWORD;
    for (int shift = 0; shift < 32; shift += 8)
      step.data.push_back(static_cast<BYTE>(value >> shift));
    return step;
  }
  if (data.rfind(u"hex", 0) == 0) {
    std::size_t colon = data.find(u':');
    if (colon == std::u16string_view::npos) return std::nullopt;
    // Empty for "hex:", which stays REG_BINARY; "(2)" for "hex(2):", which sets type 2.
    std::u16string_view kind = data.substr(3, colon - 3);
    step.type = REG_BINARY;
    if (!kind.empty()) {
      if (kind.size() < 3 || kind.front() != u'(' || kind.back() != u')') return std::nullopt;
      std::string number(kind.begin() + 1, kind.end() - 1);
      if (number.empty() ||
          number.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
        return std::nullopt;
      }
      // A type no 32-bit number holds makes the line (and so the file) one that cannot be read.
      const auto [end, error] =
          std::from_chars(number.data(), number.data() + number.size(), step.type, 16);
      if (error != std::errc() || end != number.data() + number.size()) return std::nullopt;
    }
    auto bytes = HexBytes(data.substr(colon + 1));
    if (!bytes) return std::nullopt;
    step.data = std::move(*bytes);
    return step;
  }
  return std::nullopt;
}

// Lines with the continuations ("\" at the end) of hex values joined.
std::vector<std::u16string> LogicalLines(std::u16string_view text) {
  std::vector<std::u16string> lines;
  std::u16string current;
  bool continuing = false;
  std::size_t start = 0;
  // With "<=" a text ending in a line feed gives one more, empty line. The loop still ends, since
  // |start| then becomes size + 1.
  while (start <= text.size()) {
    std::size_t end = text.find(u'\n', start);
    if (end == std::u16string_view::npos) end = text.size();
    std::u16string line(text.substr(start, end - start));
    // Done before the test for the backslash, so that blanks or a CR after it do not hide a
    // continuation.
    while (!line.empty() && (line.back() == u'\r' || line.back() == u' ' || line.back() == u'\t')) {
      line.pop_back();
    }
    std::size_t first = line.find_first_not_of(u" \t");
    // Only a continuation loses its leading blanks: "hex:01,\" and "  02" join to "hex:01,02".
    line = first == std::u16string::npos ? std::u16string() : line.substr(continuing ? first : 0);
    current += line;
    continuing = !current.empty() && current.back() == u'\\';
    if (continuing) {
      current.pop_back();
    } else {
      lines.push_back(current);
      current.clear();
    }
    start = end + 1;
  }
  // A text that ends in a continuation still delivers what was gathered.
  if (!current.empty()) lines.push_back(current);
  return lines;
}

}  // namespace

std::optional<std::u16string> ReadRegistryFileText(const CString& path) {
  std::ifstream in(platform::ToFsPath(path.str()), std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
      static_cast<unsigned char>(bytes[1]) == 0xFE) {
    std::u16string text;
    // The bound keeps i + 1 inside the bytes; an odd byte at the end is left out.
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
      text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                    (static_cast<unsigned char>(bytes[i + 1]) << 8));
    }
    return text;
  }
  // Without FF FE the file is taken as UTF-8. The mark must go, or the first line would not equal
  // the header.
  if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) bytes.erase(0, 3);
  return platform::Utf8ToUtf16(bytes);
}

bool ApplyRegistryText(std::u16string_view text, std::string& problem) {
  std::vector<std::u16string> lines = LogicalLines(text);
  std::vector<Step> steps;
  bool headerSeen = false;
  bool keyOpen = false;
  for (std::size_t number = 0; number < lines.size(); ++number) {
    const std::u16string& line = lines[number];
    if (line.empty() || line[0] == u';') continue;
    // The first line that is neither empty nor a comment must be the header.
    if (!headerSeen) {
      if (line != u"REGEDIT4" && line != u"Windows Registry Editor Version 5.00") {
        problem = "not a registry file";
        return false;
      }
      headerSeen = true;
      continue;
    }
    auto bad = [&] {
      // Counts joined lines from 1, so a value continued over several lines counts as one.
      problem = "line " + std::to_string(number + 1) + " cannot be read";
      return false;
    };
    if (line[0] == u'[') {
      if (line.back() != u']') return bad();
      bool remove = line.size() > 1 && line[1] == u'-';
      // Drops the brackets and the minus: "[-HKEY_CURRENT_USER\Software\X]" leaves
      // "HKEY_CURRENT_USER\Software\X", which is split at its first backslash into root and path.
      std::u16string name = line.substr(remove ? 2 : 1, line.size() - (remove ? 3 : 2));
      std::size_t slash = name.find(u'\\');
      auto root = RootOf(name.substr(0, slash));
      if (!root) return bad();
      steps.push_back(
          KeyStep{*root, slash == std::u16string::npos ? u"" : name.substr(slash + 1), remove});
      // After a removed key there is no key to write into, so value lines are refused until the
      // next key line. This also guarantees that |key| is open whenever a value step runs below.
      keyOpen = !remove;
      continue;
    }
    auto value = (line[0] == u'"' || line[0] == u'@') ? ValueLine(line) : std::nullopt;
    if (!value || !keyOpen) return bad();
    steps.push_back(std::move(*value));
  }
  if (!headerSeen) {
    problem = "not a registry file";
    return false;
  }
  HKEY key = nullptr;
  auto closeKey = [&] {
    if (key != nullptr) RegCloseKey(key);
    key = nullptr;
  };
  for (const Step& step : steps) {
    LONG result = ERROR_SUCCESS;
    if (const auto* keyStep = std::get_if<KeyStep>(&step)) {
      // RegCreateKeyExW overwrites |key|, so the handle before it must be closed first; one key is
      // open at a time.
      closeKey();
      if (keyStep->remove) {
        result = RegDeleteTreeW(keyStep->root, keyStep->path.c_str());
        // A key that is already gone counts as removed, so the same file can be applied twice.
        // Missing values are treated the same way below.
        if (result == ERROR_FILE_NOT_FOUND) result = ERROR_SUCCESS;
      } else {
        result = RegCreateKeyExW(keyStep->root, keyStep->path.c_str(), 0, nullptr,
                                 REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, nullptr);
      }
    } else {
      const auto& valueStep = std::get<ValueStep>(step);
      if (valueStep.remove) {
        result = RegDeleteValueW(key, valueStep.name.c_str());
        if (result == ERROR_FILE_NOT_FOUND) result = ERROR_SUCCESS;
      } else {
        result = RegSetValueExW(key, valueStep.name.c_str(), 0, valueStep.type,
                                valueStep.data.data(), static_cast<DWORD>(valueStep.data.size()));
      }
    }
    if (result != ERROR_SUCCESS) {
      // Closed here too, since this return skips the close after the loop.
      closeKey();
      problem = "registry error " + std::to_string(result);
      return false;
    }
  }
  closeKey();
  return true;
}

}  // namespace BWGlobalMFC
