/*
 * Builds shader programs from script text and attaches them, with their constants, to the current
 * pass. Opening a shaderProgram block stores target, method and output names in the parser;
 * commands inside it collect source lines or fragment names and may bind constants; closing it
 * runs the build, writes any requested dumps and hands the program to mShaderInit. The steps share
 * nothing but parser fields, so opening must reset what the last block left. A failed build inside
 * a shader sets kShaderFailed, which makes later commands skip their work.
 */
#include "scenegraph/materials/VXSGMaterialProgramCommands.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "cmdparser/VXCommandParserArgumentTemplate.h"
#include "cmdparser/VXCommandParserError.h"
#include "cmdparser/VXCommandParserExpression.h"
#include "files/KJOFStream.h"
#include "graphics/device/KJGraphic4CurrentDevice.h"
#include "graphics/resources/VXGraphic4ShaderProgramsManager.h"
#include "scenegraph/materials/VXSGMaterialAttributes.h"
#include "scenegraph/materials/VXSGShaderInit.h"
#include "scenegraph/materials/VXSGShaderProgramConstants.h"
#include "system/KJStd.h"
#include "text/KJString.h"

namespace nVXSceneGraph::nMaterialScript {

namespace {

using nVXCommandParser::cEnumParseInfo;
using nVXCommandParser::cError;
using nVXCommandParser::cIArguments;
using nVXCommandParser::cParseEnum;
using nVXCommandParser::Verify;
using tBinding = cIApplyShaderProgramConstants::cRegisterBindingDefinition;

constexpr const char* kSourceName = "VXSceneGraphMaterialProgramCommands";

// Build flags handed to the shader programs manager.
constexpr uint32_t kFlagOptimize = 1;
// The three flags are separate bits that OnEndBlock joins with OR: an optimized preprocess program
// is built with 1 | 4 = 5.
constexpr uint32_t kFlagDebug = 2;
constexpr uint32_t kFlagPreprocess = 4;

constexpr uint8_t kBindingImmediateData = 20;
// Has no name in BindingIDEnum: a script reaches it by giving "@name" as immediate data, which
// turns 20 into 21.
constexpr uint8_t kBindingMaterialAttribute = 21;

const cParseEnum& TargetEnum() {
    static const cEnumParseInfo kTable[] = {{"preprocessVertexProgram", kTargetPreprocessVertexProgram},
                                            {"vertexProgram", kTargetVertexProgram},
                                            {"pixelProgram", kTargetPixelProgram},
                                            {"fragments", kTargetFragments},
                                            {nullptr, 0}};
    static const cParseEnum kEnum(kTable);
    return kEnum;
}

// Parses the name only. Whether the method suits the target is checked in
// cShaderProgramCommand::Execute, once both are known.
const cParseEnum& MethodEnum() {
    static const cEnumParseInfo kTable[] = {{"addFragment", kMethodAddFragment},
                                            {"assemble", kMethodAssemble},
                                            {"compile", kMethodCompile},
                                            {"link", kMethodLink},
                                            {nullptr, 0}};
    static const cParseEnum kEnum(kTable);
    return kEnum;
}

// "frameInfo" and "frameTimeInfo" are two names for 18. The numbers must stay in step with
// kAutoBindings, which repeats them: "geomToClip" here and "export_gGeomToClipMatrix" there are
// both 9.
const cParseEnum& BindingIDEnum() {
    static const cEnumParseInfo kTable[] = {
        {"geomToCamera", 0},
        {"cameraToGeom", 1},
        {"globalToCamera", 2},
        {"cameraToGlobal", 3},
        {"geomToGlobal", 4},
        {"globalToGeom", 5},
        {"clipToCamera", 6},
        {"cameraToClip", 7},
        {"clipToViewTarget", 8},
        {"geomToClip", 9},
        {"geomToClipFromParentView", 10},
        {"clipToGeom", 11},
        {"globalToClip", 12},
        {"clipToGlobal", 13},
        {"cameraToClipWithDepthOffset", 14},
        {"posesToCamera", 15},
        {"posesToCameraPacked", 16},
        {"morphWeights", 17},
        {"frameInfo", 18},
        {"frameTimeInfo", 18},
        {"ambientLight", 19},
        {"immediateData", 20},
        {"shapeColorIndex0", 22},
        {"linearFog", 23},
        {"allTextureLights", 24},
        {"allStandardLightData", 25},
        {"allStandardLightData2", 26},
        {"allStandardLightCameraSpaceDirections", 27},
        {"allStandardLightCameraSpacePositions", 28},
        {"allStandardLightColors", 29},
        {"allStandardLightColorsHalf", 30},
        {"allStandardLightSquaredRangesPacked", 31},
        {"allStandardLightFalloffRatesPacked", 32},
        {"allStandardLightSpotHelper1Packed", 33},
        {"allStandardLightSpotHelper2Packed", 34},
        {"allStandardLightExtraData", 35},
        {"allStandardLightLoopDataPerPixel", 36},
        {"allStandardLightLoopDataPerVertex", 37},
        {"perPixelLightColors", 38},
        {nullptr, 0},
    };
    static const cParseEnum kEnum(kTable);
    return kEnum;
}

// 2 float, 1 integer, 0 boolean.
const cParseEnum& ConstantTypeEnum() {
    // Callers turn these numbers round with 2 - type to get an offset into the register files, so
    // float, the highest number, lands on the first file.
    static const cEnumParseInfo kTable[] = {
        {"float", 2}, {"integer", 1}, {"int", 1}, {"boolean", 0}, {"bool", 0}, {nullptr, 0}};
    static const cParseEnum kEnum(kTable);
    return kEnum;
}

// The constants a compiled or linked program may declare that bind themselves: 4-float registers (set 2),
// float values (type 3), a matrix (shape 2) of 4 rows, one element.
struct tAutoBinding {
    const char* name;
    // Must equal the declared column count. A program that declares export_gGeomToCameraMatrix
    // with 4 columns does not match its row of 3, and OnEndBlock then reports the name as one it
    // cannot bind.
    uint32_t matrixColumns;
    uint8_t bindingID;
};
constexpr tAutoBinding kAutoBindings[] = {
    {"export_gGeomToCameraMatrix", 3, 0},     {"export_gCameraToGeomMatrix", 3, 1},
    {"export_gGlobalToCameraMatrix", 3, 2},   {"export_gCameraToGlobalMatrix", 3, 3},
    {"export_gClipToCameraMatrix", 4, 6},     {"export_gCameraToClipMatrix", 4, 7},
    {"export_gClipToViewTargetMatrix", 4, 8}, {"export_gGeomToClipMatrix", 4, 9},
    {"export_gClipToGeomMatrix", 4, 11},
};

// Name and layout must both agree, since the binding writes the matrix in the layout of the table
// row. The null test comes first because strcmp must not be given a null pointer.
bool Matches(const tAutoBinding& row, const nVXGraphic4::cConstantsInput& input) {
    return input.name != nullptr && std::strcmp(input.name, row.name) == 0 && input.registerSet == 2 &&
           input.parameterType == 3 && input.shape == 2 && input.vectorSize == 0 && input.matrixRows == 4 &&
           input.matrixColumns == row.matrixColumns && input.arrayElements == 1;
}

// Passes exactly one string on, so the format must hold one %s and no other conversion.
void LogValidation(const char* format, const char* value) {
    cKJStd(cKJStd::kLogMessageType, kSourceName, __LINE__).LogSprintf("Shader validation", 4, format, value);
}

// Empties the source; a buffer grown past its usual size is given back.
void EmptySource(std::vector<char>& source) {
    source.clear();
    // clear() keeps the capacity, so one large program would hold its memory for good. The swap
    // moves the large buffer into the local vector, which frees it at the end of the block.
    if (source.capacity() > kProgramSourceBufferBytes) {
        std::vector<char> fresh;
        fresh.reserve(kProgramSourceBufferBytes);
        source.swap(fresh);
    }
}

// The length excludes any terminator, and none is stored here: the source stays plain bytes until
// OnEndBlock ends it. The newline keeps script lines apart, so that a line comment in the program
// ends where it did in the script. The text must not point into source, because insert may move
// that buffer.
void AppendLine(std::vector<char>& source, const char* text, size_t length) {
    source.insert(source.end(), text, text + length);
    source.push_back('\n');
}

// A dump name is written into the log folder, so it must be a single plain file name: no separator, no
// "..", no control character, at most 255 bytes. Names come from scripts and material names from packages.
bool IsPlainFileName(const std::string& name) {
    if (name.empty() || name.size() > 255 || name == "." || name.find("..") != std::string::npos) {
        return false;
    }
    for (const char c : name) {
        // Plain char may be signed, and a byte of 0x80 or more would then be negative and count as
        // below 0x20. The cast lets such bytes, as in UTF-8 names, pass.
        const auto byte = static_cast<unsigned char>(c);
        // The colon is refused along with the slashes because Windows paths give it a meaning of
        // its own, as in a drive prefix.
        if (c == '/' || c == '\\' || c == ':' || byte < 0x20 || byte == 0x7F) {
            return false;
        }
    }
    return true;
}

// Writes the text (one C string) or the string into a new file of the log folder; false on any failure.
bool WriteFile(const std::string& folder, const std::string& name, const char* text) {
    // Folder and name are joined as they are, so the folder must already end in a separator.
    cKJAutoRefCount<cKJOFStream> out(new cKJOFStream((folder + name).c_str(), cKJOFStream::kBinaryMode));
    // The error state is read once after opening and again after the flush, so a write that fails
    // late is still reported. The chain stops at the first failure, so nothing is written to a
    // stream that did not open.
    return !out->GetError() && out->SetKJCharStr(text) && out->Flush() && !out->GetError();
}

// The pass's program-constants controller, made and added when the pass has none; of the preprocess
// controllers for a preprocess program.
cKJAutoRefCount<cIApplyShaderProgramConstants> ConstantsController(cMaterialParser& parser) {
    cKJAutoRefCount<cIApplyShaderProgramConstants> controller;
    cIShaderInit* init = parser.mShaderInit;
    // Ordinary and preprocess controllers are kept apart for a pass, so the target chosen by the
    // open block decides which side is searched.
    const bool preprocess = parser.mProgramTarget == kTargetPreprocessVertexProgram;
    const bool found = preprocess ? init->QIPreprocessController(parser.mPassIndex, cIApplyShaderProgramConstants::kIID,
                                                                 controller.AsPPVoidParam())
                                  : init->QIController(parser.mPassIndex, cIApplyShaderProgramConstants::kIID,
                                                       controller.AsPPVoidParam());
    // A new controller goes to the same side that was searched. The next call for this pass and
    // target then finds it, and the bindings of several commands gather in one place.
    if (!found) {
        controller = cKJAutoRefCount<cIApplyShaderProgramConstants>(new cApplyShaderProgramConstants());
        if (preprocess) {
            init->AddPreprocessController(parser.mPassIndex, controller);
        } else {
            init->AddController(parser.mPassIndex, controller);
        }
    }
    return controller;
}

// The starting point for bindConstants: one register of four floats, filled with immediate data
// from channel 0. Switches then replace single fields.
tBinding DefaultBinding(const cMaterialParser& parser) {
    tBinding binding{};
    binding.bindingID = kBindingImmediateData;
    // Files 0 to 2 belong to vertex programs and 3 to 5 to pixel programs; the float file comes
    // first in both groups.
    binding.registerFile = parser.mProgramTarget == kTargetPixelProgram ? 3 : 0;
    binding.dataDimension = 4;
    binding.startChannel = 0;
    binding.baseRegister = 0;
    binding.constantCount = 1;
    // -1 means that no material attribute is involved; an "@name" argument replaces it with the
    // attribute's offset.
    binding.attributeDataOffset = -1;
    return binding;
}

// The commands offered inside a shaderProgram block. The null entry ends the list, since no count
// is passed along with it.
const tCommandFactory kShaderProgramBlock[] = {
    &MakeCommand<cShaderSourceCommand>,
    &MakeCommand<cShaderFragmentCommand>,
    &MakeCommand<cBindShaderProgramConstantsCommand>,
    nullptr,
};

} // namespace

// "shaderProgram"

const tCommandFactory* cShaderProgramCommand::SubCommands() const {
    return kShaderProgramBlock;
}

void cShaderProgramCommand::Execute(cIArguments* arguments) {
    // Opened before the state is tested, so that a command ignored in a skipped shader still has a
    // block for its end to close. OnEndBlock tests the state again for itself.
    mState->StartBlock(this);
    cMaterialParser& parser = *mState;
    Verify(arguments->NumNonSwitchArguments() == 0, "Wrong number of arguments");
    parser.mProgramTarget = kTargetVertexProgram;
    if (const char* const* value = arguments->SwitchArguments("target", 1)) {
        parser.mProgramTarget = static_cast<uint32_t>(TargetEnum().ParseEnum(value[0]));
    }
    // Read after -target, so it wins when both are given.
    if (arguments->SwitchNoArguments("preprocess")) {
        parser.mProgramTarget = kTargetPreprocessVertexProgram;
    }
    // Fragments may be added outside any shader, and at the top level they are the only target
    // allowed. In states other than these two the block is open but the rest of the setup is
    // skipped.
    if (parser.mParseState == cMaterialParser::kTopLevel) {
        Verify(parser.mProgramTarget == kTargetFragments, "Expecting fragments target");
    } else if (parser.mParseState != cMaterialParser::kInShader) {
        return;
    }
    switch (parser.mProgramTarget) {
    case kTargetPixelProgram:
        Verify(parser.mInPass, "Outside a pass block");
        Verify(!parser.mHasPixelProgram, "Multiple pixel programs");
        Verify(!parser.mFixedFunctionPass, "In a fixed function pass section");
        // -1 means that no cascade stage is in use.
        Verify(parser.mCascadeStage == -1, "Cannot use texture stage state cascade with a pixel program");
        // Drops the inputs of an earlier pixel program. OnEndBlock sets them again only after a
        // successful build, so a failed one cannot leave old inputs behind.
        parser.mPixelProgramInputs = nullptr;
        parser.mProgramMethod = kMethodAssemble;
        break;
    case kTargetPreprocessVertexProgram:
        // The fixed function test of the other two program targets is left out here, and
        // bindConstants makes the same exception for preprocess programs.
        Verify(parser.mInPass, "Outside a pass block");
        Verify(!parser.mHasPreprocessVertexProgram, "Multiple preprocess vertex programs");
        parser.mProgramMethod = kMethodAssemble;
        break;
    case kTargetVertexProgram:
        Verify(parser.mInPass, "Outside a pass block");
        Verify(!parser.mHasVertexProgram, "Multiple vertex programs");
        Verify(!parser.mFixedFunctionPass, "In a fixed function pass section");
        parser.mProgramMethod = kMethodAssemble;
        break;
    default:
        parser.mProgramMethod = kMethodAddFragment;
        break;
    }
    if (const char* const* value = arguments->SwitchArguments("method", 1)) {
        parser.mProgramMethod = static_cast<uint32_t>(MethodEnum().ParseEnum(value[0]));
    }
    // Tested after -method has been read, because the default set above already satisfies it:
    // "-target fragments -method compile" is what fails.
    Verify(parser.mProgramTarget != kTargetFragments || parser.mProgramMethod == kMethodAddFragment,
           "Illegal compile method for chosen target");
    parser.mProgramProfile.clear();
    if (parser.mProgramMethod == kMethodCompile) {
        const char* const* version = arguments->SwitchArguments("version", 1);
        Verify(version != nullptr, "Missing version for compile");
        // Preprocess programs are vertex programs too and take the "vs_" prefix. For a pixel
        // program, "-version 2_0" gives "ps_2_0".
        parser.mProgramProfile = parser.mProgramTarget == kTargetPixelProgram ? "ps_" : "vs_";
        parser.mProgramProfile += version[0];
    }
    parser.mOptimizeProgram = !arguments->SwitchNoArguments("noOpt");
    const char* material = parser.mCurrentMaterialName.String();
    // Building a std::string from a null pointer is undefined, so a material without a name
    // becomes an empty string and adds nothing to the file names.
    const std::string materialName = material != nullptr ? material : "";
    parser.mDumpSourcePath.clear();
    if (const char* const* value = arguments->SwitchArguments("dumpSource", 1)) {
        // The switch value is a prefix: "dump_" with material "rock" gives "dump_rock.source", or
        // "dump_rock.source.error" if the build is rejected.
        const std::string name = value[0] + materialName + ".source";
        // The failed-build form is the longer one; both must be plain names.
        Verify(IsPlainFileName(name) && IsPlainFileName(name + ".error"), "Failed to dump shader program source");
        parser.mDumpSourcePath = name;
    }
    parser.mDisassemblyPath.clear();
    if (const char* const* value = arguments->SwitchArguments("disassemble", 1)) {
        const std::string name = value[0] + materialName + ".shaderAsm";
        Verify(IsPlainFileName(name), "Failed to write out shader program disassembly");
        // Stored only once checked; the file is written by OnEndBlock, after a successful build.
        parser.mDisassemblyPath = name;
    }
    arguments->CheckForUnhandledSwitches();
    nVXGraphic4::cIShaderProgramsManager* programs = nKJGraphic4::ShaderProgramsManager();
    // Linking must begin before the block's shaderFragment commands add their names; OnEndBlock
    // then links what they added. Without a manager the step is skipped and the build ends as
    // kShaderNoProgram.
    if (parser.mProgramMethod == kMethodLink && programs != nullptr) {
        programs->BeginLinkFragments();
    }
    // Removes text left by an earlier block, which would otherwise be built as the start of this
    // program.
    EmptySource(parser.mProgramSource);
}

// Builds the collected program, then writes the dumps, then either marks the shader as failed or
// installs the program and binds its known constants. The dumps come before the result is acted
// on, so a rejected source can still be looked at.
void cShaderProgramCommand::OnEndBlock() {
    cMaterialParser& parser = *mState;
    if (parser.mParseState != cMaterialParser::kTopLevel && parser.mParseState != cMaterialParser::kInShader) {
        return;
    }
    const uint32_t flags = (parser.mOptimizeProgram ? kFlagOptimize : 0) | (parser.mProgramDebugging ? kFlagDebug : 0) |
                           (parser.mProgramTarget == kTargetPreprocessVertexProgram ? kFlagPreprocess : 0);
    nVXGraphic4::cIShaderProgramsManager* programs = nKJGraphic4::ShaderProgramsManager();
    nVXGraphic4::cIDevice* device = nKJGraphic4::CurrentDevice();
    cKJAutoRefCount<nVXGraphic4::cIShaderProgram> program;
    cKJAutoRefCount<nVXGraphic4::cIShaderProgramInputs> inputs;
    cKJString errors;
    const char* text = parser.mProgramSource.data();
    // Taken before the terminator is appended below, so the build sees the script text alone.
    const auto length = static_cast<uint32_t>(parser.mProgramSource.size());
    const bool pixel = parser.mProgramTarget == kTargetPixelProgram;
    // Stays at this value when there is no programs manager. That counts as a failure, but not as
    // a rejection, so no build error is logged for it.
    int32_t result = nVXGraphic4::kShaderNoProgram;
    switch (parser.mProgramMethod) {
    case kMethodCompile:
        Verify(length != 0, "No program text");
        if (programs != nullptr) {
            // The entry point is fixed by the target: pixel source must define PixelMain, and
            // vertex or preprocess source VertexMain.
            result = programs->CompileFromSource(device, pixel ? "PixelMain" : "VertexMain",
                                                 parser.mProgramProfile.c_str(), text, length,
                                                 program.AsPPTypeParam(), inputs.AsPPTypeParam(), &errors, flags);
        }
        break;
    case kMethodLink:
        // A link block takes its code from named fragments, so any shaderSource text in it is an
        // error.
        Verify(length == 0, "Cannot mix fragment linking with shader source");
        if (programs != nullptr) {
            result = programs->LinkFragments(device, program.AsPPTypeParam(), inputs.AsPPTypeParam(), &errors, flags);
        }
        break;
    case kMethodAssemble:
        Verify(length != 0, "No program text");
        if (programs != nullptr) {
            // Assembling gives back no description of inputs, so inputs stays null and the
            // automatic binding at the end is skipped. Scripts bind the constants of such programs
            // with bindConstants.
            result = programs->AssembleFromSource(device, text, length, program.AsPPTypeParam(), &errors, flags);
        }
        break;
    case kMethodAddFragment:
        Verify(length != 0, "No program text");
        if (programs != nullptr) {
            // Yields neither a program nor inputs; the fragments stay with the manager for later
            // link blocks.
            result = programs->AddFragments(text, length, &errors, flags);
        }
        break;
    default:
        return;
    }
    // WriteFile needs a C string, so the text gets its end here. push_back may move the buffer and
    // leave the pointer in text dangling, which is why the dump below calls data() again.
    parser.mProgramSource.push_back('\0');
    struct cClearPaths {
        cMaterialParser& parser;
        // Runs on every way out from here on, by return or by exception, so one block's profile
        // and file names do not carry over into the next.
        ~cClearPaths() {
            parser.mProgramProfile.clear();
            parser.mDumpSourcePath.clear();
            parser.mDisassemblyPath.clear();
        }
    } clearPaths{parser};
    if (!parser.mDumpSourcePath.empty()) {
        // The source is dumped whatever the result was. Only a rejection adds ".error"; a build
        // without a manager keeps the plain name.
        const std::string name =
            result == nVXGraphic4::kShaderRejected ? parser.mDumpSourcePath + ".error" : parser.mDumpSourcePath;
        Verify(WriteFile(parser.mLogFolder, name, parser.mProgramSource.data()), "Failed to dump shader program source");
    }
    if (result == nVXGraphic4::kShaderOk && !parser.mDisassemblyPath.empty()) {
        cKJString disassembly;
        // A block that only adds fragments has no program, so asking it for a disassembly fails
        // here.
        Verify(programs != nullptr && program != nullptr && programs->Disassemble(&disassembly, program),
               "Failed to disassemble shader program source");
        Verify(WriteFile(parser.mLogFolder, parser.mDisassemblyPath, disassembly.ToChar()),
               "Failed to write out shader program disassembly");
    }
    if (result != nVXGraphic4::kShaderOk) {
        if (result == nVXGraphic4::kShaderRejected) {
            LogValidation("Shader program build error:\n%s", errors.ToChar());
            // The build errors of a link may not show which fragments took part, so the names
            // collected by shaderFragment are logged with them.
            if (parser.mProgramMethod == kMethodLink) {
                LogValidation("Fragments involved: \n%s\n", parser.mLinkedFragments.c_str());
            }
        }
        EmptySource(parser.mProgramSource);
        if (parser.mVerboseValidation) {
            LogValidation("...failed -- error '%s' on create shader program\n", errors.ToChar());
        }
        parser.mLinkedFragments.clear();
        // A shader fails its validation; fragments refused at the top level leave the top level as it is.
        if (parser.mParseState == cMaterialParser::kInShader) {
            // From here on commands that require kInShader return at once, so the rest of this
            // shader's block is passed over.
            parser.mParseState = cMaterialParser::kShaderFailed;
        }
        return;
    }
    EmptySource(parser.mProgramSource);
    parser.mLinkedFragments.clear();
    // Each flag set here makes Execute refuse a second program of that kind while it stays set.
    // Fragments reach the default case, as they have no program to install.
    switch (parser.mProgramTarget) {
    case kTargetPixelProgram:
        parser.mShaderInit->SetPixelProgram(parser.mPassIndex, program);
        // Inputs are kept on the parser for the pixel program alone; those of the other targets
        // are used in the loop below and then released.
        parser.mPixelProgramInputs = inputs;
        parser.mHasPixelProgram = true;
        break;
    case kTargetPreprocessVertexProgram:
        parser.mShaderInit->SetPreprocessVertexProgram(parser.mPassIndex, program);
        parser.mHasPreprocessVertexProgram = true;
        break;
    case kTargetVertexProgram:
        parser.mShaderInit->SetVertexProgram(parser.mPassIndex, program);
        parser.mHasVertexProgram = true;
        break;
    default:
        break;
    }
    if (inputs == nullptr) {
        return;
    }
    cKJAutoRefCount<cIApplyShaderProgramConstants> controller;
    // Sorts each declared constant into one of three cases: a table match is bound, an unmatched
    // "export_" name is an error, and any other name is left to the script.
    for (uint32_t i = 0; i < inputs->NumConstantsInputs(); ++i) {
        const nVXGraphic4::cConstantsInput input = inputs->ConstantsInput(i);
        const tAutoBinding* row = nullptr;
        for (const tAutoBinding& candidate : kAutoBindings) {
            if (Matches(candidate, input)) {
                row = &candidate;
                break;
            }
        }
        if (row == nullptr) {
            // The 7 is the length of "export_". A constant "export_gFoo" fails here, while "gTint"
            // is passed over and can be bound with bindConstants.
            if (input.name != nullptr && std::strncmp(input.name, "export_", 7) == 0) {
                nVXCommandParser::ThrowFormatted("Could not auto-bind variable definition '%s' to a constant register",
                                                 input.name);
            }
            continue;
        }
        // Fragments belong to no pass: their constants bind when a linked program uses them.
        if (parser.mProgramTarget == kTargetFragments || parser.mShaderInit == nullptr) {
            continue;
        }
        // Fetched at the first match and reused after that, so a program without such constants
        // adds no controller to its pass.
        if (controller == nullptr) {
            controller = ConstantsController(parser);
        }
        tBinding binding{};
        binding.bindingID = row->bindingID;
        binding.registerFile = pixel ? 3 : 0;
        binding.dataDimension = 4;
        binding.startChannel = 0;
        // Register and count come from the program's own layout, so the script need not know where
        // the matrix was placed.
        binding.baseRegister = input.firstRegister;
        binding.constantCount = input.registerCount;
        binding.attributeDataOffset = -1;
        controller->AddShaderProgramConstantBinding(binding);
    }
}

// "shaderSource"

void cShaderSourceCommand::Execute(cIArguments* arguments) {
    // With one word the text is appended at once. With none, the meta block sends the following
    // lines to MetaParse until endShaderSource.
    const int32_t count = arguments->NumNonSwitchArguments();
    if (count == 1) {
        const char* const* line = arguments->NonSwitchArguments(1);
        AppendLine(mState->mProgramSource, line[0], std::strlen(line[0]));
    } else {
        Verify(count == 0, "Wrong number of arguments");
        mState->StartMetaBlock(this);
    }
    arguments->CheckForUnhandledSwitches();
}

void cShaderSourceCommand::ExecuteConditionally(const char* text) {
    // The one-line form has its text on the command line; only the block form must have its lines skipped.
    while (text != nullptr && (*text == ' ' || *text == '\t')) {
        ++text;
    }
    if (text == nullptr || *text == '\0') {
        // MetaParse receives the lines of the skipped block, drops them because active is false,
        // and still ends the block at endShaderSource. Without this, program text would be read as
        // commands.
        mState->StartMetaBlock(this);
    }
}

// Returns true when the line should go on as a command and false when it has been dealt with here.
// The first word decides; any other line is program text.
bool cShaderSourceCommand::MetaParse(cIVXString* line, bool active) {
    const char* text = line->ToChar();
    const char* token = text;
    while (*token == ' ' || *token == '\t') {
        ++token;
    }
    const char* tokenEnd = token;
    while (*tokenEnd != '\0' && *tokenEnd != ' ' && *tokenEnd != '\t') {
        ++tokenEnd;
    }
    const auto isToken = [&](const char* word, size_t length) {
        // Comparing lengths first keeps memcmp inside the word and makes the match exact, so
        // "endShaderSource2" does not end the block.
        return static_cast<size_t>(tokenEnd - token) == length && std::memcmp(token, word, length) == 0;
    };
    // Tested before active, because a skipped block must end as well.
    if (isToken("endShaderSource", 15)) {
        mState->EndMetaBlock();
        return false;
    }
    if (!active) {
        return false;
    }
    if (isToken("__parseCommand", 14)) {
        // The rest of the line goes on as an ordinary command.
        const std::string rest(tokenEnd);
        // The copy in rest is needed because tokenEnd points into the line's own text, which
        // FromChar replaces. "__parseCommand bindConstants 4" becomes " bindConstants 4".
        line->FromChar(rest.c_str());
        return true;
    }
    // Most program lines name no variable; they are appended as they are.
    if (std::strchr(text, '$') != nullptr) {
        mState->SubstituteVariables(line, false);
    }
    // The text is read from the line again, since substitution may have changed it and made the
    // earlier pointers stale. Leading blanks are kept, as the whole line is appended and not just
    // the part from token.
    AppendLine(mState->mProgramSource, line->ToChar(), line->Strlen());
    return false;
}

// "shaderFragment"

void cShaderFragmentCommand::Execute(cIArguments* arguments) {
    cMaterialParser& parser = *mState;
    if (parser.mParseState != cMaterialParser::kInShader) {
        return;
    }
    arguments->CheckForUnhandledSwitches();
    // Fragment names mean something only between the start of linking in Execute and the link in
    // OnEndBlock, which other methods do not run.
    Verify(parser.mProgramMethod == kMethodLink, "Not in a link block");
    const char* const* name = arguments->NonSwitchArguments(1);
    if (nVXGraphic4::cIShaderProgramsManager* programs = nKJGraphic4::ShaderProgramsManager()) {
        programs->AddFragmentForLink(name[0]);
    }
    // Kept one name to a line for the error log of OnEndBlock, which clears the list when the
    // build ends.
    parser.mLinkedFragments += name[0];
    parser.mLinkedFragments += '\n';
}

// "bindConstants"

void cBindShaderProgramConstantsCommand::Execute(cIArguments* arguments) {
    cMaterialParser& parser = *mState;
    if (parser.mParseState != cMaterialParser::kInShader) {
        return;
    }
    const int32_t count = arguments->NumNonSwitchArguments();
    Verify(count != 0, "Missing base register argument");
    int32_t read = 0;
    // The first word is the base register and an optional second one the immediate data, used when
    // -data is absent.
    const char* const* values = arguments->NonSwitchArguments(read, 1, count);
    if (parser.mProgramTarget != kTargetPreprocessVertexProgram) {
        Verify(!parser.mFixedFunctionPass, "In a fixed function pass");
    }
    cKJAutoRefCount<cIApplyShaderProgramConstants> controller = ConstantsController(parser);
    // Starts from the defaults and lets the switches override them. -startChannel and -bindingID
    // must be read before the data, because one shifts where values are copied and the other
    // decides whether data is read at all.
    tBinding binding = DefaultBinding(parser);
    binding.baseRegister = parser.ParseUintExpression(values[0]);
    if (const char* const* channel = arguments->SwitchArguments("startChannel", 1)) {
        // Only the first character counts, so "y", "Y" and "1" all select channel 1.
        switch (channel[0][0]) {
        case '0': case 'x': case 'X': binding.startChannel = 0; break;
        case '1': case 'y': case 'Y': binding.startChannel = 1; break;
        case '2': case 'z': case 'Z': binding.startChannel = 2; break;
        case '3': case 'w': case 'W': binding.startChannel = 3; break;
        default:
            nVXCommandParser::ThrowFormatted(
                "BindConstants: Couldn't parse start channel, must be a number (0-3) or Channel (x, y, z, w)");
        }
    }
    if (const char* const* value = arguments->SwitchArguments("constantCount", 1)) {
        binding.constantCount = parser.ParseUintExpression(value[0]);
    }
    if (const char* const* value = arguments->SwitchArguments("bindingID", 1)) {
        binding.bindingID = static_cast<uint8_t>(BindingIDEnum().ParseEnum(value[0]));
    }
    if (const char* const* value = arguments->SwitchArguments("constantType", 1)) {
        // 2 float, 1 integer, 0 boolean: files 0, 1, 2 of a vertex program and 3, 4, 5 of a pixel program.
        const int32_t type = ConstantTypeEnum().ParseEnum(value[0]);
        // An integer constant of a pixel program gets file 3 + (2 - 1) = 4, and a boolean of a
        // vertex program gets 0 + (2 - 0) = 2.
        binding.registerFile = static_cast<uint8_t>((parser.mProgramTarget == kTargetPixelProgram ? 3 : 0) + (2 - type));
    }
    if (binding.bindingID == kBindingImmediateData) {
        const char* const* dataSwitch = arguments->SwitchArguments("data", 1);
        // -data wins over the second word. With neither, the binding keeps the data it got from
        // DefaultBinding.
        const char* data = dataSwitch != nullptr ? dataSwitch[0] : (read >= 2 ? values[1] : nullptr);
        if (data != nullptr && data[0] == '@') {
            cIMaterialAttributes* attributes = parser.mMaterialAttributes;
            Verify(attributes != nullptr, "No attributes associated with this material, but @ symbol was used");
            bool found = false;
            // The break below leaves the inner loop only, so found is also tested here to stop the
            // search over the remaining types.
            for (uint32_t t = 0; t < attributes->NumMaterialAttributeDataTypes() && !found; ++t) {
                const uint32_t type = attributes->MaterialAttributeDataType(t);
                for (uint32_t i = 0; i < attributes->NumMaterialAttributes(type); ++i) {
                    const tMaterialAttributeInfo info = attributes->MaterialAttributeInfo(i, type);
                    // data + 1 skips the "@", so "@tint" looks for an attribute named "tint".
                    if (info.name != nullptr && std::strcmp(info.name, data + 1) == 0) {
                        binding.bindingID = kBindingMaterialAttribute;
                        binding.attributeDataOffset = static_cast<int32_t>(info.offset);
                        // The size is in bytes and the dimension in 4-byte values: an attribute of
                        // 12 bytes gives 3.
                        binding.dataDimension = static_cast<uint8_t>(info.memberDataSize / 4);
                        found = true;
                        break;
                    }
                }
            }
        } else if (data != nullptr) {
            const tExpressionValue value = parser.Expression()->Parse(data);
            // Values are written from the start channel on and must not run past the fourth. With
            // start channel 2 there is room for 2, so (1, 2, 3) puts 1 in channel 2 and 2 in
            // channel 3 and drops the 3.
            const int32_t room = 4 - binding.startChannel;
            const int32_t copied = value.mCount < room ? value.mCount : room;
            for (int32_t i = 0; i < copied; ++i) {
                binding.data[binding.startChannel + i] = value.mElements[i];
            }
            binding.dataDimension = 4;
        }
    }
    controller->AddShaderProgramConstantBinding(binding);
    arguments->CheckForUnhandledSwitches();
}

} // namespace nVXSceneGraph::nMaterialScript
