/*
 * Turns the interpreter's callbacks into a nested set of controls. Execute sets up the interpreter
 * and starts it; ScriptBegin makes the set, BeginExecuteTag makes a control in mCurrent, ScriptTag
 * gives it its properties and moves it into the set, and ScriptEnd drops the set if the run
 * failed. Execute then hands the set to the caller. mParents is a stack with the innermost parent
 * at the front, and mLastControl is the control that a following "children" tag opens. All of this
 * state belongs to a single run, so a run started inside another is refused.
 */
#include "ui/scripts/VXUIScriptService.h"

#include <cstdio>
#include <new>

#include "framework/KJServiceGetters.h"
#include "framework/KJWinProcInterfaces.h"
#include "framework/VXCOM.h"
#include "framework/VXWinMgr.h"
#include "resdb/VXPersistResourceManager.h"
#include "text/KJNumberText.h"
#include "ui/scripts/VXLegacyControl.h"
#include "ui/scripts/VXScriptProperties.h"
#include "ui/scripts/VXScriptTerp.h"

namespace {

constexpr uint32_t kTerpCLSID = 0xBA2E7953;
// Repeats cVXScriptVocab::kCLSID, as the next constant repeats cVXScriptableControlSet::kCLSID; a
// change to either class id must be made here too.
constexpr uint32_t kVocabularyCLSID = 0xBA2E7954;
constexpr uint32_t kSetCLSID = 0x5A354595;
// These five ids are the values TestSetup gives to the words "children", "/children", "define",
// "name" and "val", so the two places must agree.
constexpr uint32_t kTagChildren = 1;
constexpr uint32_t kTagEndChildren = 2;
constexpr uint32_t kTagDefine = 3;
constexpr uint32_t kPropertyName = 4;
constexpr uint32_t kPropertyValue = 5;

// The last of several equal ids wins: for (4, a), (5, b), (4, c), id 4 gives c. `present` tells a
// property with a null value from one that is not there.
const cIVXVariant* LastValue(const cVXScriptPropertyArray& properties, uint32_t id, bool& present) {
    const cIVXVariant* value = nullptr;
    present = false;
    for (const auto& pair : properties) {
        if (pair.first == id) {
            value = pair.second;
            present = true;
        }
    }
    return value;
}

} // namespace

cVXUIScriptService::cVXUIScriptService() : cKJSystemService(kServiceID, kPriority, kPriority) {}

cVXUIScriptService::~cVXUIScriptService() {
    Shutdown();
}

cIVXUnknown* cVXUIScriptService::Create() {
    return static_cast<cIVXSystemService*>(new (std::nothrow) cVXUIScriptService());
}

bool cVXUIScriptService::IsScriptableClass(uint32_t clsid) {
    return clsid == cVXLegacyControl::kCLSID;
}

bool cVXUIScriptService::QueryInterface(uint32_t iid, void** out) {
    // Each interface is a separate base with its own address, so every branch casts before storing
    // into the untyped pointer. Ids not listed here go to the system service base, which does its
    // own counting.
    if (iid == 1 || iid == cIVXUIScriptService::kIID) {
        *out = static_cast<cIVXUIScriptService*>(this);
    } else if (iid == cIVXUILegacyScriptService::kIID) {
        *out = static_cast<cIVXUILegacyScriptService*>(this);
    } else if (iid == cIVXScriptTarget::kIID) {
        *out = static_cast<cIVXScriptTarget*>(this);
    } else if (iid == cIVXScriptInterpretingTarget::kIID) {
        *out = static_cast<cIVXScriptInterpretingTarget*>(this);
    } else if (iid == cIVXScriptCompilingTarget::kIID) {
        *out = static_cast<cIVXScriptCompilingTarget*>(this);
    } else {
        return cKJSystemService::QueryInterface(iid, out);
    }
    AddRef();
    return true;
}

