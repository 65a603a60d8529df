/*
 * Turns text in the font's code page into the UTF-16 units whose glyphs are looked up, and answers
 * which characters and code pages the font covers. Text goes through GetTextAsUnicode, which
 * converts it if need be and passes it on to MakeSubstitutedString when it holds Thai characters
 * that have other forms. The units handed back may lie in the caller's own text or in the font's
 * scratch buffers, so they last only until that text or buffer changes. Find and
 * ConvertCharToUnicode work on the raw text, one character at a time, without substitution.
 */
#include "draw/fonts/VXFont.h"

#include <algorithm>
#include <cstring>

#include "text/KJTextEncoding.h"
#include "text/KJUTF16.h"

namespace {

constexpr uint32_t kSaraAm = 0x0E33;
constexpr uint32_t kNikhahit = 0x0E4D;
constexpr uint32_t kSaraAa = 0x0E32;
constexpr uint32_t kYoYing = 0x0E0D;
constexpr uint32_t kThanthakhat = 0x0E4C;
constexpr uint32_t kConversionRoom = 12; // UTF-16 units reserved per source byte
constexpr int32_t kEncodingUnicode = 2;

// These four consonants have a stem that rises into the space of the marks above, so
// MakeSubstitutedString picks moved forms of the marks that follow them.
bool IsTallConsonant(uint32_t character) {
    return character == 0x0E1B || character == 0x0E1D || character == 0x0E1F || character == 0x0E2C;
}

// Each sample other than 0 must have a glyph: code page 874 needs both 0x0E01 and 0x0E2C, while
// 1250 needs just 0x0142.
struct sCodePageSamples {
    int32_t codePage;
    uint16_t samples[2];
};

// Characters a font must have to be said to cover a code page (0 ends a list).
constexpr sCodePageSamples kCodePageSamples[] = {
    {0, {0x0061, 0}},         {874, {0x0E01, 0x0E2C}},  {932, {0x3061, 0x30A4}},  {936, {0x70A7, 0x7535}},
    {949, {0xC2B9, 0xC9D1}},  {950, {0x6F54, 0x70B5}},  {1250, {0x0142, 0}},      {1251, {0x0401, 0}},
    {1252, {0x0061, 0}},      {10000, {0x0061, 0}},     {1253, {0x0370, 0x0393}}, {1254, {0x011E, 0}},
    {1255, {0x05D0, 0x05E2}}, {1256, {0x0621, 0x0641}}, {1257, {0x0160, 0}},
};

} // namespace

bool cVXFont::GetCodePage(int32_t& codePage) {
    codePage = mCodePage;
    return true;
}

// The system and framework values are resolved here, once, so mCodePage keeps the page that was
// current at the time of the call and the comparisons with it elsewhere see the resolved value.
bool cVXFont::SetCodePage(int32_t codePage) {
    if (codePage == kEncodingSystem) {
        codePage = GetCurrentSystemCodePage();
    } else if (codePage == kEncodingFramework) {
        codePage = GetCurrentFrameworkCodePage();
    }
    mCodePage = codePage;
    return true;
}

bool cVXFont::IsCharEncodingAvailable(int32_t encoding) {
    return encoding == kEncodingUnicode;
}

// UTF-8 and UTF-16 are accepted without a look at the font, and so is a code page that has no
// entry in the table. Only a listed page needs the font to be initialised.
bool cVXFont::IsCodePageAvailable(int32_t codePage) {
    if (codePage == kEncodingUTF8 || codePage == kEncodingUTF16) {
        return true;
    }
    for (const auto& entry : kCodePageSamples) {
        if (entry.codePage != codePage) {
            continue;
        }
        if (!mInitialised) {
            return false;
        }
        for (uint16_t sample : entry.samples) {
            if (sample != 0 && !mFontData->GlyphExists(sample)) {
                return false;
            }
        }
        return true;
    }
    return true;
}

