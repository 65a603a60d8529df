#pragma once

// What the controller benchmarks share: a standard light of one kind with a fixed radiance record, and the
// string pool installed as the process's (lights are scene-graph resources and name themselves in it).

#include <cstdint>

#include "scenegraph/core/VXSGLightT.h"
#include "scenegraph/core/VXSGStringPool.h"
#include "scenegraph/geometry/VXSGLights.h"
#include "scenegraph/util/KJSceneGraphManagers.h"

namespace vx::bench {

// A standard light of one kind with a fixed radiance record.
template <uint32_t kType> class cBenchLight final : public nVXSceneGraph::cLightT<nVXSceneGraph::cIStandardLight, 0> {
public:
    uint32_t Type() const override { return kType; }
    const char* NameExtension() const override { return "lgt"; }
    void Clone(uint32_t, uint32_t, void**, nVXSceneGraph::cINodeCloneContext*) const override {}
    nVXSceneGraph::cIStandardLight* AsIStandardLight() override { return this; }
    const nVXSceneGraph::cIStandardLight* AsIStandardLight() const override { return this; }
    void SetLightName(const char*) override {}
    void SetColor(const nVXGraphic4::cColorRGB& color) override { info.radiance = color; }
    void SetDiffuseScale(float) override {}
    void SetRelSpecularScale(float scale) override { info.relSpecularScale = scale; }
    void SetFalloffRate(float rate) override { info.falloffRate = rate; }
    void SetRange(float range) override { info.range = range; }
    void ComputeRange() override {}
    void SetConeAngle(float angle) override { info.coneAngle = angle; }
    void SetConePenumbra(float angle) override { info.conePenumbra = angle; }
    const char* LightName() const override { return nullptr; }
    void RadianceInfo(cRadianceInfo* out, const nVXSceneGraph::cGeomPartRenderInfo&) override { *out = info; }
    nVXGraphic4::cColorRGB Color() const override { return info.radiance; }
    float DiffuseScale() const override { return 1.0f; }
    float RelSpecularScale() const override { return info.relSpecularScale; }
    float FalloffRate() const override { return info.falloffRate; }
    float Range() const override { return info.range; }
    float ConeAngle() const override { return info.coneAngle; }
    float ConePenumbra() const override { return info.conePenumbra; }

    cRadianceInfo info;
};

inline void UseProcessPool() {
    static const bool sStarted = [] {
        nVXSceneGraph::cStringPool* pool = nVXSceneGraph::cStringPool::Instance();
        nKJSceneGraph::nManagerCache::gStringPool.store(pool);
        nKJSceneGraph::nManagerCache::gProcessPool.store(pool);
        return pool->Init();
    }();
    (void)sStarted;
}

} // namespace vx::bench
