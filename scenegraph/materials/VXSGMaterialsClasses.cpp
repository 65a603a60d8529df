/*
 * Holds the constant table of this library's creatable classes and hands it out as a span. Each
 * row ties a number and a class id to the function that makes an object of that class, and ends in
 * a flag that is set for three rows only. The table calls none of these functions; it only stores
 * their addresses, so reading it creates nothing. A class becomes known to readers of the table by
 * gaining a row here.
 */
#include "scenegraph/materials/VXSGMaterialsClasses.h"

#include "scenegraph/materials/VXSGAnimationControllers.h"
#include "scenegraph/materials/VXSGAttributeControllers.h"
#include "scenegraph/materials/VXSGImageData.h"
#include "scenegraph/materials/VXSGMaterialAttributes.h"
#include "scenegraph/materials/VXSGMaterialDefinition.h"
#include "scenegraph/materials/VXSGShader.h"
#include "scenegraph/materials/VXSGShaderDynamicRectStrategy.h"
#include "scenegraph/materials/VXSGShaderInit.h"
#include "scenegraph/materials/VXSGShaderProgramConstants.h"
#include "scenegraph/materials/VXSGStateControllers.h"
#include "scenegraph/materials/VXSGTexture.h"

namespace nVXSceneGraph {

namespace {

// Gives the last column a readable name where it is true; the other rows write a plain false. It
// is set for the material definition, the image data and the level info.
constexpr bool kPersisted = true;

// The numbers are written out and are not positions: they start at 41 and step from 51 to 54. The
// row numbered 54 therefore sits at index 11, not at 54 - 41 = 13, so look a row up by its number
// or class id and not by arithmetic. cTextureImage has two rows, 48 and 49, each with its own
// class id and its own factory.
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
    {54, cValidateRenderShaderContext::kCLSID, VXCOM_nVXSceneGraph_CreatecValidateRenderShaderContext, false},
    {55, cApplyShaderProgramConstants::kCLSID, VXCOM_nVXSceneGraph_CreatecApplyShaderProgramConstants, false},
    {56, cApplyRenderTarget::kCLSID, VXCOM_nVXSceneGraph_CreatecApplyRenderTarget, false},
    {57, cApplyForceDepthTestFailCondition::kCLSID, VXCOM_nVXSceneGraph_CreatecApplyForceDepthTestFailCondition,
     false},
    {58, cApplyStencilStateForOverlappingReflections::kCLSID,
     VXCOM_nVXSceneGraph_CreatecApplyStencilStateForOverlappingReflections, false},
    {59, cApplyFFLightStates::kCLSID, VXCOM_nVXSceneGraph_CreatecApplyFFLightStates, false},
    {60, cApplyColorScalarRadiance::kCLSID, VXCOM_nVXSceneGraph_CreatecApplyColorScalarRadiance, false},
    {61, cApplyNonStandardLightState::kCLSID, VXCOM_nVXSceneGraph_CreatecApplyNonStandardLightState, false},
    {62, cFFApplyTransforms::kCLSID, VXCOM_nVXSceneGraph_CreatecFFApplyTransforms, false},
    {63, cAttributeColorScalar::kCLSID, VXCOM_nVXSceneGraph_CreatecAttributeColorScalar, false},
    {64, cAttributeFFScaleModelToViewTransform::kCLSID, VXCOM_nVXSceneGraph_CreatecAttributeFFScaleModelToViewTransform,
     false},
    {65, cAttributeFFMaterial::kCLSID, VXCOM_nVXSceneGraph_CreatecAttributeFFMaterial, false},
    {66, cAnimColorScalarAlpha::kCLSID, VXCOM_nVXSceneGraph_CreatecAnimColorScalarAlpha, false},
    {67, cAttributeFFTextureMatrix::kCLSID, VXCOM_nVXSceneGraph_CreatecAttributeFFTextureMatrix, false},
    {68, cAnimatedTextureMatrix::kCLSID, VXCOM_nVXSceneGraph_CreatecAnimatedTextureMatrix, false},
    {69, cAnimatedTiledTexture::kCLSID, VXCOM_nVXSceneGraph_CreatecAnimatedTiledTexture, false},
    {70, cShaderControllerNotify::kCLSID, VXCOM_nVXSceneGraph_CreatecShaderControllerNotify, false},
    {71, cFFDepthOffset::kCLSID, VXCOM_nVXSceneGraph_CreatecFFDepthOffset, false},
};

} // namespace

// The span points into a constant with static storage, so callers may keep it and must not free
// it.
std::span<const tClassEntry> MaterialsClasses() {
    // The length comes from the array type, so an added row needs no count changed here.
    return kMaterialsClasses;
}

} // namespace nVXSceneGraph
