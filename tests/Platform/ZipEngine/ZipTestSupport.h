// Helpers shared by the ZIP engine tests: payloads, and making and reading one-entry containers
// in memory as the system does.
#pragma once

#include <cstdlib>
#include <random>
#include <vector>

#include "Platform/ZipEngine/CZipArchive.h"

namespace ziptest {

inline std::vector<BYTE> RandomBytes(size_t size, unsigned seed = 7) {
  std::mt19937 generator(seed);
  std::vector<BYTE> bytes(size);
  for (auto& b : bytes) b = static_cast<BYTE>(generator());
  return bytes;
}

// A container with one entry made from data, in memory, as the capture makes message containers.
inline std::vector<BYTE> MakeContainer(const std::vector<BYTE>& data, const char16_t* password,
                                       const char16_t* name = u"0123ABCD.msg") {
  CZipMemFile out;
  CZipArchive zip;
  zip.Open(out, CZipArchive::zipCreate);
  if (password) {
    zip.SetPassword(password);
    zip.SetEncryptionMethod(3);
  }
  CZipMemFile in(const_cast<BYTE*>(data.data()), static_cast<UINT>(data.size()), 0);
  if (!zip.AddNewFile(in, name, -1, 7, 65536)) return {};
  zip.Close(0, false);
  const auto length = static_cast<size_t>(out.GetLength());
  BYTE* buffer = out.Detach();
  std::vector<BYTE> container(buffer, buffer + length);
  std::free(buffer);
  return container;
}

// Entry 0 of a container in memory, extracted with the password (null: none set).
inline std::vector<BYTE> ExtractContainer(std::vector<BYTE>& container, const char16_t* password) {
  CZipMemFile in(container.data(), static_cast<UINT>(container.size()), 0);
  CZipArchive zip;
  zip.Open(in, CZipArchive::zipOpen);
  if (password) zip.SetPassword(password);
  CZipMemFile out(1024);
  zip.ExtractFile(0, out, true, 65536);
  zip.Close(0, false);
  const auto length = static_cast<size_t>(out.GetLength());
  BYTE* buffer = out.Detach();
  std::vector<BYTE> data(buffer, buffer + length);
  std::free(buffer);
  return data;
}

}  // namespace ziptest
