// Byte helpers for the encryption tests: hexadecimal texts, counting sequences, files.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace bw::test {

std::string ToHex(const void* data, std::size_t size);
std::string ToHex(const std::vector<char>& bytes);
std::vector<char> FromHex(const std::string& hex);
// The bytes 00 01 02 ... n-1.
std::vector<char> Sequence(std::size_t n);
// Bytes that vary from position to position, for file contents.
std::vector<char> Pattern(std::size_t n);
std::vector<char> ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, const std::vector<char>& bytes);
// True when |size| bytes at |data| hold |run| equal bytes |value| in a row.
bool HasRun(const void* data, std::size_t size, unsigned char value, std::size_t run);

}  // namespace bw::test
