#pragma once

// What the controller benchmarks share: a standard light of one kind with a fixed radiance record, and the
// string pool installed as the process's (lights are scene-graph resources and name themselves in it).

#include <cstdint>
#include <vector>

#include "framework/KJAutoRefCount.h"

#include "scenegraph/core/VXSGLightT.h"
#include "scenegraph/core/VXSGStringPool.h"
#include "scenegraph/geometry/VXSGLights.h"
#include "scenegraph/materials/VXSGRenderShaderContext.h"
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

// The eight lights the benchmarks' parts share, four directional, two point and two spot lights, with the
// render-shader context of those counts; light i has cone angle 0.5 + coneStep × i.
inline void MakeSharedLights(float coneStep, nVXSceneGraph::cRenderShaderContext* context,
                             std::vector<cKJAutoRefCount<nVXSceneGraph::cILight>>* lights) {
    using nVXSceneGraph::cILight;
    uint32_t counts[nVXSceneGraph::cRenderShaderContext::kLightTypeCount] = {};
    counts[1] = 4;
    counts[2] = 2;
    counts[3] = 2;
    nVXSceneGraph::cRenderShaderContext::FromLightCounts(counts, context);
    for (uint32_t i = 0; i < 4; ++i) {
        lights->emplace_back(new cBenchLight<cILight::kDirectional>());
    }
    for (uint32_t i = 0; i < 2; ++i) {
        lights->emplace_back(new cBenchLight<cILight::kPoint>());
    }
    for (uint32_t i = 0; i < 2; ++i) {
        lights->emplace_back(new cBenchLight<cILight::kSpot>());
    }
    for (uint32_t i = 0; i < lights->size(); ++i) {
        nVXSceneGraph::cIStandardLight* light = (*lights)[i]->AsIStandardLight();
        light->SetColor({0.1f * static_cast<float>(i), 0.5f, 1.0f});
        light->SetRelSpecularScale(0.5f);
        light->SetFalloffRate(2.0f);
        light->SetRange(50.0f);
        light->SetConeAngle(0.5f + coneStep * static_cast<float>(i));
        light->SetConePenumbra(0.1f);
    }
}

} // namespace vx::bench
