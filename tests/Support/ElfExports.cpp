/*
 * Loads a whole library into memory, walks its section headers to the dynamic symbol table and
 * gathers demangled names in a set. Every ELF structure is copied out through Read, so a table
 * that runs past the file's end gives an empty set rather than a partial one.
 */
#include "tests/Support/ElfExports.h"

#include <cxxabi.h>
#include <elf.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <system_error>
#include <memory>
#include <vector>

namespace tamber::test {
namespace {

std::string Demangle(const char* name) {
  int status = 0;
  // The demangler allocates its result with malloc, hence std::free. A plain C name does not
  // demangle and comes back unchanged, while "_Z3foov" becomes "foo()".
  std::unique_ptr<char, void (*)(void*)> text(abi::__cxa_demangle(name, nullptr, nullptr, &status),
                                              std::free);
  return status == 0 && text ? std::string(text.get()) : std::string(name);
}

template <typename T>
bool Read(const std::vector<char>& bytes, std::size_t offset, T& out) {
  // Subtracting after the first test avoids overflow in offset + sizeof(T). With 100 bytes, a
  // 64-byte header fits at offset 36 but not at 37.
  if (offset > bytes.size() || bytes.size() - offset < sizeof(T)) return false;
  std::memcpy(&out, bytes.data() + offset, sizeof(T));
  return true;
}

}  // namespace

std::set<std::string> ExportedSymbols(const std::filesystem::path& library) {
  std::error_code error;
  const auto size = std::filesystem::file_size(library, error);
  if (error) return {};
  std::vector<char> bytes(size);
  std::ifstream in(library, std::ios::binary);
  if (!in.read(bytes.data(), static_cast<std::streamsize>(size))) return {};
  Elf64_Ehdr header{};
  if (!Read(bytes, 0, header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
      header.e_ident[EI_CLASS] != ELFCLASS64)
    return {};
  std::set<std::string> names;
  for (unsigned i = 0; i < header.e_shnum; ++i) {
    Elf64_Shdr section{};
    if (!Read(bytes, header.e_shoff + i * sizeof(Elf64_Shdr), section)) return {};
    if (section.sh_type != SHT_DYNSYM) continue;
    Elf64_Shdr strings{};
    // For a dynamic symbol section, sh_link is the index of the section holding its names.
    if (!Read(bytes, header.e_shoff + section.sh_link * sizeof(Elf64_Shdr), strings)) return {};
    for (std::size_t at = section.sh_offset; at + sizeof(Elf64_Sym) <= section.sh_offset + section.sh_size;
         at += sizeof(Elf64_Sym)) {
      Elf64_Sym symbol{};
      if (!Read(bytes, at, symbol)) return {};
      const unsigned binding = ELF64_ST_BIND(symbol.st_info);
      // Undefined entries are imports, and local or non-default-visibility ones are not part of
      // the interface.
      if (symbol.st_shndx == SHN_UNDEF || (binding != STB_GLOBAL && binding != STB_WEAK) ||
          ELF64_ST_VISIBILITY(symbol.st_other) != STV_DEFAULT || symbol.st_name == 0)
        continue;
      const std::size_t name = strings.sh_offset + symbol.st_name;
      if (name >= bytes.size()) return {};
      names.insert(Demangle(bytes.data() + name));
    }
  }
  return names;
}

}  // namespace tamber::test
