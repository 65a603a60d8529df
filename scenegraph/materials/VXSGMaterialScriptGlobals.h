#pragma once

#include <cstdint>

#include "cmdparser/VXCommandParserArgumentTemplate.h"
#include "cmdparser/VXCommandParserCommand.h"
#include "cmdparser/VXCommandParserExpression.h"
#include "scenegraph/materials/VXSGMaterialScriptCommands.h"

// The top-level material-script commands that are not shader blocks ("flushMaterials", "bindMaterials",
// "enableSoftwareVertexPrograms", "enableShaderProgramDebugging", "materialDefinition" with "setDefinition"
// and "addParam", "defaultMaterial"), and the expression functions through which a script adapts to the
// device and to the render-shader context a shader is being made for. Each command but "setDefinition" and
// "addParam" raises "Must appear as a top level command" outside the top level. The context functions read
// the parser's mRenderShaderContext, which is zero outside shader creation; each function returns one
// component.
namespace nVXSceneGraph::nMaterialScript {

// The name tables of the functions' arguments.
const nVXCommandParser::cParseEnum& IntegerDeviceCapEnum();
const nVXCommandParser::cParseEnum& BooleanDeviceCapEnum();
const nVXCommandParser::cParseEnum& VertexElementEnum();
const nVXCommandParser::cParseEnum& ContextFlagEnum();

// "flushMaterials": drops the default states and the default material, starts a reload of all material
// definitions in the material manager and forgets the shader fragments added so far.
class cFlushMaterialsCommand final : public cMaterialCommandBase {
public:
    void Execute(nVXCommandParser::cIArguments* arguments) override;
    const char* Name() const override { return "flushMaterials"; }
};

// "bindMaterials": ends the reload.
class cBindMaterialsCommand final : public cMaterialCommandBase {
public:
    void Execute(nVXCommandParser::cIArguments* arguments) override;
    const char* Name() const override { return "bindMaterials"; }
};

// "enableSoftwareVertexPrograms": sets device configuration flag 4 on the current device.
class cEnableSoftwareVertexProgramsCommand final : public cMaterialCommandBase {
public:
    void Execute(nVXCommandParser::cIArguments* arguments) override;
    const char* Name() const override { return "enableSoftwareVertexPrograms"; }
};

// "enableShaderProgramDebugging [-vertex] [-pixel]": programs built afterwards carry debug information;
// sets device configuration flag 8 with "-pixel", else flag 2.
class cEnableShaderProgramDebuggingCommand final : public cMaterialCommandBase {
public:
    void Execute(nVXCommandParser::cIArguments* arguments) override;
    const char* Name() const override { return "enableShaderProgramDebugging"; }
};

// "materialDefinition name ... end": declares a material definition (in the variable namespace of the
// material) and registers it with the material manager at the block's end (flags 1).
class cMaterialDefinitionCommand final : public cMaterialBlockCommand {
public:
    void Execute(nVXCommandParser::cIArguments* arguments) override;
    void OnEndBlock() override;
    const char* Name() const override { return "materialDefinition"; }

protected:
    const tCommandFactory* SubCommands() const override;
};

// "setDefinition name": the script definition of the material being declared; a second raises "Multiple
// setShaders encountered".
class cSetDefinitionCommand final : public cMaterialCommandBase {
public:
    void Execute(nVXCommandParser::cIArguments* arguments) override;
    const char* Name() const override { return "setDefinition"; }
};

// "addParam name value".
class cAddParamCommand final : public cMaterialCommandBase {
public:
    void Execute(nVXCommandParser::cIArguments* arguments) override;
    const char* Name() const override { return "addParam"; }
};

// "defaultMaterial definition": run when a material's own definition made no shader.
class cDefaultMaterialCommand final : public cMaterialCommandBase {
public:
    void Execute(nVXCommandParser::cIArguments* arguments) override;
    const char* Name() const override { return "defaultMaterial"; }
};

using cMaterialFunctionBase = nVXCommandParser::cFunctionT<cMaterialParser>;

// "queryIntegerGraphicsDeviceCap(cap)", "queryBooleanGraphicsDeviceCap(cap)": the current device's
// capability, 0 without a current device.
class cQueryIntegerDeviceCapFunction final : public cMaterialFunctionBase {
public:
    tExpressionValue operator()(const char** cursor, const nVXCommandParser::cExpression& expression) const override;
    const char* Name() const override { return "queryIntegerGraphicsDeviceCap"; }
    const char* Description(nVXCommandParser::tCommandHelpType) const override {
        return "retrieves the desired integer property from the GPU capability list";
    }
};

class cQueryBooleanDeviceCapFunction final : public cMaterialFunctionBase {
public:
    tExpressionValue operator()(const char** cursor, const nVXCommandParser::cExpression& expression) const override;
    const char* Name() const override { return "queryBooleanGraphicsDeviceCap"; }
    const char* Description(nVXCommandParser::tCommandHelpType) const override {
        return "retrieves the desired boolean property from the GPU capability list";
    }
};

// "numLightsOfType(type)".
class cRSCNumLightsOfTypeFunction final : public cMaterialFunctionBase {
public:
    tExpressionValue operator()(const char** cursor, const nVXCommandParser::cExpression& expression) const override;
    const char* Name() const override { return "numLightsOfType"; }
    const char* Description(nVXCommandParser::tCommandHelpType) const override {
        return "Returns number of lights of the given type in the current render shader context";
    }
};

// "hasVertexFormat(element, index)": the index is an expression of one component.
class cRSCHasVertexFormatElementFunction final : public cMaterialFunctionBase {
public:
    tExpressionValue operator()(const char** cursor, const nVXCommandParser::cExpression& expression) const override;
    const char* Name() const override { return "hasVertexFormat"; }
    const char* Description(nVXCommandParser::tCommandHelpType) const override {
        return "Returns true if the given vertex format exists";
    }
};

// "maxBonesPerVertex": from the data type of blend weights 0 (float 1, 2-vector 2, 3-vector 4, else 0).
class cRSCMaxBonesPerVertexFunction final : public cMaterialFunctionBase {
public:
    tExpressionValue operator()(const char** cursor, const nVXCommandParser::cExpression& expression) const override;
    const char* Name() const override { return "maxBonesPerVertex"; }
    const char* Description(nVXCommandParser::tCommandHelpType) const override {
        return "Returns the maximum number of bones used for a single vertex within the current geometry";
    }
};

// "vertexFormatRange(element)": -1 without a vertex format.
class cRSCVertexFormatElementRangeFunction final : public cMaterialFunctionBase {
public:
    tExpressionValue operator()(const char** cursor, const nVXCommandParser::cExpression& expression) const override;
    const char* Name() const override { return "vertexFormatRange"; }
    const char* Description(nVXCommandParser::tCommandHelpType) const override {
        return "Returns element range of given vertex format";
    }
};

// "hasDeformations": blend indices 0 or target indices 0 in the vertex format.
class cRSCHasDeformationsFunction final : public cMaterialFunctionBase {
public:
    tExpressionValue operator()(const char** cursor, const nVXCommandParser::cExpression& expression) const override;
    const char* Name() const override { return "hasDeformations"; }
    const char* Description(nVXCommandParser::tCommandHelpType) const override {
        return "Returns true if there are deformations in the current geometry";
    }
};

class cRSCNumTransformsFunction final : public cMaterialFunctionBase {
public:
    tExpressionValue operator()(const char** cursor, const nVXCommandParser::cExpression& expression) const override;
    const char* Name() const override { return "numTransforms"; }
    const char* Description(nVXCommandParser::tCommandHelpType) const override {
        return "Returns number of transforms in the current geometry";
    }
};

// The same field as "numTransforms".
class cRSCNumPoseTransformsFunction final : public cMaterialFunctionBase {
public:
    tExpressionValue operator()(const char** cursor, const nVXCommandParser::cExpression& expression) const override;
    const char* Name() const override { return "numPoseTransforms"; }
    const char* Description(nVXCommandParser::tCommandHelpType) const override {
        return "Returns number of transforms in the current geometry";
    }
};

class cRSCNumMorphTargetsFunction final : public cMaterialFunctionBase {
public:
    tExpressionValue operator()(const char** cursor, const nVXCommandParser::cExpression& expression) const override;
    const char* Name() const override { return "numMorphTargets"; }
    const char* Description(nVXCommandParser::tCommandHelpType) const override {
        return "Returns number of morph targets in the current geometry";
    }
};

class cRSCViewerRenderTypeFunction final : public cMaterialFunctionBase {
public:
    tExpressionValue operator()(const char** cursor, const nVXCommandParser::cExpression& expression) const override;
    const char* Name() const override { return "viewerRenderType"; }
    const char* Description(nVXCommandParser::tCommandHelpType) const override {
        return "Returns render type of the current viewer";
    }
};

// "isEnabled(flag)": bit 29 + flag of word 2 ("skinning" 1, "morphing" 2).
class cRSCIsEnabledFunction final : public cMaterialFunctionBase {
public:
    tExpressionValue operator()(const char** cursor, const nVXCommandParser::cExpression& expression) const override;
    const char* Name() const override { return "isEnabled"; }
    const char* Description(nVXCommandParser::tCommandHelpType) const override {
        return "Returns the state of the given render shader context flag";
    }
};

} // namespace nVXSceneGraph::nMaterialScript
