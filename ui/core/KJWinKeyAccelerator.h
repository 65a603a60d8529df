#pragma once

#include <cstdint>
#include <map>

#include "framework/KJAutoRefCount.h"
#include "framework/VXMessage.h"
#include "framework/VXMessageServer.h"
#include "resdb/KJWinKeyAcceleratorRes.h"

// A window's key-accelerator table (class 0x42E967BE): keys with their modifiers and direction mapped to
// first-generation messages, kept in ascending key order. A key message's key is its virtual key | ((key
// flags without the mouse buttons) | 0x1000 on release) << 16, cut to 32 bits; ProcessAccelerator sends the
// registered message through the first-generation message server that Init looked up. Made with a count of
// 0; the Release that finds the count below 2 shuts the table down and deletes it. Main thread only.
class cKJWinKeyAccelerator : public cIVXWinKeyAccelerator {
public:
    static constexpr uint32_t kCLSID = 0x42E967BE;
    // The key bits for the modifiers and for a release.
    static constexpr uint32_t kKeyShift = 0x00010000;
    static constexpr uint32_t kKeyControl = 0x00020000;
    static constexpr uint32_t kKeyAlt = 0x00040000;
    static constexpr uint32_t kKeyModifiers = kKeyShift | kKeyControl | kKeyAlt;
    static constexpr uint32_t kKeyRelease = 0x10000000;
    // Delete registered with this message type also answers Backspace.
    static constexpr uint32_t kDeleteAlsoBackspaceType = 0xECB3FB43;
    static constexpr uint32_t kVirtualKeyBackspace = 8;
    static constexpr uint32_t kVirtualKeyDelete = 46;
    // Key flags that never take part in a key: the held mouse buttons.
    static constexpr uint32_t kMouseButtonFlags = 0x10 | 0x20 | 0x40;
    // Key flags that refuse a look-up.
    static constexpr uint32_t kNoFlags = 0xFFFFFFFF;

    cKJWinKeyAccelerator() = default;
    virtual ~cKJWinKeyAccelerator();
    cKJWinKeyAccelerator(const cKJWinKeyAccelerator&) = delete;
    cKJWinKeyAccelerator& operator=(const cKJWinKeyAccelerator&) = delete;

    // Answers 1 and cIVXWinKeyAccelerator::kIID with the table.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    // The first call looks the message server up (it may be missing) and keeps a reference. True.
    bool Init() override;
    // Releases the server. True.
    bool Shutdown() override;
    bool RegisterAccelerator(uint32_t keyCode, uint32_t type) override;
    bool RegisterAccelerator(uint32_t keyCode, const cVXMessage& message) override;
    // The Backspace entry that Delete brought stays.
    bool UnregisterAccelerator(uint32_t keyCode) override;
    // Compares `keyCode` unchanged with each entry's key, whose modifier bits are cleared unless
    // `compareModifiers` and whose release bit is cleared unless `compareDirection`.
    bool IsAcceleratorPresent(uint32_t keyCode, bool compareModifiers, bool compareDirection) override;
    // The message forms take key-down (5) and key-up (6) messages only, data 1 the key and data 2 the key
    // flags, each cut to 32 bits. The key forms refuse the modifier keys themselves (16, 17, 18) and flags
    // 0xFFFFFFFF. The outputs are written only when an entry is found.
    bool TestForAccelerator(const cVXMessage& message, uint32_t& type) override;
    bool TestForAccelerator(const cVXMessage& message, cVXMessage& out) override;
    bool TestForAccelerator(uint32_t key, uint32_t flags, bool press, uint32_t& type) override;
    bool TestForAccelerator(uint32_t key, uint32_t flags, bool press, cVXMessage& out) override;
    // Stores the keys sending `type` in ascending order while fewer than the capacity (`count` on entry)
    // are stored, leaving in `count` the number stored; answers the number of entries sending it. A null
    // `keys` stores nothing.
    uint32_t GetKeysForAccelerator(uint32_t type, uint32_t* keys, uint32_t& count) override;
    // Sends the key message's registered message to every target of its type; true when the key has an
    // entry, also when there is no message server to send it through.
    bool ProcessAccelerator(const cVXMessage& message) override;

    // The key of a key stroke.
    static uint32_t MakeKey(uint32_t key, uint32_t flags, bool press);
    uint32_t GetEntryCount() const { return static_cast<uint32_t>(mEntries.size()); }

private:
    const cVXMessage* Find(const cVXMessage& message) const;
    const cVXMessage* Find(uint32_t key, uint32_t flags, bool press) const;

    uint32_t mRefCount = 0;
    bool mInitialised = false;
    std::map<uint32_t, cVXMessage> mEntries;
    cKJAutoRefCount<cIVXMessageServer> mMessageServer;
};
