// The common window properties: their words, the reader of both passes and the common writer.
#include <cstdlib>
#include <cstring>
#include <string>

#include "framework/KJAutoRefCount.h"
#include "text/KJVariant.h"
#include "ui/scripts/VXLegacyControl.h"
#include "ui/scripts/VXScriptCommentList.h"
#include "ui/scripts/VXScriptProperties.h"
#include "ui/scripts/VXUIScriptUtils.h"
#include "ui/scripts/VXUIScriptWriter.h"

namespace {

// Handles the properties shared by script windows: it registers their words, applies them in two
// passes and writes them back as text. The first pass sets default flags, then lets the script
// override them, and goes on to position, colour, caption and comments; the second applies the
// remaining flags and the typed window parameters. What a window cannot report itself, such as the
// caption's resource key and the comment texts, is stored as window parameters, where the writer
// finds it. The tables of words serve both directions, so their order and ids tie the vocabulary,
// the passes and the writer together.
constexpr uint32_t kStringType = 0x2026960B;
constexpr uint32_t kCaptionKeyParam = 0x0B31771A;
constexpr uint32_t kCaptionIdsParam = 0x3ACA6906;

// The eight comment words take kComments + 0 to kComments + 7, that is 0x108 to 0x10F, so the next
// free id is 0x110, used by kWParam. No new id may be placed in between.
enum : uint32_t {
    kId = 0x100,
    kArea = 0x101,
    kPos = 0x102,
    kSize = 0x103,
    kFillColor = 0x104,
    kCaption = 0x105,
    kCaptionRes = 0x106,
    kTransparent = 0x107,
    kComments = 0x108,
    kWParam = 0x110,
};

// A flag of 0 marks a word that has no window flag behind it; the writer answers "no" for such a
// word without asking the window.
struct FlagWord {
    const char* word;
    uint32_t id;
    uint32_t flag;
};

// Word, property id and window flag, in the order the vocabulary adds them.
constexpr FlagWord kFlagWords[] = {
    {"winflag_visible", 0xF01A, 0x1},
    {"winflag_enabled", 0xF01B, 0x2},
    {"winflag_moveable", 0xF01C, 0x100},
    {"winflag_sizeable", 0xF01D, 0},
    {"winflag_sortable", 0xF01E, 0x800},
    {"winflag_pbuff", 0xF01F, 0x10000},
    {"winflag_pbufftrans", 0xF020, 0x20000},
    {"winflag_pbufferase", 0xF021, 0x40000},
    {"winflag_pbuffvid", 0xF022, 0},
    {"winflag_alphablend", 0xF026, 0x4},
    {"winflag_premulalpha", 0xF027, 0x40},
    {"winflag_mousetrans", 0xF023, 0x80000},
    {"winflag_ignoremouse", 0xF024, 0x200000},
    {"winflag_acceptfocus", 0xF025, 0x8000},
    {"winflag_delayedplot", 0xF028, 0x8000000},
    {"winflag_container", 0xF029, 0x80},
    {"winflag_fadeeffects", 0xF02A, 0x20},
};

// An id missing from the table falls back to the first row, winflag_visible. The pass lists must
// therefore hold only ids that the table has, or a wrong entry would show or hide the window.
const FlagWord& Flag(uint32_t id) {
    for (const FlagWord& entry : kFlagWords) {
        if (entry.id == id) {
            return entry;
        }
    }
    return kFlagWords[0];
}

constexpr uint32_t kFirstPassFlags[] = {0xF01A, 0xF01C, 0xF01D, 0xF01E, 0xF025, 0xF026,
                                        0xF027, 0xF023, 0xF024, 0xF028, 0xF029, 0xF02A};
// The three winflag_pbuff flags here are switched on by the first pass, so a script can turn them
// off only when this list is applied.
constexpr uint32_t kSecondPassFlags[] = {0xF01B, 0xF01F, 0xF020, 0xF021};

// A word's position gives its id, 0xF000 plus the index, so reordering or inserting changes the
// ids that readers rely on. The 26 words end at 0xF019, directly below the first flag id 0xF01A;
// one more would collide with it.
const char* const kSharedWords[] = {"font",
                                    "bkgcolor",
                                    "forecolor",
                                    "notify",
                                    "gutters",
                                    "style",
                                    "left",
                                    "right",
                                    "center",
                                    "flat",
                                    "normal",
                                    "sunken",
                                    "raised",
                                    "fill",
                                    "nofill",
                                    "colorfontnormal",
                                    "colorfontdisabled",
                                    "colorfonthilited",
                                    "colorfontnormalbkg",
                                    "colorfontdisabledbkg",
                                    "colorfonthilitedbkg",
                                    "align",
                                    "image",
                                    "imagetype",
                                    "imagerect",
                                    "outline"};

// The position serves twice: as the offset from kComments in the vocabulary and as the slot in the
// stored comment list.
const char* const kCommentWords[] = {"comments",    "commentslmd", "commentsrmd", "commentslmu",
                                     "commentsrmu", "commentsmm",  "commentsku",  "commentskd"};

// A flag the script does not mention is left as it stands, which is what lets the defaults set
// beforehand survive.
void ApplyFlags(cIVXWin* window, const cVXScriptPropertyArray& properties, const uint32_t* ids,
                size_t count) {
    for (size_t i = 0; i < count; ++i) {
        uint32_t value = 0;
        if (GetScriptPropertyUint32(properties, ids[i], value)) {
            window->SetFlag(Flag(ids[i]).flag, value != 0);
        }
    }
}

// The holder counts a reference for the length of the call and drops it afterwards, so callers can
// pass a newly created variant and must not use it again.
void StoreParam(cIVXWin* window, uint32_t id, cIVXVariant* value) {
    cKJAutoRefCount<cIVXVariant> holder(value);
    window->SetParam(id, holder);
}

void FirstPass(cIVXWin* window, const cVXScriptPropertyArray& properties) {
    // Defaults come first and the script's flags after them. With "winflag_alphablend" set to yes,
    // 0x4 is cleared here and set again by ApplyFlags; without the word it stays cleared. Flags
    // not listed here, such as 0x100, keep the window's own state.
    window->SetFlag(0x1, true);
    window->SetFlag(0x10000, true);
    window->SetFlag(0x800, false);
    window->SetFlag(0x20000, true);
    window->SetFlag(0x40000, true);
    window->SetFlag(0x4, false);
    window->SetFlag(0x40, false);
    window->SetFlag(0x8000, true);
    ApplyFlags(window, properties, kFirstPassFlags, std::size(kFirstPassFlags));

    uint32_t id = 0;
    if (GetScriptPropertyUint32(properties, kId, id)) {
        window->SetID(id);
    }
    cKJString areaText;
    // An area takes precedence over pos and size. The choice depends on the key being present, so
    // an area that does not scan to four numbers leaves the window's place alone and pos and size
    // are still not consulted.
    if (GetScriptPropertyString(properties, kArea, areaText)) {
        int32_t values[4] = {};
        if (ScanScriptText(areaText.ToChar(), "( %d, %d, %d, %d)", values, 4) == 4) {
            window->SetArea(values[0], values[1], values[2], values[3]);
        }
    } else {
        int32_t x = 0;
        int32_t y = 0;
        if (GetScriptPropertyPair(properties, kPos, x, y)) {
            window->VXWinMoveTo(x, y);
        }
        int32_t width = 0;
        int32_t height = 0;
        if (GetScriptPropertyPair(properties, kSize, width, height)) {
            window->SetSize(width, height);
        }
    }
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    if (GetScriptPropertyRGB(properties, kFillColor, red, green, blue)) {
        window->SetFillColor(red, green, blue);
    }
    cKJString caption;
    if (GetScriptPropertyString(properties, kCaption, caption)) {
        window->SetCaption(caption);
    }
    // Stays zero when there is no captionres, and is stored further down in either case.
    uint32_t ids[2] = {0, 0};
    cKJString captionRes;
    if (GetScriptPropertyString(properties, kCaptionRes, captionRes)) {
        int32_t values[2] = {};
        // The numbers are hexadecimal: "{1a,2b}" gives group 26 and instance 43. If only the first
        // can be read, the instance stays 0.
        const int read = ScanScriptText(captionRes.ToChar(), "{%x,%x}", values, 2);
        for (int i = 0; i < read; ++i) {
            ids[i] = static_cast<uint32_t>(values[i]);
        }
        cKJString loaded;
        // Runs after the plain caption, so a resource string that loads replaces it, while one
        // that does not load leaves the plain caption in place.
        if (LoadScriptString(ids[0], ids[1], loaded)) {
            window->SetCaption(loaded);
        }
        // Stored even when the string did not load, so that the writer can still give the
        // captionres key back.
        nsVXUIScriptUtils::SetResourceKeyParam(window, kCaptionKeyParam,
                                               cVXPersistResourceKey(kStringType, ids[0], ids[1], 0));
    }
    cKJVariant* pair = new cKJVariant();
    pair->SetValVoid(ids, sizeof(ids));
    StoreParam(window, kCaptionIdsParam, pair);
    // Presence alone counts; the value is not read. The second pass can still clear this flag
    // through winflag_pbufftrans.
    if (HasScriptProperty(properties, kTransparent)) {
        window->SetFlag(0x20000, true);
    }
    cKJAutoRefCount<cVXScriptCommentList> comments(new cVXScriptCommentList());
    // All eight slots are filled, with an empty text for a word the script lacks, so that slot i
    // keeps matching word i when the list is written.
    for (uint32_t i = 0; i < 8; ++i) {
        cKJString text;
        GetScriptPropertyString(properties, kComments + i, text);
        comments->Object().push_back(text);
    }
    StoreParam(window, cVXScriptCommentList::kParamID, new cKJVariant(static_cast<cIVXUnknown*>(comments)));
}

void SecondPass(cIVXWin* window, const cVXScriptPropertyArray& properties) {
    ApplyFlags(window, properties, kSecondPassFlags, std::size(kSecondPassFlags));
    // The wparam key may be repeated, one parameter to an entry, so every property is visited. An
    // entry whose text cannot be turned into a typed parameter is skipped and the rest are still
    // applied.
    for (const auto& [id, value] : properties) {
        if (id != kWParam || value == nullptr || value->GetType() != tagKJVariant::kText) {
            continue;
        }
        const std::string text(value->RefKJChar(), value->RefKJChar() + value->GetCount());
        uint32_t paramId = 0;
        cKJAutoRefCount<cIVXVariant> typed;
        if (MakeScriptTypedParam(text, paramId, typed)) {
            window->SetParam(paramId, typed);
        }
    }
}

} // namespace

