/*
 * Holds the values of one token field in memory and moves them to and from a record. Make picks a
 * template instance from the kind in the definition; ReadData and WriteData then pass the elements
 * one by one, in index order, to the I/O object, whose overloads decide between binary and text
 * form. Callers reach single elements through Get and Set, which succeed only for the exact slot
 * type of the kind and an index below the count.
 */
#include <cstdint>
#include <type_traits>
#include <memory>
#include <memory_resource>
#include <new>

#include "resdb/internal/VXTokenRecordIO.h"

namespace {

// The elements of one kind, kept in one array. `Stored` is the slot type that the accessors of the
// kind's width reach; `Wire` is the type the I/O objects read and write for the kind.
template <typename Stored, typename Wire> class cWBTokenField final : public cWBTokenFieldBase {
public:
    // The element count is fixed here from the definition; nothing later grows or shrinks the
    // array, so reading and writing both rely on def.count.
    explicit cWBTokenField(const cVXPersistTokenDef& def) : cWBTokenFieldBase(def), mElements(def.count) {}
    cWBTokenField(const cWBTokenField&) = delete;
    cWBTokenField& operator=(const cWBTokenField&) = delete;

    // Stops at the first element that cannot be read. Elements before it already hold their new
    // values and the rest keep their old ones, so after false the field is a mix of both.
    bool ReadData(cWBTokenSerialRecordIO& io) override {
        for (size_t i = 0; i < mElements.size(); ++i) {
            Wire value{};
            if (!io.Read(value)) {
                return false;
            }
            // The cast keeps the bits and changes only the sign's meaning: a kSint8 value of -1 is
            // kept as 255 in its uint8_t slot, and WriteData turns it back into -1.
            mElements[i] = static_cast<Stored>(value);
        }
        return true;
    }
    bool WriteData(cWBTokenSerialRecordIO& io) const override {
        for (size_t i = 0; i < mElements.size(); ++i) {
            bool written = false;
            // When the types are equal the element is passed directly, which spares a string or
            // key the temporary copy that a cast would make.
            if constexpr (std::is_same_v<Stored, Wire>) {
                written = io.Write(mElements[i]);
            } else {
                // The cast back to Wire selects the signed or unsigned overload. It matters in the
                // text form, where the slot value 255 of a kSint8 field must be written as -1.
                written = io.Write(static_cast<Wire>(mElements[i]));
            }
            if (!written) {
                return false;
            }
        }
        return true;
    }
    // Strings alone can fail this test; for the other kinds the loop is compiled out and the
    // answer is true. One unsuitable string makes the whole field unwritable as text.
    bool IsTextWritable() const override {
        if constexpr (std::is_same_v<Stored, cKJString>) {
            for (size_t i = 0; i < mElements.size(); ++i) {
                if (!cWBTokenSerialRecordIO_Text::IsTextValue(mElements[i])) {
                    return false;
                }
            }
        }
        return true;
    }

    bool Get(uint32_t index, uint8_t& value) const override { return GetAs(index, value); }
    bool Get(uint32_t index, uint16_t& value) const override { return GetAs(index, value); }
    bool Get(uint32_t index, uint32_t& value) const override { return GetAs(index, value); }
    bool Get(uint32_t index, int32_t& value) const override { return GetAs(index, value); }
    bool Get(uint32_t index, int64_t& value) const override { return GetAs(index, value); }
    bool Get(uint32_t index, float& value) const override { return GetAs(index, value); }
    bool Get(uint32_t index, double& value) const override { return GetAs(index, value); }
    bool Get(uint32_t index, cVXPersistResourceKey& value) const override { return GetAs(index, value); }
    // Strings have their own accessors because callers pass the cIVXString interface while the
    // slot holds a cKJString, so the exact type match of GetAs would never succeed.
    bool Get(uint32_t index, cIVXString& value) const override {
        if constexpr (std::is_same_v<Stored, cKJString>) {
            if (index >= mElements.size()) {
                return false;
            }
            // The text up to its first zero character.
            value.FromChar(mElements[index].c_str());
            return true;
        } else {
            return false;
        }
    }
    bool Set(uint32_t index, const uint8_t& value) override { return SetAs(index, value); }
    bool Set(uint32_t index, const uint16_t& value) override { return SetAs(index, value); }
    bool Set(uint32_t index, const uint32_t& value) override { return SetAs(index, value); }
    bool Set(uint32_t index, const int32_t& value) override { return SetAs(index, value); }
    bool Set(uint32_t index, const int64_t& value) override { return SetAs(index, value); }
    bool Set(uint32_t index, const float& value) override { return SetAs(index, value); }
    bool Set(uint32_t index, const double& value) override { return SetAs(index, value); }
    bool Set(uint32_t index, const cVXPersistResourceKey& value) override { return SetAs(index, value); }
    bool Set(uint32_t index, const cIVXString& value) override {
        if constexpr (std::is_same_v<Stored, cKJString>) {
            if (index >= mElements.size()) {
                return false;
            }
            mElements[index] = cKJString(value);
            return true;
        } else {
            return false;
        }
    }

private:
    // The type test is made at compile time and nothing is converted: a kSint16 field answers
    // uint16_t, and asking it for int32_t returns false even if the number would fit. `value` is
    // not changed on failure.
    template <typename T> bool GetAs(uint32_t index, T& value) const {
        if constexpr (std::is_same_v<Stored, T>) {
            if (index >= mElements.size()) {
                return false;
            }
            value = mElements[index];
            return true;
        } else {
            return false;
        }
    }
    // Same exact match as GetAs. A wrong type or an index at or past the count leaves the elements
    // as they were.
    template <typename T> bool SetAs(uint32_t index, const T& value) {
        if constexpr (std::is_same_v<Stored, T>) {
            if (index >= mElements.size()) {
                return false;
            }
            mElements[index] = value;
            return true;
        } else {
            return false;
        }
    }

    // The elements; most fields hold one, which is kept inside the field to save an allocation.
    class cElements {
    public:
        // A count of 3 keeps element 0 in mFirst and allocates two more, so index 2 is mMore[1].
        // With a count of 0 or 1 there is no allocation.
        explicit cElements(uint32_t count)
            : mCount(count), mMore(count > 1 ? std::make_unique<Stored[]>(count - 1) : nullptr) {}
        size_t size() const { return mCount; }
        // No range check here: callers compare with size() first. For a count of 0 mFirst still
        // exists, but size() keeps it out of reach.
        Stored& operator[](size_t index) { return index == 0 ? mFirst : mMore[index - 1]; }
        const Stored& operator[](size_t index) const { return index == 0 ? mFirst : mMore[index - 1]; }

    private:
        uint32_t mCount;
        // Value-initialized, as make_unique does for the others, so numbers start at zero before
        // anything is read or set.
        Stored mFirst{};
        std::unique_ptr<Stored[]> mMore;
    };

    cElements mElements;
};

} // namespace

