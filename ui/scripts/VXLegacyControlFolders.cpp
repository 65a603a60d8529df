// The tabbed folders view's and the custom window's words and readers, and the folders view's writer.
#include <string>

#include "draw/VXBuffer.h"
#include "framework/KJAutoRefCount.h"
#include "text/KJVariant.h"
#include "ui/scripts/VXLegacyControl.h"
#include "ui/scripts/VXScriptFragmentFrames.h"
#include "ui/scripts/VXScriptProperties.h"
#include "ui/scripts/VXUIScriptUtils.h"
#include "ui/scripts/VXUIScriptWriter.h"
#include "ui/scripts/VXWinCustom.h"
#include "ui/views/VXWinFolders.h"

namespace {

constexpr uint32_t kFoldersCLSID = 0x078E8055;
constexpr uint32_t kImageType = 0x856DDBAC;
// The image-key parameter the button and option-group kinds use as well.
constexpr uint32_t kImageKeyParam = 0x2B343BEC;

enum : uint32_t {
    // Shared words of the common vocabulary.
    kFont = 0xF000,
    kImage = 0xF016,
    // The list box's word for one entry; the folders view reads it as one tab.
    kListElement = 0x502,
};

// Reads the font and then the image. The image part returns early when its text is absent or
// malformed, so a setting added after it would be skipped for such scripts.
void FirstPass(cIVXWinFolders* folders, const cVXScriptPropertyArray& properties) {
    cIVXWin* window = folders->AsIVXWin();
    uint32_t fontId = 0;
    cKJString text;
    if (GetScriptPropertyUint32(properties, kFont, fontId)) {
        folders->SetFontStyle(fontId);
        SetWinScriptUint32Param(window, fontId, 0);
    } else if (GetScriptPropertyString(properties, kFont, text)) {
        // A font named in the script is kept for the writer only; the view takes fonts by id.
        SetWinScriptStringParam(window, text, 0);
    }
    // Both numbers are hexadecimal: "{1a,2b}" gives group 26 and instance 43. The scan fills
    // signed numbers, which are cast to unsigned below. Unless both are found, neither the image
    // nor its key is set.
    int32_t ids[2] = {};
    if (!GetScriptPropertyString(properties, kImage, text) ||
        ScanScriptText(text.ToChar(), "{%x,%x}", ids, 2) != 2) {
        return;
    }
    const uint32_t group = static_cast<uint32_t>(ids[0]);
    const uint32_t instance = static_cast<uint32_t>(ids[1]);
    cKJAutoRefCount<cIVXBuffer> image;
    *image.AsPPTypeParam() = LoadScriptImageByID(group, instance);
    // An image that cannot be loaded leaves the view's outline bitmap alone, but the key is still
    // stored below, so the writer can give the script's reference back.
    if (image != nullptr) {
        folders->SetOutlineBmp(image);
    }
    // The folders writer reads this parameter to produce its "image" word, as it does not ask the
    // view for the bitmap.
    nsVXUIScriptUtils::SetResourceKeyParam(window, kImageKeyParam,
                                           cVXPersistResourceKey(kImageType, group, instance, 0));
    SetWinScriptKeyParam(window, group, instance, 0);
}

// The script's tabs replace whatever tabs the view had, also when it gives none.
void SecondPass(cIVXWinFolders* folders, const cVXScriptPropertyArray& properties) {
    folders->DeleteAllFolders();
    for (const auto& [id, value] : properties) {
        // Other properties, empty values and values that are not text are passed over. Each
        // remaining entry adds one tab, in the order of the array.
        if (id != kListElement || value == nullptr || value->GetType() != tagKJVariant::kText) {
            continue;
        }
        // The text is taken by its count, not up to a terminator; the string then supplies the
        // terminator that c_str() needs.
        const std::string name(value->RefKJChar(), value->RefKJChar() + value->GetCount());
        folders->AddFolder(cKJString(name.c_str()), 0);
    }
}

} // namespace

// Adds only the class and interface names. The property ids the reader looks for, such as kFont
// and kListElement, are not given words here.
void cVXLegacyControl::ControlVocabularyVXWinFolders(cIVXScriptVocab* vocabulary) {
    vocabulary->AddTranslation("VXWinFolders", kFoldersCLSID);
    vocabulary->AddTranslation("IVXWinFolders", cIVXWinFolders::kIID);
    RegisterKind(kFoldersCLSID, cIVXWinFolders::kIID, &cVXLegacyControl::InterpretPropertiesVXWinFolders);
}

// The two passes do different work: the first sets the font and the image, the second rebuilds the
// tabs. Returns false only without a window or without the folders interface; a bad property does
// not make it fail.
bool cVXLegacyControl::InterpretPropertiesVXWinFolders(cIVXWin* window,
                                                       const cVXScriptPropertyArray& properties, bool first) {
    cKJAutoRefCount<cIVXWinFolders> folders;
    if (window == nullptr || !window->QueryInterface(cIVXWinFolders::kIID, folders.AsPPVoidParam())) {
        return false;
    }
    if (first) {
        FirstPass(folders, properties);
    } else {
        SecondPass(folders, properties);
    }
    return true;
}

void cVXLegacyControl::ControlVocabularyVXWinCustom(cIVXScriptVocab* vocabulary) {
    vocabulary->AddTranslation("VXWinCustom", cVXWinCustom::kCLSID);
    vocabulary->AddTranslation("IVXWinCustom", cIVXWinCustom::kIID);
    RegisterKind(cVXWinCustom::kCLSID, cIVXWinCustom::kIID,
                 &cVXLegacyControl::InterpretPropertiesVXWinCustom);
}

// The custom window has no properties of its own to read, so both passes succeed without looking
// at the window, even a null one.
bool cVXLegacyControl::InterpretPropertiesVXWinCustom(cIVXWin*, const cVXScriptPropertyArray&, bool) {
    return true;
}

// Appends the font, the image key and the tabs, and returns true even when none of them is there.
bool ScriptFragmentVXWinFolders(cIVXWinFolders* folders, cIVXString& text) {
    uint32_t fontId = 0;
    cKJString fontText;
    // The word needs both steps: the view must give a font style id, and that id must have a
    // script text. If either fails, no font is written.
    if (folders->GetFontStyle(fontId) && GetScriptFontStyleText(fontId, fontText)) {
        AppendScriptWord(text, "font", fontText.ToChar());
    }
    cVXPersistResourceKey key;
    if (nsVXUIScriptUtils::GetResourceKeyParam(folders->AsIVXWin(), kImageKeyParam, key)) {
        AppendScriptIDPair(text, "image", key.group, key.instance);
    }
    cKJString name;
    // Indices run from 0 until the view has no tab at the index. Each tab gives one "listelement",
    // the same entry SecondPass turns back into one tab.
    for (int32_t index = 0; folders->GetFolderByIndex(index, name); ++index) {
        AppendScriptQuoted(text, "listelement", name.ToChar());
    }
    return true;
}