void cVXLegacyControl::ControlVocabularyVXWinCommon(cIVXScriptVocab* vocabulary) {
    static const struct {
        const char* word;
        uint32_t value;
    } kWords[] = {{"clsid", 0xFFFFFFFF},
                  {"iid", 0xFFFFFFFE},
                  {"yes", 1},
                  {"true", 1},
                  {"no", 0},
                  {"false", 0},
                  {"on", 1},
                  {"off", 0},
                  {"VXWin", 0xE2BA00EE},
                  {"id", kId},
                  {"area", kArea},
                  {"pos", kPos},
                  {"size", kSize},
                  {"fillcolor", kFillColor},
                  {"caption", kCaption},
                  {"captionres", kCaptionRes},
                  {"transparent", kTransparent}};
    // Several words share a value: yes, true and on all become 1, and no, false and off become 0,
    // so the readers compare numbers and never see the spelling.
    for (const auto& entry : kWords) {
        vocabulary->AddTranslation(entry.word, entry.value);
    }
    for (uint32_t i = 0; i < std::size(kSharedWords); ++i) {
        // For example, "gutters" at index 4 becomes 0xF004.
        vocabulary->AddTranslation(kSharedWords[i], 0xF000 + i);
    }
    for (uint32_t i = 0; i < std::size(kCommentWords); ++i) {
        vocabulary->AddTranslation(kCommentWords[i], kComments + i);
    }
    for (const FlagWord& entry : kFlagWords) {
        vocabulary->AddTranslation(entry.word, entry.id);
    }
    vocabulary->AddTranslation("wparam", kWParam);
}

