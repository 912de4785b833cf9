/*
 * Puts counting versions of malloc, calloc and realloc in front of glibc's own, which still do the
 * work; a call counts only while its thread is armed.
 */
#include "tests/support/AllocationCount.h"

#include <cstddef>

namespace {
thread_local bool t_bArmed = false;
thread_local long t_nCount = 0;
} // namespace

#if defined(__SANITIZE_ADDRESS__)
bool CAllocationCount::Counting() {
    return false;
}
#else
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);

// These take the C library's place in the test program.
void* malloc(std::size_t size) {
    if (t_bArmed)
        ++t_nCount;
    return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) {
    if (t_bArmed)
        ++t_nCount;
    return __libc_calloc(count, size);
}
void* realloc(void* block, std::size_t size) {
    if (t_bArmed)
        ++t_nCount;
    return __libc_realloc(block, size);
}
}

bool CAllocationCount::Counting() {
    return true;
}
#endif

// Use one at a time per thread: the counter and flag are shared, so a second object would restart
// the count and its end would stop the counting.
CAllocationCount::CAllocationCount() {
    t_nCount = 0;
    t_bArmed = true;
}

CAllocationCount::~CAllocationCount() {
    t_bArmed = false;
}

long CAllocationCount::Count() const {
    return t_nCount;
}
