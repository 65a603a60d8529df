/*
 * Picks the binary or the XML serializer for a property set and passes the call on to it. Each of
 * the two is made when first needed and kept, with one reference, until this object is destroyed.
 * A write, or a read with an explicit flag, follows the flag; a read without one looks at the
 * first word if the stream is a database record and takes any other stream as XML.
 */
#include "text/VXPropertySetSerializer.h"

#include "text/VXPropertySetRecordAccess.h"
#include "text/VXPropertySetSerializerBinary.h"
#include "text/VXPropertySetSerializerXml.h"

namespace {

constexpr uint32_t kTextKeyMagic = 0xCBE750E0;
constexpr uint32_t kNumberKeyMagic = 0x2BEA4862;

} // namespace

template <typename Traits> cVXPropertySetSerializerT<Traits>::~cVXPropertySetSerializerT() {
    // Still null when the XML form was never used.
    if (mXml != nullptr) {
        mXml->Release();
    }
    if (mBinary != nullptr) {
        mBinary->Release();
    }
}

template <typename Traits> bool cVXPropertySetSerializerT<Traits>::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr || (iid != cIVXUnknown::kIID && iid != cIVXPropertySetSerializerT<Traits>::kIID)) {
        return false;
    }
    *out = static_cast<cIVXPropertySetSerializerT<Traits>*>(this);
    AddRef();
    return true;
}

template <typename Traits> uint32_t cVXPropertySetSerializerT<Traits>::AddRef() {
    return ++mRefCount;
}

template <typename Traits> uint32_t cVXPropertySetSerializerT<Traits>::Release() {
    if (mRefCount <= 1) {
        delete this;
        return 0;
    }
    return --mRefCount;
}

template <typename Traits> cVXPropertySetSerializerXmlT<Traits>* cVXPropertySetSerializerT<Traits>::Xml() {
    if (mXml == nullptr) {
        mXml = new cVXPropertySetSerializerXmlT<Traits>();
        // This reference belongs to the member pointer and is the one the destructor gives back.
        // Callers of Xml get a borrowed pointer and must not release it.
        mXml->AddRef();
    }
    return mXml;
}

template <typename Traits>
cVXPropertySetSerializerBinaryT<Traits>* cVXPropertySetSerializerT<Traits>::Binary() {
    if (mBinary == nullptr) {
        mBinary = new cVXPropertySetSerializerBinaryT<Traits>();
        mBinary->AddRef();
    }
    return mBinary;
}

template <typename Traits>
bool cVXPropertySetSerializerT<Traits>::Write(cIVXOStream& stream, cIVXPropertySetT<Traits>& set,
                                              bool binary) {
    if (binary) {
        return Binary()->Write(stream, set, binary);
    }
    return Xml()->Write(stream, set, binary);
}

template <typename Traits>
bool cVXPropertySetSerializerT<Traits>::Read(cIVXIStream& stream, cIVXPropertySetT<Traits>& set,
                                             bool binary) {
    if (binary) {
        return Binary()->Read(stream, set);
    }
    return Xml()->Read(stream, set);
}

template <typename Traits>
bool cVXPropertySetSerializerT<Traits>::Read(cIVXIStream& stream, cIVXPropertySetT<Traits>& set) {
    cIVXPropertySetRecordAccess* access = VXGetPropertySetRecordAccess();
    // Without record access there is no way back after peeking at the first word, so the data is
    // left unread and taken as XML.
    if (access == nullptr || !access->IsRecord(stream)) {
        return Read(stream, set, false);
    }
    // Either key kind's magic number chooses the binary reader, which then refuses the other kind.
    uint32_t magic = 0;
    // Reading the word moves the stream on by 4 bytes. The chosen reader expects to see that word
    // itself, hence the rewind.
    if (!stream.GetUint32(magic) || !access->SeekAbsolute(stream, 0)) {
        return false;
    }
    return Read(stream, set, magic == kTextKeyMagic || magic == kNumberKeyMagic);
}

template class cVXPropertySetSerializerT<tVXPropertyKeyStringTraits>;
template class cVXPropertySetSerializerT<tVXPropertyKeyUint32Traits>;
