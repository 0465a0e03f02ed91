// RAII holders for the libzip handles the ZIP engine stand-in uses (zip_t, zip_source_t,
// zip_file_t). Part of the stand-in for the maker's ZIP engine; holds nothing else.
#pragma once

#include <zip.h>

#include <memory>

namespace zipengine {

struct ZipDiscard {
  // An archive still held when its holder goes is abandoned: nothing is written.
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct ZipSourceFree {
  // zip_source_free drops one reference; libzip frees the source with its last one.
  void operator()(zip_source_t* source) const { zip_source_free(source); }
};
struct ZipFileClose {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};

using ZipHandle = std::unique_ptr<zip_t, ZipDiscard>;
using ZipSourceHandle = std::unique_ptr<zip_source_t, ZipSourceFree>;
using ZipFileHandle = std::unique_ptr<zip_file_t, ZipFileClose>;

}  // namespace zipengine