// All the interfaces share the one count kept by cKJSystemService.
uint32_t cVXUIScriptService::AddRef() {
    return cKJSystemService::AddRef();
}

uint32_t cVXUIScriptService::Release() {
    return cKJSystemService::Release();
}

bool cVXUIScriptService::Init() {
    mRunning = true;
    return true;
}

bool cVXUIScriptService::Shutdown() {
    // Makes a second call harmless, such as the destructor's after an explicit Shutdown. Without
    // an earlier Init nothing is done here either.
    if (!mRunning) {
        return true;
    }
    if (mTerp != nullptr) {
        // Someone else may still hold the interpreter, so it must forget this service before the
        // service lets go of it.
        mTerp->SetScriptTarget(nullptr);
    }
    mTerp = nullptr;
    mSet = nullptr;
    mCurrent = nullptr;
    mFactory = nullptr;
    mParents.clear();
    mLastControl = nullptr;
    mRunning = false;
    return true;
}

bool cVXUIScriptService::TestSetup() {
    // An existing interpreter means the words are already in; after Shutdown the next use builds
    // both again.
    if (mTerp != nullptr) {
        return true;
    }
    if (VXCOM() == nullptr ||
        !VXCOM()->GetClassObject(kTerpCLSID, cIVXScriptTerp::kIID, mTerp.AsPPVoidParam())) {
        return false;
    }
    static const char* const kBefore[] = {"_null", "_children", "_/children", "_define", "_name", "_val"};
    // The position in the list is the value, so "_children" becomes 1 and "_val" becomes 5.
    for (uint32_t i = 0; i < 6; ++i) {
        mTerp->AddToken(kBefore[i], i);
    }
    // While this is set, ScriptBegin pushes no run vocabulary and EndRun returns at once, so a
    // script callback during setup cannot tie the words below to a run that ends.
    mSetup = true;
    mTerp->SetScriptTarget(static_cast<cIVXScriptTarget*>(this));
    static const struct {
        const char* word;
        uint32_t value;
    } kAfter[] = {{"none", 0},
                  {"children", 1},
                  {"/children", 2},
                  {"define", 3},
                  {"name", 4},
                  {"val", 5},
                  {"LEGACY", cVXLegacyControl::kCLSID},
                  {"comic9", 18},
                  {"comic10", 19}};
    for (const auto& entry : kAfter) {
        mTerp->AddToken(entry.word, entry.value);
    }
    mSetup = false;
    return true;
}

cIVXScriptTerp* cVXUIScriptService::GetScriptInterpreter() {
    TestSetup();
    return mTerp;
}

cIVXUIScriptServiceResourceFactory* cVXUIScriptService::GetResourceFactory() {
    return mFactory;
}

bool cVXUIScriptService::SetResourceFactory(cIVXUIScriptServiceResourceFactory* factory) {
    mFactory = factory;
    return true;
}

template <typename Run> cIVXScriptableControlSet* cVXUIScriptService::Execute(Run run) {
    // The outer run's parents and set are left untouched.
    if (mInRun) {
        mLastError = {eError::kNested, mTagCount};
        return nullptr;
    }
    mLastError = {};
    if (!TestSetup()) {
        mLastError.code = eError::kNoInterpreter;
        mParents.clear();
        return nullptr;
    }
    // Set again for each run, since GetScriptInterpreter hands the interpreter out and its target
    // may have been changed.
    mTerp->SetScriptTarget(static_cast<cIVXScriptTarget*>(this));
    const bool succeeded = run(mTerp.operator->());
    // Another interpreter class may stand behind the interface; only ours tells where it stopped.
    if (const auto* terp = dynamic_cast<const cVXScriptTerp*>(mTerp.operator->());
        terp != nullptr && terp->GetLastError().code != cVXScriptTerp::eError::kNone) {
        mLastError.line = terp->GetLastError().line;
        mLastError.column = terp->GetLastError().column;
    }
    if (!succeeded) {
        if (mLastError.code == eError::kNone) {
            mLastError.code = eError::kScriptFailed;
        }
        // Refused before any callback (no such file or record): the run still ends with no parents.
        mParents.clear();
        return nullptr;
    }
    // Null here as well when the interpreter succeeded but Fail was called during the run, because
    // ScriptEnd has then dropped the set. The caller's reference is added before the service gives
    // up its own.
    cIVXScriptableControlSet* set = mSet;
    if (set != nullptr) {
        set->AddRef();
    }
    mSet = nullptr;
    return set;
}