// Empty text counts as available even before initialisation. The units tested are those after Thai
// substitution, so a rewritten character is looked up by its substitute. The call overwrites the
// paragraph scratch slot, so units obtained from that slot earlier must no longer be in use.
bool cVXFont::IsCharAvailable(const void* text, uint32_t length) {
    if (length == 0) {
        return true;
    }
    if (!mInitialised) {
        return false;
    }
    const KJUnicodeChar* units = nullptr;
    uint32_t count = 0;
    GetTextAsUnicode(text, length, units, count, kSlotParagraph, false);
    for (uint32_t k = 0; k < count; ++k) {
        if (!mFontData->GlyphExists(units[k])) {
            return false;
        }
    }
    return true;
}

// Runs the text through the same conversion and substitution as IsCharAvailable and requests the
// data of each resulting unit, dropping the results. Empty text on an initialised font still gives
// true.
bool cVXFont::PreloadChars(const void* text, uint32_t length) {
    if (mInitialised && length > 0) {
        const KJUnicodeChar* units = nullptr;
        uint32_t count = 0;
        GetTextAsUnicode(text, length, units, count, kSlotParagraph, false);
        for (uint32_t k = 0; k < count; ++k) {
            GetCharData(units[k]);
        }
    }
    return mInitialised;
}

// Reads the one character at the start of the text and reports how many bytes it took, so that a
// caller such as Find can step on. Empty text gives character 0 and 0 bytes.
uint32_t cVXFont::ConvertCharToUnicode(const void* text, uint32_t length, uint32_t* bytes) {
    uint32_t used = 0;
    uint32_t character = 0;
    if (length == 0) {
        // Nothing to read.
    } else if (mCodePage == kEncodingUTF16) {
        character = *static_cast<const KJUnicodeChar*>(text);
        used = 2;
    } else {
        const auto* source = static_cast<const uint8_t*>(text);
        // Bytes below 0x80 are taken as they are in every code page but UTF-16, which spares them
        // the converter.
        if (source[0] < 0x80) {
            character = source[0];
            used = 1;
        } else {
            const uint32_t charLength =
                mCodePage == kEncodingASCII ? 1 : GetCharLength(text, length, mCodePage);
            // There is room for a surrogate pair, though only its first unit is returned. `room`
            // goes in as the capacity and is read afterwards as the number of units written.
            KJUnicodeChar units[2] = {};
            uint32_t room = 2;
            used = ConvertStringEncoding(text, charLength, mCodePage, units, room, kEncodingUTF16);
            character = room > 0 ? units[0] : 0;
        }
    }
    if (bytes != nullptr) {
        *bytes = used;
    }
    return character;
}

// For UTF-16 the length counts units and the vector is resized to fit. For other code pages the
// length counts bytes and the vector's present size is the capacity, so the caller must size it
// first; an empty vector gives 0.
uint32_t cVXFont::ConvertStringToUnicode(const void* text, uint32_t length,
                                         std::vector<KJUnicodeChar>& units) {
    if (mCodePage == kEncodingUTF16) {
        units.resize(length);
        if (length > 0) {
            std::memcpy(units.data(), text, size_t(length) * sizeof(KJUnicodeChar));
        }
        return length;
    }
    uint32_t room = static_cast<uint32_t>(units.size());
    if (length == 0 || room == 0) {
        return 0;
    }
    ConvertStringEncoding(text, length, mCodePage, units.data(), room, kEncodingUTF16);
    return room;
}

// Slots let a caller keep several results at once, but decomposed sara am text lands in
// kSlotSaraAm whichever slot was asked for, so the next such text replaces it. That slot must not
// be passed in here, as it would be cleared while being read.
void cVXFont::GetTextAsUnicode(const void* text, uint32_t length, const KJUnicodeChar*& units,
                               uint32_t& count, eScratchSlot slot, bool fillIndexMap) {
    // Clearing comes before the early returns, so after a call that asks for the map, an empty one
    // means that no unit was added or moved and positions match one to one.
    if (fillIndexMap) {
        mIndexMap.clear();
    }
    std::vector<KJUnicodeChar>& scratch = mScratch[size_t(slot)];
    if (mCodePage == kEncodingUTF16) {
        const auto* source = static_cast<const KJUnicodeChar*>(text);
        if (!IsSubstitutableCharPresent(source, length)) {
            units = source;
            count = length;
            return;
        }
        if (scratch.size() < size_t(length) * 2) {
            scratch.resize(size_t(length) * 2);
        }
        // Substitution writes in place, so the caller's constant text is copied first.
        std::memcpy(scratch.data(), source, size_t(length) * sizeof(KJUnicodeChar));
        MakeSubstitutedString(scratch.data(), length, units, count, fillIndexMap);
        return;
    }
    // The size is the capacity ConvertStringToUnicode works with, so it has to be set before the
    // call: 5 bytes get 60 units. The buffer only grows here, and the converted count, not its
    // size, tells where the text ends.
    if (scratch.size() < size_t(length) * kConversionRoom) {
        scratch.resize(size_t(length) * kConversionRoom);
    }
    const uint32_t converted = ConvertStringToUnicode(text, length, scratch);
    if (!IsSubstitutableCharPresent(scratch.data(), converted)) {
        units = scratch.data();
        count = converted;
        return;
    }
    MakeSubstitutedString(scratch.data(), converted, units, count, fillIndexMap);
}

