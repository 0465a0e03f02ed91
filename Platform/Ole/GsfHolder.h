// RAII holders for libgsf's GObject handles (GsfInput, GsfInfile, GsfOutput, GsfOutfile) and
// GError: each owns one reference and drops it on scope exit.
#pragma once

#include <gsf/gsf.h>

#include <memory>

namespace platform::ole {

struct GObjectUnref {
  void operator()(void* object) const {
    if (object) g_object_unref(object);
  }
};
template <class T>
using GsfHolder = std::unique_ptr<T, GObjectUnref>;

struct GErrorFree {
  void operator()(GError* error) const {
    if (error) g_error_free(error);
  }
};
using GErrorHolder = std::unique_ptr<GError, GErrorFree>;

}  // namespace platform::ole
