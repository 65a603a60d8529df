/*
 * Looks up values in a tag's property array and parses the small text patterns they hold. The
 * typed readers rest on FindValue; those for colours, pairs and rectangles copy the first text of
 * the id and hand it to ScanScriptText. Lookups change nothing in the array, so they may run in
 * any order. ParseGridCellFormat and MakeScriptTypedParam take a text directly instead of an
 * array. The field buffers of ParseGridCellFormat are the only changing state kept between calls,
 * one set per thread.
 */
#include "ui/scripts/VXScriptProperties.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "framework/KJAutoRefCount.h"
#include "framework/KJServiceGetters.h"
#include "framework/KJWinProcInterfaces.h"
#include "text/KJNumberText.h"
#include "text/KJVariant.h"

namespace {

// The result is borrowed from the array, so it may be used only while the array keeps its
// reference.
const cIVXVariant* FindValue(const cVXScriptPropertyArray& properties, uint32_t id, tagKJVariant::Type type) {
    for (const auto& pair : properties) {
        if (pair.first == id && pair.second != nullptr && pair.second->GetType() == type) {
            return pair.second;
        }
    }
    return nullptr;
}

// `found` separates a missing property from an empty text, since both return an empty string. The
// copy is made by count, and its c_str() gives the scanner a terminated text.
std::string FirstText(const cVXScriptPropertyArray& properties, uint32_t id, bool& found) {
    const cIVXVariant* value = FindValue(properties, id, tagKJVariant::kText);
    found = value != nullptr;
    if (!found) {
        return {};
    }
    return std::string(value->RefKJChar(), value->RefKJChar() + value->GetCount());
}

const char* SkipSpace(const char* text) {
    while (*text != 0 && std::isspace(static_cast<unsigned char>(*text))) {
        ++text;
    }
    return text;
}

// Reads digits of `base` into a 64-bit value, refusing more than 32 bits of magnitude.
const char* ReadDigits(const char* text, int base, uint64_t& value, bool& ok) {
    value = 0;
    ok = false;
    for (;; ++text) {
        const int c = static_cast<unsigned char>(*text);
        int digit = -1;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (base == 16 && c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (base == 16 && c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        }
        // Ends at the first character that is no digit of the base. If no digit came before it,
        // `ok` is still false, so the caller can tell "nothing read" from a value of 0.
        if (digit < 0) {
            return text;
        }
        value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
        // Tested after every digit, so the value before the next multiplication is at most
        // 0xFFFFFFFF and the 64-bit sum cannot wrap. Null marks a number that is too large, unlike
        // the plain end of the digits.
        if (value > 0xFFFFFFFFull) {
            ok = false;
            return nullptr;
        }
        ok = true;
    }
}

// A double quote written twice inside a field stands for one: so the writer quotes a text that holds
// double quotes without upsetting the count of quotes that decides where the field ends.
void CollapseDoubledQuotes(cKJString& field) {
    const char* text = field.ToChar();
    // Most of the work is skipped for a field without doubled quotes, which stays as it is.
    if (std::strstr(text, "\"\"") == nullptr) {
        return;
    }
    std::string collapsed;
    for (const char* c = text; *c != 0; ++c) {
        collapsed.push_back(*c);
        // Skips the second quote of a pair after the first was copied. Pairs are taken from the
        // left: three quotes in a row become two, and four also become two.
        if (c[0] == '"' && c[1] == '"') {
            ++c;
        }
    }
    field.FromChar(collapsed.c_str());
}

} // namespace

// Unlike the typed readers, this also finds a name given without a value, whose entry holds null.
bool HasScriptProperty(const cVXScriptPropertyArray& properties, uint32_t id) {
    for (const auto& pair : properties) {
        if (pair.first == id) {
            return true;
        }
    }
    return false;
}

bool GetScriptPropertyUint32(const cVXScriptPropertyArray& properties, uint32_t id, uint32_t& value) {
    const cIVXVariant* found = FindValue(properties, id, tagKJVariant::kUint32);
    if (found == nullptr) {
        return false;
    }
    value = found->AsUint32();
    return true;
}

bool GetScriptPropertySint32(const cVXScriptPropertyArray& properties, uint32_t id, int32_t& value) {
    uint32_t bits = 0;
    if (!GetScriptPropertyUint32(properties, id, bits)) {
        return false;
    }
    // Keeps the bits without a range check: 0xFFFFFFFF reads as -1.
    value = static_cast<int32_t>(bits);
    return true;
}

bool GetScriptPropertyString(const cVXScriptPropertyArray& properties, uint32_t id, cIVXString& text) {
    const cIVXVariant* found = FindValue(properties, id, tagKJVariant::kText);
    if (found == nullptr) {
        return false;
    }
    text.FromChar("");
    // This call can still fail, and by then the caller's text has already been emptied.
    return found->GetValString(text, 0, ',');
}

// Walks format and text side by side. White space is skipped before a number but not before a
// literal character: with "(%d,%d)", the text "( 1, 2)" gives 2 values, while "(1 ,2)" stops after
// 1 because the space does not match the comma. Values stored before a mismatch stay in the array,
// so callers must compare the count with the one they need.
int ScanScriptText(const char* text, const char* format, int32_t* values, int maxValues) {
    int stored = 0;
    while (*format != 0) {
        if (*format == ' ') {
            text = SkipSpace(text);
            ++format;
            continue;
        }
        if (format[0] == '%' && (format[1] == 'd' || format[1] == 'x')) {
            // Keeps a format with more numbers than the array has places from writing past its
            // end.
            if (stored == maxValues) {
                return stored;
            }
            text = SkipSpace(text);
            bool negative = false;
            int base = 10;
            if (format[1] == 'd') {
                if (*text == '-' || *text == '+') {
                    negative = *text == '-';
                    ++text;
                }
            } else {
                base = 16;
                // The prefix is skipped only when a hexadecimal digit follows. Otherwise the "0"
                // itself is read as the number and the scan goes on at the "x".
                if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X') &&
                    std::isxdigit(static_cast<unsigned char>(text[2]))) {
                    text += 2;
                }
            }
            uint64_t magnitude = 0;
            bool ok = false;
            const char* next = ReadDigits(text, base, magnitude, ok);
            if (next == nullptr || !ok) {
                return stored;
            }
            // Decimal numbers must fit a signed 32-bit value, so -2147483648 passes and 2147483648
            // does not. Hexadecimal ones may use all 32 bits and can come out negative; callers
            // that want them unsigned cast them back.
            if (base == 10 && (negative ? magnitude > 0x80000000ull : magnitude > 0x7FFFFFFFull)) {
                return stored;
            }
            const uint32_t bits = static_cast<uint32_t>(magnitude);
            // Subtracting from unsigned zero avoids signed overflow for the lowest value, whose
            // magnitude has no positive int32_t.
            values[stored++] = static_cast<int32_t>(negative ? 0u - bits : bits);
            text = next;
            format += 2;
            continue;
        }
        if (*text != *format) {
            return stored;
        }
        ++text;
        ++format;
    }
    return stored;
}

