// The font and toolkit libraries keep caches to the process's end that the leak checker
// reports, and the toolkit's session-bus connection under X keeps its buffers; our own
// allocations stay checked. Linked into the dialog tests, and into the program of a sanitizer
// build, which tests start as it is.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:libQt6Gui.so\nleak:libQt6Core.so\nleak:libQt6Widgets.so\n"
         "leak:libdbus-1.so\n";
}
