#include "scenegraph/materials/VXSGMaterialsClasses.h"

#include "scenegraph/materials/VXSGImageData.h"
#include "scenegraph/materials/VXSGMaterialAttributes.h"
#include "scenegraph/materials/VXSGMaterialDefinition.h"
#include "scenegraph/materials/VXSGShader.h"
#include "scenegraph/materials/VXSGShaderDynamicRectStrategy.h"
#include "scenegraph/materials/VXSGShaderInit.h"
#include "scenegraph/materials/VXSGTexture.h"

namespace nVXSceneGraph {

namespace {

constexpr bool kPersisted = true;

const tClassEntry kMaterialsClasses[] = {
    {41, cShader::kCLSID, VXCOM_nVXSceneGraph_CreatecShader, false},
    {42, cShaderInit::kCLSID, VXCOM_nVXSceneGraph_CreatecShaderInit, false},
    {43, cShaderDynamicRectPreRenderStrategy::kCLSID, VXCOM_nVXSceneGraph_CreatecShaderDynamicRectPreRenderStrategy,
     false},
    {44, cMaterialAttributes::kCLSID, VXCOM_nVXSceneGraph_CreatecMaterialAttributes, false},
    {45, cMaterialDefinition::kCLSID, VXCOM_nVXSceneGraph_CreatecMaterialDefinition, kPersisted},
    {46, cImageData::kCLSID, VXCOM_nVXSceneGraph_CreatecImageData, kPersisted},
    {47, cLevelInfo::kCLSID, VXCOM_nVXSceneGraph_CreatecLevelInfo, kPersisted},
    {48, cTextureImage::k2DCLSID, VXCOM_nVXSceneGraph_CreatecTexture2DImage, false},
    {49, cTextureImage::kCubeCLSID, VXCOM_nVXSceneGraph_CreatecCubeTextureImage, false},
    {50, cRenderTargetTexture::kCLSID, VXCOM_nVXSceneGraph_CreatecRenderTargetTexture, false},
    {51, cProceduralTexture::kCLSID, VXCOM_nVXSceneGraph_CreatecProceduralTexture, false},
};

} // namespace

std::span<const tClassEntry> MaterialsClasses() {
    return kMaterialsClasses;
}

} // namespace nVXSceneGraph
