// The add-in's request pipe as both its ends know it: its name, the most one request may hold
// (1024 bytes: 511 UTF-16 characters and the terminating zero), and the prefix of the folders and
// files the retriever makes for the add-in to import.
#pragma once

#include <cstddef>

inline constexpr char16_t kRequestPipeName[] = u"\\\\.\\pipe\\2DCC910C-075A-41c6-AF71-EDD7068DAEE4";
inline constexpr size_t kMaxRequestBytes = 1024;
inline constexpr size_t kMaxRequestChars = kMaxRequestBytes / 2 - 1;
inline constexpr char16_t kRetrieverPrefix[] = u"BWR";
