/*
 * Reads named font styles from an ini file and registers them with the window controls and, during
 * a load, with the UI-script language. LoadFontStyles fills the vocabulary holder, and the
 * enumeration then passes each entry through SetFontStyleStatic to the sink. SetFontStyle does the
 * registering and looks at the holder to see whether the name should also become a script word.
 * The holder is the only state shared between these steps.
 */
#include "app/core/setup/JQWindowControlSetup.h"

#include "family/fontstyle/QVFontStyle.h"
#include "files/KJIniFile.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJServiceGetters.h"
#include "framework/KJWinProcInterfaces.h"
#include "framework/VXCOM.h"
#include "framework/VXFrameWork.h"
#include "draw/VXFont.h"
#include "ui/scripts/VXScriptInterfaces.h"
#include "ui/scripts/VXUIScriptInterfaces.h"
#include "ui/scripts/VXScriptVocab.h"

namespace nPendra {
namespace {

// The installer fills the same holder, so it lives here rather than in either application object.
cKJAutoRefCount<cIVXScriptVocab>& VocabularyHolder() {
    static cKJAutoRefCount<cIVXScriptVocab> holder;
    return holder;
}

cKJAutoRefCount<cIVXScriptTerp> ScriptInterpreter() {
    cKJAutoRefCount<cIVXScriptTerp> interpreter;
    cIVXFrameWork* framework = KJGetFramework();
    cKJAutoRefCount<cIVXUIScriptService> service;
    if (framework != nullptr &&
        framework->GetSystemService(cIVXUIScriptService::kServiceID, cIVXUIScriptService::kIID,
                                    service.AsPPVoidParam()) &&
        service != nullptr) {
        interpreter = service->GetScriptInterpreter();
    }
    return interpreter;
}

cKJAutoRefCount<cIVXScriptVocab> NewVocabulary() {
    cKJAutoRefCount<cIVXScriptVocab> vocabulary;
    cIVXCOM* com = VXCOM();
    if (com == nullptr ||
        !com->GetClassObject(cVXScriptVocab::kCLSID, cIVXScriptVocab::kIID, vocabulary.AsPPVoidParam())) {
        // Callers test only the pointer, so a failed creation has to leave it null.
        vocabulary = nullptr;
    }
    return vocabulary;
}

} // namespace

cIVXScriptVocab* FontStyleVocabulary() {
    return VocabularyHolder();
}

void SetFontStyleVocabulary(cIVXScriptVocab* vocabulary) {
    VocabularyHolder() = vocabulary;
}

bool SetFontStyle(const cKJString& name, const cKJString& styleLine) {
    uint32_t id = 0;
    cKJAutoRefCount<cIVXFont> font;
    *font.AsPPTypeParam() = CreateFontStyleFromSpecification(styleLine, &id);
    if (font == nullptr) {
        return false;
    }
    // Without a control manager the new font is dropped, yet the result is still true: it tells
    // only that the line gave a font.
    if (cIVXWinCtrlMgr* controls = KJ::WCM()) {
        controls->SetSystemFont(id, font);
        // The manager keeps the string it is given.
        controls->SetFontMapping(id, new cKJString(name));
        if (cIVXScriptVocab* vocabulary = FontStyleVocabulary()) {
            vocabulary->AddTranslation(name.ToChar(), id);
        }
    }
    return true;
}

void SetFontStyleStatic(const cKJString& name, const cKJString& styleLine, void* context) {
    if (context != nullptr) {
        // The sink's answer is dropped, so a line that gives no font does not stop the entries
        // after it.
        static_cast<cIJQFontStyleSink*>(context)->SetFontStyle(name, styleLine);
    }
}

bool LoadFontStyles(const cKJString& styleFile, cIJQFontStyleSink* sink) {
    if (cKJAutoRefCount<cIVXScriptTerp> interpreter = ScriptInterpreter()) {
        cKJAutoRefCount<cIVXScriptVocab> vocabulary = NewVocabulary();
        // The holder is filled only after the push succeeds, so names never go into a vocabulary
        // the interpreter did not take. Without an interpreter the styles are still read.
        if (vocabulary != nullptr && interpreter->PushVocabulary(vocabulary)) {
            SetFontStyleVocabulary(vocabulary);
        }
    }
    cKJIniFile file(styleFile);
    const bool read = file.EnumEntries(cKJString(kFontStyleSection), SetFontStyleStatic, sink);
    // Emptied whether or not the file was read, so that a later SetFontStyle adds no words.
    SetFontStyleVocabulary(nullptr);
    return read;
}

} // namespace nPendra
