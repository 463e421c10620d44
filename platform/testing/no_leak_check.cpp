// Linked into test binaries whose third-party libraries leak at exit on purpose.
extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options() {
  return "detect_leaks=0";
}
