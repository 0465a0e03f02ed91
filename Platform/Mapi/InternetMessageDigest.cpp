// The message is written into a null stream through two filters, one that leaves out the line
// ends at the end and the checksum: nothing of the message is kept.
#include "Platform/Mapi/InternetMessageDigest.h"

#include "Platform/Mapi/GMimeSupport.h"

namespace platform::mapi {
namespace {

// At most this many line-end bytes are held back between chunks, so that a message of nothing but
// blank lines costs no more memory or time than any other; longer runs at the end are digested
// but for their last this many bytes.
constexpr std::size_t kHeldLineEndBytes = 64;

struct FinalLineEndFilter {
  GMimeFilter parent;
};
struct FinalLineEndFilterClass {
  GMimeFilterClass parent;
};

G_DEFINE_TYPE(FinalLineEndFilter, final_line_end_filter, GMIME_TYPE_FILTER)

std::size_t WithoutFinalLineEnds(const char* data, std::size_t length) {
  std::size_t kept = length;
  while (kept > 0 && length - kept < kHeldLineEndBytes &&
         (data[kept - 1] == '\n' || data[kept - 1] == '\r'))
    --kept;
  return kept;
}

// Passes the chunk on but for its final line ends, which wait (as GMime's backup, put before the
// next chunk) until more than line ends follows them.
void FilterChunk(GMimeFilter* filter, char* in, size_t length, size_t prespace, char** out,
                 size_t* outLength, size_t* outPrespace) {
  const std::size_t kept = WithoutFinalLineEnds(in, length);
  g_mime_filter_backup(filter, in + kept, length - kept);
  *out = in;
  *outLength = kept;
  *outPrespace = prespace;
}

// The last chunk: its final line ends are dropped.
void CompleteChunks(GMimeFilter*, char* in, size_t length, size_t prespace, char** out,
                    size_t* outLength, size_t* outPrespace) {
  *out = in;
  *outLength = WithoutFinalLineEnds(in, length);
  *outPrespace = prespace;
}

void ResetFilter(GMimeFilter*) {}

GMimeFilter* CopyFilter(GMimeFilter*) {
  return GMIME_FILTER(g_object_new(final_line_end_filter_get_type(), nullptr));
}

void final_line_end_filter_class_init(FinalLineEndFilterClass* klass) {
  klass->parent.copy = CopyFilter;
  klass->parent.filter = FilterChunk;
  klass->parent.complete = CompleteChunks;
  klass->parent.reset = ResetFilter;
}

void final_line_end_filter_init(FinalLineEndFilter*) {}

}  // namespace

Bytes InternetMessageDigest(GMimeMessage* message) {
  EnsureGMimeStarted();
  GObjectHolder<GMimeStream> sink(g_mime_stream_null_new());
  GObjectHolder<GMimeStream> filtered(g_mime_stream_filter_new(sink.get()));
  GObjectHolder<GMimeFilter> trim(
      GMIME_FILTER(g_object_new(final_line_end_filter_get_type(), nullptr)));
  GObjectHolder<GMimeFilter> checksum(g_mime_filter_checksum_new(G_CHECKSUM_SHA256));
  g_mime_stream_filter_add(GMIME_STREAM_FILTER(filtered.get()), trim.get());
  g_mime_stream_filter_add(GMIME_STREAM_FILTER(filtered.get()), checksum.get());
  if (g_mime_object_write_to_stream(GMIME_OBJECT(message), nullptr, filtered.get()) < 0 ||
      g_mime_stream_flush(filtered.get()) < 0)
    return {};
  Bytes digest(kInternetMessageDigestBytes);
  if (g_mime_filter_checksum_get_digest(GMIME_FILTER_CHECKSUM(checksum.get()), digest.data(),
                                        digest.size()) != digest.size())
    return {};
  return digest;
}

}  // namespace platform::mapi
