#pragma once

#include <cstdint>

#include "files/VXStream.h"
#include "framework/VXUnknown.h"
#include "text/VXPropertySet.h"

template <typename Traits> class cVXPropertySetSerializerBinaryT;
template <typename Traits> class cVXPropertySetSerializerXmlT;

// Writes a property set to a stream and reads one back, in the binary or the XML form.
//
// Reading merges: the set is not cleared first, each entry read goes in through the set's SetValue (so a
// value of another kind under an existing key is kept), and entries stored before a failure stay.
// Writing an empty set writes the form of an empty set (no entries), so that emptying a set and saving it
// replaces what was stored before. Writing to a database record cuts the record to what was written.
//
// Counts are plain; a serializer is used by one thread at a time and reads one input at a time.
template <typename Traits> class cIVXPropertySetSerializerT : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0xEBE701F3;

    virtual bool Read(cIVXIStream& stream, cIVXPropertySetT<Traits>& set) = 0;
    // `binary` selects the form where a serializer writes both; the single-form serializers ignore it.
    virtual bool Write(cIVXOStream& stream, cIVXPropertySetT<Traits>& set, bool binary) = 0;
    // Only Release destroys a serializer.
    virtual ~cIVXPropertySetSerializerT() = default;
};

// The serializer callers use. It makes the binary and the XML serializer on first use and keeps them.
// Made with count 0; Release destroys it when it finds the count at 1 or below.
template <typename Traits> class cVXPropertySetSerializerT : public cIVXPropertySetSerializerT<Traits> {
public:
    cVXPropertySetSerializerT() = default;
    cVXPropertySetSerializerT(const cVXPropertySetSerializerT&) = delete;
    cVXPropertySetSerializerT& operator=(const cVXPropertySetSerializerT&) = delete;
    // Releases both serializers.
    ~cVXPropertySetSerializerT() override;

    // Answers 1 and cIVXPropertySetSerializerT::kIID.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    // Chooses the form: a database record (see VXPropertySetRecordAccess.h) is read as binary when its
    // first word is either key kind's magic number and as XML otherwise, after a rewind to position 0; any
    // other stream is read as XML. False when the record is too short for the word or cannot be rewound.
    bool Read(cIVXIStream& stream, cIVXPropertySetT<Traits>& set) override;
    // `binary` true writes the binary form, false the XML form.
    bool Write(cIVXOStream& stream, cIVXPropertySetT<Traits>& set, bool binary) override;
    // Reads the given form without looking at the data.
    bool Read(cIVXIStream& stream, cIVXPropertySetT<Traits>& set, bool binary);

private:
    cVXPropertySetSerializerXmlT<Traits>* Xml();
    cVXPropertySetSerializerBinaryT<Traits>* Binary();

    cVXPropertySetSerializerXmlT<Traits>* mXml = nullptr;
    cVXPropertySetSerializerBinaryT<Traits>* mBinary = nullptr;
    uint32_t mRefCount = 0;
};

extern template class cVXPropertySetSerializerT<tVXPropertyKeyStringTraits>;
extern template class cVXPropertySetSerializerT<tVXPropertyKeyUint32Traits>;

using cVXPropertySetSerializerString = cVXPropertySetSerializerT<tVXPropertyKeyStringTraits>;
using cVXPropertySetSerializerUint32 = cVXPropertySetSerializerT<tVXPropertyKeyUint32Traits>;
