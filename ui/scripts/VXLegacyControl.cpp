/*
 * Turns the property list of a script tag into a live window, and keeps the tables that link a
 * window class to its interface and its reader. Constructing the first control runs the vocabulary
 * rows, whose RegisterKind calls fill the two maps that SetParameters later searches. SetParent
 * and UseWinProc store values that SetParameters consumes, so they have to come before it. The
 * destructor takes the window down again if the control owns it.
 */
#include "ui/scripts/VXLegacyControl.h"

#include <new>

#include "framework/KJServiceGetters.h"
#include "framework/VXCOM.h"
#include "framework/VXWinMgr.h"
#include "text/KJVariant.h"
#include "ui/scripts/VXScriptProperties.h"
#include "ui/scripts/VXUIScriptWriter.h"
#include "ui/scripts/VXWinCustom.h"

namespace {

constexpr uint32_t kPropertyClassID = 0xFFFFFFFF;
constexpr uint32_t kPropertyInterfaceID = 0xFFFFFFFE;
constexpr uint32_t kVocabularyCLSID = 0xBA2E7954;
constexpr uint32_t kPlainWindowCLSID = 0xE2BA00EE;

} // namespace

cIVXScriptVocab* cVXLegacyControl::spLocalVocab = nullptr;
uint32_t cVXLegacyControl::sVocabularyHolders = 0;
std::map<uint32_t, cVXLegacyControl::tInterpretFunction> cVXLegacyControl::sInterpretVocab;
std::map<uint32_t, uint32_t> cVXLegacyControl::sCLSIDtoIIDMap;
// One row a kind, in the order the vocabulary is built; the common words come first.
cVXLegacyControl::tVocabularyFunction cVXLegacyControl::sVocabularyFunctions[kVocabularyRows] = {
    // common window properties
    &cVXLegacyControl::ControlVocabularyVXWinCommon,
    // flat rectangle
    &cVXLegacyControl::ControlVocabularyVXWinFlatRect,
    // static text
    &cVXLegacyControl::ControlVocabularyVXWinText,
    // text editor
    &cVXLegacyControl::ControlVocabularyVXWinTextEdit,
    // list box
    &cVXLegacyControl::ControlVocabularyVXWinListBox,
    // combo box
    &cVXLegacyControl::ControlVocabularyVXWinCombo,
    // button
    &cVXLegacyControl::ControlVocabularyVXWinBtn,
    // bitmap
    &cVXLegacyControl::ControlVocabularyVXWinBMP,
    // slider
    &cVXLegacyControl::ControlVocabularyVXWinSlider,
    // scroll bar
    &cVXLegacyControl::ControlVocabularyVXWinScrollbar,
    // line input
    &cVXLegacyControl::ControlVocabularyVXWinLineInput,
    // option group
    &cVXLegacyControl::ControlVocabularyVXWinOptGrp,
    // spinner
    &cVXLegacyControl::ControlVocabularyVXWinSpinner,
    // outline
    &cVXLegacyControl::ControlVocabularyVXWinOutline,
    // text ticker
    &cVXLegacyControl::ControlVocabularyVXWinTextTicker,
    // file browser
    &cVXLegacyControl::ControlVocabularyVXWinFileBrowser,
    // tree view
    &cVXLegacyControl::ControlVocabularyVXWinTreeView,
    // folders
    &cVXLegacyControl::ControlVocabularyVXWinFolders,
    // grid
    &cVXLegacyControl::ControlVocabularyVXWinGrid,
    // custom window
    &cVXLegacyControl::ControlVocabularyVXWinCustom,
    // image scroll bar
    &cVXLegacyControl::ControlVocabularyVXWinScrollbar2,
    // framed window
    &cVXLegacyControl::ControlVocabularyQX3WinGen,
};

// A null reader still maps the class to its interface, so such a window can be created but gets
// the common properties alone.
void cVXLegacyControl::RegisterKind(uint32_t clsid, uint32_t iid, tInterpretFunction reader) {
    if (reader != nullptr) {
        sInterpretVocab.emplace(iid, reader);
    }
    sCLSIDtoIIDMap.emplace(clsid, iid);
}

cVXLegacyControl::cVXLegacyControl() {
    if (spLocalVocab != nullptr) {
        spLocalVocab->AddRef();
        mHoldsVocabulary = true;
        ++sVocabularyHolders;
        return;
    }
    cIVXScriptVocab* vocabulary = nullptr;
    // On failure spLocalVocab stays null and mHoldsVocabulary false: this control lives without a
    // vocabulary, its destructor releases nothing, and the next control tries again.
    if (VXCOM() == nullptr || !VXCOM()->GetClassObject(kVocabularyCLSID, cIVXScriptVocab::kIID,
                                                       reinterpret_cast<void**>(&vocabulary))) {
        return;
    }
    spLocalVocab = vocabulary;
    mHoldsVocabulary = true;
    sVocabularyHolders = 1;
    for (tVocabularyFunction function : sVocabularyFunctions) {
        if (function != nullptr) {
            function(spLocalVocab);
        }
    }
}

