/*
 * Turns a live window into one line of script text. ScriptFragmentLegacy drives it: the header
 * settles the class and interface ids, the common properties follow, and the interface id then
 * selects the row of sScriptKindTable whose writer adds the kind's own items. The AppendScript
 * functions are the shared vocabulary for those items, and they add to the caller's string without
 * clearing it. The GetWinScript functions go the other way and read values stored as window
 * parameters. The table is the shared state, and its row order matters to the header.
 */
#include "ui/scripts/VXUIScriptWriter.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "framework/KJAutoRefCount.h"
#include "framework/KJServiceGetters.h"
#include "draw/VXFont.h"
#include "framework/KJWinProcInterfaces.h"
#include "text/KJVariant.h"
#include "ui/scripts/VXLegacyControl.h"
#include "ui/scripts/VXScriptFragmentFrames.h"
#include "ui/scripts/VXScriptFragmentViews.h"

// The header probes these rows from the top and takes the first interface the window answers, so a
// more specific kind must stand above a more general one; the plain window is last for that
// reason. The lambdas turn the untyped pointer back into the interface their writer takes, which
// is valid because the pointer was obtained with the same row's iid.
tScriptKindRow sScriptKindTable[kScriptKindRows] = {
    {0xC2AFA76E, 0xC2AFA76F, "VXWinFlatRect", &ScriptFragmentVXWinFlatRect},
    {0x00000592, 0x212CDC1F, "VXWinText", &ScriptFragmentVXWinText},
    {0x231A1C58, 0x231A1C57, "VXWinTextEdit", &ScriptFragmentVXWinTextEdit},
    {0x00000598, 0x4132242B, "VXWinListBox", &ScriptFragmentVXWinListBox},
    {0x21335C5A, 0x21335C59, "VXWinLineInput", &cVXLegacyControl::ScriptFragmentVXWinLineInput},
    {0x0000059B, 0x412CE496, "VXWinCombo", &ScriptFragmentVXWinCombo},
    {0x22ECFC47, 0x00008810, "VXWinBtn", &ScriptFragmentVXWinBtn},
    {0x82FE68C4, 0xC12CEA13, "VXWinBMP", &ScriptFragmentVXWinBMP},
    {0x61325A2E, 0x61325A2D, "VXWinScrollbar", &ScriptFragmentVXWinScrollbar},
    {0x21325208, 0x21325207, "VXWinSlider", &ScriptFragmentVXWinSlider},
    {0xA1336CC1, 0xA1336CC0, "VXWinOptGrp", &cVXLegacyControl::ScriptFragmentVXWinOptGrp},
    {0x612CE0C4, 0x612CE0C3, "VXWinSpinner", &ScriptFragmentVXWinSpinner},
    {0x4303E5B6, 0xE303E5AE, "VXWinOutline", &cVXLegacyControl::ScriptFragmentVXWinOutline},
    {0xE32F0B31, 0x032F0B3C, "VXWinTextTicker", &cVXLegacyControl::ScriptFragmentVXWinTextTicker},
    {0x4386D516, 0x5386D516, "VXWinGen",
     [](void* kind, cIVXString& text) {
         return ScriptFragmentVXWinGen(static_cast<cIVXWinGen*>(kind), text);
     }},
    {0x1AA52EA4, 0x3AA52E64, "VXWinFileBrowser",
     [](void* kind, cIVXString& text) {
         return ScriptFragmentVXWinFileBrowser(static_cast<cIVXWinFileBrowser*>(kind), text);
     }},
    {0x3AE8BAE1, 0x3AE8BAD2, "VXWinTreeView",
     [](void* kind, cIVXString& text) {
         return ScriptFragmentVXWinTreeView(static_cast<cIVXWinTreeView*>(kind), text);
     }},
    {0x078E8055, 0xA13351B8, "VXWinFolders",
     [](void* kind, cIVXString& text) {
         return ScriptFragmentVXWinFolders(static_cast<cIVXWinFolders*>(kind), text);
     }},
    {0xDAA6B9BF, 0xDAA6B9BE, "VXWinGrid",
     [](void* kind, cIVXString& text) {
         return ScriptFragmentVXWinGrid(static_cast<cIVXWinGrid*>(kind), text);
     }},
    {0x4B42DA5D, 0x4B42DA53, "VXWinScrollbar2", &ScriptFragmentVXWinScrollbar2},
    {0x478D1E6F, 0x678D1E84, "VXWinCustom", nullptr},
    {0xE2BA00EE, 0x22BA0121, "VXWin", nullptr},
};

