// The sound tests start the sound server's client library, which allocates through libc frames the
// sanitizers' fast unwinder cannot walk; with full stacks its leaks match the suppressions for it.
// Slow, so only this executable asks for it. The environment's options still override these.
// intercept_tls_get_addr=0: as in every sanitized executable (cmake/sanitizer_options.cpp).
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0:intercept_tls_get_addr=0"; }
extern "C" const char* __lsan_default_options() { return "fast_unwind_on_malloc=0"; }