// An owned window leaves its parent before Shutdown, so the parent is not left holding a child
// that has been shut down. A window that is not owned just loses this control's references.
cVXLegacyControl::~cVXLegacyControl() {
    if (mWindow != nullptr && mOwnWindow) {
        cKJAutoRefCount<cIVXWin> window(mWindow);
        if (cIVXWin* parent = window->GetParentWin()) {
            parent->ChildRemove(window);
        }
        window->Shutdown();
    }
    mWindow = nullptr;
    mParentWindow = nullptr;
    mWinProc = nullptr;
    // The count of live controls decides, not the vocabulary's own: an interpreter may still hold it.
    if (mHoldsVocabulary && spLocalVocab != nullptr) {
        cIVXScriptVocab* vocabulary = spLocalVocab;
        // With two controls alive, the first destructor takes the count from 2 to 1 and leaves the
        // pointer; the second reaches 0 and clears it, so the next control builds the vocabulary
        // afresh. The local copy is needed because Release comes after the clearing.
        if (--sVocabularyHolders == 0) {
            spLocalVocab = nullptr;
        }
        vocabulary->Release();
    }
}

// The new object has a count of 0, so the caller must add the first reference; out of memory gives
// null. The cast goes through the same base that QueryInterface returns for id 1.
cIVXUnknown* cVXLegacyControl::Create() {
    return static_cast<cIVXScriptableControl*>(new (std::nothrow) cVXLegacyControl());
}

bool cVXLegacyControl::QueryInterface(uint32_t iid, void** out) {
    if (iid == 1 || iid == cIVXScriptableControl::kIID) {
        *out = static_cast<cIVXScriptableControl*>(this);
    } else if (iid == cIVXRenderControl::kIID) {
        *out = static_cast<cIVXRenderControl*>(this);
    } else if (iid == cIVXLegacyControl::kIID) {
        *out = static_cast<cIVXLegacyControl*>(this);
    } else {
        return false;
    }
    AddRef();
    return true;
}

uint32_t cVXLegacyControl::AddRef() {
    return ++mRefCount;
}

uint32_t cVXLegacyControl::Release() {
    if (mRefCount < 2) {
        delete this;
        return 0;
    }
    return --mRefCount;
}

bool cVXLegacyControl::CreateWindowOfClass(uint32_t clsid) {
    // A script names only window classes: the kinds', the plain and the custom window. Any other class
    // is never made, so a script cannot start services or other objects by id.
    if (clsid != kPlainWindowCLSID && clsid != cVXWinCustom::kCLSID && sCLSIDtoIIDMap.count(clsid) == 0) {
        return false;
    }
    return VXCOM() != nullptr && VXCOM()->GetClassObject(clsid, cIVXWin::kIID, mWindow.AsPPVoidParam());
}

