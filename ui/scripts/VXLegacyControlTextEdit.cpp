// The text editor's words, reader and writer.
#include <iterator>

#include "draw/VXBuffer.h"
#include "framework/KJAutoRefCount.h"
#include "ui/controls/VXWinTextEdit.h"
#include "ui/scripts/VXLegacyControl.h"
#include "ui/scripts/VXScriptProperties.h"
#include "ui/scripts/VXUIScriptUtils.h"
#include "ui/scripts/VXUIScriptWriter.h"
#include "ui/scripts/internal/VXScriptTextKinds.h"

using namespace nsVXScriptTextKinds;

namespace {

// Adds the text editor's words to the vocabulary, applies script properties to an editor and
// writes the editor's state back as script text. The first pass sets flags, font, colours, limits,
// caret and scroll bar images; the second handles autofit alone. Tables drive most of the work:
// one for the words, a pair for the flags, one for the font colours and one for the two scroll
// bars. The keys of the scroll bar images are kept as window parameters, and the writer takes them
// from there, while the image areas come from the editor.
constexpr uint32_t kTextEditCLSID = 0x231A1C58;
constexpr uint32_t kImageType = 0x856DDBAC;
// The flag writer gets this as the editor's default state. In terms of the tables below it has the
// first nine flags (0x1FF) and "enableclipboard" (0x1000) on; "singleline", the three notify flags
// and "passwordmode" are off.
constexpr uint32_t kDefaultFlags = 0x11FF;
// ReadScrollImage stores the full resource key of each image under these two window parameters,
// and the writer looks them up again.
constexpr uint32_t kHScrollImageKeyParam = 0x8B4BFEFC;
constexpr uint32_t kVScrollImageKeyParam = 0x8B4BFEFD;

// These are the ids that properties carry after the vocabulary has translated a word. They are
// unrelated to the editor's flag bits; kFlagReadTable makes that link, for example from
// kSingleLine (1030) to 0x200.
enum : uint32_t {
    kCaretVisible = 1027,
    kAllowInsert = 1028,
    kAllowUndo = 1029,
    kSingleLine = 1030,
    kCaretColor = 1031,
    kMaxText = 1033,
    kMaxGlyphs = 1034,
    kOverwrite = 1037,
    kInsertIndex = 1038,
    kInsertPos = 1039,
    kCaretPeriod = 1040,
    kMaxUndo = 1041,
    kVScrollImage = 1042,
    kVScrollImageRect = 1043,
    kHScrollImage = 1044,
    kHScrollImageRect = 1045,
    kNotifyOnReturn = 1046,
    kNotifyOnChange = 1047,
    kNotifyOnLostFocus = 1048,
    kEnableClipboard = 1049,
    kPasswordMode = 1050,
};

// The words after the two class words, in the order they are added.
constexpr struct {
    // The writer repeats several of these words as literals, including the capital R in
    // "hscrollimageRect", so a changed spelling has to be changed there too.
    const char* word;
    uint32_t id;
} kWords[] = {{"editable", kEditable},
              {"hscrollbar", kHScrollBar},
              {"vscrollbar", kVScrollBar},
              {"caretvisible", kCaretVisible},
              {"allowinsert", kAllowInsert},
              {"allowundo", kAllowUndo},
              {"singleline", kSingleLine},
              {"caretcolor", kCaretColor},
              {"highlightcolor", kHighlightColor},
              {"maxtext", kMaxText},
              {"maxglyphs", kMaxGlyphs},
              {"initvalue", kInitValue},
              {"outlinecolor", kOutlineColor},
              {"overwrite", kOverwrite},
              {"insertindex", kInsertIndex},
              {"insertpos", kInsertPos},
              {"caretperiod", kCaretPeriod},
              {"maxundo", kMaxUndo},
              {"hscrollimage", kHScrollImage},
              {"hscrollimageRect", kHScrollImageRect},
              {"vscrollimage", kVScrollImage},
              {"vscrollimageRect", kVScrollImageRect},
              {"notifyonreturn", kNotifyOnReturn},
              {"notifyonchange", kNotifyOnChange},
              {"notifyonlostfocus", kNotifyOnLostFocus},
              {"enableclipboard", kEnableClipboard},
              {"passwordmode", kPasswordMode}};

// The flag table the reader and the writer walk; the first ten rows are always written.
constexpr tScriptFlagEntry kFlagReadTable[] = {{kEditable, 0x1},
                                               {kWrapped, 0x2},
                                               {kHScrollBar, 0x4},
                                               {kVScrollBar, 0x8},
                                               {kOutline, 0x10},
                                               {kOpaque, 0x20},
                                               {kCaretVisible, 0x40},
                                               {kAllowInsert, 0x80},
                                               {kAllowUndo, 0x100},
                                               {kSingleLine, 0x200},
                                               {kNotifyOnReturn, 0x400},
                                               {kNotifyOnChange, 0x800},
                                               {kNotifyOnLostFocus, 0x8000},
                                               {kEnableClipboard, 0x1000},
                                               {kPasswordMode, 0x2000},
                                               {0, 0}};
// Each row holds the editor's bit, the word, and whether the row is always written. The bits must
// agree with those in kFlagReadTable, or a flag would be written under one word and read back as
// another. The row with the null word closes the table, as the zero row does in the reader's, so
// new rows go before it.
constexpr tScriptFlagRow kFlagWriteTable[] = {{0x1, "editable", true},
                                              {0x2, "wrapped", true},
                                              {0x4, "hscrollbar", true},
                                              {0x8, "vscrollbar", true},
                                              {0x10, "outline", true},
                                              {0x20, "opaque", true},
                                              {0x40, "caretvisible", true},
                                              {0x80, "allowinsert", true},
                                              {0x100, "allowundo", true},
                                              {0x200, "singleline", true},
                                              {0x400, "notifyonreturn", false},
                                              {0x800, "notifyonchange", false},
                                              {0x8000, "notifyonlostfocus", false},
                                              {0x1000, "enableclipboard", false},
                                              {0x2000, "passwordmode", false},
                                              {0, nullptr, false}};

// The six colour words in the order the reader applies them, with their colour indexes.
constexpr struct {
    // The writer puts this word in the text; the reader goes by the id in the next field, so both
    // must describe the same colour.
    const char* word;
    uint32_t id;
    cIVXWinTextEdit::ColorIndex index;
} kColors[] = {
    {"colorfontnormal", kColorFontNormal, cIVXWinTextEdit::kColorText},
    {"colorfontdisabled", kColorFontDisabled, cIVXWinTextEdit::kColorTextDisabled},
    {"colorfonthilited", kColorFontHilited, cIVXWinTextEdit::kColorTextHighlighted},
    {"colorfontnormalbkg", kColorFontNormalBkg, cIVXWinTextEdit::kColorTextBackground},
    {"colorfontdisabledbkg", kColorFontDisabledBkg, cIVXWinTextEdit::kColorTextDisabledBackground},
    {"colorfonthilitedbkg", kColorFontHilitedBkg, cIVXWinTextEdit::kColorTextHighlightedBackground}};

// Describes one scroll bar's image, so that a single function can read either bar.
struct ScrollImage {
    uint32_t keyId;
    uint32_t rectId;
    // The window parameter for the full resource key, from which the writer restores the image
    // word.
    uint32_t keyParam;
    // The slot handed to SetWinScriptKeyParam: 0 for the horizontal bar and 1 for the vertical
    // one, so that the two keys do not overwrite each other.
    uint32_t index;
    bool horizontal;
};
// Horizontal comes first. The writer's two word lists are indexed alongside this table and have to
// keep the same order.
constexpr ScrollImage kScrollImages[] = {{kHScrollImage, kHScrollImageRect, kHScrollImageKeyParam, 0, true},
                                         {kVScrollImage, kVScrollImageRect, kVScrollImageKeyParam, 1, false}};

// Loads the image named by the key, gives it to the matching scroll bar and records the key on the
// window. Without a key nothing happens, even if the script gives an area.
void ReadScrollImage(cIVXWin* window, cIVXWinTextEdit* editor, const cVXScriptPropertyArray& properties,
                     const ScrollImage& image) {
    uint32_t group = 0;
    uint32_t instance = 0;
    if (!GetScriptPropertyKeyPair(properties, image.keyId, group, instance)) {
        return;
    }
    // Takes over the reference that the loader hands to its caller, and releases it at the end of
    // the function.
    cKJAutoRefCount<cIVXBuffer> buffer;
    *buffer.AsPPTypeParam() = LoadScriptImageByID(group, instance);
    if (buffer != nullptr) {
        // Starts as all zeros, which is what the editor class receives when the script names no
        // area.
        cKJRect area{0, 0, 0, 0};
        GetScriptPropertyRect(properties, image.rectId, area);
        // The area is the editor class's; through the interface alone the whole image is taken.
        auto* concrete = dynamic_cast<cVXWinTextEdit*>(editor);
        // The concrete class is tried first because its setters take the area. The second branch
        // is reached with a concrete editor only for the vertical bar, and the last two serve an
        // editor known through its interface alone.
        if (concrete != nullptr && image.horizontal) {
            concrete->SetScrollBarImageHorizontal(buffer, area);
        } else if (concrete != nullptr) {
            concrete->SetScrollBarImageVertical(buffer, area);
        } else if (image.horizontal) {
            editor->SetScrollBarImageHorizontal(buffer);
        } else {
            editor->SetScrollBarImageVertical(buffer);
        }
    }
    // Kept whether or not the image loaded, so that the writer gives the key back.
    nsVXUIScriptUtils::SetResourceKeyParam(window, image.keyParam,
                                           cVXPersistResourceKey(kImageType, group, instance, 0));
    // Records the same group and instance a second time, as a plain pair in the numbered script
    // key slot.
    SetWinScriptKeyParam(window, group, instance, image.index);
}

// Applies what the script names and leaves the rest of the editor alone. The order matters where
// two words touch the same state, as with the insertion index and position further down.
void FirstPass(cIVXWin* window, cIVXWinTextEdit* editor, const cVXScriptPropertyArray& properties) {
    // The reader starts from the editor's present flags, so a bit whose word is missing keeps its
    // state. From 0x11FF, turning "singleline" on gives 0x13FF.
    uint32_t flags = editor->GetFlags();
    GetScriptPropertyFlags(kFlagReadTable, properties, flags);
    editor->SetFlags(static_cast<int32_t>(flags));
    ReadScriptFont(window, properties, [editor](uint32_t fontId) { editor->SetFontStyle(fontId); });
    uint32_t native = 0;
    for (const auto& colour : kColors) {
        if (GetScriptPropertyNative(properties, colour.id, native)) {
            editor->SetFontColor(colour.index, native);
        }
    }
    if (GetScriptPropertyNative(properties, kCaretColor, native)) {
        editor->SetCaretColor(native);
    }
    if (GetScriptPropertyNative(properties, kHighlightColor, native)) {
        editor->SetHighlightFillColor(native);
    }
    // The outline's use and its colour are set in one call, so both properties are needed here. A
    // colour without "outline", or with "outline" off, stores the colour with the outline unused.
    // "outline" without a colour does not get this far and acts through the flag table alone.
    if (GetScriptPropertyNative(properties, kOutlineColor, native)) {
        uint32_t outline = 0;
        editor->SetOutlineUse(GetScriptPropertyUint32(properties, kOutline, outline) && outline != 0, native);
    }
    uint32_t value = 0;
    if (GetScriptPropertyUint32(properties, kMaxText, value)) {
        editor->SetMaximumTextToAllow(value);
    }
    if (GetScriptPropertyUint32(properties, kMaxGlyphs, value)) {
        editor->SetMaximumGlyphsToAllow(value);
    }
    int32_t first = 0;
    int32_t second = 0;
    // One pair supplies both gutters: its first number is the horizontal one, its second the
    // vertical one.
    if (GetScriptPropertyPair(properties, kGutters, first, second)) {
        editor->SetTextGutterX(static_cast<uint32_t>(first));
        editor->SetTextGutterY(static_cast<uint32_t>(second));
    }
    if (GetScriptPropertyUint32(properties, kOverwrite, value)) {
        // The script word is the opposite of the editor's setting: "overwrite" on means insert
        // mode off.
        editor->SetInsertMode(value == 0);
    }
    if (GetScriptPropertyUint32(properties, kInsertIndex, value)) {
        editor->SetInsertionIndex(value);
    }
    // Applied after the insertion index, so if a script gives both, the line and column have the
    // last word.
    if (GetScriptPropertyPair(properties, kInsertPos, first, second)) {
        editor->SetInsertionLineAndColumn(static_cast<uint32_t>(first), static_cast<uint32_t>(second));
    }
    if (GetScriptPropertyUint32(properties, kCaretPeriod, value)) {
        editor->SetCaretPeriod(value);
    }
    if (GetScriptPropertyUint32(properties, kMaxUndo, value)) {
        editor->SetMaxUndoLevelCount(value);
    }
    for (const ScrollImage& image : kScrollImages) {
        ReadScrollImage(window, editor, properties, image);
    }
}

// The scroll bar's image area, when the editor has an image there.
bool ScrollImageArea(cIVXWinTextEdit* editor, bool horizontal, cKJRect& area) {
    // The concrete editor reports both whether there is an image and which area of it is used. The
    // image pointer is there because the getters ask for it; its value is not used here.
    if (auto* concrete = dynamic_cast<cVXWinTextEdit*>(editor)) {
        cIVXBuffer* image = nullptr;
        return horizontal ? concrete->GetScrollBarImageHorizontal(image, area)
                          : concrete->GetScrollBarImageVertical(image, area);
    }
    // The interface does not tell the area, so a zero rectangle stands in for it and the result
    // depends only on whether an image is set.
    area = cKJRect{0, 0, 0, 0};
    return (horizontal ? editor->GetScrollBarImageHorizontal() : editor->GetScrollBarImageVertical()) !=
           nullptr;
}

} // namespace

