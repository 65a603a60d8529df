#pragma once

#include <cstdint>

#include "framework/VXUnknown.h"
#include "text/KJChar.h"

class cIVXString;

// The type codes of the variant value, stored as 16-bit numbers.
//
// A code with kArray set is an array of the element type given by the other bits, with a 32-bit
// element count. Two arrays have a role of their own: kByteBlock (the array flag on the empty type)
// holds raw bytes and counts bytes; kText (an array of KJChar) is the variant's string form, the
// characters of a text without a terminating zero. Object references (kUnknown) are scalars only.
struct tagKJVariant {
    enum Type : uint16_t {
        kEmpty = 0,
        kBool = 1,
        kUint8 = 2,
        kSint8 = 3,
        kUint16 = 4,
        kSint16 = 5,
        kUint32 = 6,
        kSint32 = 7,
        kUint64 = 8,
        kSint64 = 9,
        kFloat32 = 10,
        kFloat64 = 11,
        kChar = 12,
        kKJUnicodeChar = 13,
        kKJChar = 14,
        kVoidPtr = 15,
        kUnknown = 16,
        kArray = 0x8000,
        kByteBlock = 0x8000,
        kText = 0x800E,
    };

    static constexpr Type ArrayOf(Type element) { return static_cast<Type>(element | kArray); }
    static constexpr Type ElementOf(Type type) { return static_cast<Type>(type & ~kArray); }
    static constexpr bool IsArray(Type type) { return (type & kArray) != 0; }
};

