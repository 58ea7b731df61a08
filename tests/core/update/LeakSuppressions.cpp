// OpenSSL keeps random generators per thread and frees them as the thread ends. Qt's network
// thread may still be ending when a test program exits, and the leak checker would report
// them; nothing else is excused. OpenSSL has no frame pointers, so the allocation stacks are
// unwound the slow way to see where they came from.
extern "C" const char* __asan_default_options() {
    return "fast_unwind_on_malloc=0";
}

extern "C" const char* __lsan_default_suppressions() {
    return "leak:RAND_get0_public\nleak:RAND_get0_private\n";
}
