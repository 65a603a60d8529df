#pragma once

#include <cstdint>
#include <vector>

#include "family/charcore/compositing/QVSkinTextureCompositor.h"
#include "framework/KJAutoRefCount.h"
#include "scenegraph/materials/VXSGImageData.h"
#include "scenegraph/util/KJSceneGraphTextureUpdateStrategy.h"
#include "text/KJString.h"

namespace nVXGraphic4 {
class cILockableSurface;
} // namespace nVXGraphic4

// The texture update strategies of the composited skin materials. Only the material
// functions of QVSkinCompositionSupport.h make them (and this library's tests); they live in this
// internal header rather than in an unnamed namespace so that the tests can drive them on their own.
namespace nQVSkinCompositionSupport::nStrategies {

// Loads the layers' images, fixes the size and runs the layer loop; the kinds say how the bottom layer
// starts the result, how a further layer is laid over it and how the result reaches the surface.
// Reports go to the log group "Skin Composition" at level 2.
class cCompositedTextureUpdateStrategy : public nKJSceneGraph::cTextureUpdateStrategy {
public:
    // LoadTextures, then the target size, 0 levels (a full chain) and the resolution; true.
    bool OnPreTextureCreate(uint32_t& width, uint32_t& height, uint32_t& levels,
                            float& relativeResolution) override;
    // The layer loop into the surface (the face and the flag are not used).
    void UpdateTopMipSurface(nVXGraphic4::cILockableSurface* surface, uint32_t face, bool created) override;
    // Drops the loaded images.
    void OnPostTextureCreate() override;

    // One used layer, bottom first: its texture of this kind (empty for none) and its base texture.
    void AddLayer(const char* layerName, const char* baseName);
    const std::vector<cKJString>& LayerNames() const { return mLayerNames; }
    const std::vector<cKJString>& BaseNames() const { return mBaseNames; }
    uint32_t TargetWidth() const { return mTargetWidth; }
    uint32_t TargetHeight() const { return mTargetHeight; }
    float RelativeResolution() const { return mRelativeResolution; }
    // Whether images are held (from a load until OnPostTextureCreate).
    bool HoldsImages() const { return mLoaded; }

    // Loads every layer and base image and fixes the target size; false (all dropped) when one that is
    // named cannot be loaded.
    bool LoadTextures();
    // The image of the texture name (name + "_txtr", then the default group), with one reference; null
    // with a report when neither loads.
    static cKJAutoRefCount<nVXSceneGraph::cIImageData> LoadTexture(const cKJString& name);

    // A level of an image, or a halved copy standing for one.
    struct tMipLevel {
        cKJAutoRefCount<nVXSceneGraph::cIImageData> image;
        uint32_t level = 0;
        bool found = false;
    };
    static uint32_t BestMipLevel(const nVXSceneGraph::cIImageData& image, uint32_t width, uint32_t height);
    static tMipLevel FindMipLevel(nVXSceneGraph::cIImageData* image, uint32_t width, uint32_t height);
    static tMipLevel FindExactMipLevel(nVXSceneGraph::cIImageData* image, uint32_t width, uint32_t height);

    // The steps of the kinds.
    virtual bool CreateDefaultImageData(nVXSceneGraph::cIImageData* image, uint32_t width,
                                        uint32_t height) = 0;
    virtual bool InitTexture(uint32_t width, uint32_t height, nVXSceneGraph::cIImageData* image) = 0;
    virtual bool BlendTextures(nVXSceneGraph::cIImageData* layer, nVXSceneGraph::cIImageData* base) = 0;
    virtual void FinishTexture(nVXGraphic4::cILockableSurface* surface) = 0;

protected:
    ~cCompositedTextureUpdateStrategy() override = default;

    // The layer name of the position the loop is at.
    const cKJString& CurrentLayerName() const { return mLayerNames[mPosition]; }
    void DropImages();

private:
    std::vector<cKJString> mLayerNames;
    std::vector<cKJString> mBaseNames;
    std::vector<cKJAutoRefCount<nVXSceneGraph::cIImageData>> mLayerImages;
    std::vector<cKJAutoRefCount<nVXSceneGraph::cIImageData>> mBaseImages;
    bool mLoaded = false;
    uint32_t mPosition = 0;
    uint32_t mTargetWidth = 256;
    uint32_t mTargetHeight = 256;
    float mRelativeResolution = 0.0001f;
};

// Colour, through the skin texture compositor.
class cDiffuseCompositedTextureUpdateStrategy final : public cCompositedTextureUpdateStrategy {
public:
    bool CreateDefaultImageData(nVXSceneGraph::cIImageData* image, uint32_t width, uint32_t height) override;
    bool InitTexture(uint32_t width, uint32_t height, nVXSceneGraph::cIImageData* image) override;
    bool BlendTextures(nVXSceneGraph::cIImageData* layer, nVXSceneGraph::cIImageData* base) override;
    void FinishTexture(nVXGraphic4::cILockableSurface* surface) override;

    const cQVSkinTextureCompositor& Compositor() const { return mCompositor; }

private:
    ~cDiffuseCompositedTextureUpdateStrategy() override = default;

    cQVSkinTextureCompositor mCompositor;
};

// The 8-bit specular mask: the bottom layer's mask, each further layer's mask laid over it by that layer's
// base alpha (as the bump kind does); layers without a mask keep what is below.
class cSpecMaskCompositedTextureUpdateStrategy final : public cCompositedTextureUpdateStrategy {
public:
    bool CreateDefaultImageData(nVXSceneGraph::cIImageData* image, uint32_t width, uint32_t height) override;
    bool InitTexture(uint32_t width, uint32_t height, nVXSceneGraph::cIImageData* image) override;
    bool BlendTextures(nVXSceneGraph::cIImageData* layer, nVXSceneGraph::cIImageData* base) override;
    void FinishTexture(nVXGraphic4::cILockableSurface* surface) override;

    // Null outside a composition.
    nVXSceneGraph::cIImageData* WorkImage() const { return mWork; }

private:
    ~cSpecMaskCompositedTextureUpdateStrategy() override = default;

    cKJAutoRefCount<nVXSceneGraph::cIImageData> mWork;
};

// The normal map, each further layer blended by its base image's alpha.
class cBumpMapCompositedTextureUpdateStrategy final : public cCompositedTextureUpdateStrategy {
public:
    bool CreateDefaultImageData(nVXSceneGraph::cIImageData* image, uint32_t width, uint32_t height) override;
    bool InitTexture(uint32_t width, uint32_t height, nVXSceneGraph::cIImageData* image) override;
    bool BlendTextures(nVXSceneGraph::cIImageData* layer, nVXSceneGraph::cIImageData* base) override;
    void FinishTexture(nVXGraphic4::cILockableSurface* surface) override;

    nVXSceneGraph::cIImageData* WorkImage() const { return mWork; }

private:
    ~cBumpMapCompositedTextureUpdateStrategy() override = default;

    cKJAutoRefCount<nVXSceneGraph::cIImageData> mWork;
};

// The 8-bit mask of the base image at its level closest to width x height, sampled (nearest, from the
// centre of each step) at width x height; empty with a report when the mask surface cannot be made or
// locked.
bool SampleBaseAlpha(nVXSceneGraph::cIImageData& base, uint32_t width, uint32_t height,
                     std::vector<uint8_t>& mask);

} // namespace nQVSkinCompositionSupport::nStrategies
