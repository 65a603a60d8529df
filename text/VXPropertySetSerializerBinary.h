#pragma once

#include <cstdint>

#include "text/KJString.h"
#include "text/VXPropertySetSerializer.h"

// The binary form: magic number of the key kind (32 bits), version (16 bits, written as 2, read when below
// 3), entry count (32 bits), then per entry the value's type id (32 bits), the key (text keys: 32-bit
// length and the bytes; number keys: 32 bits) and the value. Numbers take the stream's byte order.
//
// Reading bounds every length and count by what the input can still hold, so damaged data fails without
// a large allocation. Made with count 0; Release destroys it when it finds the count at 1 or below.
template <typename Traits> class cVXPropertySetSerializerBinaryT : public cIVXPropertySetSerializerT<Traits> {
public:
    using tKey = typename Traits::tKey;

    static constexpr uint16_t kVersion = 2;

    cVXPropertySetSerializerBinaryT() = default;
    cVXPropertySetSerializerBinaryT(const cVXPropertySetSerializerBinaryT&) = delete;
    cVXPropertySetSerializerBinaryT& operator=(const cVXPropertySetSerializerBinaryT&) = delete;
    ~cVXPropertySetSerializerBinaryT() override = default;

    // Answers 1 and cIVXPropertySetSerializerT::kIID.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    // False for another magic number, a version of 3 or more, data that ends early, a length or count
    // larger than the data left, or an unknown type id.
    bool Read(cIVXIStream& stream, cIVXPropertySetT<Traits>& set) override;
    // False when a write fails or a value is of an unknown kind; the bytes written stay in the stream.
    bool Write(cIVXOStream& stream, cIVXPropertySetT<Traits>& set, bool binary) override;

    // The version of the last form read (0 before any).
    uint16_t Version() const { return mVersion; }

    // The magic number of the key kind.
    static uint32_t GetPropertySetType(const tKey& key);
    static bool SetKey(cIVXOStream& stream, const tKey& key);
    // The length word, then `length` bytes of the text: string values may hold NUL bytes.
    static bool WriteString(cIVXOStream& stream, const char* text, uint32_t length);

private:
    // The bytes the input can still hold (known for a database record only); reads refuse lengths and
    // counts beyond them.
    struct tBudget;
    static bool GetKey(cIVXIStream& stream, tBudget& budget, tKey& key);
    static bool ReadString(cIVXIStream& stream, tBudget& budget, cKJString& text);
    bool ReadEntries(cIVXIStream& stream, tBudget& budget, cIVXPropertySetT<Traits>& set);

    uint32_t mRefCount = 0;
    uint16_t mVersion = 0;
};

extern template class cVXPropertySetSerializerBinaryT<tVXPropertyKeyStringTraits>;
extern template class cVXPropertySetSerializerBinaryT<tVXPropertyKeyUint32Traits>;
