/*
 * Reads a font's names and style bits out of an open FreeType face. GetNameString drives
 * LookUpName through up to four language and name pairs, each in two encodings, and then trims
 * family and style results at the style word. GetStyleFlags combines the face's own flags with the
 * words of that trimmed style name, so a change to the trimming also reaches the flags. The public
 * methods check for a scaler before the face is touched.
 */
#include "draw/fonts/FontFusionFontData.h"

#include <algorithm>
#include <string>

#include "draw/fonts/internal/FontFusionKit.h"
#include FT_SFNT_NAMES_H
#include FT_TYPE1_TABLES_H
#include "text/KJTextEncoding.h"

namespace {

constexpr int32_t kLanguageEnglishUS = 0x409;
constexpr int32_t kLanguageNeutral = 0;
constexpr int32_t kPlatformMacintosh = 1;
constexpr int32_t kPlatformWindows = 3;
constexpr int32_t kEncodingMacRoman = 0;
constexpr int32_t kEncodingUnicodePreferred = 1;
constexpr int32_t kEncodingSymbol = 0;
constexpr int32_t kCodePageWindowsLatin = 1252;

// Joins byte pairs high byte first, so 0x00 0x41 becomes U+0041 whatever the host's byte order. An
// odd last byte is dropped by the halved length.
void FromUTF16BigEndian(const FT_Byte* bytes, FT_UInt length, cKJString& name) {
    std::u16string units(length / 2, u'\0');
    for (size_t k = 0; k < units.size(); ++k) {
        units[k] = static_cast<char16_t>((bytes[2 * k] << 8) | bytes[2 * k + 1]);
    }
    name.clear();
    ConvertStringEncoding(units.data(), static_cast<uint32_t>(units.size()), kEncodingUTF16, name);
}

void FromLatin(const char* text, cKJString& name) {
    name.clear();
    // FreeType leaves a name pointer null when the font has none; the result is then empty, which
    // callers treat as not found.
    if (text != nullptr) {
        ConvertStringEncoding(text, static_cast<uint32_t>(std::char_traits<char>::length(text)),
                              kCodePageWindowsLatin, name);
    }
}

// Where a style word starts: the smaller of the last occurrences of "bold" and "italic".
uint32_t FirstStyleWord(const cKJString& name) {
    // "Foo Bold Italic" gives 4 for bold and 9 for italic, hence 4. When one word is missing,
    // taking the minimum relies on kNotFound comparing above every real position.
    const uint32_t bold = name.RFind("bold", cKJString::kToEnd, cKJString::kIgnoreCase);
    const uint32_t italic = name.RFind("italic", cKJString::kToEnd, cKJString::kIgnoreCase);
    return std::min(bold, italic);
}

} // namespace

// Needs a scaler, which GetNameString has checked. Language and encoding matter for sfnt fonts
// alone.
bool FontFusionFontData::LookUpName(int32_t language, int32_t nameId, int32_t encoding, cKJString& name) {
    FT_Face face = mScaler->face;
    name.clear();
    if (!FT_IS_SFNT(face)) {
        // Type 1 and bare CFF fonts carry their names in the font dictionary, in one language.
        if (nameId == kNameFamily) {
            FromLatin(face->family_name, name);
        } else if (nameId == kNameStyle) {
            FromLatin(face->style_name, name);
        } else if (nameId == kNameFull) {
            PS_FontInfoRec info{};
            if (FT_Get_PS_Font_Info(face, &info) == 0) {
                FromLatin(info.full_name, name);
            }
        }
        return !name.empty();
    }
    const FT_UInt count = FT_Get_Sfnt_Name_Count(face);
    // The Windows record in the preferred encoding gives the UTF-16 name; the Macintosh Roman record of
    // the same language the 8-bit one.
    for (int pass = 0; pass < 2 && name.empty(); ++pass) {
        for (FT_UInt k = 0; k < count; ++k) {
            FT_SfntName record{};
            // A record that can't be read is passed over like one that doesn't match, so one bad
            // entry doesn't end the search.
            if (FT_Get_Sfnt_Name(face, k, &record) != 0 || record.name_id != nameId ||
                record.language_id != language) {
                continue;
            }
            if (pass == 0 && record.platform_id == kPlatformWindows && record.encoding_id == encoding) {
                FromUTF16BigEndian(record.string, record.string_len, name);
                break;
            }
            if (pass == 1 && record.platform_id == kPlatformMacintosh &&
                record.encoding_id == kEncodingMacRoman) {
                name.clear();
                ConvertStringEncoding(record.string, record.string_len, kCodePageWindowsLatin, name);
                break;
            }
        }
    }
    return !name.empty();
}

bool FontFusionFontData::GetNameString(cKJString& name, int32_t nameId) {
    if (!HasScaler()) {
        return false;
    }
    // English comes before language 0, and the requested name before the full name. A style lookup
    // can therefore end with the full name, from which the style part is cut below.
    const int32_t tries[4][2] = {
        {kLanguageEnglishUS, nameId},
        {kLanguageNeutral, nameId},
        {kLanguageEnglishUS, kNameFull},
        {kLanguageNeutral, kNameFull},
    };
    cKJString found;
    for (const auto& attempt : tries) {
        if (LookUpName(attempt[0], attempt[1], kEncodingUnicodePreferred, found) ||
            LookUpName(attempt[0], attempt[1], kEncodingSymbol, found)) {
            break;
        }
    }
    if (nameId == kNameFamily || nameId == kNameStyle) {
        const uint32_t styleWord = FirstStyleWord(found);
        if (styleWord != cKJString::kNotFound) {
            if (nameId == kNameFamily) {
                // The family keeps what stands before the style word: "Foo Bold" becomes "Foo"
                // once trimmed.
                found.Erase(styleWord, cKJString::kToEnd);
            } else {
                // The style keeps the style word and what follows: a full name "Foo Bold Italic"
                // becomes "Bold Italic".
                found.Erase(0, styleWord);
            }
        }
        found.Trim();
    }
    name = found;
    return !name.empty();
}

int32_t FontFusionFontData::GetStyleFlags() {
    if (!HasScaler()) {
        return 0;
    }
    int32_t flags = 0;
    if (mScaler->face->style_flags & FT_STYLE_FLAG_BOLD) {
        flags |= kStyleBold;
    }
    if (mScaler->face->style_flags & FT_STYLE_FLAG_ITALIC) {
        flags |= kStyleItalic;
    }
    // The name can only add bits, never clear those the face reported.
    cKJString style;
    GetNameString(style, kNameStyle);
    style.MakeLower();
    if (style.find("italic") != std::string::npos) {
        flags |= kStyleItalic;
    }
    if (style.find("bold") != std::string::npos) {
        flags |= kStyleBold;
    }
    return flags;
}