namespace {

// Without an arena the field is an ordinary heap object. With one, its storage belongs to the
// arena and must not be freed with a plain delete; the destructor still has work to do, because
// strings and the extra elements are allocated outside the arena.
template <typename Field> cWBTokenFieldBase* MakeField(const cVXPersistTokenDef& def, std::pmr::memory_resource* arena) {
    if (arena == nullptr) {
        return new Field(def);
    }
    return new (arena->allocate(sizeof(Field), alignof(Field))) Field(def);
}

} // namespace

// Maps each kind to its slot and wire types. Both 8-bit kinds share a uint8_t slot, both 16-bit
// kinds a uint16_t slot and both 64-bit kinds an int64_t slot, while the two 32-bit kinds keep
// separate ones. An unknown kind gives null, which the caller must check.
cWBTokenFieldBase* cWBTokenFieldBase::Make(const cVXPersistTokenDef& def, std::pmr::memory_resource* arena) {
    using namespace nVXTokenKind;
    switch (def.kind) {
    case kUint8: return MakeField<cWBTokenField<uint8_t, uint8_t>>(def, arena);
    case kSint8: return MakeField<cWBTokenField<uint8_t, int8_t>>(def, arena);
    case kUint16: return MakeField<cWBTokenField<uint16_t, uint16_t>>(def, arena);
    case kSint16: return MakeField<cWBTokenField<uint16_t, int16_t>>(def, arena);
    case kUint32: return MakeField<cWBTokenField<uint32_t, uint32_t>>(def, arena);
    case kSint32: return MakeField<cWBTokenField<int32_t, int32_t>>(def, arena);
    case kFloat32: return MakeField<cWBTokenField<float, float>>(def, arena);
    case kSint64: return MakeField<cWBTokenField<int64_t, int64_t>>(def, arena);
    case kUint64: return MakeField<cWBTokenField<int64_t, uint64_t>>(def, arena);
    case kString: return MakeField<cWBTokenField<cKJString, cKJString>>(def, arena);
    case kResourceKey: return MakeField<cWBTokenField<cVXPersistResourceKey, cVXPersistResourceKey>>(def, arena);
    case kFloat64: return MakeField<cWBTokenField<double, double>>(def, arena);
    default: return nullptr;
    }
}
