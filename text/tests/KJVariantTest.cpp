/*
 * Checks a variant that holds a number, a character, a pointer, a string, an array or a counted
 * object, and converts between them on reading. The helpers build variants of an exact type and
 * count references or destructions, so the tests can observe ownership as well as values. The
 * tests go from reading and setting, through arrays and copies, to comparison and reference
 * counts. Variants here live mostly on the stack, where their own count must not fall to zero
 * through Release, since that destroys them.
 */
#include "text/KJVariant.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "testing/VXRefBalance.h"
#include "text/KJString.h"

namespace {

using Type = tagKJVariant::Type;

// A framework object that lives on the stack: it counts references and is never destroyed by them.
class cCountedObject : public cIVXUnknown {
public:
    // Answers only the base interface. On success the caller owns the added reference and must
    // release it; on failure `out` is left as it was.
    bool QueryInterface(uint32_t iid, void** out) override {
        if (iid != cIVXUnknown::kIID) {
            return false;
        }
        *out = this;
        AddRef();
        return true;
    }
    uint32_t AddRef() override { return ++mRefs; }
    uint32_t Release() override { return --mRefs; }

private:
    // Starts at 1 for the test itself, so an object held by one variant counts 2 and must be back
    // at 1 when no variant holds it.
    uint32_t mRefs = 1;
};

// Counts its destructions, so tests can tell whether Release ended it.
class cCountedVariant : public cKJVariant {
public:
    // The counter is borrowed, so it must outlive the variant: the destructor writes to it.
    explicit cCountedVariant(int* destroyed) : mDestroyed(destroyed) {}
    ~cCountedVariant() override { ++*mDestroyed; }

private:
    int* mDestroyed;
};

// Takes the plain element type, without the array flag, and passes the length in bytes, as the
// constructor expects. Three int16_t values give a length of 6. The callers' vectors are
// temporaries, so the variant has to own a copy of the elements.
template <typename T> cKJVariant Array(Type element, const std::vector<T>& values) {
    return cKJVariant(values.data(), static_cast<uint32_t>(values.size() * sizeof(T)), element);
}

// Reads `source` with the typed read of `type` and returns the result as a variant of that type.
cKJVariant ReadAs(const cKJVariant& source, Type type, bool& ok) {
    cKJVariant result;
    switch (type) {
// One name is pasted into the type constant, the getter and the setter, so the three cannot drift
// apart. `value` starts at zero and is stored even when the read fails; a refused pointer read
// therefore comes back as a null pointer of the right type.
#define KJ_READ_CASE(Name, T)                                                                                \
    case tagKJVariant::k##Name: {                                                                            \
        T value{};                                                                                           \
        ok = source.GetVal##Name(value);                                                                     \
        result.SetVal##Name(value);                                                                          \
        break;                                                                                               \
    }
        KJ_READ_CASE(Bool, bool)
        KJ_READ_CASE(Uint8, uint8_t)
        KJ_READ_CASE(Sint8, int8_t)
        KJ_READ_CASE(Uint16, uint16_t)
        KJ_READ_CASE(Sint16, int16_t)
        KJ_READ_CASE(Uint32, uint32_t)
        KJ_READ_CASE(Sint32, int32_t)
        KJ_READ_CASE(Uint64, uint64_t)
        KJ_READ_CASE(Sint64, int64_t)
        KJ_READ_CASE(Float32, float)
        KJ_READ_CASE(Float64, double)
        KJ_READ_CASE(Char, char)
        KJ_READ_CASE(KJUnicodeChar, KJUnicodeChar)
        KJ_READ_CASE(KJChar, KJChar)
        KJ_READ_CASE(VoidPtr, void*)
#undef KJ_READ_CASE
    default:
        // Reached if a table expects a type without a case above. The failure is recorded, `ok`
        // keeps the caller's value and an empty variant is returned.
        ADD_FAILURE() << "no typed read for " << type;
    }
    return result;
}

// Uses the setter because it names the stored type. That type matters twice in the conversion
// table: it picks the read and takes part in the comparison.
cKJVariant Unicode(KJUnicodeChar value) {
    cKJVariant variant;
    variant.SetValKJUnicodeChar(value);
    return variant;
}

