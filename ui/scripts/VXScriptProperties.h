#pragma once

#include <cstdint>
#include <string>

#include "draw/KJRect.h"
#include "framework/KJAutoRefCount.h"
#include "text/KJString.h"
#include "ui/scripts/VXScriptInterfaces.h"

// The readers that look values up in a tag's property array. Each scans from the start; the first pair
// with the id whose value is present and of the needed type decides, pairs of that id with no value or
// another type are passed over. On false the outputs are untouched unless stated. The readers of colours,
// pairs and rectangles parse the first text of the id and fail without trying later ones.
bool HasScriptProperty(const cVXScriptPropertyArray& properties, uint32_t id);
bool GetScriptPropertyUint32(const cVXScriptPropertyArray& properties, uint32_t id, uint32_t& value);
bool GetScriptPropertySint32(const cVXScriptPropertyArray& properties, uint32_t id, int32_t& value);
// Empties `text` first when a text value is found.
bool GetScriptPropertyString(const cVXScriptPropertyArray& properties, uint32_t id, cIVXString& text);
// "(r,g,b)"; each number cut to its low 8 bits.
bool GetScriptPropertyRGB(const cVXScriptPropertyArray& properties, uint32_t id, uint8_t& red, uint8_t& green,
                          uint8_t& blue);
// "(a,b)"; the numbers read before a mismatch are written even when it fails.
bool GetScriptPropertyPair(const cVXScriptPropertyArray& properties, uint32_t id, int32_t& first,
                           int32_t& second);
bool GetScriptPropertyRect(const cVXScriptPropertyArray& properties, uint32_t id, cKJRect& rect);

// One entry of a flag table; the table ends with id 0.
struct tScriptFlagEntry {
    uint32_t id;
    uint32_t mask;
};
// For each entry whose property is an unsigned number: the mask set for 1, cleared for any other value.
bool GetScriptPropertyFlags(const tScriptFlagEntry* table, const cVXScriptPropertyArray& properties,
                            uint32_t& flags);

// A bounded scanf for the script's patterns: in `format`, a space skips white space, "%d" reads a decimal
// number (white space, a sign and digits) and "%x" a hexadecimal one (white space and an optional "0x"),
// anything else must match. A number whose value does not fit in 32 bits is not read. Returns the number
// of values stored, stopping at the first mismatch, like sscanf.
int ScanScriptText(const char* text, const char* format, int32_t* values, int maxValues);

// The fields of a grid cell's text: column, row, flags, the text (or the key's two fields joined by a comma),
// and with flag 0x1000 the font and five numbers.
struct tGridCellFormat {
    uint32_t column = 0;
    uint32_t row = 0;
    uint32_t flags = 0;
    cKJString text;
    bool hasFont = false;
    cKJString fontName;
    uint32_t fontId = 0;
    uint32_t numbers[5] = {};
};
// True when the text has at least 4 fields (see the flags 0x40000 and 0x1000). Fields are split at commas
// outside double quotes, trimmed, and a quoted field loses its quotes.
bool ParseGridCellFormat(const cIVXString& text, tGridCellFormat& format);

// One "wparam" text: the id (strtoul with base 0, refused beyond 32 bits), a comma, a type word
// ("bool", "uint8" ... "float64", "string", case-sensitive), a comma and the value text (which may hold
// commas). False, with the outputs untouched or partly set, when a part is missing, empty or unknown or
// the id is 0.
bool MakeScriptTypedParam(const std::string& text, uint32_t& id, cKJAutoRefCount<cIVXVariant>& value);