bool GetScriptPropertyRGB(const cVXScriptPropertyArray& properties, uint32_t id, uint8_t& red, uint8_t& green,
                          uint8_t& blue) {
    bool found = false;
    const std::string text = FirstText(properties, id, found);
    int32_t values[3] = {};
    if (!found || ScanScriptText(text.c_str(), "(%d,%d,%d)", values, 3) != 3) {
        return false;
    }
    // The casts keep the low byte: "(300,0,-1)" gives 44, 0 and 255.
    red = static_cast<uint8_t>(values[0]);
    green = static_cast<uint8_t>(values[1]);
    blue = static_cast<uint8_t>(values[2]);
    return true;
}

bool GetScriptPropertyPair(const cVXScriptPropertyArray& properties, uint32_t id, int32_t& first,
                           int32_t& second) {
    bool found = false;
    const std::string text = FirstText(properties, id, found);
    if (!found) {
        return false;
    }
    int32_t values[2] = {};
    const int count = ScanScriptText(text.c_str(), "(%d,%d)", values, 2);
    // "(7,x)" sets `first` to 7, leaves `second` as the caller set it and returns false.
    if (count > 0) {
        first = values[0];
    }
    if (count > 1) {
        second = values[1];
    }
    return count == 2;
}

bool GetScriptPropertyRect(const cVXScriptPropertyArray& properties, uint32_t id, cKJRect& rect) {
    bool found = false;
    const std::string text = FirstText(properties, id, found);
    int32_t values[4] = {};
    if (!found || ScanScriptText(text.c_str(), "(%d,%d,%d,%d)", values, 4) != 4) {
        return false;
    }
    // Reached only with all four numbers read, so a rectangle is never changed in part.
    rect = cKJRect{values[0], values[1], values[2], values[3]};
    return true;
}

// Starts from the caller's flags and touches only the masks whose property is present as a number,
// so defaults must be set before the call. With flags 6, a mask of 4 and a property value of 0,
// the result is 2. The result is true even when no property matched.
bool GetScriptPropertyFlags(const tScriptFlagEntry* table, const cVXScriptPropertyArray& properties,
                            uint32_t& flags) {
    for (const tScriptFlagEntry* entry = table; entry->id != 0; ++entry) {
        uint32_t value = 0;
        if (GetScriptPropertyUint32(properties, entry->id, value)) {
            flags = value == 1 ? (flags | entry->mask) : (flags & ~entry->mask);
        }
    }
    return true;
}