// Registers the class word and the interface word, links both ids to the interpreting method, and
// then adds the editor's own words from the table.
void cVXLegacyControl::ControlVocabularyVXWinTextEdit(cIVXScriptVocab* vocabulary) {
    vocabulary->AddTranslation("VXWinTextEdit", kTextEditCLSID);
    vocabulary->AddTranslation("IVXWinTextEdit", cIVXWinTextEdit::kIID);
    RegisterKind(kTextEditCLSID, cIVXWinTextEdit::kIID, &InterpretPropertiesVXWinTextEdit);
    for (const auto& entry : kWords) {
        vocabulary->AddTranslation(entry.word, entry.id);
    }
}

// Returns false, with nothing changed, when the window is null or is not a text editor. Unlike the
// static text, the editor deals with autofit in the second pass only.
bool cVXLegacyControl::InterpretPropertiesVXWinTextEdit(cIVXWin* window,
                                                        const cVXScriptPropertyArray& properties,
                                                        bool first) {
    cKJAutoRefCount<cIVXWinTextEdit> editor;
    if (window == nullptr || !window->QueryInterface(cIVXWinTextEdit::kIID, editor.AsPPVoidParam())) {
        return false;
    }
    if (first) {
        FirstPass(window, editor, properties);
        return true;
    }
    // Whole lines need the initialised editor's font.
    const bool autofit = HasScriptProperty(properties, kAutofit);
    // Stored for both outcomes, so that a script without the word clears an earlier setting and
    // the writer sees the current one.
    SetAutofitParam(window, autofit);
    if (autofit) {
        editor->ResizeWindowForExactLineHeights();
    }
    return true;
}

