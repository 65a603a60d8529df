/*
 * Stores a tag as pooled text with a case-folded CRC-32 beside it, and saves and loads only the
 * text. SetTag is where both members are set from a text, and ReadFrom ends in it, so a loaded tag
 * gets its hash the same way as one set by a caller. Copying takes both values over from the
 * source. WriteTo and ReadFrom must keep one order: type information, extension block, text.
 */
#include "scenegraph/core/VXSGTagExtension.h"

#include <new>

#include "files/KJHash.h"
#include "resdb/VXPersistSerializable.h"
#include "text/KJString.h"

namespace nVXSceneGraph {

namespace {

constexpr bool kFoldCase = true;

} // namespace

cTagExtension::cTagExtension() = default;

// The hash depends on the text alone, so it is copied and not computed again.
cTagExtension::cTagExtension(const cTagExtension& source)
    : cExtension(source), mTag(source.Tag(), nKJSceneGraph::kPoolAsWritten), mTagHash(source.mTagHash) {}

cTagExtension::~cTagExtension() = default;

bool cTagExtension::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    if (iid == cITagExtension::kIID) {
        *out = static_cast<cITagExtension*>(this);
        AddRef();
        return true;
    }
    return cExtension::QueryInterface(iid, out);
}

cIExtension* cTagExtension::Clone() const {
    return new cTagExtension(*this);
}

bool cTagExtension::Supports(uint32_t iid) const {
    return iid == cITagExtension::kIID || cExtension::Supports(iid);
}

const char* cTagExtension::ExtensionName() const {
    return "tag";
}

bool cTagExtension::ReadFrom(cIVXPersistReader* reader) {
    reader->ReadTypeInfo();
    if (!cExtension::ReadFrom(reader)) {
        return false;
    }
    // The text is read into a local first: when the read fails, the old tag and its hash stay as a
    // matching pair.
    cKJString text;
    if (!reader->SReadString(text)) {
        return false;
    }
    SetTag(text.c_str());
    return true;
}

cVXPersistTypeInfo cTagExtension::TypeInfo() const {
    return {cKJAutoRefCount<cIVXString>(new cKJString("cTagExtension")), kCLSID, 2};
}

bool cTagExtension::WriteTo(cIVXPersistWriter* writer) const {
    return writer->WriteTypeInfo(TypeInfo()) && cExtension::WriteTo(writer) && writer->SWriteString(Tag());
}

void cTagExtension::SetTag(const char* text) {
    mTag = nKJSceneGraph::cStringHandleRef(text, nKJSceneGraph::kPoolAsWritten);
    // Both members must change together. "Door" and "DOOR" are pooled as two texts but share one
    // hash; null and "" skip the CRC and give 0.
    mTagHash = text != nullptr && text[0] != '\0' ? nKJHash::CRC32(text, kFoldCase) : 0;
}

const char* cTagExtension::Tag() const {
    return mTag.String();
}

uint32_t cTagExtension::TagHashID() const {
    return mTagHash;
}

} // namespace nVXSceneGraph

cIVXUnknown* VXCOM_nVXSceneGraph_CreatecTagExtension() {
    return static_cast<nVXSceneGraph::cITagExtension*>(new (std::nothrow) nVXSceneGraph::cTagExtension());
}

uint32_t VXCOM_nVXSceneGraph_cTagExtensionCLSID() {
    return nVXSceneGraph::cTagExtension::kCLSID;
}