bool cVXLegacyControl::SetParameters(const cVXScriptPropertyArray& properties) {
    uint32_t clsid = 0;
    if (!GetScriptPropertyUint32(properties, kPropertyClassID, clsid) || clsid == 0) {
        return false;
    }
    uint32_t iid = 0;
    // An interface named by the script wins over the one registered for the class; 0 means neither
    // is known.
    if (!GetScriptPropertyUint32(properties, kPropertyInterfaceID, iid)) {
        const auto entry = sCLSIDtoIIDMap.find(clsid);
        iid = entry != sCLSIDtoIIDMap.end() ? entry->second : 0;
    }
    // Three tries: the class asked for, then the first registered class with the wanted interface,
    // in order of class id, and last the custom window. The loop stops at its first match even if
    // that class cannot be created.
    if (!CreateWindowOfClass(clsid)) {
        bool made = false;
        for (const auto& [kindClass, kindInterface] : sCLSIDtoIIDMap) {
            if (kindInterface == iid) {
                made = CreateWindowOfClass(kindClass);
                break;
            }
        }
        if (!made && !CreateWindowOfClass(cVXWinCustom::kCLSID)) {
            return false;
        }
    }
    cKJAutoRefCount<cIVXWin> window(mWindow);
    // The window records the class asked for, not the fallback that was made, so the script's own
    // ids stay available to the writer.
    cKJAutoRefCount<cIVXVariant> classValue(new cKJVariant(clsid));
    window->SetParam(kScriptClassIDParam, classValue);
    if (iid != 0) {
        cKJAutoRefCount<cIVXVariant> interfaceValue(new cKJVariant(iid));
        window->SetParam(kScriptInterfaceIDParam, interfaceValue);
    }
    mOwnWindow = true;

    // The reader is chosen by interface, not by the class created, so after a fallback it may meet
    // a window of another kind.
    const auto readerEntry = sInterpretVocab.find(iid);
    const tInterpretFunction reader = readerEntry != sInterpretVocab.end() ? readerEntry->second : nullptr;
    if (reader != nullptr) {
        reader(window, properties, true);
    }
    InterpretPropertiesVXWinCommon(window, properties, true);
    // The window procedure must be in place before Init, whose message it may have to answer.
    DoExceptions(true);

    window->Init();
    // A parent set earlier is used once and let go. Without one the window goes under the main
    // window, and with no main window it stays unattached while the call still succeeds.
    if (mParentWindow != nullptr) {
        mParentWindow->ChildAdd(window);
        mParentWindow = nullptr;
    } else if (cIVXWinMgr* manager = KJ::WM(); manager != nullptr && manager->GetMainWindow() != nullptr) {
        manager->GetMainWindow()->ChildAdd(window);
    }
    window->PullToFront();

    DoExceptions(false);
    if (reader != nullptr) {
        reader(window, properties, false);
    }
    InterpretPropertiesVXWinCommon(window, properties, false);
    return true;
}

// Hands the stored window procedure to a framed window and drops it; with any other window it
// stays stored. The call after Init returns at once.
bool cVXLegacyControl::DoExceptions(bool first) {
    if (!first || mWinProc == nullptr || mWindow == nullptr) {
        return true;
    }
    cKJAutoRefCount<cIVXWinGen> framed;
    if (mWindow->QueryInterface(cIVXWinGen::kIID, framed.AsPPVoidParam())) {
        framed->SetWinProc(mWinProc);
        mWinProc = nullptr;
    }
    return true;
}

cIVXScriptVocab* cVXLegacyControl::GetControlVocabulary() {
    return spLocalVocab;
}

uint32_t cVXLegacyControl::GetID() {
    return mWindow != nullptr ? mWindow->GetID() : 0;
}

bool cVXLegacyControl::SetID(uint32_t id) {
    return mWindow != nullptr && mWindow->SetID(id);
}

// SetParameters sets ownership to true, so a caller who wants the destructor to leave the window
// running must clear it afterwards.
bool cVXLegacyControl::SetOwnControl(bool own) {
    mOwnWindow = own;
    return true;
}

bool cVXLegacyControl::ImplementInterface(cIVXScriptableControlSet*, uint32_t, uint32_t, cIVXVariant*) {
    return true;
}

// Takes the parent's window as it is now. If the parent has not made its window yet, is null or is
// no legacy control, SetParameters turns to the main window instead.
bool cVXLegacyControl::SetParent(cIVXScriptableControl* parent) {
    mParentWindow = nullptr;
    cKJAutoRefCount<cIVXLegacyControl> legacy;
    if (parent != nullptr && parent->QueryInterface(cIVXLegacyControl::kIID, legacy.AsPPVoidParam())) {
        mParentWindow = legacy->GetControl();
    }
    return true;
}

bool cVXLegacyControl::Render(cIVXDrawContext*) {
    return true;
}

bool cVXLegacyControl::SetArea(const cKJRect& area) {
    return mWindow != nullptr && mWindow->SetArea(area);
}

bool cVXLegacyControl::GetArea(cKJRect& area) {
    return mWindow != nullptr && mWindow->GetArea(area);
}

bool cVXLegacyControl::ControlEvent(const cKJPoint&, uint32_t) {
    return true;
}

cIVXWin* cVXLegacyControl::GetControl() {
    return mWindow;
}

// Leaves mOwnWindow as it is, so on a control that made no window itself the destructor will not
// shut this one down.
bool cVXLegacyControl::ForceControl(cIVXWin* window) {
    mWindow = window;
    return true;
}

bool cVXLegacyControl::UseWinProc(cIVXWinProc* procedure) {
    mWinProc = procedure;
    return true;
}

// The returned text carries one reference that the caller has to release; on failure *fragment is
// left as it was.
bool cVXLegacyControl::GetScriptFragment(cIVXString** fragment) {
    if (mWindow == nullptr || fragment == nullptr) {
        return false;
    }
    cKJString* text = new cKJString();
    text->AddRef();
    ScriptFragmentLegacy(mWindow, *text);
    *fragment = text;
    return true;
}
