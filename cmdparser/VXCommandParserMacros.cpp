/*
 * Records macro definitions and replays them. BeginDefinition opens a recording,
 * RecordDefinitionLine adds lines to it and EndDefinition files it in a sorted list, where it
 * first becomes visible to lookups. ExpandDefinition pushes the arguments on a stack of running
 * expansions, replaces the parameters in each recorded line and gives the result to ParseCommand,
 * which may expand further macros. Substitution looks only at the innermost expansion. File path
 * and line number are switched to those of the definition meanwhile and restored on success and on
 * a reported error.
 */
#include <algorithm>
#include <cstring>
#include <string>

#include "cmdparser/VXCommandParserBaseParser.h"
#include "cmdparser/VXCommandParserError.h"
#include "files/VXStream.h"
#include "framework/VXExceptionBase.h"

// Blocks and macros on the parser's side: the sorted definitions, parameter substitution and expansion.

namespace nVXCommandParser {

// Orders by length first, then by bytes from the end backwards: "b" comes before "aa", and "ba"
// before "ab", as their last bytes decide. Names with a common beginning are thus told apart
// early. Insertion and lookup must use this same order, or the binary search misses entries.
bool cBaseParser::cLessMacroDefString::operator()(const std::string& a, const std::string& b) const {
    if (a.size() != b.size()) {
        return a.size() < b.size();
    }
    for (size_t i = a.size(); i-- > 0;) {
        if (a[i] != b[i]) {
            return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]);
        }
    }
    return false;
}