// A typed value: empty, a bool, an integer of 8 to 64 bits, a float, a character, an untyped pointer,
// a reference to a framework object, or an array of one of the scalar types.
//
// Ownership: arrays are owned copies (every array setter copies its source); an object is held by one
// reference, added when it is stored and released when it is replaced or erased; an untyped pointer is
// a plain number and owns nothing.
//
// Typed reads (GetValX) convert from any stored type, numerically between bool, integers, floats and
// characters and through the text form otherwise: integers are cut to their low bits (300 read as an
// 8-bit value gives 44) and floats truncated toward zero. A failed conversion leaves the reference
// untouched and returns false; the forms without argument then return zero. A pointer is never made
// from text, so reading a pointer from any other type fails.
//
// The As and Ref accessors read and write the stored bytes without looking at the type. The Ref setters
// make the variant an array of `count` elements copied from `source` (left zero when `source` is null)
// and return the variant's own buffer, which stays valid until the variant changes; an array of the same
// type and count keeps its buffer.
//
// The reference count is 16 bits wide and not thread-aware: a variant belongs to one thread at a time.
class cIVXVariant : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x60FD4D2B;

    // Flags of the text form: unsigned 8-, 16- and 32-bit integers in hexadecimal ("0x%08x"), and bools
    // as "True" and "False" instead of "1" and "0".
    static constexpr uint32_t kTextHexadecimal = 1;
    static constexpr uint32_t kTextBoolWords = 2;

    virtual tagKJVariant::Type GetType() const = 0;
    // The element count of an array (bytes for a byte block), 0 for a scalar.
    virtual uint32_t GetCount() const = 0;
    virtual bool IsUndefined() const = 0;
    // Releases the value; the variant is empty. Always true.
    virtual bool Erase() = 0;
    // Copies another variant's value through its interface. False, leaving this variant empty, for
    // arrays of pointers and for type codes that are not types.
    virtual bool CopyFrom(const cIVXVariant& other) = 0;
    // Stores a new variant holding a copy, with one reference for the caller. Always true.
    virtual bool CreateCopy(cIVXVariant** copy) const = 0;
    // True for every type: any value can be read as any scalar type.
    virtual bool CanGetVal(tagKJVariant::Type type) const = 0;

    // Typed reads and setters, one family per scalar type. A setter of another type than the stored one
    // releases the value first.
    virtual bool GetValBool(bool& value) const = 0;
    virtual bool GetValBool() const = 0;
    virtual void SetValBool(bool value) = 0;
    virtual bool GetValUint8(uint8_t& value) const = 0;
    virtual uint8_t GetValUint8() const = 0;
    virtual void SetValUint8(uint8_t value) = 0;
    virtual bool GetValSint8(int8_t& value) const = 0;
    virtual int8_t GetValSint8() const = 0;
    virtual void SetValSint8(int8_t value) = 0;
    virtual bool GetValUint16(uint16_t& value) const = 0;
    virtual uint16_t GetValUint16() const = 0;
    virtual void SetValUint16(uint16_t value) = 0;
    virtual bool GetValSint16(int16_t& value) const = 0;
    virtual int16_t GetValSint16() const = 0;
    virtual void SetValSint16(int16_t value) = 0;
    virtual bool GetValUint32(uint32_t& value) const = 0;
    virtual uint32_t GetValUint32() const = 0;
    virtual void SetValUint32(uint32_t value) = 0;
    virtual bool GetValSint32(int32_t& value) const = 0;
    virtual int32_t GetValSint32() const = 0;
    virtual void SetValSint32(int32_t value) = 0;
    virtual bool GetValUint64(uint64_t& value) const = 0;
    virtual uint64_t GetValUint64() const = 0;
    virtual void SetValUint64(uint64_t value) = 0;
    virtual bool GetValSint64(int64_t& value) const = 0;
    virtual int64_t GetValSint64() const = 0;
    virtual void SetValSint64(int64_t value) = 0;
    virtual bool GetValFloat32(float& value) const = 0;
    virtual float GetValFloat32() const = 0;
    virtual void SetValFloat32(float value) = 0;
    virtual bool GetValFloat64(double& value) const = 0;
    virtual double GetValFloat64() const = 0;
    virtual void SetValFloat64(double value) = 0;
    virtual bool GetValChar(char& value) const = 0;
    virtual char GetValChar() const = 0;
    virtual void SetValChar(char value) = 0;
    virtual bool GetValKJUnicodeChar(KJUnicodeChar& value) const = 0;
    virtual KJUnicodeChar GetValKJUnicodeChar() const = 0;
    virtual void SetValKJUnicodeChar(KJUnicodeChar value) = 0;
    virtual bool GetValKJChar(KJChar& value) const = 0;
    virtual KJChar GetValKJChar() const = 0;
    virtual void SetValKJChar(KJChar value) = 0;
    virtual bool GetValVoidPtr(void*& value) const = 0;
    virtual void* GetValVoidPtr() const = 0;
    virtual void SetValVoidPtr(void* value) = 0;

    // The text form into `text`: true when the value is text or a string object, false (with the text
    // form written all the same) for any other value. `flags` takes kTextHexadecimal and kTextBoolWords;
    // `separator` is written between the elements of an array.
    virtual bool GetValString(cIVXString& text, uint32_t flags, char separator) const = 0;
    // The same into a new string with one reference for the caller; only text values and string objects
    // give one. On false `string` is left as it was.
    virtual bool CreateValString(cIVXString** string, uint32_t flags, char separator) const = 0;
    // Makes the variant text (kText) holding a copy of the string's bytes.
    virtual void SetValString(const cIVXString& text) = 0;
    // Parses text into a value of `type` (a tagKJVariant::Type code): text is stored as it is; arrays
    // take `count` elements split at `separator` (0: as many as there are fields); scalars are parsed.
    // False for types that cannot be made from text.
    virtual bool SetFromString(const cIVXString& text, uint32_t type, uint32_t count, char separator) = 0;

    // A byte block only: copies at most `length` bytes into `destination`, sets `length` to the number
    // copied and returns true. Any other type: false, nothing copied.
    virtual bool GetValVoid(void* destination, uint32_t& length) const = 0;
    // Makes the variant a byte block holding a copy of `length` bytes.
    virtual void SetValVoid(const void* source, uint32_t length) = 0;
    // The held object's QueryInterface for `iid`; false when no object is held.
    virtual bool GetValUnknown(uint32_t iid, void** object) const = 0;
    // The held object, borrowed (no reference added); null when none is held.
    virtual cIVXUnknown* GetValUnknown() const = 0;
    // Holds a reference to `object` (null allowed), releasing the one held before.
    virtual void SetValUnknown(cIVXUnknown* object) = 0;

    // Equal when the types are the same and the values are: texts by their bytes, other arrays element by
    // element (byte blocks never compare equal), floats by value, objects by identity.
    virtual bool operator==(const cIVXVariant& other) const = 0;
    virtual bool operator!=(const cIVXVariant& other) const = 0;
    // CopyFrom, ignoring its result.
    virtual cIVXVariant& operator=(const cIVXVariant& other) = 0;

    // The value field as each scalar type, unchecked: a reference to it, or its value (AsVoidPtr gives
    // the pointer's value in both forms).
    virtual bool& AsBool() = 0;
    virtual bool AsBool() const = 0;
    virtual uint8_t& AsUint8() = 0;
    virtual uint8_t AsUint8() const = 0;
    virtual int8_t& AsSint8() = 0;
    virtual int8_t AsSint8() const = 0;
    virtual uint16_t& AsUint16() = 0;
    virtual uint16_t AsUint16() const = 0;
    virtual int16_t& AsSint16() = 0;
    virtual int16_t AsSint16() const = 0;
    virtual uint32_t& AsUint32() = 0;
    virtual uint32_t AsUint32() const = 0;
    virtual int32_t& AsSint32() = 0;
    virtual int32_t AsSint32() const = 0;
    virtual uint64_t& AsUint64() = 0;
    virtual uint64_t AsUint64() const = 0;
    virtual int64_t& AsSint64() = 0;
    virtual int64_t AsSint64() const = 0;
    virtual float& AsFloat32() = 0;
    virtual float AsFloat32() const = 0;
    virtual double& AsFloat64() = 0;
    virtual double AsFloat64() const = 0;
    virtual char& AsChar() = 0;
    virtual char AsChar() const = 0;
    virtual KJUnicodeChar& AsKJUnicodeChar() = 0;
    virtual KJUnicodeChar AsKJUnicodeChar() const = 0;
    virtual KJChar& AsKJChar() = 0;
    virtual KJChar AsKJChar() const = 0;
    virtual void* AsVoidPtr() = 0;
    virtual void* AsVoidPtr() const = 0;

    // The array buffer as each element type, unchecked, and the array setters; RefVoid is the byte
    // block's pair.
    virtual const bool* RefBool() const = 0;
    virtual bool* RefBool(const bool* source, uint32_t count) = 0;
    virtual const uint8_t* RefUint8() const = 0;
    virtual uint8_t* RefUint8(const uint8_t* source, uint32_t count) = 0;
    virtual const int8_t* RefSint8() const = 0;
    virtual int8_t* RefSint8(const int8_t* source, uint32_t count) = 0;
    virtual const uint16_t* RefUint16() const = 0;
    virtual uint16_t* RefUint16(const uint16_t* source, uint32_t count) = 0;
    virtual const int16_t* RefSint16() const = 0;
    virtual int16_t* RefSint16(const int16_t* source, uint32_t count) = 0;
    virtual const uint32_t* RefUint32() const = 0;
    virtual uint32_t* RefUint32(const uint32_t* source, uint32_t count) = 0;
    virtual const int32_t* RefSint32() const = 0;
    virtual int32_t* RefSint32(const int32_t* source, uint32_t count) = 0;
    virtual const uint64_t* RefUint64() const = 0;
    virtual uint64_t* RefUint64(const uint64_t* source, uint32_t count) = 0;
    virtual const int64_t* RefSint64() const = 0;
    virtual int64_t* RefSint64(const int64_t* source, uint32_t count) = 0;
    virtual const float* RefFloat32() const = 0;
    virtual float* RefFloat32(const float* source, uint32_t count) = 0;
    virtual const double* RefFloat64() const = 0;
    virtual double* RefFloat64(const double* source, uint32_t count) = 0;
    virtual const char* RefChar() const = 0;
    virtual char* RefChar(const char* source, uint32_t count) = 0;
    virtual const KJUnicodeChar* RefKJUnicodeChar() const = 0;
    virtual KJUnicodeChar* RefKJUnicodeChar(const KJUnicodeChar* source, uint32_t count) = 0;
    virtual const KJChar* RefKJChar() const = 0;
    virtual KJChar* RefKJChar(const KJChar* source, uint32_t count) = 0;
    virtual void* const* RefVoidPtr() const = 0;
    virtual void** RefVoidPtr(const void* const* source, uint32_t count) = 0;
    virtual const void* RefVoid() const = 0;
    virtual void* RefVoid(const void* source, uint32_t byteCount) = 0;

    // The held object pointer (unchecked, borrowed), its QueryInterface, and SetValUnknown.
    virtual cIVXUnknown* RefIVXUnknown() const = 0;
    virtual bool RefIVXUnknown(uint32_t iid, void** object) const = 0;
    virtual void RefIVXUnknown(cIVXUnknown* object) = 0;

protected:
    cIVXVariant() = default;
    cIVXVariant(const cIVXVariant&) = default;
    virtual ~cIVXVariant() = default;
};