cIVXScriptableControlSet* cVXUIScriptService::ExecuteScriptString(const cIVXString& script) {
    return Execute([&](cIVXScriptTerp* terp) { return terp->ExecuteScriptString(script); });
}

cIVXScriptableControlSet* cVXUIScriptService::ExecuteScriptFile(const cIVXString& path) {
    return Execute([&](cIVXScriptTerp* terp) { return terp->ExecuteScriptFile(path); });
}

cIVXScriptableControlSet* cVXUIScriptService::ExecuteScriptResource(const cVXPersistResourceKey& key) {
    return Execute([&](cIVXScriptTerp* terp) { return terp->ExecuteScriptResource(key); });
}

cIVXWin* cVXUIScriptService::CreateWindowFromScript(const cVXPersistResourceKey& key, cIVXWin* parent,
                                                    uint32_t controlId) {
    // Must come before SetLegacyParent, which would otherwise push a parent into the stack of the
    // run in progress.
    if (mInRun) {
        mLastError = {eError::kNested, mTagCount};
        return nullptr;
    }
    cVXPersistResourceKey sized = key;
    cIVXPersistResourceManager* resources = KJ::RM();
    cIVXWinMgr* manager = KJ::WM();
    if (resources != nullptr && manager != nullptr && manager->GetMainWindow() != nullptr) {
        cIVXWin* main = manager->GetMainWindow();
        char text[32];
        // The decimal digits of the main window's size are used as hex digits: 1024 by 768 gives
        // "0x10240768". If the resource manager has no such key, the caller's group is put back.
        std::snprintf(text, sizeof(text), "0x%.4u%.4u", static_cast<unsigned>(main->GetW()),
                      static_cast<unsigned>(main->GetH()));
        sized.group = KJAtoUint32HexA(text);
        if (!resources->TestForKey(sized)) {
            sized.group = key.group;
        }
    }
    SetLegacyParent(parent);
    cKJAutoRefCount<cIVXScriptableControlSet> set;
    // Stores the returned pointer directly, so the reference Execute added is taken over and not
    // counted twice.
    set.AsPPTypeParam()[0] = ExecuteScriptResource(sized);
    if (set == nullptr) {
        return nullptr;
    }
    cIVXWin* window = nullptr;
    cKJAutoRefCount<cIVXLegacyControl> legacy;
    cIVXScriptableControl* control = set->GetByID(controlId);
    if (control != nullptr && control->QueryInterface(cIVXLegacyControl::kIID, legacy.AsPPVoidParam())) {
        window = legacy->GetControl();
        if (window != nullptr) {
            // The caller's own reference, taken before the set and its controls are released on
            // return.
            window->AddRef();
        }
    }
    // Done whether or not `controlId` was found. Otherwise releasing the set would take the run's
    // windows out of the tree.
    set->SetOwnControls(false);
    return window;
}

bool cVXUIScriptService::CreateWindowFromScript(const cVXPersistResourceKey& key, cIVXWin* parent,
                                                uint32_t controlId, uint32_t iid, void** out) {
    cIVXWin* window = CreateWindowFromScript(key, parent, controlId);
    if (window == nullptr) {
        return false;
    }
    // The answer carries its own reference, so the one from the call above is dropped in either
    // case.
    const bool answered = window->QueryInterface(iid, out);
    window->Release();
    return answered;
}

