// The sound tests start the sound server's client library, which allocates through libc frames the
// sanitizers' fast unwinder cannot walk; with full stacks its leaks match the suppressions for it.
// Slow, so only this executable asks for it. The environment's options still override these.
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }
extern "C" const char* __lsan_default_options() { return "fast_unwind_on_malloc=0"; }