bool cVXLegacyControl::InterpretPropertiesVXWinCommon(cIVXWin* window,
                                                      const cVXScriptPropertyArray& properties, bool first) {
    if (window == nullptr) {
        return false;
    }
    if (first) {
        FirstPass(window, properties);
    } else {
        SecondPass(window, properties);
    }
    return true;
}

// The window is used at once without a null test, so the caller must pass a valid one.
bool ScriptFragmentVXWinCommon(cIVXWin* window, cIVXString& text) {
    if (window->GetID() != 0) {
        AppendScriptHex(text, "id", window->GetID());
    }
    // The position is written as an area, never as pos and size, which suits the reader's
    // preference for area.
    AppendScriptRect(text, "area", window->GetL(), window->GetT(), window->GetR(), window->GetB());
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    window->GetFillColor(red, green, blue);
    AppendScriptRGB(text, "fillcolor", red, green, blue);
    if (window->GetCaption().Strlen() != 0) {
        AppendScriptQuoted(text, "caption", window->GetCaption().ToChar());
    }
    cVXPersistResourceKey key;
    // A key with both numbers zero is what a captionres that did not scan leaves behind, and it is
    // not written.
    if (nsVXUIScriptUtils::GetResourceKeyParam(window, kCaptionKeyParam, key) &&
        (key.group != 0 || key.instance != 0)) {
        AppendScriptIDPair(text, "captionres", key.group, key.instance);
    }
    cKJAutoRefCount<cIVXVariant> commentValue;
    cKJAutoRefCount<cVXScriptCommentList> comments;
    // The order of the tests matters: the parameter must exist and hold a value before that value
    // can be asked for the comment list.
    if (window->GetParam(cVXScriptCommentList::kParamID, commentValue.AsPPTypeParam()) &&
        commentValue != nullptr &&
        commentValue->GetValUnknown(cVXScriptCommentList::kIID, comments.AsPPVoidParam())) {
        const auto& list = comments->Object();
        // Bounded by both lengths, as the list comes from a window parameter and the word table
        // has only eight entries.
        for (size_t i = 0; i < list.size() && i < std::size(kCommentWords); ++i) {
            if (list[i].Strlen() != 0) {
                AppendScriptQuoted(text, kCommentWords[i], list[i].ToChar());
            }
        }
    }
    // Carries the address of the output text through the enumeration, so that the callback can
    // append each parameter to the same text.
    cKJVariant context(static_cast<const void*>(&text));
    window->EnumParams(&ScriptFragmentWinParam, &context);
    // These words are written as yes or no whatever the state, since several of them are on by
    // default when read. Entries are picked by table position, so moving a row in kFlagWords
    // changes what is written here; index 13 before 11 puts winflag_acceptfocus ahead of
    // winflag_mousetrans.
    static const FlagWord* const kAlways[] = {
        &kFlagWords[0], &kFlagWords[1], &kFlagWords[2], &kFlagWords[3],  &kFlagWords[4],  &kFlagWords[5],
        &kFlagWords[6], &kFlagWords[7], &kFlagWords[9], &kFlagWords[13], &kFlagWords[11], &kFlagWords[12]};
    for (const FlagWord* entry : kAlways) {
        AppendScriptYesNo(text, entry->word, entry->flag != 0 && window->GetFlag(entry->flag));
    }
    // Written only when set. For winflag_premulalpha the omission reads back as off, because the
    // first pass clears 0x40; the other three are then left as the new window has them.
    static const FlagWord* const kWhenSet[] = {&kFlagWords[10], &kFlagWords[14], &kFlagWords[15],
                                               &kFlagWords[16]};
    for (const FlagWord* entry : kWhenSet) {
        if (window->GetFlag(entry->flag)) {
            AppendScriptYesNo(text, entry->word, true);
        }
    }
    return true;
}
