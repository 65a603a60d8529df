#pragma once

#include <cstdint>

#include "scenegraph/materials/VXSGMaterialScriptCommands.h"

// The material-script commands of a pass that add controllers, a pre-render strategy and output vertex
// elements, and the texture-stage ("stage", fixed-function cascade) and sampler ("sampler", pixel program)
// blocks with their texture, filter, coordinate, matrix and blend commands. Every command does nothing at all
// unless a shader block is being built (parse state 4); the two blocks open their block first either way.
namespace nVXSceneGraph::nMaterialScript {

#define VX_MATERIAL_STAGE_COMMAND(Class, keyword)                                                              \
    class Class final : public cMaterialCommandBase {                                                          \
    public:                                                                                                    \
        void Execute(nVXCommandParser::cIArguments* arguments) override;                                       \
        const char* Name() const override { return keyword; }                                                  \
    }

// Controllers of the pass.
VX_MATERIAL_STAGE_COMMAND(cRenderClipSpaceRectCommand, "renderClipSpaceRect");
VX_MATERIAL_STAGE_COMMAND(cFFDepthOffsetCommand, "ffDepthOffset");
VX_MATERIAL_STAGE_COMMAND(cNonStandardLightCommand, "nonStandardLight");
// "textureTileAnimation speed -targetType t [-targetRegister r] [-tiles (x, y)]".
VX_MATERIAL_STAGE_COMMAND(cTextureTileAnimationCommand, "textureTileAnimation");
// "textureMatrixAnimation -targetType t [-targetRegister r] [-arot w rate phase (from, to)]
// [-atrans w rate phase from to] [-ascale w rate phase (from, to)] [-ascalev w rate phase from to]
// [-aorigin v]": the waveform's two numbers are its rate and phase.
VX_MATERIAL_STAGE_COMMAND(cTextureMatrixAnimationCommand, "textureMatrixAnimation");
VX_MATERIAL_STAGE_COMMAND(cFFIdentityModelTransformCommand, "ffIdentityModelTransform");
VX_MATERIAL_STAGE_COMMAND(cFFScaleModelTransformCommand, "ffScaleModelTransform");
VX_MATERIAL_STAGE_COMMAND(cFFLightingCommand, "ffLighting");
VX_MATERIAL_STAGE_COMMAND(cFFMatCoefCommand, "ffMatCoef");
VX_MATERIAL_STAGE_COMMAND(cForceDepthTestFailConditionCommand, "forceDepthTestFailCondition");
VX_MATERIAL_STAGE_COMMAND(cApplyStencilStateForOverlappingReflectionsCommand,
                          "applyStencilStateForOverlappingReflections");
// "colorScalar colour [alpha] [-applyShapeColor i] [-applyTextureLightColor i j]",
// "colorScalar [colour] -animAlpha w rate phase (from, to)", "colorScalar -lightRadiance type index colour".
VX_MATERIAL_STAGE_COMMAND(cColorScalarCommand, "colorScalar");
VX_MATERIAL_STAGE_COMMAND(cOutVertexFormatCommand, "outVertexFormat");

// Stage and sampler sub-commands.
// "texture name [-noise (w, h) count (a, b) | -rampH (w, h) c0 c1 | -rampV ... | -mipTest (w, h) |
// -normalizationCubeMap size | -alphaFalloffCubeMap size direction range exponent | -colorBufferIndex i]":
// a name not registered is generated with the switch's builder (sizes and counts 1 to 8,192).
VX_MATERIAL_STAGE_COMMAND(cTextureCommand, "texture");
VX_MATERIAL_STAGE_COMMAND(cFFTextureCoordsSourceCommand, "ffTextureCoordsSource");
VX_MATERIAL_STAGE_COMMAND(cTextureFilterHintCommand, "textureFilterHint");
VX_MATERIAL_STAGE_COMMAND(cTextureFilterCommand, "textureFilter");
VX_MATERIAL_STAGE_COMMAND(cTextureMIPFilterHintCommand, "textureMIPFilterHint");
VX_MATERIAL_STAGE_COMMAND(cTextureMIPFilterCommand, "textureMIPFilter");
VX_MATERIAL_STAGE_COMMAND(cFFTextureMatrixCommand, "ffTextureMatrix");
VX_MATERIAL_STAGE_COMMAND(cTextureTransformTypeCommand, "textureTransformType");
// "textureBlend colourOp colourOperands alphaOp alphaOperands [result]", an operand list being one argument
// of one to three "source[:modifier]" words.
VX_MATERIAL_STAGE_COMMAND(cTextureBlendCommand, "textureBlend");

#undef VX_MATERIAL_STAGE_COMMAND

// "stage": the next texture stage of the fixed-function cascade.
class cStageCommand final : public cMaterialBlockCommand {
public:
    void Execute(nVXCommandParser::cIArguments* arguments) override;
    void OnEndBlock() override;
    const char* Name() const override { return "stage"; }

protected:
    const tCommandFactory* SubCommands() const override;
};

// "sampler name|number": the stages of a pixel program's sampler (by its name in the program's inputs) or
// one stage by number; at most 16 stages, each below 16.
class cSamplerCommand final : public cMaterialBlockCommand {
public:
    void Execute(nVXCommandParser::cIArguments* arguments) override;
    void OnEndBlock() override;
    const char* Name() const override { return "sampler"; }

protected:
    const tCommandFactory* SubCommands() const override;
};

// Generated texture sizes and counts must lie in 1 to this.
constexpr uint32_t kMaxGeneratedTextureSize = 8192;

} // namespace nVXSceneGraph::nMaterialScript
