#pragma once

#include <cstdint>
#include <vector>

#include "framework/KJAutoRefCount.h"
#include "resdb/VXPersistSerializable.h"
#include "text/KJString.h"

namespace nVXSceneDBAnim {

// A timed event of an animation: ticks, a type and a text of named fields (lines name=value separated by
// line feeds, names compared without regard to case).
class cIEventKey : public cIVXPersistSerializable2 {
public:
    static constexpr uint32_t kIID = 0x5B42776D;

    // A new editable key with the same ticks, type and text. The editable key hands it out without a
    // reference (its holder takes the first); the read-only key with one.
    virtual cIEventKey* Clone() const = 0;
    virtual void SetTicks(float ticks) = 0;
    virtual void SetType(uint32_t type) = 0;
    // Null empties the text.
    virtual void SetString(const char* text) = 0;
    // Replaces every line of the field, drops them for a null value, or appends the field.
    virtual void SetField(const char* name, const char* value) = 0;
    virtual float Ticks() const = 0;
    virtual uint32_t Type() const = 0;
    virtual const char* String() const = 0;
    // The value of the first line of the field; empty when no line carries it.
    virtual void GetField(const char* name, cIVXString& value) const = 0;

protected:
    ~cIEventKey() = default;
};

class cEventKeyConst;

// An editable key, from a class-level allocator. Created with ticks 0, type 0 and an empty text.
class cEventKey final : public cIEventKey {
public:
    static constexpr uint32_t kCLSID = 0x3B427765;
    static constexpr uint32_t kVersion = 5;

    cEventKey() = default;
    cEventKey(const cEventKey& other);
    explicit cEventKey(const cEventKeyConst& other);
    cEventKey& operator=(const cEventKey&) = delete;

    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* block) noexcept;

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return ++mCount; }
    uint32_t Release() override;
    // Any version; false when the text cannot be read.
    bool ReadFrom(cIVXPersistReader* reader) override;
    cVXPersistTypeInfo TypeInfo() const override;
    bool WriteTo(cIVXPersistWriter* writer) const override;
    cIEventKey* Clone() const override;
    void SetTicks(float ticks) override { mTicks = ticks; }
    void SetType(uint32_t type) override { mType = type; }
    void SetString(const char* text) override { mText.FromChar(text); }
    void SetField(const char* name, const char* value) override;
    float Ticks() const override { return mTicks; }
    uint32_t Type() const override { return mType; }
    const char* String() const override { return mText.ToChar(); }
    void GetField(const char* name, cIVXString& value) const override;
    virtual ~cEventKey() = default;

private:
    uint32_t mCount = 0;
    float mTicks = 0.0f;
    uint32_t mType = 0;
    cKJString mText;
};

// A read-only key over one 14-byte record of a compact animation: header word (unused), ticks (uint16),
// type (sint16), text length (uint16), a 32-bit text slot; all in host order. The text is the host
// pointer beside the record. Counting does nothing and answers 1, setters and persistence do nothing;
// the record and text must outlive the key.
class cEventKeyConst final : public cIEventKey {
public:
    static constexpr uint32_t kTypeID = 0x3B427766;
    static constexpr uint32_t kVersion = 5;
    static constexpr uint32_t kRecordSize = 14;

    cEventKeyConst(const uint8_t* record, const char* text) : mRecord(record), mText(text) {}

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    bool ReadFrom(cIVXPersistReader*) override { return true; }
    cVXPersistTypeInfo TypeInfo() const override;
    bool WriteTo(cIVXPersistWriter*) const override { return true; }
    cIEventKey* Clone() const override;
    void SetTicks(float) override {}
    void SetType(uint32_t) override {}
    void SetString(const char*) override {}
    void SetField(const char*, const char*) override {}
    float Ticks() const override;
    // Sign-extended from 16 bits.
    uint32_t Type() const override;
    const char* String() const override { return mText != nullptr ? mText : ""; }
    void GetField(const char* name, cIVXString& value) const override;
    uint16_t StoredTicks() const;
    int16_t StoredType() const;

private:
    const uint8_t* mRecord;
    const char* mText;
};

