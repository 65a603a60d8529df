#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/KJAutoRefCount.h"
#include "framework/KJContainers.h"
#include "text/KJString.h"

// A typed value of a property set: a plain polymorphic value without a reference count. A value object has
// exactly one owner, who destroys it through the virtual destructor. Values are used by one thread at a
// time.
class cIVXAny {
public:
    virtual ~cIVXAny() = default;

    // Copies the other value into this one and answers true; false, changing nothing, when the other value
    // is of another kind.
    virtual bool CopyFrom(const cIVXAny& other) = 0;
    // Negative, zero or positive as this value orders before, equal to or after the other, which must be
    // of the same kind (not checked). Zero means the values are equal.
    virtual int32_t CompareTo(const cIVXAny& other) const = 0;
    // A new value of the same kind and payload, owned by the caller.
    virtual cIVXAny* Clone() const = 0;
    virtual uint32_t TypeID() const = 0;
    // The kind's name ("AnyUint32" and so on), a constant text.
    virtual const char* TypeString() const = 0;

protected:
    cIVXAny() = default;
    cIVXAny(const cIVXAny&) = default;
    cIVXAny& operator=(const cIVXAny&) = default;
};

// The base of every kind, over the kind itself: the kind's constant type id and the checked CopyFrom,
// which hands a value of the same kind to the kind's private Assign.
template <typename Kind> class cVXAny : public cIVXAny {
public:
    bool CopyFrom(const cIVXAny& other) override {
        if (other.TypeID() != TypeID()) {
            return false;
        }
        static_cast<Kind&>(*this).Assign(static_cast<const Kind&>(other));
        return true;
    }
    uint32_t TypeID() const override { return Kind::kTypeID; }

protected:
    cVXAny() = default;
    cVXAny(const cVXAny&) = default;
};

// A text value: one reference to a framework string object, never null. Clones share the string object;
// changing the text through String() therefore changes it for every clone.
class AnyString : public cVXAny<AnyString> {
public:
    static constexpr uint32_t kTypeID = 0x0B8BEA18;

    // A new, empty string object.
    AnyString();
    // Takes one reference to `string`; a null pointer gives a new, empty string object.
    explicit AnyString(cIVXString* string);
    // A new string object holding a copy of the NUL-terminated text (null: empty).
    explicit AnyString(const char* text);
    AnyString(const AnyString& other) = default;
    ~AnyString() override = default;

    int32_t CompareTo(const cIVXAny& other) const override;
    cIVXAny* Clone() const override;
    const char* TypeString() const override;

    // The held string object, without a reference.
    cIVXString& String() const { return *mString; }
    // Takes a reference to `string` and releases the old one; false, changing nothing, for null.
    bool SetString(cIVXString* string);

private:
    friend class cVXAny<AnyString>;
    void Assign(const AnyString& other) { mString = other.mString; }

    cKJAutoRefCount<cIVXString> mString;
};

// An unsigned 32-bit number.
class AnyUint32 : public cVXAny<AnyUint32> {
public:
    static constexpr uint32_t kTypeID = 0xEB61E4F7;

    explicit AnyUint32(uint32_t value = 0) : mValue(value) {}
    AnyUint32(const AnyUint32& other) = default;
    ~AnyUint32() override = default;

    int32_t CompareTo(const cIVXAny& other) const override;
    cIVXAny* Clone() const override;
    const char* TypeString() const override;

    uint32_t Get() const { return mValue; }
    void Set(uint32_t value) { mValue = value; }

private:
    friend class cVXAny<AnyUint32>;
    void Assign(const AnyUint32& other) { mValue = other.mValue; }

    uint32_t mValue;
};

// A signed 32-bit number.
class AnySint32 : public cVXAny<AnySint32> {
public:
    static constexpr uint32_t kTypeID = 0x0C264712;

    explicit AnySint32(int32_t value = 0) : mValue(value) {}
    AnySint32(const AnySint32& other) = default;
    ~AnySint32() override = default;

    int32_t CompareTo(const cIVXAny& other) const override;
    cIVXAny* Clone() const override;
    const char* TypeString() const override;

    int32_t Get() const { return mValue; }
    void Set(int32_t value) { mValue = value; }

private:
    friend class cVXAny<AnySint32>;
    void Assign(const AnySint32& other) { mValue = other.mValue; }

    int32_t mValue;
};

// A 32-bit IEEE float. CompareTo answers 0 when either value is NaN.
class AnyFloat32 : public cVXAny<AnyFloat32> {
public:
    static constexpr uint32_t kTypeID = 0xABC78708;

    explicit AnyFloat32(float value = 0.0f) : mValue(value) {}
    AnyFloat32(const AnyFloat32& other) = default;
    ~AnyFloat32() override = default;

    int32_t CompareTo(const cIVXAny& other) const override;
    cIVXAny* Clone() const override;
    const char* TypeString() const override;

    float Get() const { return mValue; }
    void Set(float value) { mValue = value; }

private:
    friend class cVXAny<AnyFloat32>;
    void Assign(const AnyFloat32& other) { mValue = other.mValue; }

    float mValue;
};

// A truth value, kept as one byte: 0 false, 1 true.
class AnyBoolean : public cVXAny<AnyBoolean> {
public:
    static constexpr uint32_t kTypeID = 0xCBA908E1;

    explicit AnyBoolean(bool value = false) : mValue(value ? 1 : 0) {}
    AnyBoolean(const AnyBoolean& other) = default;
    ~AnyBoolean() override = default;

    int32_t CompareTo(const cIVXAny& other) const override;
    cIVXAny* Clone() const override;
    const char* TypeString() const override;

    bool Get() const { return mValue != 0; }
    void Set(bool value) { mValue = value ? 1 : 0; }

private:
    friend class cVXAny<AnyBoolean>;
    void Assign(const AnyBoolean& other) { mValue = other.mValue; }

    uint8_t mValue;
};

// An unordered set of distinct byte strings, compared byte for byte (case matters). The order in which
// members are visited is the hash set's and means nothing.
class AnyStringSet : public cVXAny<AnyStringSet> {
public:
    static constexpr uint32_t kTypeID = 0xAD9A861E;

    using tMember = ibasic_string<char>;
    // nKJHash::Times33 of the member's bytes (up to a first NUL, as the hash reads text).
    struct IStringHash {
        size_t operator()(const tMember& member) const;
    };
    using tMembers = ihash_set<tMember, IStringHash>;

    AnyStringSet() = default;
    explicit AnyStringSet(const tMembers& members) : mMembers(members) {}
    AnyStringSet(const AnyStringSet& other) = default;
    ~AnyStringSet() override = default;

    // Zero when both sets hold the same members. Otherwise the set with fewer members orders first, and
    // sets of equal size order as their sorted member lists, compared byte for byte.
    int32_t CompareTo(const cIVXAny& other) const override;
    cIVXAny* Clone() const override;
    const char* TypeString() const override;

    const tMembers& Members() const { return mMembers; }
    tMembers& Members() { return mMembers; }
    // True when the member was not held before.
    bool Insert(const tMember& member) { return mMembers.insert(member).second; }

private:
    friend class cVXAny<AnyStringSet>;
    void Assign(const AnyStringSet& other) { mMembers = other.mMembers; }

    tMembers mMembers;
};
