#pragma once

#include <cstdint>

// Reference-count bases for objects that are not interfaces. Both start at 0: the creator hands a new
// object to its first holder, whose AddRef raises the count to 1.

// Single-threaded count: one thread at a time uses the object.
//
// Release destroys the object (through the virtual destructor) whenever it finds the count below 2, so
// an object nobody has AddRef'd yet dies on its first Release. It then returns 0; otherwise it lowers
// the count and returns what remains.
class cKJRefCount {
public:
    cKJRefCount() = default;
    cKJRefCount(const cKJRefCount&) = delete;
    cKJRefCount& operator=(const cKJRefCount&) = delete;
    virtual ~cKJRefCount() = default;

    virtual uint32_t Release();
    // Returns the raised count.
    virtual uint32_t AddRef();
    // Lowers a non-zero count by one and returns the count; never destroys the object.
    virtual uint32_t RemoveRef();
    virtual uint32_t RefCount();

private:
    uint32_t mRefCount = 0;
};

// Thread-aware count: AddRef and Release may run on several threads at once.
//
// Release destroys the object when its atomic decrement reaches 0 and then returns 0; otherwise it
// returns the decremented value. A Release on a count of 0 wraps the count to 4294967295, returns that
// and does not destroy the object: hand a new object to a holder before anyone releases it.
class cKJRefCountMT {
public:
    cKJRefCountMT() = default;
    cKJRefCountMT(const cKJRefCountMT&) = delete;
    cKJRefCountMT& operator=(const cKJRefCountMT&) = delete;
    virtual ~cKJRefCountMT() = default;

    // Returns the raised count.
    virtual uint32_t AddRef();
    virtual uint32_t Release();

private:
    volatile uint32_t mRefCount = 0;
};
