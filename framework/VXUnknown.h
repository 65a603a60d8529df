#pragma once

#include <cstdint>

// The base interface of every framework object. Interface and class ids are plain 32-bit numbers.
//
// QueryInterface: on success stores the interface pointer for `iid` in `*out`, adds one reference
// and returns true; on failure returns false and leaves `*out` untouched.
// AddRef returns the new count; Release returns the remaining count (0 when it destroyed the
// object). Interfaces have no virtual destructor: an object ends only through its own Release.
class cIVXUnknown {
public:
    static constexpr uint32_t kIID = 1;

    virtual bool QueryInterface(uint32_t iid, void** out) = 0;
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;

protected:
    ~cIVXUnknown() = default;
};