void cVXFont::MakeSubstitutedString(KJUnicodeChar* units, uint32_t count, const KJUnicodeChar*& unitsOut,
                                    uint32_t& countOut, bool fillIndexMap) {
    unitsOut = units;
    countOut = count;
    if (count == 0) {
        return;
    }
    if (std::find(units, units + count, KJUnicodeChar(kSaraAm)) != units + count) {
        // Sara am becomes nikhahit and sara aa; the nikhahit goes in front of a tone mark before it.
        std::vector<KJUnicodeChar>& decomposed = mScratch[kSlotSaraAm];
        decomposed.clear();
        decomposed.reserve(size_t(count) * 2);
        for (uint32_t k = 0; k < count; ++k) {
            if (units[k] != kSaraAm) {
                decomposed.push_back(units[k]);
                if (fillIndexMap) {
                    mIndexMap.push_back(k);
                }
                continue;
            }
            // With 0x0E01 0x0E49 0x0E33 the tone mark 0x0E49 is last when sara am arrives, so the
            // result is 0x0E01 0x0E4D 0x0E49 0x0E32. The map gets the same insertions and becomes
            // 0, 2, 1, 2, with a closing 3 for the end of the text.
            if (!decomposed.empty() && UTF16GetThaiCharType(decomposed.back()) == kThaiTypeToneMark) {
                decomposed.insert(decomposed.end() - 1, KJUnicodeChar(kNikhahit));
                if (fillIndexMap) {
                    mIndexMap.insert(mIndexMap.end() - 1, k);
                }
            } else {
                decomposed.push_back(KJUnicodeChar(kNikhahit));
                if (fillIndexMap) {
                    mIndexMap.push_back(k);
                }
            }
            decomposed.push_back(KJUnicodeChar(kSaraAa));
            if (fillIndexMap) {
                mIndexMap.push_back(k);
            }
        }
        if (fillIndexMap) {
            mIndexMap.push_back(count);
        }
        // The second call finds no sara am, so it goes no deeper and rewrites the decomposed units
        // in place. It must not fill the map, which is already complete, and the in-place pass
        // keeps the count.
        MakeSubstitutedString(decomposed.data(), static_cast<uint32_t>(decomposed.size()), unitsOut, countOut,
                              false);
        return;
    }

    // One pass over the units in place; `previous` is the unit before as it was, not as rewritten.
    int32_t state = 0;
    uint32_t previous = 0;
    for (uint32_t k = 0; k < count; ++k) {
        const uint32_t current = units[k];
        const uint32_t next = k + 1 < count ? units[k + 1] : 0;
        const int32_t type = UTF16GetThaiCharType(current);
        const int32_t nextType = UTF16GetThaiCharType(next);
        const bool afterTall = state == 1 || IsTallConsonant(previous);
        // Yo ying loses its lower part when the next unit is of a type drawn there, and becomes
        // 0xF70F.
        if (current == kYoYing && (nextType == 6 || nextType == 7 || nextType == 8)) {
            units[k] = static_cast<KJUnicodeChar>(GetSubstitutionChar(current, 1));
            state = 0;
        } else if (type == 6 || type == 7) {
            // The unit stays as it is, but state 1 carries the tall consonant past it, so that a
            // tone mark coming next still counts as standing after one.
            state = IsTallConsonant(previous) ? 1 : 0;
        } else if (type == kThaiTypeToneMark || current == kThanthakhat) {
            // The state doubles as the form number: 1 after a tall consonant, 2 when the unit
            // before has a type below 10, 3 for both. For 0x0E48 these give 0xF713, 0xF70A and
            // 0xF705; state 0 leaves it alone.
            state = (afterTall ? 1 : 0) + (UTF16GetThaiCharType(previous) < 10 ? 2 : 0);
            if (state > 0) {
                units[k] = static_cast<KJUnicodeChar>(GetSubstitutionChar(current, state));
            }
        } else if (type == 10 || type == 11 || type == 13 || type == 14 || type == 15) {
            state = afterTall ? 1 : 0;
            if (state == 1) {
                units[k] = static_cast<KJUnicodeChar>(GetSubstitutionChar(current, 1));
            }
        } else {
            state = 0;
        }
        // Keeping the original matters because the type and tall consonant tests know the Thai
        // code points, not the substitutes.
        previous = current;
    }
}

