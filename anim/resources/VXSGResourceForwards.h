#pragma once

#include "scenegraph/core/VXSceneGraphResource.h"

// The resource interfaces of this library (scenes, animations) extend the scene-graph resource interface a
// second time; each resource class answers those slots with its cSGResource base.
// clang-format off
#define VX_ANIM_SG_RESOURCE_FORWARDS                                                                                  \
    uint32_t AddRef() override { return cSGResource::AddRef(); }                                                      \
    uint32_t Release() override { return cSGResource::Release(); }                                                    \
    cIVXPersistResource2* Resource() override { return cSGResource::Resource(); }                                     \
    cIVXPersistResource* AsIVXPersistResource() override { return cSGResource::AsIVXPersistResource(); }              \
    const cIVXPersistResource* AsIVXPersistResource() const override {                                                \
        return cSGResource::AsIVXPersistResource();                                                                   \
    }                                                                                                                 \
    bool Serialize() override { return cSGResource::Serialize(); }                                                    \
    cIVXPersistSerializableReferent* ResolveReference(uint32_t instance) override {                                   \
        return cSGResource::ResolveReference(instance);                                                               \
    }                                                                                                                 \
    uint32_t InstanceID(cIVXUnknown* referent) override { return cSGResource::InstanceID(referent); }                 \
    bool SetNameAndSegment(const char* name, cIVXPersistDBSegment* segment) override {                                \
        return cSGResource::SetNameAndSegment(name, segment);                                                         \
    }                                                                                                                 \
    bool SetGroupAndInstanceID(uint32_t group, uint32_t instance) override {                                          \
        return cSGResource::SetGroupAndInstanceID(group, instance);                                                   \
    }                                                                                                                 \
    bool SetNameAndGroupAndSegment(const char* name, uint32_t group, cIVXPersistDBSegment* segment) override {        \
        return cSGResource::SetNameAndGroupAndSegment(name, group, segment);                                          \
    }                                                                                                                 \
    bool SetSegment(cIVXPersistDBSegment* segment) override { return cSGResource::SetSegment(segment); }              \
    void SetDirty(bool dirty) override { cSGResource::SetDirty(dirty); }                                              \
    const char* Name() override { return cSGResource::Name(); }                                                       \
    cIVXPersistDBSegment* Segment() override { return cSGResource::Segment(); }                                       \
    bool HasValidKey() const override { return cSGResource::HasValidKey(); }                                          \
    cVXPersistResourceKey ResourceKey() override { return cSGResource::ResourceKey(); }                               \
    bool IsDirty() const override { return cSGResource::IsDirty(); }                                                  \
    uint32_t RecordSize() override { return cSGResource::RecordSize(); }
// clang-format on
