// Linked into every executable of a sanitized build.
//
// The sanitizers of this toolchain follow glibc's __tls_get_addr to learn where each dynamically
// loaded library keeps its thread-local block (libjpeg, loaded with Qt's image plugin, has one).
// They guess the block's bounds from a header that glibc 2.19 put before large blocks: any block
// that starts 16 bytes into a page is read that way. Under AddressSanitizer's allocator the first
// 16-byte block of a page starts exactly there, so the "header" is the allocator's own chunk header,
// the guessed range is garbage, and the leak check at exit crashes scanning it ("Tracer caught
// signal 11"), depending only on where the block happened to land. Not following __tls_get_addr
// loses nothing the leak check needs: those blocks are ordinary heap blocks that the thread's own
// table points to. The environment's options still override these.
extern "C" __attribute__((weak)) const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }
