#pragma once

#include <cstdint>
#include <vector>

#include "framework/KJAutoRefCount.h"
#include "framework/KJSystemService.h"
#include "ui/scripts/VXUIScriptInterfaces.h"

// The system service that builds windows from UI scripts: it owns one interpreter, is its target, makes
// one control per tag of a scriptable class, nests them with "children" and "/children", handles
// "define", and hands each run's controls out as a set. Main thread only.
class cVXUIScriptService : public cKJSystemService,
                           public cIVXUIScriptService,
                           public cIVXUILegacyScriptService,
                           public cIVXScriptTarget,
                           public cIVXScriptInterpretingTarget,
                           public cIVXScriptCompilingTarget {
public:
    static constexpr uint32_t kCLSID = 0xFA3562FB;
    static constexpr int32_t kPriority = -3000000;
    // A run fails (everything it made released) past these limits.
    static constexpr uint32_t kMaxChildrenDepth = 64;
    static constexpr uint32_t kMaxControls = 16384;

    enum class eError : int32_t {
        kNone = 0,
        kNoInterpreter,
        kScriptFailed,
        kTooDeep,
        kTooManyControls,
        kNested
    };
    // Why the last run failed; `tag` counts the tags read when it failed (from 1). When the interpreter
    // itself stopped at a place in the text, `line` and `column` give it (both from 1, columns in bytes);
    // otherwise they are 0.
    struct tError {
        eError code = eError::kNone;
        uint32_t tag = 0;
        uint32_t line = 0;
        uint32_t column = 0;
    };

    cVXUIScriptService();
    ~cVXUIScriptService() override;

    // The component framework's creator: a new service with a count of 0, as cIVXSystemService.
    static cIVXUnknown* Create();
    // The classes a tag may create: the legacy control (kind issues add theirs).
    static bool IsScriptableClass(uint32_t clsid);

    const tError& GetLastError() const { return mLastError; }

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    bool Init() override;
    bool Shutdown() override;

    cIVXWin* CreateWindowFromScript(const cVXPersistResourceKey& key, cIVXWin* parent,
                                    uint32_t controlId) override;
    bool CreateWindowFromScript(const cVXPersistResourceKey& key, cIVXWin* parent, uint32_t controlId,
                                uint32_t iid, void** out) override;
    cIVXScriptableControlSet* ExecuteScriptString(const cIVXString& script) override;
    cIVXScriptableControlSet* ExecuteScriptFile(const cIVXString& path) override;
    cIVXScriptableControlSet* ExecuteScriptResource(const cVXPersistResourceKey& key) override;
    cIVXScriptTerp* GetScriptInterpreter() override;
    cIVXUIScriptServiceResourceFactory* GetResourceFactory() override;
    bool SetResourceFactory(cIVXUIScriptServiceResourceFactory* factory) override;

    bool SetLegacyParent(cIVXWin* parent) override;
    bool SetLegacyWinProc(cIVXWinProc* procedure) override;

    bool ScriptBegin(cIVXScriptTerp* terp) override;
    bool ScriptEnd(cIVXScriptTerp* terp, bool succeeded) override;
    bool ScriptLiteral(cIVXScriptTerp* terp, cIVXString* literal) override;
    bool BeginExecuteTag(cIVXScriptTerp* terp, uint32_t tagId) override;
    bool EndExecuteTag(cIVXScriptTerp* terp, uint32_t tagId) override;
    bool ApplyProperty(cIVXScriptTerp* terp, uint32_t propertyId, cIVXVariant* value) override;
    bool ScriptTag(cIVXScriptTerp* terp, uint32_t tagId, const cVXScriptPropertyArray& properties) override;

private:
    bool TestSetup();
    // Runs one script through `run` and hands out the set.
    template <typename Run> cIVXScriptableControlSet* Execute(Run run);
    void EndRun();
    void Fail(eError code);

    cKJAutoRefCount<cIVXScriptTerp> mTerp;
    cKJAutoRefCount<cIVXScriptVocab> mRunVocabulary;
    bool mSetup = false;
    bool mRunning = false;
    std::vector<cKJAutoRefCount<cIVXScriptableControl>> mParents;
    cIVXScriptableControl* mLastControl = nullptr;
    bool mTagVocabularyPushed = false;
    uint32_t mTagId = 0;
    cKJAutoRefCount<cIVXScriptableControlSet> mSet;
    cKJAutoRefCount<cIVXScriptableControl> mCurrent;
    cKJAutoRefCount<cIVXWinProc> mWinProc;
    cKJAutoRefCount<cIVXUIScriptServiceResourceFactory> mFactory;
    uint32_t mTagCount = 0;
    tError mLastError;
    bool mRunFailed = false;
    // Set between ScriptBegin and ScriptEnd: a run started from inside a run is refused.
    bool mInRun = false;
    // The "children" levels open in this run (the legacy parent is not one).
    uint32_t mChildrenDepth = 0;
};
