// The MIME library under the Internet-mail reader (GMime 3): started once per process, its objects
// held by RAII holders. GMime itself is thread-safe for separate objects after the start; the
// start is done once, whoever asks first.
#pragma once

#include <gmime/gmime.h>

#include <memory>

namespace platform::mapi {

// Starts GMime once (charset tables, the default parser options with the fallback charsets that
// 8-bit headers are read in: UTF-8 first, then Windows-1252).
void EnsureGMimeStarted();

struct GObjectRelease {
  void operator()(void* object) const {
    if (object) g_object_unref(object);
  }
};
// Sole owner of one reference to a GObject (streams, parsers, messages).
template <typename T>
using GObjectHolder = std::unique_ptr<T, GObjectRelease>;

struct GFreeRelease {
  void operator()(void* memory) const { g_free(memory); }
};
// Owner of a g_malloc'ed string that GMime hands over.
using GCharHolder = std::unique_ptr<char, GFreeRelease>;

}  // namespace platform::mapi
