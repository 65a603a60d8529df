#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "text/KJVariantInterface.h"

class cKJString;

// The variant value (see cIVXVariant for the contract).
//
// A cKJVariant is a plain value on the stack or in a member, or a heap object handed out through
// cIVXVariant: every constructor starts the reference count at 0, the first holder adds the first
// reference, and Release destroys the variant when it drops the last one (a count of 0 or 1). The count
// is not copied between variants. It saturates: a variant that once reaches 0xFFFF references is never
// destroyed, since the count could not tell how many holders remain.
class cKJVariant : public cIVXVariant, public tagKJVariant {
public:
    cKJVariant() = default;
    explicit cKJVariant(const cIVXVariant& other);
    cKJVariant(const cKJVariant& other);
    // An array of char (kChar | kArray) holding the text's characters without the terminator (none for a
    // null pointer).
    explicit cKJVariant(const char* text);
    explicit cKJVariant(const void* pointer);
    // Text (kText) holding the string's bytes.
    explicit cKJVariant(const cIVXString& text);
    explicit cKJVariant(uint8_t value);
    explicit cKJVariant(int8_t value);
    explicit cKJVariant(uint16_t value);
    explicit cKJVariant(int16_t value);
    explicit cKJVariant(uint32_t value);
    explicit cKJVariant(int32_t value);
    explicit cKJVariant(uint64_t value);
    explicit cKJVariant(int64_t value);
    explicit cKJVariant(float value);
    explicit cKJVariant(double value);
    explicit cKJVariant(bool value);
    // An array of `type`'s element type (0: a byte block) copied from `length` bytes of `data`. Its count
    // is the number of whole elements in `length`; an element type that is not a scalar type gives an
    // empty variant.
    cKJVariant(const void* data, uint32_t length, uint32_t type);
    // Holds a reference to `object`.
    explicit cKJVariant(cIVXUnknown* object);
    ~cKJVariant() override;

    cKJVariant& operator=(const cKJVariant& other);

    // cIVXUnknown: answers the ids 1 and cIVXVariant::kIID.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    tagKJVariant::Type GetType() const override;
    uint32_t GetCount() const override;
    bool IsUndefined() const override;
    bool Erase() override;
    bool CopyFrom(const cIVXVariant& other) override;
    bool CreateCopy(cIVXVariant** copy) const override;
    bool CanGetVal(tagKJVariant::Type type) const override;

    bool GetValBool(bool& value) const override;
    bool GetValBool() const override;
    void SetValBool(bool value) override;
    bool GetValUint8(uint8_t& value) const override;
    uint8_t GetValUint8() const override;
    void SetValUint8(uint8_t value) override;
    bool GetValSint8(int8_t& value) const override;
    int8_t GetValSint8() const override;
    void SetValSint8(int8_t value) override;
    bool GetValUint16(uint16_t& value) const override;
    uint16_t GetValUint16() const override;
    void SetValUint16(uint16_t value) override;
    bool GetValSint16(int16_t& value) const override;
    int16_t GetValSint16() const override;
    void SetValSint16(int16_t value) override;
    bool GetValUint32(uint32_t& value) const override;
    uint32_t GetValUint32() const override;
    void SetValUint32(uint32_t value) override;
    bool GetValSint32(int32_t& value) const override;
    int32_t GetValSint32() const override;
    void SetValSint32(int32_t value) override;
    bool GetValUint64(uint64_t& value) const override;
    uint64_t GetValUint64() const override;
    void SetValUint64(uint64_t value) override;
    bool GetValSint64(int64_t& value) const override;
    int64_t GetValSint64() const override;
    void SetValSint64(int64_t value) override;
    bool GetValFloat32(float& value) const override;
    float GetValFloat32() const override;
    void SetValFloat32(float value) override;
    bool GetValFloat64(double& value) const override;
    double GetValFloat64() const override;
    void SetValFloat64(double value) override;
    bool GetValChar(char& value) const override;
    char GetValChar() const override;
    void SetValChar(char value) override;
    bool GetValKJUnicodeChar(KJUnicodeChar& value) const override;
    KJUnicodeChar GetValKJUnicodeChar() const override;
    void SetValKJUnicodeChar(KJUnicodeChar value) override;
    bool GetValKJChar(KJChar& value) const override;
    KJChar GetValKJChar() const override;
    void SetValKJChar(KJChar value) override;
    bool GetValVoidPtr(void*& value) const override;
    void* GetValVoidPtr() const override;
    void SetValVoidPtr(void* value) override;