cKJVariant Character(char value) {
    cKJVariant variant;
    variant.SetValChar(value);
    return variant;
}

// The address is just a number to convert and compare; nothing may dereference it.
cKJVariant Pointer(uintptr_t address) {
    return cKJVariant(reinterpret_cast<const void*>(address));
}

// Wraps the text in a cKJString first. Passing the literal straight to cKJVariant would make an
// array of char instead, as ConstructsArraysFromBytesAsTable shows.
cKJVariant Text(const char* text) {
    return cKJVariant(cKJString(text));
}

} // namespace

TEST(cKJVariant, NewVariantIsEmptyAndReadsAsZero) {
    cKJVariant variant;
    EXPECT_TRUE(variant.IsUndefined());
    EXPECT_EQ(variant.GetType(), tagKJVariant::kEmpty);
    EXPECT_EQ(variant.GetCount(), 0u);
    EXPECT_EQ(variant.AsUint64(), 0u);
    // Starts at a value other than zero, so the check proves that reading an empty variant
    // succeeds and really writes 0.
    uint32_t value = 7;
    EXPECT_TRUE(variant.GetValUint32(value));
    EXPECT_EQ(value, 0u);
}

// The type of `expected` selects which typed read is applied to `source`, so a row states both the
// conversion and its result.
TEST(cKJVariant, TypedReadsConvertAsTable) {
    struct Case {
        const char* name;
        cKJVariant source;
        cKJVariant expected;
        bool ok;
    };
    cKJString number("42");
    // Integers are cut to the low bits: 300 is 0x12C and its low byte 0x2C is 44. Floats drop
    // their fraction, so 0.5 becomes 0 and reads as false, and values out of range stop at the
    // limit. The bool row uses 1 << 40 because its low 32 bits are all zero. Sources that are not
    // plain numbers are parsed from their text, up to where the number ends: the array 1, -2, 3
    // reads as 1.
    const Case kCases[] = {
        {"300 keeps its low 8 bits", cKJVariant(uint32_t{300}), cKJVariant(uint8_t{44}), true},
        {"-1 as 16 bits", cKJVariant(int32_t{-1}), cKJVariant(uint16_t{65535}), true},
        {"float truncates toward zero", cKJVariant(-2.7), cKJVariant(int32_t{-2}), true},
        {"positive float truncates", cKJVariant(2.7), cKJVariant(uint64_t{2}), true},
        {"bool as float", cKJVariant(true), cKJVariant(1.0f), true},
        {"16-bit character to char keeps the low byte", Unicode(0x263A), Character(0x3A), true},
        {"signed 8 bits sign-extend", cKJVariant(int8_t{-1}), cKJVariant(uint32_t{0xFFFFFFFF}), true},
        {"char counts as signed", Character('\xFF'), cKJVariant(int16_t{-1}), true},
        {"16-bit character zero-extends", Unicode(0xFFFF), cKJVariant(int64_t{65535}), true},
        {"largest 64-bit as float", cKJVariant(UINT64_MAX), cKJVariant(18446744073709551616.0), true},
        {"float beyond 64 bits saturates", cKJVariant(1e30), cKJVariant(INT64_MAX), true},
        {"NaN reads as 0", cKJVariant(std::nan("")), cKJVariant(int32_t{0}), true},
        {"bool from all 64 bits", cKJVariant(uint64_t{1} << 40), cKJVariant(true), true},
        {"bool from a truncated float", cKJVariant(0.5), cKJVariant(false), true},
        {"double to float", cKJVariant(3.9), cKJVariant(3.9f), true},
        {"through text", Text("1.5e3"), cKJVariant(int32_t{1500}), true},
        {"pointer through its text", Pointer(0x1000), cKJVariant(uint32_t{4096}), true},
        {"empty through text", cKJVariant(), cKJVariant(uint32_t{0}), true},
        {"byte block through text", cKJVariant("\x01\x02", 2, tagKJVariant::kByteBlock),
         cKJVariant(uint32_t{0}), true},
        {"array through its text", Array<int16_t>(tagKJVariant::kSint16, {1, -2, 3}), cKJVariant(int32_t{1}),
         true},
        {"string object through its text", cKJVariant(static_cast<cIVXUnknown*>(&number)),
         cKJVariant(uint32_t{42}), true},
        {"a number never becomes a pointer", cKJVariant(uint32_t{123}), Pointer(0), false},
        {"text never becomes a pointer", Text("0x1000"), Pointer(0), false},
    };
    // This reference is never given back. kCases is destroyed before `number` and releases its own
    // references then, so the extra one keeps the count from reaching zero and the string from
    // deleting itself on the stack.
    number.AddRef(); // the cases hold references to a string on the stack
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Starts as the opposite of the expected answer, so a read that never reports its result
        // fails the row.
        bool ok = !c.ok;
        const cKJVariant result = ReadAs(c.source, c.expected.GetType(), ok);
        EXPECT_EQ(ok, c.ok);
        // Equality also compares the types, so a right value stored under a wrong type fails.
        EXPECT_TRUE(result == c.expected);
    }
}

