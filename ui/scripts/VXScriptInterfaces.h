#pragma once

#include <cstdint>
#include <utility>

#include "framework/VXUnknown.h"
#include "resdb/VXPersistResourceKey.h"
#include "text/KJString.h"
#include "text/KJVariantInterface.h"
#include "ui/scripts/VXArray.h"

class cIVXScriptTerp;

// The properties of one script tag: pairs of property id and value in script order, duplicates kept. A
// value is null for a name given without a value; otherwise an unsigned 32-bit variant (type 6), a text
// variant (type 0x800E) or a variant a vocabulary defined. The array holds one reference to each value.
using cVXScriptPropertyArray = cVXArray<std::pair<uint32_t, cIVXVariant*>>;

// The three callback interfaces an interpreter's owner implements. Every operation takes the interpreter
// first; the interpreter ignores the results. A target may call back into the interpreter during a
// callback (push or pop vocabularies, add or remove tokens); a second run is refused.
//
// Order of calls for one run: ScriptBegin; then, in text order, ScriptLiteral for each literal,
// BeginExecuteTag when a tag word resolves, ApplyProperty for each property of that tag as soon as the
// next property name or the ">" has been read, EndExecuteTag and then ScriptTag at the ">"; last
// ScriptEnd with the outcome.
class cIVXScriptTarget : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x1A2BDEB8;

    virtual bool ScriptBegin(cIVXScriptTerp* terp) = 0;
    virtual bool ScriptEnd(cIVXScriptTerp* terp, bool succeeded) = 0;
    // The literal text between tags, unchanged (no entities decoded). The string is a heap object the
    // target may keep by adding a reference.
    virtual bool ScriptLiteral(cIVXScriptTerp* terp, cIVXString* literal) = 0;

protected:
    ~cIVXScriptTarget() = default;
};

class cIVXScriptInterpretingTarget : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x1A2BDEB9;

    virtual bool BeginExecuteTag(cIVXScriptTerp* terp, uint32_t tagId) = 0;
    virtual bool EndExecuteTag(cIVXScriptTerp* terp, uint32_t tagId) = 0;
    // `value` is borrowed and may be null.
    virtual bool ApplyProperty(cIVXScriptTerp* terp, uint32_t propertyId, cIVXVariant* value) = 0;

protected:
    ~cIVXScriptInterpretingTarget() = default;
};

class cIVXScriptCompilingTarget : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x1A2BDEBA;

    // The tag's properties, borrowed for the call; the values may be kept by adding references.
    virtual bool ScriptTag(cIVXScriptTerp* terp, uint32_t tagId,
                           const cVXScriptPropertyArray& properties) = 0;

protected:
    ~cIVXScriptCompilingTarget() = default;
};

// A case-insensitive table of words and values; the first definition of a word wins. Words compare after
// folding the ASCII letters to lower case. Every returned value carries a new reference for the caller.
class cIVXScriptVocab : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x1A2BDEBB;

    // Adds the word with the value (adding a reference) unless the word is present in any case; false,
    // and nothing changed, when it is.
    virtual bool AddTranslation(const char* word, cIVXVariant* value) = 0;
    // The same with a new unsigned 32-bit variant, which is destroyed when the word was present.
    virtual bool AddTranslation(const char* word, uint32_t value) = 0;
    // Releases the value and removes the word; false when absent.
    virtual bool RemoveTranslation(const char* word) = 0;
    // True and the value with a reference added, or false with `*value` untouched.
    virtual bool GetTranslation(const char* word, cIVXVariant** value) = 0;
    // Releases every value and empties the table. True.
    virtual bool Clear() = 0;

protected:
    ~cIVXScriptVocab() = default;
};

// The UI-script interpreter: reads a script, resolves its words through a stack of vocabularies and
// reports literals, tags and properties to a target. It knows nothing of windows. Main thread only.
class cIVXScriptTerp : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x5A2C1570;

    // Releases the current target and its two further interfaces; holds the new one (null allowed) and
    // asks it for cIVXScriptInterpretingTarget and cIVXScriptCompilingTarget, keeping those it answers.
    // Always true.
    virtual bool SetScriptTarget(cIVXScriptTarget* target) = 0;
    // Holds an opaque value for the owner (null allowed), releasing the old one. True.
    virtual bool SetContext(cIVXVariant* context) = 0;
    // The context, borrowed.
    virtual cIVXVariant* GetContext() = 0;
    // Runs the script in the string's own bytes, up to its first NUL; the string must not change until
    // the call returns. The run's result: false for a parse error or while another run is in progress.
    virtual bool ExecuteScriptString(const cIVXString& script) = 0;
    // Reads the file whole and runs it. False without any callback when the file is missing, empty or
    // cannot be read.
    virtual bool ExecuteScriptFile(const cIVXString& path) = 0;
    // Reads the record of `key` through the resource manager and runs it. False without any callback
    // when the record cannot be opened or read.
    virtual bool ExecuteScriptResource(const cVXPersistResourceKey& key) = 0;
    // AddTranslation on the top vocabulary.
    virtual bool AddToken(const char* word, cIVXVariant* value) = 0;
    virtual bool AddToken(const char* word, uint32_t value) = 0;
    // RemoveTranslation on the top vocabulary.
    virtual bool RemoveToken(const char* word) = 0;
    // Clear on the top vocabulary.
    virtual bool RemoveAllTokens() = 0;
    // Holds the vocabulary and puts it on top; false for null.
    virtual bool PushVocabulary(cIVXScriptVocab* vocabulary) = 0;
    // Releases the top vocabulary and takes it off; false when only the interpreter's own is left.
    virtual bool PopVocabulary() = 0;

protected:
    ~cIVXScriptTerp() = default;
};
