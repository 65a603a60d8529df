/*
 * Checks how a cKJVariant is written as text and how text is read back into one, mainly with
 * tables of rows that each start from fresh values. Writing is mostly checked through TextForm,
 * which wraps ConvertToString. Reading has several entry points: ConvertFromString takes the type
 * from the destination it fills, while SetValueFromString, SetArrayFromString and SetFromString
 * take it as an argument. They do not share one set of parsing rules, so the text "010" gives 8
 * when converted into a signed 32-bit destination but 10 when set as an unsigned 32-bit value.
 */
#include "text/KJVariant.h"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/VXRefBalance.h"
#include "text/KJString.h"
#include "text/tests/KJNumberTextTestLocale.h"

namespace {

using Type = tagKJVariant::Type;

constexpr uint32_t kHex = cIVXVariant::kTextHexadecimal;
constexpr uint32_t kWords = cIVXVariant::kTextBoolWords;

// The size handed to the constructor is in bytes, so three int16_t values give 6 and an empty
// vector gives 0. T must have the width of the element type because nothing here compares the two.
// Bools are passed as uint8_t since std::vector<bool> packs its bits and has no data().
template <typename T> cKJVariant Array(Type element, const std::vector<T>& values) {
    return cKJVariant(values.data(), static_cast<uint32_t>(values.size() * sizeof(T)), element);
}

cKJVariant Text(const std::string& text) {
    return cKJVariant(cKJString(text));
}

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

cKJVariant Pointer(uintptr_t address) {
    return cKJVariant(reinterpret_cast<const void*>(address));
}

std::string TextForm(const cKJVariant& variant, uint32_t flags = 0, char separator = ' ') {
    // The text starts non-empty so that a conversion that writes nothing is caught: rows that
    // expect "" would otherwise pass without any work done.
    cKJString text("not emptied");
    EXPECT_TRUE(cKJVariant::ConvertToString(variant, text, flags, separator));
    return text;
}

// A string object on the heap with one reference held by the test.
struct HeldString {
    explicit HeldString(const char* text) : string(new cKJString(text)) { string->AddRef(); }
    ~HeldString() { string->Release(); }
    // A copy would release the same single reference a second time, so copying is ruled out.
    HeldString(const HeldString&) = delete;
    HeldString& operator=(const HeldString&) = delete;
    cKJString* string;
};

} // namespace

