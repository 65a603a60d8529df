#pragma once

#include <cstdint>

#include "scenegraph/materials/VXSGMaterialScriptCommands.h"

// The material-script commands that set fixed device states and the render target of a default state or a
// pass, and the render-shader-context predicates of a shader block. Outside a default-state block (parse
// state 3) and a shader block (parse state 4) each command does nothing at all: it reads no argument and
// raises nothing. In a default state the states and controllers go shader-wide, in a shader block to the
// pass last opened.
namespace nVXSceneGraph::nMaterialScript {

#define VX_MATERIAL_SCRIPT_COMMAND(Class, keyword)                                                           \
    class Class final : public cMaterialCommandBase {                                                        \
    public:                                                                                                  \
        void Execute(nVXCommandParser::cIArguments* arguments) override;                                     \
        const char* Name() const override { return keyword; }                                                \
    }

// Render states: "cullmode none|cullClockwise|cullCounterClockwise", "fillmode wireframe|solid",
// "shading flat|interpolate".
VX_MATERIAL_SCRIPT_COMMAND(cCullModeCommand, "cullmode");
VX_MATERIAL_SCRIPT_COMMAND(cFillModeCommand, "fillmode");
VX_MATERIAL_SCRIPT_COMMAND(cShadingCommand, "shading");
// "colorWriteEnable [-red b...] [-green b...] [-blue b...] [-alpha b...]": one value per render target, at
// most four.
VX_MATERIAL_SCRIPT_COMMAND(cColorWriteEnableCommand, "colorWriteEnable");
// "alphaBlend side factor operation side factor", the sides "srcFactor" and "dstFactor" in either order.
VX_MATERIAL_SCRIPT_COMMAND(cAlphaBlendCommand, "alphaBlend");
// "alphaTest enable reference", "alphaTestFunction comparison".
VX_MATERIAL_SCRIPT_COMMAND(cAlphaTestCommand, "alphaTest");
VX_MATERIAL_SCRIPT_COMMAND(cAlphaTestFunctionCommand, "alphaTestFunction");
// "depthTest enable [-enableDepthWrite b]", "depthTestFunction comparison".
VX_MATERIAL_SCRIPT_COMMAND(cDepthTestCommand, "depthTest");
VX_MATERIAL_SCRIPT_COMMAND(cDepthTestFunctionCommand, "depthTestFunction");
// "stencil enable [-writeMask m]", "stencilFunction comparison [-refValue r] [-mask m]",
// "stencilOperation [-onFail op] [-onDepthTestFail op] [-onPass op]".
VX_MATERIAL_SCRIPT_COMMAND(cStencilCommand, "stencil");
VX_MATERIAL_SCRIPT_COMMAND(cStencilFunctionCommand, "stencilFunction");
VX_MATERIAL_SCRIPT_COMMAND(cStencilOperationCommand, "stencilOperation");
// "fog enable rangeFog pixelFog mode colour density start end".
VX_MATERIAL_SCRIPT_COMMAND(cFogCommand, "fog");
// "addSpecular enable".
VX_MATERIAL_SCRIPT_COMMAND(cAddSpecularCommand, "addSpecular");
// "textureAddressing u [v [w]]": one state per current texture stage (all sixteen in a default state).
VX_MATERIAL_SCRIPT_COMMAND(cTextureAddressingCommand, "textureAddressing");
// "texCoordInterpolation index [wrapCoord0..3 ...]".
VX_MATERIAL_SCRIPT_COMMAND(cTexCoordInterpolationCommand, "texCoordInterpolation");
// "ffPerVertexColor [-enable b] [-amb s] [-diff s] [-spec s] [-emit s]": default states and fixed-function
// passes only.
VX_MATERIAL_SCRIPT_COMMAND(cFFPerVertexColorCommand, "ffPerVertexColor");
// "renderTarget backbuffer|viewerCompositingTarget|viewerRenderTarget|textureName [switches]": the target a
// pass draws into; a texture name not yet registered makes the render-target texture with "-fixed" or
// "-ratio". A target that cannot be made fails the block's validation instead of raising.
VX_MATERIAL_SCRIPT_COMMAND(cRenderTargetCommand, "renderTarget");

// The predicates filling the shader's one render-shader-context validator.
VX_MATERIAL_SCRIPT_COMMAND(cValidateRenderShaderContextCommand, "validateRenderShaderContext");
VX_MATERIAL_SCRIPT_COMMAND(cVertexFormatPredicateCommand, "vertexFormatPred");
VX_MATERIAL_SCRIPT_COMMAND(cNumLightsPredicateCommand, "numLightsPred");
VX_MATERIAL_SCRIPT_COMMAND(cFlagPredicateCommand, "flagPred");
VX_MATERIAL_SCRIPT_COMMAND(cNumPoseTransformsPredicateCommand, "numPoseTransformsPred");
VX_MATERIAL_SCRIPT_COMMAND(cNumMorphTargetsPredicateCommand, "numMorphTargetsPred");
VX_MATERIAL_SCRIPT_COMMAND(cViewerRenderTypePredicateCommand, "viewerRenderTypePred");
// "supportedRenderShaderContexts -lightCounts type (min, max) ... | -allLights": light counts besides the
// built-for context's that the shader also serves.
VX_MATERIAL_SCRIPT_COMMAND(cSupportedRenderShaderContextsCommand, "supportedRenderShaderContexts");

#undef VX_MATERIAL_SCRIPT_COMMAND

} // namespace nVXSceneGraph::nMaterialScript

namespace nVXSceneGraph::nMaterialScript {

// Float script values made into the unsigned counts, indexes and sizes of these commands: truncated toward
// zero and saturated to the type's range, NaN as 0 (a cast alone is undefined outside the range).
uint32_t TruncatingUint32(float value);
uint8_t TruncatingUint8(float value);

} // namespace nVXSceneGraph::nMaterialScript
