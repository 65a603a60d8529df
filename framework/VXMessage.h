#pragma once

#include <cstdint>

#include "framework/VXUnknown.h"

// A first-generation message: a type and three data words, copied by value. The data words hold a number or
// a pointer, as the message kind decides, so they are pointer-sized. Two messages are equal when all four
// words are. Type 0 is no message kind: the first-generation server delivers it to nobody.
struct cVXMessage {
    uint32_t mType = 0;
    uintptr_t mData1 = 0;
    uintptr_t mData2 = 0;
    uintptr_t mData3 = 0;

    friend bool operator==(const cVXMessage& left, const cVXMessage& right) = default;
};

// Receiver of first-generation messages. For a send it gets the sender's message, for a post a copy made by
// the server; either is valid only during the call. The answer tells whether the target handled it; servers
// do not look at it.
class cIVXMessageTarget : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0xE98B2F57;

    virtual bool DoMessage(cVXMessage& message) = 0;

protected:
    ~cIVXMessageTarget() = default;
};
