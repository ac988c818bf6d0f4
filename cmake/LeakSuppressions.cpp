// Linked into every test and fuzz program: the leak checker ignores the caches that the
// font libraries keep for the life of the process (Pango's font-set threads and the
// fontconfig patterns they hold are never freed by design), and the session bus library
// keeps a buffer of its own until the process ends. Without a sanitizer nobody
// calls it.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n"
         "leak:libpangoft2-1.0.so\n"
         "leak:libdbus-1.so\n";
}