// An ordered list of keys, holding one reference to each. Indices are not checked.
class cIEventKeyList : public cIVXPersistSerializable2 {
public:
    static constexpr uint32_t kIID = 0xBB427BFE;

    // Borrowed.
    virtual cIEventKey* EventKey(uint32_t index) = 0;
    // Adds the key itself, taking a reference.
    virtual void AddEventKey(cIEventKey* key) = 0;
    virtual void RemoveEventKey(uint32_t index) = 0;
    // Removes the keys from `index` to the end.
    virtual void RemoveTailEventKeys(uint32_t index) = 0;
    virtual void RemoveAllEventKeys() = 0;
    virtual const cIEventKey* EventKey(uint32_t index) const = 0;
    // The first position at or after `start` holding this very key; -1 when none or start >= the count.
    virtual int32_t IndexOfEventKey(const cIEventKey* key, uint32_t start) const = 0;
    virtual uint32_t NumEventKeys() const = 0;

protected:
    ~cIEventKeyList() = default;
};

// The plain list: keys stay in the order they are added. Its own code reaches AddEventKey, NumEventKeys
// and EventKey through the virtual table, so a derived list's placement applies to reading too.
class cEventKeyList : public cIEventKeyList {
public:
    static constexpr uint32_t kCLSID = 0x9B427BF9;
    static constexpr uint32_t kVersion = 1;

    cEventKeyList() = default;
    cEventKeyList(const cEventKeyList&) = delete;
    cEventKeyList& operator=(const cEventKeyList&) = delete;

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return ++mCount; }
    uint32_t Release() override;
    // Appends the stored keys to those held, skipping entries that give no key; never reserves by the
    // stored count and stops at the first failed read, keeping the keys read.
    bool ReadFrom(cIVXPersistReader* reader) override;
    cVXPersistTypeInfo TypeInfo() const override;
    bool WriteTo(cIVXPersistWriter* writer) const override;
    cIEventKey* EventKey(uint32_t index) override { return mKeys[index]; }
    void AddEventKey(cIEventKey* key) override { PushEventKeyList(key); }
    void RemoveEventKey(uint32_t index) override;
    void RemoveTailEventKeys(uint32_t index) override;
    void RemoveAllEventKeys() override { mKeys.clear(); }
    const cIEventKey* EventKey(uint32_t index) const override { return mKeys[index]; }
    int32_t IndexOfEventKey(const cIEventKey* key, uint32_t start) const override;
    uint32_t NumEventKeys() const override { return static_cast<uint32_t>(mKeys.size()); }
    virtual ~cEventKeyList() = default;
    virtual void PushEventKeyList(cIEventKey* key);
    // Before position `index`; the count appends.
    virtual void InsertEventKeyList(cIEventKey* key, uint32_t index);

protected:
    // The list's block (type information, count, keys), shared with derived blocks.
    bool ReadKeyList(cIVXPersistReader* reader);
    bool WriteKeyList(cIVXPersistWriter* writer) const;

    uint32_t mCount = 0;

private:
    std::vector<cKJAutoRefCount<cIEventKey>> mKeys;
};

// True when the reader's stream has failed (or there is none): what a block reader stops at.
bool ReadFailed(cIVXPersistReader* reader);

} // namespace nVXSceneDBAnim

cIVXUnknown* VXCOM_nVXSceneDBAnim_CreatecEventKey();
uint32_t VXCOM_nVXSceneDBAnim_cEventKeyCLSID();
cIVXUnknown* VXCOM_nVXSceneDBAnim_CreatecEventKeyList();
uint32_t VXCOM_nVXSceneDBAnim_cEventKeyListCLSID();
