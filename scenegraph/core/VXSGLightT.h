#pragma once

#include <cstdint>

#include "scenegraph/core/VXSGLight.h"
#include "scenegraph/core/VXSGReferentNodeT.h"
#include "scenegraph/core/VXSceneGraphResource.h"
#include "text/KJString.h"

namespace nVXSceneGraph {

// The level every light class is built on: a named resource (the first base) and a referent node of the
// light's Interface, which derives from cILight. Both parts share the node part's single-threaded count,
// so a light dies once, when its last reference of either kind goes. kIrradiance is what the light
// reports as its representative irradiance everywhere unless the class computes its own (0, 1000, 2000
// and 3000 for the standard, texture, linear fog and draw-state lights).
//
// The light block is the type information ("cLightT", 0, 1), the resource block and the referent block;
// the light classes write their own record around it. The template supplies no Type, Clone or
// NameExtension.
template <class Interface, int kIrradiance>
class cLightT : public cSGResource, public cReferentNodeT<Interface, cReferentNodeImpl> {
public:
    static constexpr uint32_t kVersion = 1;

    using tNodeBase = cReferentNodeT<Interface, cReferentNodeImpl>;

    // The light and referent ids give the node part; then the node part's ids, then the resource's.
    bool QueryInterface(uint32_t iid, void** out) override {
        if (out == nullptr) {
            return false;
        }
        if (iid == cILight::kIID) {
            *out = static_cast<cILight*>(this);
            AddRef();
            return true;
        }
        if (iid == cIReferentNode::kIID) {
            *out = static_cast<cIReferentNode*>(this);
            AddRef();
            return true;
        }
        return tNodeBase::QueryInterface(iid, out) || cSGResource::QueryInterface(iid, out);
    }
    uint32_t AddRef() override { return tNodeBase::AddRef(); }
    uint32_t Release() override { return tNodeBase::Release(); }
    uint32_t GetRefCount() override { return tNodeBase::tBehaviorBase::GetRefCount(); }

    bool Supports(uint32_t iid) const override { return iid == cILight::kIID || tNodeBase::Supports(iid); }

    // False when the resource part or the referent part cannot be read.
    bool ReadFrom(cIVXPersistReader* reader) override {
        reader->ReadTypeInfo();
        return cSGResource::ReadFrom(reader) && tNodeBase::ReadFrom(reader);
    }
    cVXPersistTypeInfo TypeInfo() const override {
        return {cKJAutoRefCount<cIVXString>(new cKJString("cLightT")), 0, kVersion};
    }
    // Called through the static types, so that a light class's TypeInfo does not replace this block's.
    bool WriteTo(cIVXPersistWriter* writer) const override {
        return writer->WriteTypeInfo(cLightT::TypeInfo()) && cSGResource::WriteTo(writer) &&
               tNodeBase::WriteTo(writer);
    }
    cIVXPersistResource2* Resource() override { return cSGResource::Resource(); }
    const char* NameSuffix() const override { return "_lght"; }

    cISGResource* AsISGResource() override { return this; }
    const cISGResource* AsISGResource() const override { return this; }
    cIStandardLight* AsIStandardLight() override { return nullptr; }
    const cIStandardLight* AsIStandardLight() const override { return nullptr; }
    const nVXCompGeom::cIBound* IntersectionBound() const override { return nullptr; }
    float RepresentativeIrradiance(const nVXNumerics::cVector3f&) const override {
        return static_cast<float>(kIrradiance);
    }
    float RepresentativeIrradiance(const nVXCompGeom::cBoundingBox&,
                                   const nVXCompGeom::cAffineTransform&) const override {
        return static_cast<float>(kIrradiance);
    }

    // Gives the clone copies of this light's extensions and its tag; its name, key, segment and
    // managers stay its own.
    void InitClone(cLightT* clone, uint32_t mode) const {
        this->mImpl.cObjectGraphNodeImpl::InitClone(this, clone, &clone->mImpl, mode);
    }
};

} // namespace nVXSceneGraph
