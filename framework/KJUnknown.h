#pragma once

#include <cstdint>

#include "framework/VXUnknown.h"
#include "system/KJCriticalSection.h"

// Base implementations of cIVXUnknown. Both answer interface id 1 only; a derived class answers its own
// ids first and passes every other id to the base. The count starts at 0.
//
// Release follows one rule in both: when it finds the count below 2 (0 or 1) the object destroys itself
// through its virtual destructor and 0 is returned, without lowering the count first; otherwise the count
// is lowered and the remaining count returned. So a new object that nobody AddRef'd dies on its first
// Release, and a factory hands its object out through a QueryInterface, which adds the first reference.
//
// A class that derives from an interface and from one of these bases has two cIVXUnknown sub-objects; it
// overrides QueryInterface, AddRef and Release once and forwards them to the base. Its id-1 answer is the
// base's sub-object and need not equal any of its other interface pointers.

// For objects used by one thread at a time.
class cKJUnknown : public cIVXUnknown {
public:
    cKJUnknown() = default;
    cKJUnknown(const cKJUnknown&) = delete;
    cKJUnknown& operator=(const cKJUnknown&) = delete;

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    virtual ~cKJUnknown() = default;
    // Lowers a non-zero count by one and returns the count; never destroys the object.
    virtual uint32_t RemoveRef();
    virtual uint32_t RefCount();

private:
    uint32_t mRefCount = 0;
};

// For objects shared between threads: AddRef, Release and RemoveRef may run on several threads at once.
// Release decides in one compare-and-swap step, so threads releasing the last references together destroy
// the object exactly once. No lock is held while the object destroys itself.
class cKJUnknownMT : public cIVXUnknown {
public:
    cKJUnknownMT() = default;
    cKJUnknownMT(const cKJUnknownMT&) = delete;
    cKJUnknownMT& operator=(const cKJUnknownMT&) = delete;

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    virtual ~cKJUnknownMT() = default;
    // Lowers a non-zero count by one and returns the lowered count (0 when it was 0); never destroys the
    // object.
    virtual uint32_t RemoveRef();
    // The count at the moment of reading; another thread may change it at once.
    virtual uint32_t RefCount();

private:
    volatile uint32_t mRefCount = 0;
};

// Gives a class one critical section, made and destroyed with the object. Derived classes hold it with
// cKJLock around their shared state.
class cKJThreadSafeObject {
public:
    cKJThreadSafeObject() = default;
    cKJThreadSafeObject(const cKJThreadSafeObject&) = delete;
    cKJThreadSafeObject& operator=(const cKJThreadSafeObject&) = delete;

protected:
    ~cKJThreadSafeObject() = default;

    cKJCriticalSection& CriticalSection() const { return mCriticalSection; }

private:
    mutable cKJCriticalSection mCriticalSection;
};
