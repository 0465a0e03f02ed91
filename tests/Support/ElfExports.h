// The names a shared library exports: the defined, visible entries of its dynamic symbol table,
// read from the file itself (64-bit ELF), C++ names demangled. Used to check that a library offers
// its interface and keeps everything else (the platform pieces it links in) to itself.
#pragma once

#include <filesystem>
#include <set>
#include <string>

namespace tamber::test {

// The demangled names of the symbols `library` defines and exports; empty when the file is not a
// readable 64-bit ELF shared object.
std::set<std::string> ExportedSymbols(const std::filesystem::path& library);

}  // namespace tamber::test