// The two forms of a read report failure differently: the one with a reference returns false and
// leaves its target alone, the one without returns a null pointer, which a caller cannot tell from
// a stored null.
TEST(cKJVariant, FailedReadLeavesTheReferenceAndGivesZero) {
    const cKJVariant variant(uint32_t{123});
    int target = 0;
    void* pointer = &target;
    EXPECT_FALSE(variant.GetValVoidPtr(pointer));
    EXPECT_EQ(pointer, &target);
    EXPECT_EQ(variant.GetValVoidPtr(), nullptr);
}

TEST(cKJVariant, SettersReplaceTheValue) {
    cKJVariant variant = Array<uint32_t>(tagKJVariant::kUint32, {1, 2, 3});
    variant.SetValSint16(-4);
    EXPECT_EQ(variant.GetType(), tagKJVariant::kSint16);
    EXPECT_EQ(variant.GetCount(), 0u);
    // Changing the type clears the whole 64-bit field first. -4 is 0xFFFC in 16 bits, and the
    // upper 48 bits stay zero instead of taking the sign.
    EXPECT_EQ(variant.AsUint64(), 0xFFFCu);

    // A setter of the stored type leaves the rest of the value field alone.
    variant.AsUint64() = UINT64_MAX;
    // The type is already kSint16, so only the low 16 bits are written and the ones set above
    // survive.
    variant.SetValSint16(5);
    EXPECT_EQ(variant.AsUint64(), 0xFFFFFFFFFFFF0005u);
}

TEST(cKJVariant, ArraySettersCopyAndReuseTheirBuffer) {
    const uint32_t source[] = {1, 2, 3, 4};
    cKJVariant variant;
    // The call returns the variant's own buffer, which callers may write through. It must differ
    // from `source`, or the variant would depend on memory it does not own.
    uint32_t* buffer = variant.RefUint32(source, 4);
    EXPECT_NE(buffer, source);
    EXPECT_EQ(variant.GetType(), tagKJVariant::ArrayOf(tagKJVariant::kUint32));
    EXPECT_EQ(variant.GetCount(), 4u);
    EXPECT_EQ(std::memcmp(variant.RefUint32(), source, sizeof source), 0);

    const uint32_t others[] = {9, 8, 7, 6};
    // Same element type and count, so the buffer is kept and pointers taken earlier remain valid,
    // now showing the new values.
    EXPECT_EQ(variant.RefUint32(others, 4), buffer);
    EXPECT_EQ(variant.RefUint32()[0], 9u);

    // A source inside the variant's own buffer is read before that buffer goes.
    variant.RefUint32(variant.RefUint32() + 1, 3);
    // Stops the test on a wrong count, because the next check reads three elements from the
    // buffer.
    ASSERT_EQ(variant.GetCount(), 3u);
    EXPECT_EQ(std::vector<uint32_t>(variant.RefUint32(), variant.RefUint32() + 3),
              (std::vector<uint32_t>{8, 7, 6}));

    // A null source asks for a zeroed array that the caller fills through the returned pointer.
    int16_t* filled = variant.RefSint16(nullptr, 3);
    ASSERT_NE(filled, nullptr);
    EXPECT_EQ(variant.GetCount(), 3u);
    // The OR of the three elements is 0 only if each of them is 0.
    EXPECT_EQ(filled[0] | filled[1] | filled[2], 0);
    filled[2] = -9;
    EXPECT_EQ(variant.RefSint16()[2], -9);
}

