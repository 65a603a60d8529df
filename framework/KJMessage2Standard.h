#pragma once

#include <atomic>
#include <cstdint>

#include "framework/VXCOMFactory.h"
#include "framework/VXMessage2.h"

// The standard second-generation message. QueryInterface answers 1, cIVXMessage2 and cIVXMessage2Standard
// with the object itself. The count starts at 0; Release destroys the message when it finds the count at 1
// or below. Destruction releases the extra, then the interface, then the string.
//
// The count is atomic, because a sender on a worker thread releases its message right after posting it while
// the main thread already takes references to it. The fields are not locked: a message is filled before it is
// handed on and read by whoever takes it from a server or queue.
class cKJMessage2Standard : public cIVXMessage2Standard {
public:
    static constexpr uint32_t kCLSID = 0x46DF45E7;

    // Has-flags, one bit per part that is present.
    static constexpr uint8_t kHasType = 0x01;
    static constexpr uint8_t kHasData1 = 0x02;
    static constexpr uint8_t kHasData2 = 0x04;
    static constexpr uint8_t kHasData3 = 0x08;
    static constexpr uint8_t kHasData4 = 0x10;
    static constexpr uint8_t kHasExtra = 0x20;
    static constexpr uint8_t kHasString = 0x40;
    static constexpr uint8_t kHasIVXUnknown = 0x80;

    cKJMessage2Standard() = default;
    cKJMessage2Standard(const cKJMessage2Standard&) = delete;
    cKJMessage2Standard& operator=(const cKJMessage2Standard&) = delete;

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    bool Create(uint32_t iid, void** out) override;
    uint32_t GetType() const override;
    // Sets the type flag exactly when the type is not 0.
    void SetType(uint32_t type) override;
    bool operator==(const cIVXMessage2& other) const override;
    bool operator<(const cIVXMessage2& other) const override;

    bool GetHasData1() const override;
    uintptr_t GetData1() const override;
    void* GetVoid1() const override;
    void SetData1(uintptr_t value) override;
    void SetVoid1(void* pointer) override;
    bool GetHasData2() const override;
    uintptr_t GetData2() const override;
    void* GetVoid2() const override;
    void SetData2(uintptr_t value) override;
    void SetVoid2(void* pointer) override;
    bool GetHasData3() const override;
    uintptr_t GetData3() const override;
    void* GetVoid3() const override;
    void SetData3(uintptr_t value) override;
    void SetVoid3(void* pointer) override;
    bool GetHasData4() const override;
    uintptr_t GetData4() const override;
    void* GetVoid4() const override;
    void SetData4(uintptr_t value) override;
    void SetVoid4(void* pointer) override;

    bool GetHasString() const override;
    bool GetString(uint32_t iid, void** out) const override;
    void SetString(cIVXString* string) override;
    bool GetHasIVXUnknown() const override;
    cIVXUnknown* GetIVXUnknown() const override;
    void SetIVXUnknown(cIVXUnknown* object) override;
    bool GetHasExtra() const override;
    bool GetExtra(uint32_t iid, void** out) const override;
    void SetExtra(cIVXSerializable* extra) override;

    virtual ~cKJMessage2Standard();

    // The has-flags as a whole (the k* bits above).
    uint8_t GetHasFlags() const { return mHasFlags; }

protected:
    static constexpr int kDataWordCount = 4;

    // Word 0 to 3; sets the word's has-flag.
    void StoreDataWord(int index, uintptr_t value);

    std::atomic<uint32_t> mRefCount{0};
    uint8_t mHasFlags = 0;
    uint32_t mType = 0;
    uintptr_t mData[kDataWordCount] = {};
    cIVXString* mString = nullptr;
    cIVXUnknown* mIVXUnknown = nullptr;
    cIVXSerializable* mExtra = nullptr;
};

VXCOM_DECLARE_FACTORY_PAIR(cKJMessage2Standard);