TEST(cKJVariantText, WritesTextFormsAsTable) {
    HeldString string("held text");
    struct Case {
        const char* name;
        cKJVariant value;
        // Hexadecimal is padded to the width of the type: 10 becomes 0x0a in 8 bits and 0x000a in
        // 16. Signed and 64-bit values ignore the flag and stay decimal, and a bool array ignores
        // the word flag that turns a single bool into True or False.
        uint32_t flags;
        // Goes between the elements of number and bool arrays. A char array is one run of text, so
        // "abc" written with a comma as separator stays "abc".
        char separator;
        // A lone floating-point value is written with the digits of its exact binary value, cut
        // rather than rounded after 24 decimals: 0.1f is exactly 0.100000001490116119384765625 and
        // loses its last three digits. The whole text is also limited to 63 characters, so 1e300
        // shows only the first 63 of its 301 digits. Floats in arrays follow another rule, with
        // six fixed decimals.
        std::string text;
    };
    // A 16-bit character is treated differently alone and in an array. Alone, 0xE9 fits a byte and
    // is written as that byte, while in an array anything beyond ASCII becomes a question mark.
    // 0x263A becomes one in both cases.
    const Case kCases[] = {
        {"empty", cKJVariant(), 0, ' ', ""},
        {"bool as digit", cKJVariant(true), 0, ' ', "1"},
        {"bool as word", cKJVariant(true), kWords, ' ', "True"},
        {"false as word", cKJVariant(false), kWords, ' ', "False"},
        {"8-bit hexadecimal", cKJVariant(uint8_t{10}), kHex, ' ', "0x0a"},
        {"16-bit hexadecimal", cKJVariant(uint16_t{10}), kHex, ' ', "0x000a"},
        {"32-bit hexadecimal", cKJVariant(uint32_t{255}), kHex, ' ', "0x000000ff"},
        {"64 bits stay decimal", cKJVariant(uint64_t{10}), kHex, ' ', "10"},
        {"signed stays decimal", cKJVariant(int8_t{-5}), kHex, ' ', "-5"},
        {"largest unsigned", cKJVariant(UINT64_MAX), 0, ' ', "18446744073709551615"},
        {"smallest signed", cKJVariant(INT64_MIN), 0, ' ', "-9223372036854775808"},
        {"half", cKJVariant(0.5), 0, ' ', "0.5"},
        {"hundred", cKJVariant(100.0), 0, ' ', "100"},
        {"negative quarter", cKJVariant(-0.25), 0, ' ', "-0.25"},
        {"exact digits of 0.1", cKJVariant(0.1), 0, ' ', "0.100000000000000005551115"},
        {"float widened first", cKJVariant(0.1f), 0, ' ', "0.100000001490116119384765"},
        {"cut to 63 characters", cKJVariant(1e300), 0, ' ',
         "100000000000000005250476025520442024870446858110815915491585411"},
        {"float array in six decimals", Array<double>(tagKJVariant::kFloat64, {0.5, 2.0}), 0, ',',
         "0.500000,2.000000"},
        {"float32 array", Array<float>(tagKJVariant::kFloat32, {-1.25f}), 0, ',', "-1.250000"},
        {"integer array", Array<int16_t>(tagKJVariant::kSint16, {1, -2, 3}), 0, ' ', "1 -2 3"},
        {"hexadecimal array", Array<uint8_t>(tagKJVariant::kUint8, {1, 255}), kHex, ',', "0x01,0xff"},
        {"bool array ignores words", Array<uint8_t>(tagKJVariant::kBool, {1, 0, 2}), kWords, ';', "1;0;1"},
        {"character", Character('x'), 0, ' ', "x"},
        {"16-bit character", Unicode(0x41), 0, ' ', "A"},
        {"16-bit character beyond a byte", Unicode(0x263A), 0, ' ', "?"},
        {"16-bit character within a byte", Unicode(0xE9), 0, ' ', "\xE9"},
        {"16-bit characters keep ASCII only",
         Array<KJUnicodeChar>(tagKJVariant::kKJUnicodeChar, {0x41, 0xE9, 0x263A}), 0, ' ', "A??"},
        {"char array", cKJVariant("abc"), 0, ',', "abc"},
        {"text", Text("a b"), 0, ',', "a b"},
        {"pointer", Pointer(0x1000), 0, ' ', "0x00001000"},
        {"no object", cKJVariant(static_cast<cIVXUnknown*>(nullptr)), 0, ' ', "0x00000000"},
        {"string object", cKJVariant(static_cast<cIVXUnknown*>(string.string)), 0, ' ', "held text"},
        {"byte block", cKJVariant("ab", 2, tagKJVariant::kByteBlock), 0, ' ', ""},
        {"empty array", Array<uint32_t>(tagKJVariant::kUint32, {}), 0, ' ', ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TextForm(c.value, c.flags, c.separator), c.text);
    }

    // A lone pointer is written as an address, but an array of pointers gives empty text.
    int target = 0;
    const void* pointers[] = {&target};
    cKJVariant pointerArray;
    pointerArray.RefVoidPtr(pointers, 1);
    EXPECT_EQ(TextForm(pointerArray), "");
}

