#pragma once

#include <cstdint>

#include "text/KJString.h"

// A Winsock error code and the small enumeration it falls into (1 for 0 and every code not listed,
// 2 to 52 for the Winsock socket and resolver errors), with its message.
class cKJSocketError {
public:
    explicit cKJSocketError(int32_t platformCode = 0);
    cKJSocketError(const cKJSocketError& other) = default;
    cKJSocketError& operator=(const cKJSocketError& other) = default;
    virtual ~cKJSocketError() = default;

    virtual void Init(int32_t platformCode);
    virtual int32_t GetErrorValue() const { return mValue; }
    // "Winsock error %d %s" with the platform code and the message.
    virtual void GetErrorString(cKJString& text) const;

    int32_t GetPlatformCode() const { return mPlatformCode; }
    // The message of the platform code; never null.
    const char* GetErrorStringCStr() const;

    static int32_t GetErrorFromPlatformSpecificError(int32_t platformCode);

private:
    int32_t mValue;
    int32_t mPlatformCode;
};
