#pragma once

#include <cstdint>

#include "cmdparser/VXCommandParserCommand.h"
#include "scenegraph/materials/VXSGMaterialScriptCommands.h"

// The material-script commands that build shader programs: the "shaderProgram" block (top level, found from
// inside a pass because lookup searches the open blocks outward) with "shaderSource", "shaderFragment" and
// "bindConstants". A block builds in parse state 0 (fragments only) and 4; its commands act in state 4
// ("shaderSource" collects text in any state).
namespace nVXSceneGraph::nMaterialScript {

// Values of cMaterialParser::mProgramTarget and mProgramMethod (4 is none for both).
enum tProgramTarget : uint32_t {
    kTargetPreprocessVertexProgram = 0,
    kTargetVertexProgram = 1,
    kTargetPixelProgram = 2,
    kTargetFragments = 3,
};
enum tProgramMethod : uint32_t {
    kMethodAddFragment = 0,
    kMethodAssemble = 1,
    kMethodCompile = 2,
    kMethodLink = 3,
};

// The program source buffer never keeps more than this many bytes between blocks.
constexpr size_t kProgramSourceBufferBytes = 4096;

// "shaderProgram [-target t] [-preprocess] [-method m] [-version v] [-noOpt] [-dumpSource prefix]
// [-disassemble prefix]" ... "end". A failed build is no error: it is logged and fails the shader's
// validation (parse state 6). The dump and disassembly names (prefix, material name and extension) must be
// one plain file name; they are written into the parser's log folder.
class cShaderProgramCommand final : public cMaterialBlockCommand {
public:
    void Execute(nVXCommandParser::cIArguments* arguments) override;
    void OnEndBlock() override;
    const char* Name() const override { return "shaderProgram"; }

protected:
    const tCommandFactory* SubCommands() const override;
};

// "shaderSource line" appends one line; "shaderSource" alone reads the lines up to "endShaderSource" as
// program text, with the parser's variables substituted, lines of branches not taken skipped and lines
// beginning with "__parseCommand" run as commands.
class cShaderSourceCommand final : public nVXCommandParser::cMetaCommandT<cMaterialParser> {
public:
    void Execute(nVXCommandParser::cIArguments* arguments) override;
    void ExecuteConditionally(const char* text) override;
    bool MetaParse(cIVXString* line, bool active) override;
    const char* Name() const override { return "shaderSource"; }
};

// "shaderFragment name": a fragment for the block's link.
class cShaderFragmentCommand final : public cMaterialCommandBase {
public:
    void Execute(nVXCommandParser::cIArguments* arguments) override;
    const char* Name() const override { return "shaderFragment"; }
};

// "bindConstants baseRegister [data] [-startChannel c] [-constantCount n] [-bindingID id]
// [-constantType t] [-data d]": a binding of the pass's program-constants controller. Immediate data that
// names no value ("@" of an unknown attribute, or no data at all) binds all zero.
class cBindShaderProgramConstantsCommand final : public cMaterialCommandBase {
public:
    void Execute(nVXCommandParser::cIArguments* arguments) override;
    const char* Name() const override { return "bindConstants"; }
};

} // namespace nVXSceneGraph::nMaterialScript
