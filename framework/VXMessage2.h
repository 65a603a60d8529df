#pragma once

#include <cstdint>

#include "framework/VXUnknown.h"

class cIVXSerializable;
class cIVXString;

// A second-generation message: a reference-counted object with a 32-bit type. A message is filled on one
// thread and then handed on (sent, posted or queued); whoever receives it only reads it.
class cIVXMessage2 : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0xA52294B4;

    // Makes a new standard message of this message's type (nothing else is carried over) and stores its
    // interface `iid` in `*out` with one reference. False, with `*out` untouched, when it refuses `iid`.
    virtual bool Create(uint32_t iid, void** out) = 0;
    virtual uint32_t GetType() const = 0;
    virtual void SetType(uint32_t type) = 0;
    // Only the types take part, compared as unsigned numbers.
    virtual bool operator==(const cIVXMessage2& other) const = 0;
    virtual bool operator<(const cIVXMessage2& other) const = 0;

protected:
    ~cIVXMessage2() = default;
};

// The standard message: four data words and an optional string, interface and serialisable extra. Every
// part has a has-flag. A data word holds a number or a pointer (pointer-sized; the data and void accessors
// read the same word); its flag is set by any setter and never cleared. The held string, interface and
// extra each carry one reference of the message; a setter given the pointer already held changes nothing,
// a null one drops the part and clears its flag.
class cIVXMessage2Standard : public cIVXMessage2 {
public:
    static constexpr uint32_t kIID = 0x65297976;

    virtual bool GetHasData1() const = 0;
    virtual uintptr_t GetData1() const = 0;
    virtual void* GetVoid1() const = 0;
    virtual void SetData1(uintptr_t value) = 0;
    virtual void SetVoid1(void* pointer) = 0;
    virtual bool GetHasData2() const = 0;
    virtual uintptr_t GetData2() const = 0;
    virtual void* GetVoid2() const = 0;
    virtual void SetData2(uintptr_t value) = 0;
    virtual void SetVoid2(void* pointer) = 0;
    virtual bool GetHasData3() const = 0;
    virtual uintptr_t GetData3() const = 0;
    virtual void* GetVoid3() const = 0;
    virtual void SetData3(uintptr_t value) = 0;
    virtual void SetVoid3(void* pointer) = 0;
    virtual bool GetHasData4() const = 0;
    virtual uintptr_t GetData4() const = 0;
    virtual void* GetVoid4() const = 0;
    virtual void SetData4(uintptr_t value) = 0;
    virtual void SetVoid4(void* pointer) = 0;

    virtual bool GetHasString() const = 0;
    // Asks the held string for `iid` (cIVXString::kIID for the text); false when none is held or it refuses.
    virtual bool GetString(uint32_t iid, void** out) const = 0;
    virtual void SetString(cIVXString* string) = 0;
    virtual bool GetHasIVXUnknown() const = 0;
    // The held interface without a reference, or null.
    virtual cIVXUnknown* GetIVXUnknown() const = 0;
    virtual void SetIVXUnknown(cIVXUnknown* object) = 0;
    virtual bool GetHasExtra() const = 0;
    // Asks the held extra for `iid`; false when none is held or it refuses.
    virtual bool GetExtra(uint32_t iid, void** out) const = 0;
    virtual void SetExtra(cIVXSerializable* extra) = 0;

protected:
    ~cIVXMessage2Standard() = default;
};

// The network side of a message that has a stream form (cKJMessage2NetStandard).
class cIVXMessage2NetStandard : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x9B522635;

    // The serialisable side of the same object, without a reference.
    virtual cIVXSerializable* AsIVXSerializable() = 0;
    // Whether the message was made on this machine; not part of the stream form.
    virtual bool GetIsLocal() const = 0;
    virtual void SetIsLocal(bool isLocal) = 0;

protected:
    ~cIVXMessage2NetStandard() = default;
};

// Receiver of second-generation messages. The message is lent for the call; a target that keeps it adds a
// reference. The answer tells whether the target handled it; servers do not look at it.
class cIVXMessageTarget2 : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x452294AA;

    virtual bool DoMessage(cIVXMessage2* message) = 0;

protected:
    ~cIVXMessageTarget2() = default;
};
