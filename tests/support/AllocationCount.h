#pragma once

// Counts the heap allocations this thread makes while one of these lives
// (malloc, calloc and realloc, and so operator new and Qt's containers). Not
// under AddressSanitizer, which owns malloc: there Counting() is false.
class CAllocationCount {
public:
    CAllocationCount();
    ~CAllocationCount();
    CAllocationCount(const CAllocationCount&) = delete;
    CAllocationCount& operator=(const CAllocationCount&) = delete;

    static bool Counting();
    long Count() const;
};