bool ParseGridCellFormat(const cIVXString& text, tGridCellFormat& format) {
    // Commas between double quotes stay in their field and a quoted field loses its quotes, so a cell's
    // text may hold commas; within it a doubled double quote is one.
    constexpr unsigned int kMostFields = 11;
    // Kept from call to call: a grid tag may hold thousands of entries, and the fields keep their storage.
    thread_local cKJString fields[kMostFields];
    // Eleven fields are the longest form: column, row, flags, two key fields, the font and five
    // numbers. The count goes in as the room available and is used afterwards as the number of
    // fields found.
    unsigned int count = kMostFields;
    KJParseDelimitedText(text.ToChar(), text.Strlen(), ',', fields, count);
    if (count < 4) {
        return false;
    }
    // The buffers outlive the call, so a field at or beyond the count may hold text from an
    // earlier one; it is read as empty instead.
    auto field = [&](unsigned int index) { return index < count ? fields[index].ToChar() : ""; };
    format.column = KJConvertToUint32A(fields[0].ToChar());
    format.row = KJConvertToUint32A(fields[1].ToChar());
    format.flags = KJAtoUint32HexA(fields[2].ToChar());
    // Index of the first field after the text: 4 when the text is one field, 5 when it is a key of
    // two.
    unsigned int next = 4;
    format.text = fields[3];
    if ((format.flags & 0x40000) != 0) {
        CollapseDoubledQuotes(format.text);
    } else {
        // Without flag 0x40000 the text is a key split by the comma, and it is joined again here:
        // fields "1a" and "2b" become "1a,2b". If the fifth field is missing, the text ends with
        // the comma.
        const char* instance = field(4);
        format.text.Append(",", 1);
        format.text.Append(instance, static_cast<uint32_t>(std::strlen(instance)));
        next = 5;
    }
    format.hasFont = (format.flags & 0x1000) != 0;
    // The caller may reuse one format for many cells, so the font values of the previous cell are
    // cleared even when this one has no font.
    format.fontId = 0;
    format.fontName.FromChar("");
    for (uint32_t& number : format.numbers) {
        number = 0;
    }
    if (format.hasFont) {
        // With flags 0x41000 the font is field 4 and the numbers are fields 5 to 9; with 0x1000
        // alone they move up by one, to 5 and 6 to 10.
        format.fontName.FromChar(field(next++));
        CollapseDoubledQuotes(format.fontName);
        cIVXWinCtrlMgr* manager = KJ::WCM();
        // The name is mapped only after its doubled quotes are collapsed; without a control
        // manager the id is 0, while the name is kept.
        format.fontId =
            manager != nullptr ? static_cast<uint32_t>(manager->GetFontMappingID(&format.fontName)) : 0;
        for (uint32_t& number : format.numbers) {
            number = KJConvertToUint32A(field(next++));
        }
    }
    return true;
}

bool MakeScriptTypedParam(const std::string& text, uint32_t& id, cKJAutoRefCount<cIVXVariant>& value) {
    static const struct {
        const char* word;
        tagKJVariant::Type type;
    } kTypes[] = {{"bool", tagKJVariant::kBool},       {"uint8", tagKJVariant::kUint8},
                  {"sint8", tagKJVariant::kSint8},     {"uint16", tagKJVariant::kUint16},
                  {"sint16", tagKJVariant::kSint16},   {"uint32", tagKJVariant::kUint32},
                  {"sint32", tagKJVariant::kSint32},   {"uint64", tagKJVariant::kUint64},
                  {"sint64", tagKJVariant::kSint64},   {"float32", tagKJVariant::kFloat32},
                  {"float64", tagKJVariant::kFloat64}, {"string", tagKJVariant::kText}};
    // Only the first two commas separate parts: "0x10,string,a,b" gives id 16, type "string" and
    // value "a,b". Spaces are not trimmed, so " string" would match no type word.
    const size_t first = text.find(',');
    const size_t second = first == std::string::npos ? std::string::npos : text.find(',', first + 1);
    if (second == std::string::npos) {
        return false;
    }
    const std::string idText = text.substr(0, first);
    const std::string typeWord = text.substr(first + 1, second - first - 1);
    const std::string valueText = text.substr(second + 1);
    // The id reads as strtoul with base 0, but a number beyond 32 bits is refused instead of cut.
    char* end = nullptr;
    const unsigned long long parsed = std::strtoull(idText.c_str(), &end, 0);
    // A result of 0 covers both a written 0 and a text without a number.
    if (parsed == 0 || parsed > 0xFFFFFFFFull || typeWord.empty() || valueText.empty()) {
        return false;
    }
    for (const auto& entry : kTypes) {
        if (typeWord != entry.word) {
            continue;
        }
        cKJVariant* made = new cKJVariant();
        // Handed over before the text is converted, so after a failed conversion `value` already
        // holds the new variant while `id` is unchanged. Callers must go by the returned result.
        value = made;
        const cKJString body(valueText.c_str());
        if (entry.type == tagKJVariant::kText) {
            made->SetValString(body);
        } else if (!made->SetFromString(body, entry.type, 0, ',')) {
            return false;
        }
        // Set last, so the id changes only when the whole text was accepted.
        id = static_cast<uint32_t>(parsed);
        return true;
    }
    return false;
}
