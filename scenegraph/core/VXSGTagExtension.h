#pragma once

#include <cstdint>

#include "scenegraph/core/VXSGExtension.h"
#include "scenegraph/util/KJSceneGraphHandleRefs.h"

namespace nVXSceneGraph {

// One tag text and its hash, as older object-graph blocks kept a node's tag. The tag is pooled as
// written, so tags that differ in case are different texts; the hash is the CRC-32 of the text folded to
// lower case, the same for both, and 0 when there is no tag.
class cITagExtension : public virtual cIExtension {
public:
    static constexpr uint32_t kIID = 0x9A80964E;

    // A null or empty text removes the tag.
    virtual void SetTag(const char* text) = 0;
    // The pooled text, "" without a tag; borrowed.
    virtual const char* Tag() const = 0;
    virtual uint32_t TagHashID() const = 0;

protected:
    ~cITagExtension() = default;
};

// The tag extension ("tag"). Its block is its type information ("cTagExtension", kCLSID, 2), the extension
// block and the tag text ("" without one); reading sets the tag as SetTag does, whatever the version.
class cTagExtension : public cExtension, public virtual cITagExtension {
public:
    static constexpr uint32_t kCLSID = 0x9A809646;

    cTagExtension();
    ~cTagExtension() override;

    bool QueryInterface(uint32_t iid, void** out) override;
    cIExtension* Clone() const override;
    bool Supports(uint32_t iid) const override;
    const char* ExtensionName() const override;
    bool ReadFrom(cIVXPersistReader* reader) override;
    cVXPersistTypeInfo TypeInfo() const override;
    bool WriteTo(cIVXPersistWriter* writer) const override;

    void SetTag(const char* text) override;
    const char* Tag() const override;
    uint32_t TagHashID() const override;

private:
    cTagExtension(const cTagExtension& source);

    nKJSceneGraph::cStringHandleRef mTag;
    uint32_t mTagHash = 0;
};

} // namespace nVXSceneGraph

// A new extension with count 0.
cIVXUnknown* VXCOM_nVXSceneGraph_CreatecTagExtension();
uint32_t VXCOM_nVXSceneGraph_cTagExtensionCLSID();