bool cVXUIScriptService::SetLegacyParent(cIVXWin* parent) {
    cKJAutoRefCount<cIVXLegacyControl> control;
    if (VXCOM() == nullptr || !VXCOM()->GetClassObject(cVXLegacyControl::kCLSID, cIVXLegacyControl::kIID,
                                                       control.AsPPVoidParam())) {
        return true;
    }
    control->ForceControl(parent);
    cKJAutoRefCount<cIVXScriptableControl> scriptable;
    if (control->QueryInterface(cIVXScriptableControl::kIID, scriptable.AsPPVoidParam())) {
        // The entry waits at the front until the next run ends, which is why ScriptBegin does not
        // clear mParents. Top-level tags of that run find it there as their parent.
        mParents.insert(mParents.begin(), scriptable);
    }
    return true;
}

bool cVXUIScriptService::SetLegacyWinProc(cIVXWinProc* procedure) {
    mWinProc = procedure;
    return true;
}

bool cVXUIScriptService::ScriptBegin(cIVXScriptTerp* terp) {
    mRunFailed = false;
    mInRun = true;
    mTagCount = 0;
    if (!mSetup) {
        // Non-null afterwards means that a vocabulary was pushed; EndRun relies on this to pop
        // exactly when there is something to pop.
        mRunVocabulary = nullptr;
        if (VXCOM() != nullptr && VXCOM()->GetClassObject(kVocabularyCLSID, cIVXScriptVocab::kIID,
                                                          mRunVocabulary.AsPPVoidParam())) {
            terp->PushVocabulary(mRunVocabulary);
        }
    }
    mSet = nullptr;
    if (VXCOM() != nullptr) {
        VXCOM()->GetClassObject(kSetCLSID, cIVXScriptableControlSet::kIID, mSet.AsPPVoidParam());
    }
    return true;
}

void cVXUIScriptService::EndRun() {
    if (mSetup) {
        return;
    }
    if (mRunVocabulary != nullptr) {
        mTerp->PopVocabulary();
        mRunVocabulary = nullptr;
    }
    mParents.clear();
    mChildrenDepth = 0;
    mLastControl = nullptr;
}

bool cVXUIScriptService::ScriptEnd(cIVXScriptTerp* terp, bool succeeded) {
    // A failure noted by Fail counts even if the interpreter reports success. Its code is kept,
    // and the general one is used only when no cause was recorded.
    if (!succeeded || mRunFailed) {
        mSet = nullptr;
        mCurrent = nullptr;
        if (mLastError.code == eError::kNone) {
            mLastError = {eError::kScriptFailed, mTagCount};
        }
    }
    // A run can stop inside a tag, before EndExecuteTag. The tag's vocabulary lies above the
    // run's, so it has to go before EndRun pops that one.
    if (mTagVocabularyPushed) {
        terp->PopVocabulary();
        mTagVocabularyPushed = false;
    }
    EndRun();
    mInRun = false;
    return true;
}

void cVXUIScriptService::Fail(eError code) {
    // Only the first failure is recorded, with the number of the tag that caused it.
    if (!mRunFailed) {
        mRunFailed = true;
        mLastError = {code, mTagCount};
    }
}

bool cVXUIScriptService::ScriptLiteral(cIVXScriptTerp*, cIVXString*) {
    return true;
}