    bool GetValString(cIVXString& text, uint32_t flags, char separator) const override;
    bool CreateValString(cIVXString** string, uint32_t flags, char separator) const override;
    void SetValString(const cIVXString& text) override;
    bool SetFromString(const cIVXString& text, uint32_t type, uint32_t count, char separator) override;

    bool GetValVoid(void* destination, uint32_t& length) const override;
    void SetValVoid(const void* source, uint32_t length) override;
    bool GetValUnknown(uint32_t iid, void** object) const override;
    cIVXUnknown* GetValUnknown() const override;
    void SetValUnknown(cIVXUnknown* object) override;

    bool operator==(const cIVXVariant& other) const override;
    bool operator!=(const cIVXVariant& other) const override;
    cIVXVariant& operator=(const cIVXVariant& other) override;

    bool& AsBool() override;
    bool AsBool() const override;
    uint8_t& AsUint8() override;
    uint8_t AsUint8() const override;
    int8_t& AsSint8() override;
    int8_t AsSint8() const override;
    uint16_t& AsUint16() override;
    uint16_t AsUint16() const override;
    int16_t& AsSint16() override;
    int16_t AsSint16() const override;
    uint32_t& AsUint32() override;
    uint32_t AsUint32() const override;
    int32_t& AsSint32() override;
    int32_t AsSint32() const override;
    uint64_t& AsUint64() override;
    uint64_t AsUint64() const override;
    int64_t& AsSint64() override;
    int64_t AsSint64() const override;
    float& AsFloat32() override;
    float AsFloat32() const override;
    double& AsFloat64() override;
    double AsFloat64() const override;
    char& AsChar() override;
    char AsChar() const override;
    KJUnicodeChar& AsKJUnicodeChar() override;
    KJUnicodeChar AsKJUnicodeChar() const override;
    KJChar& AsKJChar() override;
    KJChar AsKJChar() const override;
    void* AsVoidPtr() override;
    void* AsVoidPtr() const override;

    const bool* RefBool() const override;
    bool* RefBool(const bool* source, uint32_t count) override;
    const uint8_t* RefUint8() const override;
    uint8_t* RefUint8(const uint8_t* source, uint32_t count) override;
    const int8_t* RefSint8() const override;
    int8_t* RefSint8(const int8_t* source, uint32_t count) override;
    const uint16_t* RefUint16() const override;
    uint16_t* RefUint16(const uint16_t* source, uint32_t count) override;
    const int16_t* RefSint16() const override;
    int16_t* RefSint16(const int16_t* source, uint32_t count) override;
    const uint32_t* RefUint32() const override;
    uint32_t* RefUint32(const uint32_t* source, uint32_t count) override;
    const int32_t* RefSint32() const override;
    int32_t* RefSint32(const int32_t* source, uint32_t count) override;
    const uint64_t* RefUint64() const override;
    uint64_t* RefUint64(const uint64_t* source, uint32_t count) override;
    const int64_t* RefSint64() const override;
    int64_t* RefSint64(const int64_t* source, uint32_t count) override;
    const float* RefFloat32() const override;
    float* RefFloat32(const float* source, uint32_t count) override;
    const double* RefFloat64() const override;
    double* RefFloat64(const double* source, uint32_t count) override;
    const char* RefChar() const override;
    char* RefChar(const char* source, uint32_t count) override;
    const KJUnicodeChar* RefKJUnicodeChar() const override;
    KJUnicodeChar* RefKJUnicodeChar(const KJUnicodeChar* source, uint32_t count) override;
    const KJChar* RefKJChar() const override;
    KJChar* RefKJChar(const KJChar* source, uint32_t count) override;
    void* const* RefVoidPtr() const override;
    void** RefVoidPtr(const void* const* source, uint32_t count) override;
    const void* RefVoid() const override;
    void* RefVoid(const void* source, uint32_t byteCount) override;

    cIVXUnknown* RefIVXUnknown() const override;
    bool RefIVXUnknown(uint32_t iid, void** object) const override;
    void RefIVXUnknown(cIVXUnknown* object) override;

    // Parses text into a scalar `type` after trimming spaces and tabs: bools are false for "f", "false"
    // and "0" in any case and true otherwise; unsigned integers are decimal or "0x" hexadecimal, signed
    // ones decimal, 64-bit ones decimal, octal or hexadecimal as in C; floats in the C syntax; characters
    // take the first byte. False for an empty text, for arrays other than text, for pointers and objects
    // (never made from text) and for codes that are not types; the variant is then empty.
    bool SetValueFromString(const cIVXString& text, uint32_t type);
    // Parses `separator`-delimited text (see KJParseDelimitedText) into `count` elements of the array
    // `type` (bool, integer and float elements only); with `count` 0, one element per field. A list
    // shorter than `count` repeats its last field. An empty text makes an empty array when `count` is 0.
    // False, leaving the variant empty, for other types, for an empty text with a nonzero count and when
    // the fields overflow.
    bool SetArrayFromString(const cIVXString& text, uint32_t type, uint32_t count, char separator);