namespace {

using tDefinitions = std::vector<cKJAutoRefCount<cBaseParser::cMacroDefinition>>;

tDefinitions::const_iterator LowerBound(const tDefinitions& definitions, const std::string& name) {
    return std::lower_bound(
        definitions.begin(), definitions.end(), name,
        [](const cKJAutoRefCount<cBaseParser::cMacroDefinition>& definition, const std::string& key) {
            return cBaseParser::cLessMacroDefString()(definition->mName, key);
        });
}

bool IsParameterStart(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool IsParameterByte(char c) {
    return IsParameterStart(c) || (c >= '0' && c <= '9');
}

} // namespace

cIBlockCommand* cBaseParser::PopBlock() {
    if (mBlockStack.empty()) {
        return nullptr;
    }
    cIBlockCommand* block = mBlockStack.back();
    mBlockStack.pop_back();
    return block;
}

cBaseParser::cMacroDefinition* cBaseParser::FindDefinition(const char* name) const {
    const std::string key(name);
    auto found = LowerBound(mDefinitions, key);
    // LowerBound gives the first entry not less than the key, which may be a different name, so
    // equality is still to be checked.
    if (found != mDefinitions.end() && (*found)->mName == key) {
        return *found;
    }
    return nullptr;
}

void cBaseParser::BeginDefinition(const char* name, const char* parameters) {
    cKJAutoRefCount<cMacroDefinition> definition(new cMacroDefinition());
    definition->mName = name;
    definition->mParameters.SplitIntoArguments(parameters, false, true);
    definition->mFilePath = mFilePath;
    // A line number of 0 later tells ExpandDefinition that the definition did not come from a
    // file.
    definition->mDefineLine = mLineNumber;
    mRecording = definition;
}

void cBaseParser::RecordDefinitionLine(const char* text) {
    if (!mRecording) {
        return;
    }
    cMacroDefinition::cMacroLine line;
    line.mLineNumber = mLineNumber;
    mRecording->mLines.push_back(line);
    // The terminating zero is stored too, so mText is a run of C strings in step with mLines. Even
    // a blank line takes one byte, which keeps the two aligned.
    mRecording->mText.insert(mRecording->mText.end(), text, text + std::strlen(text) + 1);
}

void cBaseParser::EndDefinition() {
    if (!mRecording) {
        return;
    }
    mRecording->mText.shrink_to_fit();
    auto place = LowerBound(mDefinitions, mRecording->mName);
    // Inserting at the lower bound keeps the list sorted; an entry of equal name would end up
    // behind the new one, which lookups then find first.
    mDefinitions.insert(mDefinitions.begin() + (place - mDefinitions.begin()), mRecording);
    mRecording = nullptr;
}

void cBaseParser::RemoveDefinition(const char* name) {
    const std::string key(name);
    auto found = LowerBound(mDefinitions, key);
    if (found != mDefinitions.end() && (*found)->mName == key) {
        mDefinitions.erase(mDefinitions.begin() + (found - mDefinitions.begin()));
    }
}

void cBaseParser::SubstituteParameters(cIVXString& line) const {
    std::string result;
    if (SubstituteParametersInto(line.ToChar(), result)) {
        line.FromChar(result.c_str(), static_cast<uint32_t>(result.size()));
    }
}

// Returns false, with out untouched, when there is nothing to replace, so the caller can use the
// original line without a copy. With the argument 3+1 for w, "&w*2" becomes "(3+1)*2", "&{w}px"
// becomes "3+1px" and "&&" becomes a single "&".
bool cBaseParser::SubstituteParametersInto(const char* line, std::string& out) const {
    if (mInstantiations.empty() || std::strchr(line, '&') == nullptr) {
        return false;
    }
    const cInstantiation& instantiation = mInstantiations.back();
    const cArguments& parameters = instantiation.mDefinition->mParameters;
    const char* cursor = line;
    out.clear();
    while (*cursor != '\0') {
        const char* amp = std::strchr(cursor, '&');
        if (amp == nullptr) {
            out += cursor;
            break;
        }
        out.append(cursor, static_cast<size_t>(amp - cursor));
        cursor = amp + 1;
        if (*cursor == '&') {
            out += '&';
            ++cursor;
            continue;
        }
        const bool braced = *cursor == '{';
        if (braced) {
            ++cursor;
        }
        if (*cursor == '\0') {
            throw cError("missing parameter name");
        }
        if (!IsParameterStart(*cursor)) {
            throw cError("bad parameter name");
        }
        const char* nameStart = cursor;
        // Takes the longest possible name: "&width" never means the parameter w followed by
        // "idth". Braces are the way to end a name early.
        while (IsParameterByte(*cursor)) {
            ++cursor;
        }
        const size_t nameLength = static_cast<size_t>(cursor - nameStart);
        if (braced) {
            if (*cursor != '}') {
                throw cError("missing '}'");
            }
            ++cursor;
        }
        int32_t index = -1;
        for (int32_t i = 0; i < parameters.NumArguments(); ++i) {
            // Lengths are compared first, so a parameter that merely begins with the name does not
            // match, and memcmp never runs past either text.
            if (static_cast<size_t>(parameters.ArgumentStringLength(i)) == nameLength &&
                std::memcmp(parameters[i], nameStart, nameLength) == 0) {
                index = i;
                break;
            }
        }
        if (index < 0 || index >= instantiation.mArguments.NumArguments()) {
            throw cError::FromText("Unknown parameter: " + std::string(nameStart, nameLength));
        }
        // The parentheses keep an argument together as one operand inside an expression; the
        // braced form inserts it bare, for joining into names.
        if (!braced) {
            out += '(';
        }
        out.append(instantiation.mArguments[index],
                   static_cast<size_t>(instantiation.mArguments.ArgumentStringLength(index)));
        if (!braced) {
            out += ')';
        }
    }
    return true;
}

void cBaseParser::ExpandDefinition(cMacroDefinition& definition, const char* arguments) {
    // A line of the macro may remove its own definition; this reference keeps the text and lines
    // alive until the expansion ends.
    cKJAutoRefCount<cMacroDefinition> held(&definition);
    const size_t metaDepth = mMetaStack.size();
    const int32_t conditionalDepth = static_cast<int32_t>(mConditionalStack.size());
    mInstantiations.emplace_back();
    if (!mSpareArguments.empty()) {
        mInstantiations.back().mArguments.Swap(mSpareArguments.back());
        mSpareArguments.pop_back();
    }
    // Removes the entry, keeping its argument list for the next expansion.
    struct cPop {
        cBaseParser& parser;
        bool done = false;
        // Runs once at most. It must be called before an error is thrown on, or later lines would
        // be substituted with the arguments of an expansion that is over.
        void operator()() {
            if (!done) {
                done = true;
                parser.mSpareArguments.emplace_back();
                parser.mSpareArguments.back().Swap(parser.mInstantiations.back().mArguments);
                parser.mInstantiations.pop_back();
            }
        }
    } pop{*this};
    mInstantiations.back().mDefinition = held;
    mInstantiations.back().mArguments.SplitIntoArguments(arguments, false, true);
    if (mInstantiations.back().mArguments.NumArguments() != definition.mParameters.NumArguments()) {
        pop();
        throw cError("Wrong number of arguments");
    }
    const std::string savedPath = mFilePath;
    const int32_t savedLine = mLineNumber;
    const bool fromFile = definition.mDefineLine != 0;
    if (fromFile) {
        mFilePath = definition.mFilePath;
    }
    // The substituted line; each expansion has its own, as the lines it runs may expand further macros.
    std::string text;
    // Borrows the buffer of an earlier expansion to save allocating. A nested expansion finds
    // mSpareText without it and uses a string of its own, so this line's text is not overwritten
    // while it runs.
    text.swap(mSpareText);
    size_t current = 0;
    try {
        const char* lineText = definition.mText.data();
        for (; current < definition.mLines.size(); ++current) {
            cMacroDefinition::cMacroLine& line = definition.mLines[current];
            const char* thisLine = lineText;
            lineText += std::strlen(lineText) + 1;
            const int32_t relativeDepth = static_cast<int32_t>(mConditionalStack.size()) - conditionalDepth;
            // Skips a line in an inactive branch without parsing it, using the level noted in an
            // earlier run. If one conditional has been opened since the start, relativeDepth is 1:
            // a line of level 1 is skipped, while one of level 0 still goes to ParseCommand.
            if (!mConditionalStack.back().mActive && line.mConditionalLevel >= relativeDepth) {
                continue;
            }
            const char* run = SubstituteParametersInto(thisLine, text) ? text.c_str() : thisLine;
            if (fromFile) {
                mLineNumber = line.mLineNumber;
            }
            if (mTrace[kTraceInstantiations]) {
                const std::string trace =
                    "   " + std::to_string(static_cast<uint32_t>(line.mLineNumber - definition.mDefineLine)) +
                    ":" + run + "\n";
                Write(trace.c_str());
            }
            mNextLineIsMacroLine = true;
            ParseCommand(run);
            int32_t level = mConditionalLevel;
            if (level >= 0) {
                // Stored relative to the depth at the start, so the level also fits when the macro
                // is next expanded inside more or fewer conditionals.
                level -= conditionalDepth;
            }
            if (level >= 0 || line.mConditionalLevel == cMacroDefinition::kUnknownLevel) {
                line.mConditionalLevel = level;
            }
        }
        // The loop ends one past the last line; stepping back makes the mismatch error below name
        // the last line.
        if (current > 0) {
            --current;
        }
        // Meta blocks opened by the macro must be closed within it, so the depth has to match that
        // at the start.
        if (mMetaStack.size() != metaDepth) {
            throw cError("Meta command mismatch.  Possible missing endif or enddef tag.");
        }
    } catch (const cIVXExceptionBase& error) {
        mSpareText.swap(text);
        mFilePath = savedPath;
        mLineNumber = savedLine;
        pop();
        const int32_t lineNumber =
            current < definition.mLines.size() ? definition.mLines[current].mLineNumber : 0;
        const int32_t relative = lineNumber - definition.mDefineLine;
        if (fromFile) {
            throw cError("\n%s(%d): %s\n      in definition '%s', line %d", definition.mFilePath.c_str(),
                         lineNumber, error.What(), definition.mName.c_str(), relative);
        }
        throw cError("%s\n      in definition '%s', line %d", error.What(), definition.mName.c_str(),
                     relative);
    }
    mSpareText.swap(text);
    mFilePath = savedPath;
    mLineNumber = savedLine;
    pop();
}

} // namespace nVXCommandParser
