#pragma once

#include <cstdint>

#include "resdb/VXPersistResourceKey.h"
#include "text/KJString.h"

class cIVXVariant;
class cIVXWin;

// The writer of a window as one "LEGACY" tag. Every value writer appends one item ending in one space.

// One row of the kind table: class id, interface id, class word (the interface word is "I" and the class
// word) and the kind's writer, which gets the window's interface for the row's id.
struct tScriptKindRow {
    uint32_t clsid;
    uint32_t iid;
    const char* classWord;
    bool (*writer)(void* kindInterface, cIVXString& text);
};
constexpr uint32_t kScriptKindRows = 22;
// Rows 0 to 19 are the kinds with writers, 20 the custom and 21 the plain window; a kind fills its
// writer.
extern tScriptKindRow sScriptKindTable[kScriptKindRows];

// "<LEGACY ", the header, the common properties, the kind's, and ">\n". True.
bool ScriptFragmentLegacy(cIVXWin* window, cIVXString& text);
// "clsid=... iid=... "; returns the interface id used.
uint32_t ScriptFragmentHeader(cIVXWin* window, cIVXString& text);
bool ScriptFragmentVXWinCommon(cIVXWin* window, cIVXString& text);
// EnumParams' callback (the text is the context's string object); writes one typed parameter.
bool ScriptFragmentWinParam(cIVXWin* window, uint32_t id, cIVXVariant* value, cIVXVariant* context);
// The typed-parameter text of one parameter ("0x%08x,type,value"); false for an id outside
// 0x03000000-0x0300FFFF or a type without a form.
bool FormatScriptWinParam(uint32_t id, const cIVXVariant& value, cKJString& text);

// "&", "<", ">", "'" and the double quote as their entities.
void EscapeScriptText(const char* text, cIVXString& escaped);

// A colour as the writers take it; each part is written cut to 8 bits.
struct tScriptRGB {
    uint32_t red;
    uint32_t green;
    uint32_t blue;
};

// One row of a flag table: the bit, its word, and whether the row is written even when the bit equals the
// default. A table ends with a row whose word is null.
struct tScriptFlagRow {
    uint32_t mask;
    const char* word;
    bool alwaysWrite;
};

void AppendScriptRGB(cIVXString& text, const char* name, uint32_t red, uint32_t green, uint32_t blue);
void AppendScriptRGB2(cIVXString& text, const char* name, const tScriptRGB& first, const tScriptRGB& second);
void AppendScriptRGB4(cIVXString& text, const char* name, const tScriptRGB (&colours)[4]);
void AppendScriptInt(cIVXString& text, const char* name, int32_t value);
void AppendScriptHex(cIVXString& text, const char* name, uint32_t value);
void AppendScriptIDPair(cIVXString& text, const char* name, uint32_t group, uint32_t instance);
void AppendScriptKey(cIVXString& text, const char* name, const cVXPersistResourceKey& key);
void AppendScriptPair(cIVXString& text, const char* name, int32_t first, int32_t second);
void AppendScriptRect(cIVXString& text, const char* name, int32_t left, int32_t top, int32_t right,
                      int32_t bottom);
void AppendScriptWord(cIVXString& text, const char* name, const char* word);
void AppendScriptYesNo(cIVXString& text, const char* name, bool flag);
void AppendScriptYesNoIfChanged(cIVXString& text, const char* name, bool flag, bool defaultFlag);
void AppendScriptQuoted(cIVXString& text, const char* name, const char* value);
void AppendScriptRaw(cIVXString& text, const char* raw);
// An option-group option, quoted: "number:text:value:{group,instance}:(l,t,r,b)" with the text escaped, or
// "number:text:value::" when the image key (group, instance) is not wholly set.
void AppendScriptOption(cIVXString& text, const char* name, uint32_t number, const char* label, uint32_t value,
                        uint32_t group, uint32_t instance, int32_t left, int32_t top, int32_t right,
                        int32_t bottom);
// An option's position, quoted: "number:(x,y)".
void AppendScriptOptionPos(cIVXString& text, const char* name, uint32_t number, int32_t x, int32_t y);
// Each row of the table that is always written, or whose bit differs between the flags and the defaults, as
// its word with "yes" or "no" by the bit in the flags.
void AppendScriptFlagTable(cIVXString& text, uint32_t flags, uint32_t defaultFlags, const tScriptFlagRow* table);

// The window parameter 0xDAA3B860 + n as (group, instance): needs an array of at least 8 bytes.
bool GetWinScriptKeyParam(cIVXWin* window, uint32_t& group, uint32_t& instance, uint32_t n);
// The same for the window parameter `id`.
bool GetWinScriptIDPairParam(cIVXWin* window, uint32_t id, uint32_t& group, uint32_t& instance);
// The font of parameter 0xFAA3BE85 + n as the script gave it: a font id's name, or the text.
bool GetWinScriptFontText(cIVXWin* window, cIVXString& text, uint32_t n);
bool GetScriptFontStyleText(uint32_t fontId, cIVXString& text);

// The kind writers of the flat rectangle, static text, text editor, list box and combo box; each gets the
// window's interface of its row (cIVXWinFlatRect, cIVXWinText, cIVXWinTextEdit, cIVXWinListBox,
// cIVXWinCombo) and appends the kind's items. True.
bool ScriptFragmentVXWinFlatRect(void* flatRect, cIVXString& text);
bool ScriptFragmentVXWinText(void* staticText, cIVXString& text);
bool ScriptFragmentVXWinTextEdit(void* textEdit, cIVXString& text);
bool ScriptFragmentVXWinListBox(void* listBox, cIVXString& text);
bool ScriptFragmentVXWinCombo(void* combo, cIVXString& text);
