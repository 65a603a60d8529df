#pragma once

#include <cstdint>

#include "cmdparser/VXCommandParserArgumentTemplate.h"
#include "cmdparser/VXCommandParserArguments.h"
#include "cmdparser/VXCommandParserCommand.h"
#include "scenegraph/materials/VXSGMaterialParser.h"

// The material-script commands of the material, attribute, shader, pass and default-state blocks, and the
// registration tables of the material parser and of each block. A command acts only in the parse states it
// belongs to and otherwise does nothing, so that the blocks of a shader not being built are passed over;
// a block command opens its block either way.
namespace nVXSceneGraph::nMaterialScript {

using tCommandFactory = nVXCommandParser::cICommand* (*)();
using tFunctionFactory = nVXCommandParser::cIExpressionFunction* (*)();

template <class Command> nVXCommandParser::cICommand* MakeCommand() {
    return new Command();
}
template <class Function> nVXCommandParser::cIExpressionFunction* MakeFunction() {
    return new Function();
}

// The light-type words of the scripts ("ambient" 0 to "user4" 11).
const nVXCommandParser::cParseEnum& LightTypeEnum();

// Registers the material parser's top-level commands, then its expression functions, in table order.
void RegisterTopLevel(cMaterialParser& parser);

using cMaterialBlockBase = nVXCommandParser::cBlockCommandT<cMaterialParser>;
using cMaterialCommandBase = nVXCommandParser::cCommandT<cMaterialParser>;

// A block command whose sub-commands come from a null-terminated factory table.
class cMaterialBlockCommand : public cMaterialBlockBase {
public:
    void OnRegister(nVXCommandParser::cIBaseParser* parser, nVXCommandParser::cState* state) override;

protected:
    virtual const tCommandFactory* SubCommands() const = 0;
};

// "material": the block of one material definition; acts in the attribute and shader-creation passes.
class cMaterialCommand final : public cMaterialBlockCommand {
public:
    void Execute(nVXCommandParser::cIArguments* arguments) override;
    const char* Name() const override { return "material"; }

protected:
    const tCommandFactory* SubCommands() const override;
};

// "attributes": starts a new attribute set for the material.
class cMaterialAttributesCommand final : public cMaterialBlockCommand {
public:
    void Execute(nVXCommandParser::cIArguments* arguments) override;
    const char* Name() const override { return "attributes"; }

protected:
    const tCommandFactory* SubCommands() const override;
};

// "attribute name float1|float2|float3|float4 [default]".
class cMaterialAttributeCommand final : public cMaterialCommandBase {
public:
    void Execute(nVXCommandParser::cIArguments* arguments) override;
    const char* Name() const override { return "attribute"; }
};

// "preCreate -viewerRenderType t ... -lights type count ... -deformations": the contexts to make shaders for
// ahead of time; attribute pass only. Opens no block.
class cPreCreateCommand final : public cMaterialBlockCommand {
public:
    void Execute(nVXCommandParser::cIArguments* arguments) override;
    const char* Name() const override { return "preCreate"; }

protected:
    const tCommandFactory* SubCommands() const override;
};

// "shader [-layer n] [-ignoreDefaultState]": one attempt of the fall-back chain.
class cShaderCommand final : public cMaterialBlockCommand {
public:
    void Execute(nVXCommandParser::cIArguments* arguments) override;
    void OnEndBlock() override;
    const char* Name() const override { return "shader"; }

protected:
    const tCommandFactory* SubCommands() const override;
};

// "pass [-fixedFunction] [-useGeomVertexDataState] [-modifiedEachFrameHint] [-renderEachFrame]
// [-renderAlways] [-clipAlways]".
class cPassCommand final : public cMaterialBlockCommand {
public:
    void Execute(nVXCommandParser::cIArguments* arguments) override;
    void OnEndBlock() override;
    const char* Name() const override { return "pass"; }

protected:
    const tCommandFactory* SubCommands() const override;
};

// "sendNotifyString text": a notification controller for the pass last opened (inside a shader block, before
// the first pass it goes nowhere).
class cSendNotifyStringCommand final : public cMaterialCommandBase {
public:
    void Execute(nVXCommandParser::cIArguments* arguments) override;
    const char* Name() const override { return "sendNotifyString"; }
};

// "defaultState viewerRenderType": the states every later shader of that viewer render type starts from.
class cDefaultStateCommand final : public cMaterialBlockCommand {
public:
    void Execute(nVXCommandParser::cIArguments* arguments) override;
    void OnEndBlock() override;
    const char* Name() const override { return "defaultState"; }

protected:
    const tCommandFactory* SubCommands() const override;
};

} // namespace nVXSceneGraph::nMaterialScript
