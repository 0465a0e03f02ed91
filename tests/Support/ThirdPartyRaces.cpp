// What ThreadSanitizer is told to leave alone in the threaded test executables: races it reports
// inside Pango and fontconfig. Pango matches fonts on threads of its own (started through GLib,
// which is not built for ThreadSanitizer, so their hand-overs look unsynchronised) the first time
// text is drawn; the reports are about those libraries' own data, never about ours. Linked only
// into executables marked THREADS; without ThreadSanitizer nothing reads it.
extern "C" const char* __tsan_default_suppressions() {
  return "race:libpango-1.0.so\n"
         "race:libpangoft2-1.0.so\n"
         "race:libfontconfig.so\n";
}