// The length is in bytes and is rounded down to whole elements: 6 bytes of kUint32 give one
// element and the last 2 bytes are dropped. The array flag may be given or left out. Types that
// cannot form an array leave the variant empty.
TEST(cKJVariant, ConstructsArraysFromBytesAsTable) {
    const uint8_t bytes[16] = {1, 2, 3, 4, 5, 6, 7, 8};
    struct Case {
        const char* name;
        uint32_t length;
        uint32_t type;
        uint32_t expectedType;
        uint32_t count;
    };
    const Case kCases[] = {
        {"byte block", 8, tagKJVariant::kByteBlock, tagKJVariant::kByteBlock, 8},
        {"byte block from type 0", 16, tagKJVariant::kEmpty, tagKJVariant::kByteBlock, 16},
        {"whole elements only", 6, tagKJVariant::kUint32, tagKJVariant::kUint32 | tagKJVariant::kArray, 1},
        {"8-bit elements", 3, tagKJVariant::kUint8 | tagKJVariant::kArray,
         tagKJVariant::kUint8 | tagKJVariant::kArray, 3},
        {"no arrays of objects", 8, tagKJVariant::kUnknown, tagKJVariant::kEmpty, 0},
        {"not a type", 8, 17, tagKJVariant::kEmpty, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const cKJVariant variant(bytes, c.length, c.type);
        EXPECT_EQ(variant.GetType(), c.expectedType);
        EXPECT_EQ(variant.GetCount(), c.count);
    }
    // A literal becomes a char array without its terminator, so the count is 3 and RefChar must
    // not be treated as a C string.
    const cKJVariant text("abc");
    EXPECT_EQ(text.GetType(), tagKJVariant::ArrayOf(tagKJVariant::kChar));
    EXPECT_EQ(text.GetCount(), 3u);
    EXPECT_EQ(std::memcmp(text.RefChar(), "abc", 3), 0);
}

TEST(cKJVariant, ByteBlockCopiesOut) {
    cKJVariant block("\x01\x02\x03", 3, tagKJVariant::kByteBlock);
    uint8_t out[4] = {};
    // The length goes in as the capacity of `out` and comes back as the number of bytes copied.
    uint32_t length = sizeof out;
    EXPECT_TRUE(block.GetValVoid(out, length));
    EXPECT_EQ(length, 3u);
    EXPECT_EQ(out[2], 3);
    // With room for 2 of the 3 bytes the call still succeeds, so a caller sees the shortening only
    // in the length. out[2] is reset to reveal a write beyond the capacity.
    length = 2;
    out[2] = 0;
    EXPECT_TRUE(block.GetValVoid(out, length));
    EXPECT_EQ(length, 2u);
    EXPECT_EQ(out[2], 0);

    const cKJVariant number(uint32_t{1});
    // A variant that is not a byte block is refused, and the length keeps the capacity rather than
    // dropping to 0.
    length = sizeof out;
    EXPECT_FALSE(number.GetValVoid(out, length));
    EXPECT_EQ(length, sizeof out);
}

// Assignment and CopyFrom agree except on pointer arrays: assignment copies them, while CopyFrom
// refuses and reports it.
TEST(cKJVariant, CopiesAsTable) {
    // Declared before the cases, so it outlives the variants that hold references to it.
    cCountedObject object;
    int first = 0;
    int second = 0;
    const void* pointers[] = {&first, &second};
    cKJVariant pointerArray;
    pointerArray.RefVoidPtr(pointers, 2);
    struct Case {
        const char* name;
        cKJVariant source;
        bool copyFromOk;
    };
    const Case kCases[] = {
        {"scalar", cKJVariant(int64_t{-5}), true},
        {"empty", cKJVariant(), true},
        {"text", Text("abc"), true},
        {"float array", Array<double>(tagKJVariant::kFloat64, {0.5, 2.0}), true},
        {"object", cKJVariant(&object), true},
        {"pointer array", pointerArray, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Starts with a value, so the copy has to replace something and a copy that does nothing
        // is noticed.
        cKJVariant assigned(1.5);
        assigned = c.source;
        EXPECT_EQ(assigned.GetType(), c.source.GetType());
        EXPECT_EQ(assigned.GetCount(), c.source.GetCount());
        if (tagKJVariant::IsArray(c.source.GetType())) {
            // An array copy needs its own buffer; sharing one would let a change or release in one
            // variant reach the other.
            EXPECT_NE(assigned.RefVoid(), c.source.RefVoid());
            EXPECT_EQ(std::memcmp(assigned.RefVoid(), c.source.RefVoid(), c.source.GetCount()), 0);
        } else {
            EXPECT_TRUE(assigned == c.source);
        }

        cKJVariant copied(1.5);
        EXPECT_EQ(copied.CopyFrom(c.source), c.copyFromOk);
        // A refused CopyFrom does not keep the old 1.5 but leaves the target empty.
        EXPECT_EQ(copied.GetType(), c.copyFromOk ? c.source.GetType() : tagKJVariant::kEmpty);
    }
}

TEST(cKJVariant, CreateCopyHandsOutOneReference) {
    const cKJVariant source = Text("abc");
    cIVXVariant* copy = nullptr;
    // Stops here on failure, since `copy` would still be null and is dereferenced next.
    ASSERT_TRUE(source.CreateCopy(&copy));
    EXPECT_TRUE(*copy == source);
    // The answer 2 shows that the copy arrived with one reference, unlike a variant made with new,
    // which starts at 0. The caller owns that reference, and the second Release below ends the
    // copy.
    EXPECT_EQ(copy->AddRef(), 2u);
    EXPECT_EQ(copy->Release(), 1u);
    EXPECT_EQ(copy->Release(), 0u);
}

TEST(cKJVariant, ComparesAsTable) {
    cCountedObject object;
    cCountedObject other;
    struct Case {
        const char* name;
        cKJVariant left;
        cKJVariant right;
        bool equal;
    };
    // Types must match before values count: 5 as uint32_t differs from 5 as int32_t. Floats
    // compare as numbers, not bits, so NaN differs from itself and -0.0 equals 0.0. Strings
    // compare by content and objects by identity. Byte blocks are never equal, even with the same
    // bytes.
    const Case kCases[] = {
        {"empty", cKJVariant(), cKJVariant(), true},
        {"same number", cKJVariant(uint32_t{5}), cKJVariant(uint32_t{5}), true},
        {"types differ", cKJVariant(uint32_t{5}), cKJVariant(int32_t{5}), false},
        {"NaN", cKJVariant(std::nan("")), cKJVariant(std::nan("")), false},
        {"negative zero", cKJVariant(-0.0), cKJVariant(0.0), true},
        {"same text", Text("abc"), Text("abc"), true},
        {"texts differ", Text("abc"), Text("abd"), false},
        {"byte blocks never", cKJVariant("ab", 2, 0), cKJVariant("ab", 2, 0), false},
        {"same arrays", Array<uint16_t>(tagKJVariant::kUint16, {1, 2}),
         Array<uint16_t>(tagKJVariant::kUint16, {1, 2}), true},
        {"array counts differ", Array<uint16_t>(tagKJVariant::kUint16, {1, 2}),
         Array<uint16_t>(tagKJVariant::kUint16, {1}), false},
        {"array elements differ", Array<uint16_t>(tagKJVariant::kUint16, {1, 2}),
         Array<uint16_t>(tagKJVariant::kUint16, {1, 3}), false},
        {"same object", cKJVariant(&object), cKJVariant(&object), true},
        {"other object", cKJVariant(&object), cKJVariant(&other), false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.left == c.right, c.equal);
        EXPECT_EQ(c.left != c.right, !c.equal);
    }
}

TEST(cKJVariant, HoldsOneReferenceOnItsObject) {
    cCountedObject object;
    cCountedObject other;
    {
        cKJVariant variant;
        variant.SetValUnknown(&object);
        EXPECT_EQ(vx::testing::CurrentRefs(&object), 2u);
        // Setting the object already held must neither gain nor lose a reference.
        EXPECT_TRUE(vx::testing::RefsBalanced(&object, [&] { variant.SetValUnknown(&object); }));
        // This form lends the pointer without adding a reference; the count of 1 after the next
        // setter confirms it.
        EXPECT_EQ(variant.GetValUnknown(), &object);

        variant.RefIVXUnknown(&other);
        EXPECT_EQ(vx::testing::CurrentRefs(&object), 1u);
        EXPECT_EQ(vx::testing::CurrentRefs(&other), 2u);

        void* found = nullptr;
        EXPECT_TRUE(variant.GetValUnknown(cIVXUnknown::kIID, &found));
        EXPECT_EQ(found, &other);
        // Gives back the reference that the query by interface added, returning `other` to 2.
        other.Release();
        found = nullptr;
        EXPECT_FALSE(variant.GetValUnknown(cIVXVariant::kIID, &found));
        EXPECT_EQ(found, nullptr);

        // The copy holds its own reference, so `other` goes from 2 to 3, and drops only to 2 when
        // `variant` turns into a number.
        const cKJVariant copy(variant);
        EXPECT_EQ(vx::testing::CurrentRefs(&other), 3u);
        variant.SetValUint8(1);
        EXPECT_EQ(variant.GetValUnknown(), nullptr);
        EXPECT_EQ(vx::testing::CurrentRefs(&other), 2u);
    }
    // `variant` and `copy` are gone with the scope, which leaves the one reference the object
    // started with.
    EXPECT_EQ(vx::testing::CurrentRefs(&other), 1u);

    cKJVariant empty;
    void* untouched = &empty;
    EXPECT_FALSE(empty.GetValUnknown(cIVXUnknown::kIID, &untouched));
    EXPECT_EQ(untouched, &empty);
}

TEST(cKJVariant, ReleaseDestroysOnTheLastReference) {
    int destroyed = 0;
    auto* variant = new cCountedVariant(&destroyed);
    variant->SetValString(cKJString("held"));
    // A new variant starts without references, so the first AddRef returns 1 and whoever creates
    // one with new must take that reference.
    EXPECT_EQ(variant->AddRef(), 1u);
    EXPECT_EQ(variant->AddRef(), 2u);
    EXPECT_EQ(variant->Release(), 1u);
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(variant->Release(), 0u);
    EXPECT_EQ(destroyed, 1);

    // Releasing a variant that never had a reference destroys it and returns 0; the count does not
    // wrap below zero.
    auto* unreferenced = new cCountedVariant(&destroyed);
    EXPECT_EQ(unreferenced->Release(), 0u);
    EXPECT_EQ(destroyed, 2);
}

TEST(cKJVariant, ReferenceCountSaturatesInsteadOfWrapping) {
    // On the stack: a saturated variant must never destroy itself.
    cKJVariant variant;
    // The count is 16 bits wide: it reaches 0xFFFF after 65535 calls, and the last call of the
    // loop would wrap it to 0. Once at the limit the true number of holders is unknown, so Release
    // no longer lowers it.
    for (uint32_t i = 0; i < 0x10000; ++i) {
        variant.AddRef();
    }
    EXPECT_EQ(variant.AddRef(), 0xFFFFu);
    EXPECT_EQ(variant.Release(), 0xFFFFu);
    EXPECT_EQ(variant.Release(), 0xFFFFu);
}

TEST(cKJVariant, AnswersItsInterfaces) {
    cKJVariant variant;
    void* out = nullptr;
    EXPECT_TRUE(variant.QueryInterface(cIVXVariant::kIID, &out));
    // The result is a void pointer, so it must hold the address of the cIVXVariant part exactly,
    // as callers cast it straight back to that interface.
    EXPECT_EQ(out, static_cast<cIVXVariant*>(&variant));
    EXPECT_TRUE(variant.QueryInterface(cIVXUnknown::kIID, &out));
    // Each successful query added one reference to a count that began at 0. Releasing both would
    // make the variant delete itself, which must not happen on the stack.
    EXPECT_EQ(vx::testing::CurrentRefs(&variant), 2u);
    out = nullptr;
    EXPECT_FALSE(variant.QueryInterface(cIVXString::kIID, &out));
    EXPECT_EQ(out, nullptr);
}