// The return value says whether the variant held text, not whether the call worked: for the number
// 5 it is false, yet the text is still filled with "5". An object that is a string counts as text.
TEST(cKJVariantText, GetValStringTellsWhetherTheValueWasText) {
    HeldString string("object text");
    cKJString text;
    EXPECT_FALSE(cKJVariant(uint32_t{5}).GetValString(text, 0, ' '));
    EXPECT_EQ(std::string(text), "5");
    EXPECT_TRUE(Text("abc").GetValString(text, 0, ' '));
    EXPECT_EQ(std::string(text), "abc");
    EXPECT_TRUE(cKJVariant(static_cast<cIVXUnknown*>(string.string)).GetValString(text, 0, ' '));
    EXPECT_EQ(std::string(text), "object text");

    cIVXString* created = nullptr;
    ASSERT_TRUE(Text("abc").CreateValString(&created, 0, ' '));
    EXPECT_TRUE(created->IsEqual("abc", cIVXString::kCaseSensitive));
    EXPECT_EQ(vx::testing::CurrentRefs(created), 1u);
    created->Release();

    // For a value that is not text nothing is created and the out pointer keeps its old value,
    // unlike GetValString, which still converts.
    cIVXString* untouched = string.string;
    EXPECT_FALSE(cKJVariant(uint32_t{5}).CreateValString(&untouched, 0, ' '));
    EXPECT_EQ(untouched, string.string);
}

