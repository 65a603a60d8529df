#pragma once

#include <cstdint>

#include "cmdparser/VXCommandParserCommand.h"
#include "framework/KJContainers.h"
#include "framework/VXUnknown.h"
#include "numerics/VXVector.h"

class cIVXOStream;
class cIVXString;

namespace nVXCommandParser {

class cExpression;

// How the parser finds and reads script files.
class cIParserSource : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x4D8241BD;

    virtual bool PathSupported(const char* path) = 0;
    virtual bool Exists(const char* path) = 0;
    // The whole file followed by one zero byte; false when it cannot be read.
    virtual bool LoadResource(const char* path, ivector<char>& out) = 0;
    // The path by which a name written in the file being parsed is to be loaded.
    virtual void ResolvePath(const char* name, const char* currentFile, cIVXString& out) = 0;
    // The path under which the file is known on disk (its folder is watched).
    virtual bool FilePath(const char* path, cIVXString& out) = 0;
    virtual ~cIParserSource() = default;
};

// The command-script interpreter. Every failure is a thrown cError, also for the operations that return a
// value. Not thread-aware; parsing is re-entrant on the calling thread.
class cIBaseParser : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x095035F4;

    // Flags of ParseFile and ParseFiles.
    static constexpr uint32_t kResolveRelative = 1; // against the folder of the file being parsed
    static constexpr uint32_t kMissingIsNoError = 2;
    static constexpr uint32_t kSubfolders = 4; // ParseFiles only

    virtual bool Init(bool caseSensitive) = 0;
    virtual bool Shutdown() = 0;
    virtual void SetMinMaxVersion(int32_t minimum, int32_t maximum) = 0;
    virtual void SetState(cState* state) = 0;
    virtual void RegisterCommand(cICommand* command) = 0;
    virtual bool UnregisterCommand(cICommand* command) = 0;
    virtual bool UnregisterCommand(const char* name) = 0;
    virtual void RegisterFunction(cIExpressionFunction* function) = 0;
    virtual void ResetParserState() = 0;
    virtual void ClearParserState() = 0;
    virtual void OnErrorClearParserTempState() = 0;
    virtual void CommitParserState() = 0;
    // Parses a file. A file that is already being parsed, at any level of includes, is not parsed again:
    // that include loop, like nesting past the parser's limit, throws an error that ends the whole parse,
    // whatever ignore errors says.
    virtual void ParseFile(const char* path, uint32_t flags) = 0;
    // Parses every file matching the pattern and throws their errors together, except an error that ends
    // the whole parse, which leaves at once.
    virtual void ParseFiles(const char* pattern, uint32_t flags) = 0;
    // Parses `length` bytes of text line by line; `name` is used in messages.
    virtual void ParseFileRaw(char* text, uint32_t length, const char* name) = 0;
    virtual void ParseCommand(const char* line) = 0;
    virtual void StartBlock(cIBlockCommand* command) = 0;
    virtual void StartMetaBlock(cIMetaCommand* command) = 0;
    virtual void EndMetaBlock() = 0;
    virtual void SetVariable(const char* name, const char* value) = 0;
    virtual void PushNamespace(const char* name) = 0;
    virtual void PopNamespace() = 0;
    virtual void PurgeNamespace(const char* name) = 0;
    virtual cExpression* Expression() = 0;
    virtual void SetStream(cIVXOStream* stream) = 0;
    virtual void SetTraceStream(cIVXOStream* stream) = 0;
    virtual void SetSource(cIParserSource* source) = 0;
    // The value (owned by the scope), or null.
    virtual const char* Variable(const char* name) = 0;
    virtual const char* CurrentScope() const = 0;
    virtual void SubstituteVariables(cIVXString* text, bool parenthesise) = 0;
    virtual bool ParseBoolExpression(const char* text) = 0;
    virtual float ParseFloatExpression(const char* text) = 0;
    virtual int32_t ParseIntExpression(const char* text) = 0;
    virtual uint32_t ParseUintExpression(const char* text) = 0;
    virtual nVXNumerics::cVector2f ParseVector2Expression(const char* text, int32_t minimumCount) = 0;
    virtual nVXNumerics::cVector3f ParseVector3Expression(const char* text, int32_t minimumCount) = 0;
    virtual nVXNumerics::cVector4f ParseVector4Expression(const char* text, int32_t minimumCount) = 0;
    // Red, green, blue, alpha (1 when the text has three elements).
    virtual nVXNumerics::cVector4f ParseRGBAExpression(const char* text) = 0;
    // Alpha, red, green, blue.
    virtual nVXNumerics::cVector4f ParseRGBAExpressionAsARGB(const char* text) = 0;
    virtual nVXNumerics::cVector3f ParseRGBExpression(const char* text) = 0;
    virtual int32_t NumCommands() const = 0;
    virtual cICommand* Command(int32_t index) const = 0;
    virtual bool IsInitialized() const = 0;
    virtual bool IsCaseSensitive() const = 0;
    virtual const char* LastErrorString() const = 0;
    virtual int32_t Version() const = 0;
    // Null when the path is empty or the line number is 0.
    virtual const char* ParseFilePathName() const = 0;
    virtual int32_t ParseFileLineNumber() const = 0;
    virtual bool DefinitionExists(const char* name) const = 0;
    virtual bool CommandExists(const char* name) const = 0;
    virtual cIParserSource* Source() const = 0;
    virtual ~cIBaseParser() = default;
    virtual void SetVariableNoSubst(const char* name, const char* value) = 0;
};

} // namespace nVXCommandParser
