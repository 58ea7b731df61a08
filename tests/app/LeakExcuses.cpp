// OpenSSL keeps random generators per thread and frees them as the thread ends, and Qt's
// network thread may still be ending when a test program exits. These programs allocate
// heavily, so their allocation stacks are unwound the fast way (the slow way took two thirds
// of their time); OpenSSL has no frame pointers, so such a stack ends in OpenSSL's allocator,
// and what OpenSSL allocates is excused as a whole. Vok's own use of OpenSSL is checked by the
// update tests, which unwind the slow way and excuse only the generators.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libcrypto.so\n";
}