// Returns a byte offset, or -1 when the character is not found. The length counts bytes here even
// for UTF-16, unlike in GetTextAsUnicode.
int32_t cVXFont::Find(const void* text, uint32_t length, uint32_t character) {
    const auto* bytes = static_cast<const uint8_t*>(text);
    uint32_t offset = 0;
    while (offset < length) {
        uint32_t used = 0;
        if (ConvertCharToUnicode(bytes + offset, length - offset, &used) == character) {
            return static_cast<int32_t>(offset);
        }
        // A character the converter cannot read still moves the search on.
        offset += std::max<uint32_t>(used, 1);
    }
    return -1;
}

// Forms count from 1, and the substitutes lie in Unicode's private use area, so they depend on the
// font having glyphs there. A form outside 1 to 3, or one that the character lacks, gives the
// character back: 0x0E31 has 0xF710 as form 1 and stays 0x0E31 for form 2.
uint32_t cVXFont::GetSubstitutionChar(uint32_t character, int32_t form) {
    struct sForms {
        uint16_t character;
        uint16_t forms[3];
    };
    static constexpr sForms kForms[] = {
        {0x0E0D, {0xF70F, 0, 0}},           {0x0E31, {0xF710, 0, 0}},
        {0x0E34, {0xF701, 0, 0}},           {0x0E35, {0xF702, 0, 0}},
        {0x0E36, {0xF703, 0, 0}},           {0x0E37, {0xF704, 0, 0}},
        {0x0E47, {0xF712, 0, 0}},           {0x0E48, {0xF713, 0xF70A, 0xF705}},
        {0x0E49, {0xF714, 0xF70B, 0xF706}}, {0x0E4A, {0xF715, 0xF70C, 0xF707}},
        {0x0E4B, {0xF716, 0xF70D, 0xF708}}, {0x0E4C, {0xF717, 0xF70E, 0xF709}},
        {0x0E4D, {0xF711, 0, 0}},
    };
    if (form < 1 || form > 3) {
        return character;
    }
    for (const auto& entry : kForms) {
        if (entry.character == character) {
            const uint16_t substitute = entry.forms[form - 1];
            return substitute != 0 ? substitute : character;
        }
    }
    return character;
}

// The counts have to agree with the table in GetSubstitutionChar. Sara am, 0x0E33, is the
// exception: it has no entry there but counts 1, so that IsSubstitutableCharPresent sends text
// with it on to be decomposed.
uint32_t cVXFont::GetSubstitutionCharCount(uint32_t character) {
    if (character >= 0x0E48 && character <= 0x0E4C) {
        return 3;
    }
    switch (character) {
    case 0x0E0D:
    case 0x0E31:
    case 0x0E33:
    case 0x0E34:
    case 0x0E35:
    case 0x0E36:
    case 0x0E37:
    case 0x0E47:
    case 0x0E4D:
        return 1;
    default:
        return 0;
    }
}

bool cVXFont::IsSubstitutableCharPresent(const KJUnicodeChar* units, uint32_t count) {
    for (uint32_t k = 0; k < count; ++k) {
        if (GetSubstitutionCharCount(units[k]) > 0) {
            return true;
        }
    }
    return false;
}
