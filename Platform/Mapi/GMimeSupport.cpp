#include "Platform/Mapi/GMimeSupport.h"

#include <mutex>

namespace platform::mapi {

void EnsureGMimeStarted() {
  static std::once_flag started;
  std::call_once(started, [] {
    g_mime_init();
    // Windows-1252 last: it takes nearly every byte, so an 8-bit header becomes readable text.
    static const char* fallback[] = {"UTF-8", "windows-1252", nullptr};
    g_mime_parser_options_set_fallback_charsets(g_mime_parser_options_get_default(), fallback);
  });
}

}  // namespace platform::mapi