TEST(cKJVariantText, ConvertFromStringKeepsTheTypeAsTable) {
    struct Case {
        const char* name;
        std::string text;
        // The type of this value decides how the text is read, and a successful row keeps it. The
        // two unsigned rows without a number start at 5, so that a written 0 differs from an
        // untouched destination.
        cKJVariant destination;
        cKJVariant expected;
        // When the destination has no convertible type, the call fails and leaves a signed 32-bit
        // 0 behind instead of the old contents.
        bool ok;
    };
    // Integers follow the C prefixes, so 010 is 8, and parsing stops at the first character that
    // does not fit, so 1-2 is 1. Narrowing keeps the low bits of an integer: -7 in 8 unsigned bits
    // is 256 - 7 = 249. A float saturates for 32-bit types instead, so 1e10 becomes INT32_MAX and
    // -1.5 becomes 0 when unsigned. Bytes widen to 16-bit characters with their sign, which turns
    // 0xE9 into 0xFFE9.
    const Case kCases[] = {
        {"hexadecimal rule", "0x1F", cKJVariant(uint32_t{0}), cKJVariant(uint32_t{31}), true},
        {"upper-case prefix through the C rules", "0X1F", cKJVariant(uint32_t{0}), cKJVariant(uint32_t{31}),
         true},
        {"leading zero is octal", "010", cKJVariant(int32_t{0}), cKJVariant(int32_t{8}), true},
        {"float text into an integer", "1.5e3", cKJVariant(int32_t{0}), cKJVariant(int32_t{1500}), true},
        {"exponent without point", "1e5", cKJVariant(uint32_t{0}), cKJVariant(uint32_t{100000}), true},
        {"negative into 8 bits", "-7", cKJVariant(uint8_t{0}), cKJVariant(uint8_t{249}), true},
        {"only lower-case words", "True", cKJVariant(true), cKJVariant(false), true},
        {"true", "true", cKJVariant(false), cKJVariant(true), true},
        {"t", "t", cKJVariant(false), cKJVariant(true), true},
        {"f", "f", cKJVariant(true), cKJVariant(false), true},
        {"float into a bool", "0.5", cKJVariant(false), cKJVariant(true), true},
        {"float", "2.5", cKJVariant(0.0f), cKJVariant(2.5f), true},
        {"integer into a float", "7", cKJVariant(0.0), cKJVariant(7.0), true},
        {"unsigned converts as signed", "18446744073709551615", cKJVariant(0.0), cKJVariant(-1.0), true},
        {"negative float into unsigned 32 bits", "-1.5", cKJVariant(uint32_t{7}), cKJVariant(uint32_t{0}),
         true},
        {"negative float into 8 bits", "-1.5", cKJVariant(int8_t{0}), cKJVariant(int8_t{-1}), true},
        {"float beyond 32 bits saturates", "1e10", cKJVariant(int32_t{0}), cKJVariant(INT32_MAX), true},
        {"float into unsigned 64 bits", "3.7", cKJVariant(uint64_t{0}), cKJVariant(uint64_t{3}), true},
        {"float into signed 64 bits", "-3.7", cKJVariant(int64_t{0}), cKJVariant(int64_t{-3}), true},
        {"minus after a digit", "1-2", cKJVariant(int32_t{0}), cKJVariant(int32_t{1}), true},
        {"prefix without digits", "0x", cKJVariant(uint32_t{5}), cKJVariant(uint32_t{0}), true},
        {"hexadecimal rule stops at a point", "0x1.8", cKJVariant(uint32_t{0}), cKJVariant(uint32_t{1}),
         true},
        {"no number", "abc", cKJVariant(uint32_t{5}), cKJVariant(uint32_t{0}), true},
        {"characters take no text", "x", Character('a'), Character(0), true},
        {"16-bit characters take no text", "x", Unicode(0x41), Unicode(0), true},
        {"one-element array", "5", Array<int32_t>(tagKJVariant::kSint32, {1, 2}),
         Array<int32_t>(tagKJVariant::kSint32, {5}), true},
        {"char array", "hello", cKJVariant(""), cKJVariant("hello"), true},
        {"text", "a b", Text(""), Text("a b"), true},
        {"16-bit characters widen bytes as signed", "A\xE9",
         Array<KJUnicodeChar>(tagKJVariant::kKJUnicodeChar, {}),
         Array<KJUnicodeChar>(tagKJVariant::kKJUnicodeChar, {0x41, 0xFFE9}), true},
        {"empty type fails", "12", cKJVariant(), cKJVariant(int32_t{0}), false},
        {"byte block fails", "12", cKJVariant("ab", 2, 0), cKJVariant(int32_t{0}), false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        cKJVariant destination = c.destination;
        EXPECT_EQ(cKJVariant::ConvertFromString(cKJString(c.text), destination), c.ok);
        EXPECT_EQ(destination.GetType(), c.expected.GetType());
        EXPECT_TRUE(destination == c.expected) << TextForm(destination);
    }
}

TEST(cKJVariantText, NeverMakesAPointerOrObjectFromText) {
    int target = 0;
    cKJVariant pointer(static_cast<const void*>(&target));
    EXPECT_FALSE(cKJVariant::ConvertFromString(cKJString("0x1000"), pointer));
    EXPECT_EQ(pointer.AsVoidPtr(), &target);

    // An array of pointers is not refused but ends as a single null pointer, so the address in the
    // text is still never used.
    int first = 0;
    const void* pointers[] = {&first};
    cKJVariant pointerArray;
    pointerArray.RefVoidPtr(pointers, 1);
    EXPECT_TRUE(cKJVariant::ConvertFromString(cKJString("0x1000"), pointerArray));
    EXPECT_EQ(pointerArray.GetType(), tagKJVariant::kVoidPtr);
    EXPECT_EQ(pointerArray.AsVoidPtr(), nullptr);

    // A variant serves here as an object that is not a string, which the conversion refuses; a
    // string object would be filled.
    auto* number = new cKJVariant(uint32_t{1});
    number->AddRef();
    {
        cKJVariant object(static_cast<cIVXUnknown*>(number));
        EXPECT_FALSE(cKJVariant::ConvertFromString(cKJString("0x1000"), object));
        EXPECT_EQ(object.GetValUnknown(), number);
    }
    EXPECT_EQ(number->Release(), 0u);

    // Starts with a value so that the first call shows failure emptying the variant. That differs
    // from ConvertFromString above, where a refused pointer keeps its address.
    cKJVariant variant(uint32_t{9});
    for (const uint32_t type : {uint32_t{tagKJVariant::kVoidPtr}, uint32_t{tagKJVariant::kUnknown}}) {
        SCOPED_TRACE(type);
        EXPECT_FALSE(variant.SetValueFromString(cKJString("0x1000"), type));
        EXPECT_TRUE(variant.IsUndefined());
        EXPECT_FALSE(variant.SetFromString(cKJString("0x1000"), type, 0, ' '));
        EXPECT_TRUE(variant.IsUndefined());
    }
    EXPECT_FALSE(variant.SetArrayFromString(cKJString("0x1000"),
                                            tagKJVariant::ArrayOf(tagKJVariant::kVoidPtr), 1, ','));
    EXPECT_TRUE(variant.IsUndefined());
}

TEST(cKJVariantText, FillsAHeldStringObject) {
    HeldString string("before");
    cKJVariant variant(static_cast<cIVXUnknown*>(string.string));
    EXPECT_TRUE(vx::testing::RefsBalanced(
        string.string, [&] { EXPECT_TRUE(cKJVariant::ConvertFromString(cKJString("after"), variant)); }));
    // Read through the test's own pointer, which proves that the object was changed in place and
    // not replaced.
    EXPECT_EQ(std::string(*string.string), "after");
}

TEST(cKJVariantText, SetValueFromStringAsTable) {
    struct Case {
        const char* name;
        std::string text;
        uint32_t type;
        cKJVariant expected;
        bool ok;
    };
    // Unsigned 32-bit values take a 0x prefix but read 010 as 10. Signed 32-bit values are decimal
    // only, so 0x10 stops after the zero, while signed 64-bit values also take octal, so 010 is 8.
    // Integers keep their low bits: 300 in 8 bits is 300 - 256 = 44. A bool is true unless the
    // text is one of the false forms, so even "no" is true. Blanks alone read as 0, while empty
    // text fails.
    const Case kCases[] = {
        {"upper-case word", "True", tagKJVariant::kBool, cKJVariant(true), true},
        {"false in capitals", "FALSE", tagKJVariant::kBool, cKJVariant(false), true},
        {"zero is false", "0", tagKJVariant::kBool, cKJVariant(false), true},
        {"anything else is true", "no", tagKJVariant::kBool, cKJVariant(true), true},
        {"trimmed first", " \tf \t", tagKJVariant::kBool, cKJVariant(false), true},
        {"unsigned hexadecimal", "0x10", tagKJVariant::kUint8, cKJVariant(uint8_t{16}), true},
        {"unsigned low bits", "300", tagKJVariant::kUint8, cKJVariant(uint8_t{44}), true},
        {"unsigned from a negative", "-1", tagKJVariant::kUint16, cKJVariant(uint16_t{65535}), true},
        {"unsigned leading zero is decimal", "010", tagKJVariant::kUint32, cKJVariant(uint32_t{10}), true},
        {"unsigned upper-case prefix", "0X1f", tagKJVariant::kUint32, cKJVariant(uint32_t{31}), true},
        {"signed", "-5", tagKJVariant::kSint8, cKJVariant(int8_t{-5}), true},
        {"signed is decimal only", "0x10", tagKJVariant::kSint32, cKJVariant(int32_t{0}), true},
        {"signed low bits", "4294967297", tagKJVariant::kSint32, cKJVariant(int32_t{1}), true},
        {"64-bit octal", "010", tagKJVariant::kSint64, cKJVariant(int64_t{8}), true},
        {"64-bit negative hexadecimal", "-0x10", tagKJVariant::kSint64, cKJVariant(int64_t{-16}), true},
        {"64-bit unsigned", "18446744073709551615", tagKJVariant::kUint64, cKJVariant(UINT64_MAX), true},
        {"double", "1.5", tagKJVariant::kFloat64, cKJVariant(1.5), true},
        {"double in C syntax", "0x1p4", tagKJVariant::kFloat64, cKJVariant(16.0), true},
        {"float", "2.5", tagKJVariant::kFloat32, cKJVariant(2.5f), true},
        {"char takes the first byte", "xy", tagKJVariant::kChar, Character('x'), true},
        {"16-bit character widens as signed", "\xE9", tagKJVariant::kKJUnicodeChar, Unicode(0xFFE9), true},
        {"blanks only", "   ", tagKJVariant::kUint32, cKJVariant(uint32_t{0}), true},
        {"empty text", "", tagKJVariant::kUint32, cKJVariant(), false},
        {"text is kept as it is", " a b ", tagKJVariant::kText, Text(" a b "), true},
        {"other arrays", "1", tagKJVariant::ArrayOf(tagKJVariant::kUint32), cKJVariant(), false},
        {"empty type", "5", tagKJVariant::kEmpty, cKJVariant(), true},
        {"not a type", "5", 17, cKJVariant(), false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // No row expects the double 2.0, so contents left from before the call would be noticed.
        cKJVariant variant(2.0);
        EXPECT_EQ(variant.SetValueFromString(cKJString(c.text), c.type), c.ok);
        EXPECT_EQ(variant.GetType(), c.expected.GetType());
        EXPECT_TRUE(variant == c.expected) << TextForm(variant);
    }
}

TEST(cKJVariantText, SetArrayFromStringAsTable) {
    const Type kUint32Array = tagKJVariant::ArrayOf(tagKJVariant::kUint32);
    struct Case {
        const char* name;
        std::string text;
        uint32_t type;
        // 0 means one element for each field found. Any other count fixes the length: surplus
        // fields are dropped and a shortage is filled with the last field, so 1,2 with count 4
        // gives 1, 2, 2, 2.
        uint32_t count;
        char separator;
        cKJVariant expected;
        bool ok;
    };
    // Repeated or trailing separators add no elements. Quotes keep a separator inside its field,
    // so "1,5" is one field and reads as 1.0, the number ending at the comma. Hexadecimal is read
    // for unsigned 32-bit elements but not for 8-bit ones, where 0x10 gives 0. Blank text makes an
    // empty array when the count is 0, but empty text fails when elements are asked for.
    const Case kCases[] = {
        {"short list repeats its last value", "1,2", kUint32Array, 4, ',',
         Array<uint32_t>(tagKJVariant::kUint32, {1, 2, 2, 2}), true},
        {"count 0 takes every field", " 1 2  3 ", tagKJVariant::ArrayOf(tagKJVariant::kSint16), 0, ' ',
         Array<int16_t>(tagKJVariant::kSint16, {1, 2, 3}), true},
        {"fewer elements than fields", "1,2,3", kUint32Array, 2, ',',
         Array<uint32_t>(tagKJVariant::kUint32, {1, 2}), true},
        {"a trailing separator adds no element", "1,2,", kUint32Array, 0, ',',
         Array<uint32_t>(tagKJVariant::kUint32, {1, 2}), true},
        {"repeats the last field found", "1  2", kUint32Array, 4, ' ',
         Array<uint32_t>(tagKJVariant::kUint32, {1, 2, 2, 2}), true},
        {"quoted separators", "\"1,5\",2", tagKJVariant::ArrayOf(tagKJVariant::kFloat64), 0, ',',
         Array<double>(tagKJVariant::kFloat64, {1.0, 2.0}), true},
        {"unsigned 32 bits read hexadecimal", "0x10,20", kUint32Array, 0, ',',
         Array<uint32_t>(tagKJVariant::kUint32, {16, 20}), true},
        {"8 bits read decimal only", "0x10,300", tagKJVariant::ArrayOf(tagKJVariant::kUint8), 0, ',',
         Array<uint8_t>(tagKJVariant::kUint8, {0, 44}), true},
        {"bools", "1,0,False,x", tagKJVariant::ArrayOf(tagKJVariant::kBool), 0, ',',
         Array<uint8_t>(tagKJVariant::kBool, {1, 0, 0, 1}), true},
        {"floats", "1.5,2", tagKJVariant::ArrayOf(tagKJVariant::kFloat32), 0, ',',
         Array<float>(tagKJVariant::kFloat32, {1.5f, 2.0f}), true},
        {"doubles", "-0.25;1e3", tagKJVariant::ArrayOf(tagKJVariant::kFloat64), 0, ';',
         Array<double>(tagKJVariant::kFloat64, {-0.25, 1000.0}), true},
        {"64-bit integers", "010,-0x10", tagKJVariant::ArrayOf(tagKJVariant::kSint64), 0, ',',
         Array<int64_t>(tagKJVariant::kSint64, {8, -16}), true},
        {"empty text, count 0", " ", kUint32Array, 0, ',', Array<uint32_t>(tagKJVariant::kUint32, {}), true},
        {"empty text with a count", "", kUint32Array, 3, ',', cKJVariant(), false},
        {"tabs overflow the fields", "1\t2", kUint32Array, 0, ' ', cKJVariant(), false},
        {"text type", "a,b", tagKJVariant::kText, 0, ',', cKJVariant(), false},
        {"scalar type", "1", tagKJVariant::kUint32, 0, ',', cKJVariant(), false},
        {"no element parser", "a,b", tagKJVariant::ArrayOf(tagKJVariant::kChar), 0, ',', cKJVariant(), false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        cKJVariant variant(2.0);
        EXPECT_EQ(variant.SetArrayFromString(cKJString(c.text), c.type, c.count, c.separator), c.ok);
        EXPECT_EQ(variant.GetType(), c.expected.GetType());
        EXPECT_EQ(variant.GetCount(), c.expected.GetCount());
        EXPECT_TRUE(variant == c.expected) << TextForm(variant, 0, ',');
    }
}

TEST(cKJVariantText, SetFromStringChoosesByType) {
    // One variant is used throughout, so each call also has to replace the type left by the one
    // before. The text keeps its comma and blanks, while the array call splits at the comma and
    // repeats the last value to reach 3.
    cKJVariant variant;
    EXPECT_TRUE(variant.SetFromString(cKJString(" 1,2 "), tagKJVariant::kText, 0, ','));
    EXPECT_TRUE(variant == Text(" 1,2 "));
    EXPECT_TRUE(
        variant.SetFromString(cKJString("1,2"), tagKJVariant::ArrayOf(tagKJVariant::kUint32), 3, ','));
    EXPECT_TRUE(variant == Array<uint32_t>(tagKJVariant::kUint32, {1, 2, 2}));
    EXPECT_TRUE(variant.SetFromString(cKJString("0x1f"), tagKJVariant::kUint32, 0, ','));
    EXPECT_TRUE(variant == cKJVariant(uint32_t{31}));
}

TEST(cKJVariantText, IgnoresTheProcessLocale) {
    vx::testing::ScopedCommaLocale locale;
    // Without the comma locale the checks below would pass even if the conversions followed the
    // locale, so the test fails rather than proving nothing.
    if (!locale.Active()) {
        FAIL() << "localedef could not build the test locale with a decimal comma";
    }
    EXPECT_EQ(TextForm(cKJVariant(0.5)), "0.5");
    EXPECT_EQ(TextForm(Array<double>(tagKJVariant::kFloat64, {0.5, 2.0}), 0, ';'), "0.500000;2.000000");

    cKJVariant variant;
    EXPECT_TRUE(variant.SetValueFromString(cKJString("1.5"), tagKJVariant::kFloat64));
    EXPECT_TRUE(variant == cKJVariant(1.5));
    // A parser that follows the locale would stop at the point and read 1 instead of 1.5.
    EXPECT_TRUE(variant.SetArrayFromString(cKJString("1.5;2"), tagKJVariant::ArrayOf(tagKJVariant::kFloat64),
                                           0, ';'));
    EXPECT_TRUE(variant == Array<double>(tagKJVariant::kFloat64, {1.5, 2.0}));
    EXPECT_EQ(cKJVariant(0.5).GetValSint32(), 0);
    EXPECT_EQ(cKJVariant(cKJString("2.5")).GetValFloat64(), 2.5);
}