namespace {

constexpr uint32_t kWindowIID = 0x22BA0121;
constexpr uint32_t kPlainWindowCLSID = 0xE2BA00EE;
constexpr uint32_t kDefaultFontID = 0x68963C4C;

void AppendFormatted(cIVXString& text, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Short results are formatted on the stack; 511 characters is the longest that fits beside the
// terminator. A longer one is formatted again in a heap string of the exact size. A formatting
// error appends nothing.
void AppendFormatted(cIVXString& text, const char* format, ...) {
    char buffer[512];
    va_list arguments;
    va_start(arguments, format);
    const int length = std::vsnprintf(buffer, sizeof(buffer), format, arguments);
    va_end(arguments);
    if (length < 0) {
        return;
    }
    if (static_cast<size_t>(length) < sizeof(buffer)) {
        text.Append(buffer, static_cast<uint32_t>(length));
        return;
    }
    std::string large(static_cast<size_t>(length) + 1, '\0');
    // The first print used up the argument list, so it has to be started anew before the second.
    va_start(arguments, format);
    std::vsnprintf(large.data(), large.size(), format, arguments);
    va_end(arguments);
    text.Append(large.data(), static_cast<uint32_t>(length));
}

// One item put together in place and appended at once: the number items make up much of a tag, and a
// formatted print or an append per piece costs more than the rest of the item.
class ItemBuilder {
public:
    explicit ItemBuilder(cIVXString& text) : mText(text) {}
    // The bytes reach the string when the builder dies. Used as a temporary, that is the end of
    // the full statement; other text appended while a builder is alive could land ahead of its
    // buffered bytes.
    ~ItemBuilder() { Flush(); }
    ItemBuilder(const ItemBuilder&) = delete;
    ItemBuilder& operator=(const ItemBuilder&) = delete;

    ItemBuilder& Text(const char* text) {
        for (const char* c = text; *c != 0; ++c) {
            Put(*c);
        }
        return *this;
    }
    ItemBuilder& Decimal(int64_t value) {
        char digits[24];
        char* start = digits + sizeof(digits);
        // Negating as unsigned keeps the lowest int64_t value correct, whose positive counterpart
        // does not fit a signed number.
        uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
        // Digits come out lowest first and are stored from the end backwards: -305 stores 5, 0, 3
        // and then the sign. The loop runs at least once, so zero gives "0". The 24 bytes have
        // room for 20 digits and a sign.
        do {
            *--start = static_cast<char>('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0);
        if (value < 0) {
            *--start = '-';
        }
        for (const char* c = start; c != digits + sizeof(digits); ++c) {
            Put(*c);
        }
        return *this;
    }
    // "(r,g,b)" with each part cut to 8 bits.
    ItemBuilder& Colour(uint32_t red, uint32_t green, uint32_t blue) {
        return Text("(")
            .Decimal(red & 0xFF)
            .Text(",")
            .Decimal(green & 0xFF)
            .Text(",")
            .Decimal(blue & 0xFF)
            .Text(")");
    }

private:
    // A full buffer is flushed before the next byte is stored, so an item longer than 128 bytes
    // stays whole and in order but takes several appends.
    void Put(char c) {
        if (mLength == sizeof(mBytes)) {
            Flush();
        }
        mBytes[mLength++] = c;
    }
    void Flush() {
        if (mLength != 0) {
            mText.Append(mBytes, mLength);
            mLength = 0;
        }
    }
    cIVXString& mText;
    char mBytes[128];
    uint32_t mLength = 0;
};

// On failure the value is left untouched; the header relies on this, with zero meaning that no id
// was found. The type must be exactly kUint32, and the window must not be null.
bool ReadUint32Param(cIVXWin* window, uint32_t id, uint32_t& value) {
    cKJAutoRefCount<cIVXVariant> variant;
    if (!window->GetParam(id, variant.AsPPTypeParam()) || variant == nullptr ||
        variant->GetType() != tagKJVariant::kUint32) {
        return false;
    }
    value = variant->AsUint32();
    return true;
}

const tScriptKindRow* RowOfClass(uint32_t clsid) {
    for (const tScriptKindRow& row : sScriptKindTable) {
        if (row.clsid == clsid) {
            return &row;
        }
    }
    return nullptr;
}

const tScriptKindRow* RowOfInterface(uint32_t iid) {
    for (const tScriptKindRow& row : sScriptKindTable) {
        if (row.iid == iid) {
            return &row;
        }
    }
    return nullptr;
}

} // namespace

// Works byte by byte on a zero-terminated text and appends to what the string already holds, so
// callers can escape straight into the tag they are building.
void EscapeScriptText(const char* text, cIVXString& escaped) {
    for (const char* c = text; *c != 0; ++c) {
        switch (*c) {
        case '&':
            escaped.Append("&amp;", 5);
            break;
        case '<':
            escaped.Append("&lt;", 4);
            break;
        case '>':
            escaped.Append("&gt;", 4);
            break;
        case '\'':
            escaped.Append("&apos;", 6);
            break;
        case '"':
            escaped.Append("&quot;", 6);
            break;
        default:
            escaped.Append(c, 1);
            break;
        }
    }
}

void AppendScriptRGB(cIVXString& text, const char* name, uint32_t red, uint32_t green, uint32_t blue) {
    ItemBuilder(text).Text(name).Text("=").Colour(red, green, blue).Text(" ");
}

// The two colours stand side by side without a separator, as in "name=(1,2,3)(4,5,6) ".
void AppendScriptRGB2(cIVXString& text, const char* name, const tScriptRGB& first, const tScriptRGB& second) {
    ItemBuilder(text)
        .Text(name)
        .Text("=")
        .Colour(first.red, first.green, first.blue)
        .Colour(second.red, second.green, second.blue)
        .Text(" ");
}

// The array reference fixes the count at four at compile time; an array of another size is not
// accepted.
void AppendScriptRGB4(cIVXString& text, const char* name, const tScriptRGB (&colours)[4]) {
    text.Append(name, static_cast<uint32_t>(std::strlen(name)));
    text.Append("=", 1);
    for (const tScriptRGB& colour : colours) {
        AppendFormatted(text, "(%u,%u,%u)", colour.red & 0xFF, colour.green & 0xFF, colour.blue & 0xFF);
    }
    text.Append(" ", 1);
}

void AppendScriptInt(cIVXString& text, const char* name, int32_t value) {
    ItemBuilder(text).Text(name).Text("=").Decimal(value).Text(" ");
}

// Padded to eight digits: 0x1F is written as 0x0000001f.
void AppendScriptHex(cIVXString& text, const char* name, uint32_t value) {
    AppendFormatted(text, "%s=0x%08x ", name, value);
}

void AppendScriptIDPair(cIVXString& text, const char* name, uint32_t group, uint32_t instance) {
    AppendFormatted(text, "%s={%08x,%08x} ", name, group, instance);
}

// The key's fourth field, the resource number, is not written, so keys that differ only there give
// the same text.
void AppendScriptKey(cIVXString& text, const char* name, const cVXPersistResourceKey& key) {
    AppendFormatted(text, "%s={%08x,%08x,%08x} ", name, key.type, key.group, key.instance);
}

void AppendScriptPair(cIVXString& text, const char* name, int32_t first, int32_t second) {
    ItemBuilder(text).Text(name).Text("=(").Decimal(first).Text(",").Decimal(second).Text(") ");
}

void AppendScriptRect(cIVXString& text, const char* name, int32_t left, int32_t top, int32_t right,
                      int32_t bottom) {
    ItemBuilder(text)
        .Text(name)
        .Text("=(")
        .Decimal(left)
        .Text(",")
        .Decimal(top)
        .Text(",")
        .Decimal(right)
        .Text(",")
        .Decimal(bottom)
        .Text(") ");
}

// The word goes in bare, with neither quotes nor escaping; free text belongs in
// AppendScriptQuoted.
void AppendScriptWord(cIVXString& text, const char* name, const char* word) {
    // The flag words make up most items of a tag.
    ItemBuilder(text).Text(name).Text("=").Text(word).Text(" ");
}

void AppendScriptYesNo(cIVXString& text, const char* name, bool flag) {
    AppendScriptWord(text, name, flag ? "yes" : "no");
}

void AppendScriptYesNoIfChanged(cIVXString& text, const char* name, bool flag, bool defaultFlag) {
    if (flag != defaultFlag) {
        AppendScriptYesNo(text, name, flag);
    }
}

void AppendScriptQuoted(cIVXString& text, const char* name, const char* value) {
    text.Append(name, static_cast<uint32_t>(std::strlen(name)));
    text.Append("=\"", 2);
    // Double quotes inside the value become entities, so they cannot end the quoted item early.
    EscapeScriptText(value, text);
    text.Append("\" ", 2);
}

void AppendScriptRaw(cIVXString& text, const char* raw) {
    text.Append(raw, static_cast<uint32_t>(std::strlen(raw)));
    text.Append(" ", 1);
}

void AppendScriptOption(cIVXString& text, const char* name, uint32_t number, const char* label,
                        uint32_t value, uint32_t group, uint32_t instance, int32_t left, int32_t top,
                        int32_t right, int32_t bottom) {
    text.Append(name, static_cast<uint32_t>(std::strlen(name)));
    AppendFormatted(text, "=\"%u:", number);
    EscapeScriptText(label, text);
    // Both halves of the image key must be nonzero. With only one set, the key and the rectangle
    // are both left out and two colons close the item: number 2, label Big and value 5 give
    // "2:Big:5::".
    if (group != 0 && instance != 0) {
        AppendFormatted(text, ":%u:{%08x,%08x}:(%d,%d,%d,%d)\" ", value, group, instance, left, top, right,
                        bottom);
    } else {
        AppendFormatted(text, ":%u::\" ", value);
    }
}

void AppendScriptOptionPos(cIVXString& text, const char* name, uint32_t number, int32_t x, int32_t y) {
    AppendFormatted(text, "%s=\"%u:(%d,%d)\" ", name, number, x, y);
}

void AppendScriptFlagTable(cIVXString& text, uint32_t flags, uint32_t defaultFlags,
                           const tScriptFlagRow* table) {
    for (const tScriptFlagRow* row = table; row->word != nullptr; ++row) {
        // The exclusive or leaves the bits that differ from the defaults. With flags 5 and
        // defaults 4, a row of mask 1 is written as yes, while a row of mask 4 is skipped unless
        // it is always written. For a mask of several bits, one differing bit is enough to write
        // the row and one set bit is enough for yes.
        if (row->alwaysWrite || ((flags ^ defaultFlags) & row->mask) != 0) {
            AppendScriptYesNo(text, row->word, (flags & row->mask) != 0);
        }
    }
}

// When it returns false the text has not been touched. As an example, a true bool under id
// 0x03000010 becomes "0x03000010,bool,1".
bool FormatScriptWinParam(uint32_t id, const cIVXVariant& value, cKJString& text) {
    if (id < 0x03000000 || id > 0x0300FFFF) {
        return false;
    }
    switch (value.GetType()) {
    case tagKJVariant::kBool:
        text.Sprintf("0x%08x,bool,%d", id, value.AsBool() ? 1 : 0);
        return true;
    case tagKJVariant::kUint8:
        text.Sprintf("0x%08x,uint8,%u", id, value.AsUint8());
        return true;
    case tagKJVariant::kSint8:
        text.Sprintf("0x%08x,sint8,%d", id, value.AsSint8());
        return true;
    case tagKJVariant::kUint16:
        text.Sprintf("0x%08x,uint16,%u", id, value.AsUint16());
        return true;
    case tagKJVariant::kSint16:
        text.Sprintf("0x%08x,sint16,%d", id, value.AsSint16());
        return true;
    case tagKJVariant::kUint32:
        text.Sprintf("0x%08x,uint32,%u", id, value.AsUint32());
        return true;
    case tagKJVariant::kSint32:
        text.Sprintf("0x%08x,sint32,%d", id, value.AsSint32());
        return true;
    case tagKJVariant::kUint64:
        text.Sprintf("0x%08x,uint64,%" PRIu64, id, value.GetValUint64());
        return true;
    case tagKJVariant::kSint64:
        text.Sprintf("0x%08x,sint64,%" PRId64, id, value.GetValSint64());
        return true;
    case tagKJVariant::kFloat32:
        text.Sprintf("0x%08x,float32,%f", id, static_cast<double>(value.GetValFloat32()));
        return true;
    case tagKJVariant::kFloat64:
        text.Sprintf("0x%08x,float64,%f", id, value.GetValFloat64());
        return true;
    case tagKJVariant::kText: {
        // The copy is bounded by the variant's count and supplies the terminator that %s needs. A
        // zero byte inside the text would end the output there.
        const std::string body(value.RefKJChar(), value.RefKJChar() + value.GetCount());
        text.Sprintf("0x%08x,string,%s", id, body.c_str());
        return true;
    }
    default:
        return false;
    }
}

// Parameters without a text form are passed over silently, and the result is true for them too.
bool ScriptFragmentWinParam(cIVXWin*, uint32_t id, cIVXVariant* value, cIVXVariant* context) {
    cKJString item;
    if (value != nullptr && context != nullptr && FormatScriptWinParam(id, *value, item)) {
        // The context carries an untyped pointer, so whoever starts the enumeration must have
        // stored it as a cIVXString pointer exactly.
        auto* text = static_cast<cIVXString*>(context->GetValVoidPtr());
        AppendScriptQuoted(*text, "wparam", item.ToChar());
    }
    return true;
}

// Ids stored as window parameters take precedence over probing. Class and interface are looked up
// separately afterwards, so a tag may name one by word and give the other as a number.
uint32_t ScriptFragmentHeader(cIVXWin* window, cIVXString& text) {
    uint32_t clsid = 0;
    uint32_t iid = 0;
    ReadUint32Param(window, kScriptClassIDParam, clsid);
    ReadUint32Param(window, kScriptInterfaceIDParam, iid);
    // Probing fills in only what is still zero, and stops at the first answer because the rows
    // hold nonzero ids. A window that stores its class id but no interface id keeps that class and
    // takes the interface of the first row it answers. The holder releases the probed interface at
    // the end of each pass.
    for (uint32_t row = 0; row < kScriptKindRows && (clsid == 0 || iid == 0); ++row) {
        cKJAutoRefCount<cIVXUnknown> answer;
        if (window->QueryInterface(sScriptKindTable[row].iid, answer.AsPPVoidParam())) {
            clsid = clsid != 0 ? clsid : sScriptKindTable[row].clsid;
            iid = iid != 0 ? iid : sScriptKindTable[row].iid;
        }
    }
    // If either id is still unknown, both are replaced, so a stored class is not paired with the
    // plain window's interface.
    if (clsid == 0 || iid == 0) {
        iid = kWindowIID;
        clsid = kPlainWindowCLSID;
    }
    const tScriptKindRow* classRow = RowOfClass(clsid);
    const tScriptKindRow* interfaceRow = RowOfInterface(iid);
    if (classRow != nullptr) {
        AppendScriptWord(text, "clsid", classRow->classWord);
    } else {
        // An id with no row is written as a number, so the tag still records it: 0x1234 gives
        // clsid=0x00001234.
        AppendFormatted(text, "clsid=0x%08lx ", static_cast<unsigned long>(clsid));
    }
    if (interfaceRow != nullptr) {
        // The interface word is the class word behind an I: the row of VXWinText gives
        // iid=IVXWinText.
        text.Append("iid=I", 5);
        text.Append(interfaceRow->classWord, static_cast<uint32_t>(std::strlen(interfaceRow->classWord)));
        text.Append(" ", 1);
    } else {
        AppendFormatted(text, "iid=0x%08lx ", static_cast<unsigned long>(iid));
    }
    return iid;
}

bool ScriptFragmentLegacy(cIVXWin* window, cIVXString& text) {
    text.Append("<LEGACY ", 8);
    const uint32_t iid = ScriptFragmentHeader(window, text);
    ScriptFragmentVXWinCommon(window, text);
    // The bound leaves out the custom and plain rows, which have no items of their own. A row
    // whose writer is null is skipped, and the tag then holds just the header and the common
    // items.
    for (uint32_t row = 0; row < 20; ++row) {
        if (sScriptKindTable[row].iid != iid || sScriptKindTable[row].writer == nullptr) {
            continue;
        }
        void* kind = nullptr;
        // A successful query hands over a reference, which is released once the writer returns; a
        // writer must not keep the pointer without taking its own. If the query fails, the kind's
        // items are missing but the tag is still closed.
        if (window->QueryInterface(iid, &kind)) {
            sScriptKindTable[row].writer(kind, text);
            static_cast<cIVXUnknown*>(kind)->Release();
        }
        break;
    }
    text.Append(">\n", 2);
    return true;
}

bool GetWinScriptKeyParam(cIVXWin* window, uint32_t& group, uint32_t& instance, uint32_t n) {
    return GetWinScriptIDPairParam(window, kScriptKeyParamBase + n, group, instance);
}

// The two words are read into locals first, so group and instance keep their old values on every
// failure.
bool GetWinScriptIDPairParam(cIVXWin* window, uint32_t id, uint32_t& group, uint32_t& instance) {
    cKJAutoRefCount<cIVXVariant> value;
    if (window == nullptr || !window->GetParam(id, value.AsPPTypeParam()) || value == nullptr ||
        !tagKJVariant::IsArray(value->GetType()) || value->GetCount() < 8) {
        return false;
    }
    uint32_t words[2] = {};
    uint32_t length = sizeof(words);
    // The length goes in as the room available and is compared afterwards, so a copy that reports
    // another size is rejected.
    if (!value->GetValVoid(words, length) || length != sizeof(words)) {
        return false;
    }
    group = words[0];
    instance = words[1];
    return true;
}

// A number is looked up as a system font id, and a text is taken from the variant itself. Other
// types return false and leave the text alone.
bool GetWinScriptFontText(cIVXWin* window, cIVXString& text, uint32_t n) {
    cKJAutoRefCount<cIVXVariant> value;
    if (window == nullptr || !window->GetParam(kScriptValueParamBase + n, value.AsPPTypeParam()) ||
        value == nullptr) {
        return false;
    }
    if (value->GetType() == tagKJVariant::kUint32) {
        cIVXWinCtrlMgr* manager = KJ::WCM();
        cIVXFont* font = manager != nullptr ? manager->SystemFont(value->AsUint32()) : nullptr;
        text.FromChar("");
        if (font != nullptr) {
            font->GetName(text);
            return true;
        }
        // Without a manager or a matching font the id itself is written as a signed decimal, so
        // 0xFFFFFFFF appears as -1; this still counts as success.
        AppendFormatted(text, "%d", static_cast<int32_t>(value->AsUint32()));
        return true;
    }
    if (value->GetType() == tagKJVariant::kText) {
        text.FromChar("");
        return value->GetValString(text, 0, ',');
    }
    return false;
}

// Unlike GetWinScriptFontText, this takes the id directly and falls back to eight hexadecimal
// digits.
bool GetScriptFontStyleText(uint32_t fontId, cIVXString& text) {
    cIVXWinCtrlMgr* manager = KJ::WCM();
    cIVXFont* font = manager != nullptr ? manager->SystemFont(fontId) : nullptr;
    if (font != nullptr) {
        text.FromChar("");
        font->GetName(text);
        return true;
    }
    // The default id without a font is the one case that returns false, and the text is then
    // unchanged. Another unknown id still gives the caller something to write.
    if (fontId == kDefaultFontID) {
        return false;
    }
    text.FromChar("");
    AppendFormatted(text, "0x%08x", fontId);
    return true;
}
