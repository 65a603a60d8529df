#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "framework/VXMessage.h"
#include "resdb/VXPersistResourceBase.h"
#include "resdb/VXPersistResourceFactory.h"

class cIVXPersistDBSerialRecord;

// A window's key-accelerator table: maps a key with its modifiers and direction to a message that is sent
// through the first-generation message server. The key code is the virtual key plus 0x10000 for shift,
// 0x20000 for control, 0x40000 for alt and 0x10000000 for an entry that fires on the key's release.
// Main thread.
class cIVXWinKeyAccelerator : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0xE2C1B3C4;

    virtual bool Init() = 0;
    virtual bool Shutdown() = 0;
    // The message {type, 0, 0, 0}.
    virtual bool RegisterAccelerator(uint32_t keyCode, uint32_t type) = 0;
    // The first registration of a key stays; true.
    virtual bool RegisterAccelerator(uint32_t keyCode, const cVXMessage& message) = 0;
    // False when the key has no entry.
    virtual bool UnregisterAccelerator(uint32_t keyCode) = 0;
    virtual bool IsAcceleratorPresent(uint32_t keyCode, bool compareModifiers, bool compareDirection) = 0;
    // Looks up a key-down or key-up message, or a key with its key flags and direction.
    virtual bool TestForAccelerator(const cVXMessage& message, uint32_t& type) = 0;
    virtual bool TestForAccelerator(const cVXMessage& message, cVXMessage& out) = 0;
    virtual bool TestForAccelerator(uint32_t key, uint32_t flags, bool press, uint32_t& type) = 0;
    virtual bool TestForAccelerator(uint32_t key, uint32_t flags, bool press, cVXMessage& out) = 0;
    // On entry `count` is the capacity of `keys`; stores keys sending `type` in ascending order and answers
    // how many entries send it.
    virtual uint32_t GetKeysForAccelerator(uint32_t type, uint32_t* keys, uint32_t& count) = 0;
    // Sends the message registered for the key message; false when the key has none.
    virtual bool ProcessAccelerator(const cVXMessage& message) = 0;

protected:
    ~cIVXWinKeyAccelerator() = default;
};

// A parsed key-accelerator resource.
class cIVXWinKeyAcceleratorRes : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x42E3EA4B;

    // Hands every entry to `accelerator` in ascending key code; true.
    virtual bool RegisterResources(cIVXWinKeyAccelerator* accelerator) = 0;

protected:
    ~cIVXWinKeyAcceleratorRes() = default;
};

// A key-accelerator text record: one entry per line, "<modifiers and key> = <message type> <data>...".
// Lines that do not fit are skipped; the first line for a key code wins. Read-only.
class cKJWinKeyAcceleratorRes : public cIVXWinKeyAcceleratorRes, public cVXPersistResource {
public:
    static constexpr uint32_t kType = 0xA2E3D533;
    static constexpr uint32_t kShift = 0x10000;
    static constexpr uint32_t kControl = 0x20000;
    static constexpr uint32_t kAlt = 0x40000;
    static constexpr uint32_t kOnRelease = 0x10000000;

    // cIVXWinKeyAcceleratorRes::kIID gives the accelerator side; other ids go to the resource.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    bool RegisterResources(cIVXWinKeyAccelerator* accelerator) override;

    // Parses the record from its position into the table; always true.
    bool SerialRead(cIVXPersistDBSerialRecord* record);
    // Not supported; false.
    bool SerialWrite(cIVXPersistDBSerialRecord* record);
    // Reads up to the next carriage return or line feed that follows at least one other byte; true when
    // the line is not empty.
    static bool GetTextLine(cIVXPersistDBSerialRecord* record, std::string& line);
    // Enters the entries of one line of text.
    void ParseLine(const std::string& line);
    // The virtual-key number a key word names, or 0.
    static uint32_t KeyFromWord(const std::string& word);

    bool DebugClassTag(cIVXString& tag);
    const std::map<uint32_t, cVXMessage>& GetTable() const { return mTable; }

private:
    void Enter(uint32_t keyCode, const cVXMessage& message);

    std::map<uint32_t, cVXMessage> mTable;
};

// Makes key-accelerator resources (type kType only) and reads them; writing is refused.
class cVXWinKeyAcceleratorResFactory : public cVXPersistResourceFactory {
public:
    static constexpr uint32_t kCLSID = 0x42E411C2;

    using cVXPersistResourceFactory::CreateInstance;

    // For another type `*out` is set to null and the result is false.
    bool CreateInstance(uint32_t type, uint32_t iid, void** out) override;
    bool SerialRead(cIVXPersistResource* resource, cIVXPersistDBSerialRecord* record) override;
    bool SerialWrite(cIVXPersistResource* resource, cIVXPersistDBSerialRecord* record) override;
};