// The void pointer must have come from a cIVXWinTextEdit pointer, since the cast cannot check it.
// The words come out in a fixed order, beginning with the flags.
bool ScriptFragmentVXWinTextEdit(void* kind, cIVXString& text) {
    auto* editor = static_cast<cIVXWinTextEdit*>(kind);
    cIVXWin* window = editor->AsIVXWin();
    AppendScriptFlagTable(text, editor->GetFlags(), kDefaultFlags, kFlagWriteTable);
    uint32_t fontId = 0;
    // The id counts only if the call succeeds, so the result travels with it to the font writer.
    const bool hasFontId = editor->GetFontStyle(fontId);
    AppendScriptFontStyle(text, hasFontId, fontId);
    const char* value = editor->GetText();
    // An editor that returns no text is written with an empty quoted value, so the word is present
    // in every case and a null pointer never reaches the writer.
    AppendScriptQuoted(text, "initvalue", value != nullptr ? value : "");
    // The writer's colour order is the reader's.
    for (const auto& colour : kColors) {
        uint32_t native = 0;
        // A colour the editor does not report is left out, and the reader then leaves that colour
        // alone.
        if (editor->GetFontColor(colour.index, native)) {
            AppendScriptNative(text, colour.word, native);
        }
    }
    uint32_t native = 0;
    editor->GetCaretColor(native);
    AppendScriptNative(text, "caretcolor", native);
    // Reset before the next getter, whose result is not checked; otherwise the caret colour could
    // be written as the highlight colour.
    native = 0;
    editor->GetHighlightFillColor(native);
    AppendScriptNative(text, "highlightcolor", native);
    bool outline = false;
    native = 0;
    // The colour is written only while the outline is in use. The flag table writes "outline" as
    // well, and the reader needs that word switched on beside the colour to restore the outline.
    if (editor->GetOutlineUse(outline, native) && outline) {
        AppendScriptNative(text, "outlinecolor", native);
    }
    AppendScriptInt(text, "maxtext", static_cast<int32_t>(editor->GetMaximumTextToAllow()));
    AppendScriptInt(text, "maxglyphs", static_cast<int32_t>(editor->GetMaximumGlyphsToAllow()));
    AppendScriptPair(text, "gutters", static_cast<int32_t>(editor->GetTextGutterX()),
                     static_cast<int32_t>(editor->GetTextGutterY()));
    // Turned round again to match the reader: an editor in insert mode is written with "overwrite"
    // off.
    AppendScriptYesNo(text, "overwrite", !editor->GetInsertMode());
    uint32_t index = 0;
    // Index and position are two views of the insertion point, and each is written if the editor
    // can supply it. On reading, the position is applied last.
    if (editor->GetInsertionIndex(index)) {
        AppendScriptInt(text, "insertindex", static_cast<int32_t>(index));
    }
    uint32_t line = 0;
    uint32_t column = 0;
    if (editor->GetInsertionLineAndColumn(line, column)) {
        AppendScriptPair(text, "insertpos", static_cast<int32_t>(line), static_cast<int32_t>(column));
    }
    AppendScriptInt(text, "caretperiod", static_cast<int32_t>(editor->GetCaretPeriod()));
    AppendScriptInt(text, "maxundo", static_cast<int32_t>(editor->GetMaxUndoLevelCount()));
    static const char* const kImageWords[] = {"hscrollimage", "vscrollimage"};
    static const char* const kRectWords[] = {"hscrollimageRect", "vscrollimageRect"};
    for (uint32_t i = 0; i < 2; ++i) {
        cVXPersistResourceKey key;
        // The key comes from the window parameter and not from the editor, so it is written even
        // if the image failed to load, while an image set without a key gives no word.
        if (nsVXUIScriptUtils::GetResourceKeyParam(window, kScrollImages[i].keyParam, key)) {
            AppendScriptIDPair(text, kImageWords[i], key.group, key.instance);
        }
    }
    // A separate loop puts both areas after both image words. It asks the editor and not the
    // stored key, so an image that did not load has its key written, but no area unless the editor
    // holds another image there.
    for (uint32_t i = 0; i < 2; ++i) {
        cKJRect area;
        if (ScrollImageArea(editor, kScrollImages[i].horizontal, area)) {
            AppendScriptRect(text, kRectWords[i], area.left, area.top, area.right, area.bottom);
        }
    }
    // Written as a bare word, because the reader tests only whether it is present.
    if (GetAutofitParam(window)) {
        AppendScriptRaw(text, "autofit");
    }
    return true;
}