bool cVXUIScriptService::BeginExecuteTag(cIVXScriptTerp* terp, uint32_t tagId) {
    ++mTagCount;
    mTagId = tagId;
    mCurrent = nullptr;
    // "children", "/children" and "define" leave here too, as their ids are not scriptable
    // classes; ScriptTag handles them with mCurrent null.
    if (mRunFailed || !IsScriptableClass(tagId) || VXCOM() == nullptr) {
        return false;
    }
    // The set counts finished controls, so with 16384 in it the next control tag fails the run.
    if (mSet != nullptr && mSet->GetSize() >= kMaxControls) {
        Fail(eError::kTooManyControls);
        return false;
    }
    if (!VXCOM()->GetClassObject(tagId, cIVXScriptableControl::kIID, mCurrent.AsPPVoidParam())) {
        return false;
    }
    cKJAutoRefCount<cIVXLegacyControl> legacy;
    if (mCurrent->QueryInterface(cIVXLegacyControl::kIID, legacy.AsPPVoidParam())) {
        legacy->UseWinProc(mWinProc);
    }
    // The parent is set before ScriptTag calls SetParameters, which makes the window.
    mCurrent->SetParent(mParents.empty() ? nullptr : mParents.front().operator->());
    // A plain pointer: mCurrent holds the control until ScriptTag inserts it, and then the set
    // does.
    mLastControl = mCurrent;
    if (cIVXScriptVocab* vocabulary = mCurrent->GetControlVocabulary()) {
        // Lets the tag's property names be read with the control's own words; EndExecuteTag takes
        // them away again.
        terp->PushVocabulary(vocabulary);
        mTagVocabularyPushed = true;
    }
    return true;
}

bool cVXUIScriptService::EndExecuteTag(cIVXScriptTerp* terp, uint32_t) {
    if (mTagVocabularyPushed) {
        terp->PopVocabulary();
        mTagVocabularyPushed = false;
    }
    return true;
}

bool cVXUIScriptService::ApplyProperty(cIVXScriptTerp*, uint32_t, cIVXVariant*) {
    return true;
}

bool cVXUIScriptService::ScriptTag(cIVXScriptTerp* terp, uint32_t tagId,
                                   const cVXScriptPropertyArray& properties) {
    // After a failure the remaining tags change nothing, "define" included.
    if (mRunFailed) {
        mCurrent = nullptr;
        return true;
    }
    if (mCurrent != nullptr && mSet != nullptr) {
        mCurrent->SetParameters(properties);
        mSet->Insert(mCurrent);
        mCurrent = nullptr;
        return true;
    }
    switch (tagId) {
    case kTagChildren:
        // For LEGACY A, children, LEGACY B, /children, LEGACY C: A goes to the front of mParents,
        // B gets A as parent, A is removed, and C gets whatever parent A had. Clearing
        // mLastControl means a "children" directly after another opens no level.
        if (mLastControl != nullptr) {
            // 64 levels may be open at once; the 65th fails the run.
            if (mChildrenDepth >= kMaxChildrenDepth) {
                Fail(eError::kTooDeep);
                return true;
            }
            mParents.insert(mParents.begin(), cKJAutoRefCount<cIVXScriptableControl>(mLastControl));
            mLastControl = nullptr;
            ++mChildrenDepth;
        }
        break;
    case kTagEndChildren:
        if (!mParents.empty()) {
            mParents.erase(mParents.begin());
            // The entry removed may be the legacy parent, which was not counted, so the depth
            // stays at 0 instead of wrapping.
            mChildrenDepth -= mChildrenDepth > 0 ? 1 : 0;
            mLastControl = mParents.empty() ? nullptr : mParents.front().operator->();
        }
        break;
    case kTagDefine: {
        bool hasName = false;
        bool hasValue = false;
        const cIVXVariant* name = LastValue(properties, kPropertyName, hasName);
        cIVXVariant* value = const_cast<cIVXVariant*>(LastValue(properties, kPropertyValue, hasValue));
        if (name != nullptr && name->GetType() == tagKJVariant::kText) {
            // The text is taken by its count, and the string supplies the terminator that the
            // token calls need.
            const std::string word(name->RefKJChar(), name->RefKJChar() + name->GetCount());
            // The old meaning goes first, so a "define" with a name but no value just removes the
            // word.
            terp->RemoveToken(word.c_str());
            if (value != nullptr) {
                terp->AddToken(word.c_str(), value);
            }
        }
        break;
    }
    default:
        break;
    }
    return true;
}