    // Replaces `destination`'s value with `source`'s converted to `destination`'s type: numerically
    // between bool, integers, floats and characters (low bits kept, floats truncated toward zero and
    // saturated), else through the text form. False when the text does not convert.
    static bool ConvertTypes(const cKJVariant& source, cKJVariant& destination);
    // `destination` becomes a 64-bit integer (kUint64 from unsigned sources, kSint64 from signed ones,
    // characters and floats) holding `source`'s value; false, holding a kSint64 of 0, for sources that
    // are not bool, integers, floats or characters.
    static bool ConvertToXInt64(const cKJVariant& source, cKJVariant& destination);
    // `destination` becomes a kFloat64 holding `source`'s numeric value (0.0 for non-numeric sources).
    static bool ConvertToFloat64(const cKJVariant& source, cKJVariant& destination);
    // The text form of any value into `text`; always true. Floats are written with '.' and up to 24
    // exact decimals, float array elements with six; pointers and objects that are not strings as
    // hexadecimal addresses.
    static bool ConvertToString(const cKJVariant& source, cKJString& text, uint32_t flags, char separator);
    // Parses text into `destination`, keeping its type: "t", "true", "f" and "false" are 1 and 0; "0x"
    // followed by a hexadecimal digit is hexadecimal; text with a '.' or an exponent is a float; other
    // text is an integer in C syntax (octal after a leading '0'). A string object held by `destination`
    // receives the text. False for destinations that cannot be made from text: a pointer or a non-string
    // object is left as it was; the empty type, a byte block and codes that are not types become a
    // kSint32 of 0.
    static bool ConvertFromString(const cKJString& text, cKJVariant& destination);

private:
    static constexpr uint16_t kMaxRefCount = 0xFFFF;

    // The first member is all 8 bytes, so that zero-initialisation clears them all.
    union Value {
        unsigned char bytes[8];
        bool boolValue;
        uint8_t uint8Value;
        int8_t sint8Value;
        uint16_t uint16Value;
        int16_t sint16Value;
        uint32_t uint32Value;
        int32_t sint32Value;
        uint64_t uint64Value;
        int64_t sint64Value;
        float float32Value;
        double float64Value;
        char charValue;
        KJUnicodeChar unicodeCharValue;
        void* pointerValue;
        cIVXUnknown* unknownValue;
        std::byte* buffer;
    };

    // Bytes of one element of `element` (a scalar type code), 0 for codes that are not scalar types.
    static uint32_t ElementSize(uint32_t element);
    // Float to integer toward zero; values beyond the range give its nearest end, NaN gives 0.
    static int32_t TruncateToSint32(double value);
    static uint32_t TruncateToUint32(double value);
    static int64_t TruncateToSint64(double value);
    static uint64_t TruncateToUint64(double value);

    // Releases the value: frees an array, releases an object; the variant is empty.
    void Destroy();
    // Releases the value when its type is not `type`, then sets the type.
    void ChangeType(Type type);
    template <typename T> void StoreScalar(Type type, T value) {
        ChangeType(type);
        std::memcpy(mValue.bytes, &value, sizeof value);
    }
    template <typename T> T LoadScalar() const {
        T value;
        std::memcpy(&value, mValue.bytes, sizeof value);
        return value;
    }
    // Stores the low bits of `bits` as the integer or character `type`.
    void StoreIntegerBits(Type type, uint64_t bits);
    // The array setter behind every Ref setter and the byte block.
    void* StoreArray(Type element, const void* source, uint32_t count);
    // Copies another variant's value; `pointerArrays` decides whether arrays of pointers are copied.
    bool CopyValue(const cIVXVariant& other, bool pointerArrays);
    template <typename T> bool GetScalar(Type type, T& value) const;
    bool TextEquals(const cIVXVariant& other) const;
    bool ArrayEquals(const cIVXVariant& other) const;
    bool ScalarEquals(const cIVXVariant& other) const;

    Value mValue{};
    uint16_t mRefCount = 0;
    Type mType = kEmpty;
    uint32_t mCount = 0;
};

// A bool is read from its byte: any nonzero byte is true.
template <> inline bool cKJVariant::LoadScalar<bool>() const {
    return mValue.bytes[0] != 0;
}
