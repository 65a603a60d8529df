/*
 * Gives project tests their common setup: a repeatable GUID source, whole-file reads and writes,
 * and a fixture with persistence, languages and a project system running over a sample-game home.
 * FixedGuids swaps the source on construction and puts the old one back on destruction.
 * ProjectStore starts its services one after another in SetUp, and TearDown undoes that in
 * reverse, from the project system down to the sample. A derived fixture can leave out or replace
 * the language manager through two virtual methods that SetUp calls.
 */
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "app/projects/JQProject.h"
#include "app/projects/JQProjectIds.h"
#include "app/projects/JQProjectSystem.h"
#include "family/common/QVServiceAccessors.h"
#include "family/common/tools/QVSampleGame.h"
#include "family/common/tools/QVSampleGameApp.h"
#include "family/persist/QVPersistCOMDirector.h"
#include "family/persist/QVPersistSystemService.h"
#include "family/persist/tests/QVSampleGamePersistence.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJCOMDllDirector.h"
#include "testing/VXFakeFrameWork.h"
#include "testing/VXSampleGameHome.h"
#include "text/KJLanguageManagerService.h"

namespace nJQProjectTest {

// GUID bytes 00 01 ... 0f, so ids made from them are fixed.
inline bool CountingGuid(uint8_t (&bytes)[16]) {
    for (int index = 0; index < 16; ++index) {
        bytes[index] = static_cast<uint8_t>(index);
    }
    return true;
}

// Fixes the GUID source for the scope.
class FixedGuids {
public:
    explicit FixedGuids(nPendra::tGuidSource source = CountingGuid)
        : mPrevious(nPendra::SetGuidSource(source)) {}
    ~FixedGuids() { nPendra::SetGuidSource(mPrevious); }
    // A copy would put the previous source back a second time, perhaps over a later one.
    FixedGuids(const FixedGuids&) = delete;
    FixedGuids& operator=(const FixedGuids&) = delete;

private:
    nPendra::tGuidSource mPrevious;
};

inline std::string FileText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    // If the file cannot be opened this inserts nothing, so a missing file reads like an empty
    // one.
    text << file.rdbuf();
    return text.str();
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
    // The folder must exist already, since opening a stream does not create it.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << bytes;
}

// The persistence system over a sample-game home, the language manager and a project system, as the
// application starts them.
class ProjectStore : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mSample.StartComponents());
        mSample.StartApplication();
        ASSERT_TRUE(mSample.StartPersistence());
        mPersist = mSample.Persistence();
        if (WithLanguageManager()) {
            mLanguages = MakeLanguageManager();
            ASSERT_TRUE(mLanguages->Init());
            ASSERT_TRUE(mFramework.AddSystemService(mLanguages));
        }
        mSystem = new nPendra::cJQProjectSystem();
        ASSERT_TRUE(mSystem->Init());
    }
    void TearDown() override {
        // TearDown also runs after a failed assertion in SetUp, so each service may still be null
        // here.
        if (mSystem != nullptr) {
            mSystem->Shutdown();
        }
        mSystem = nullptr;
        if (mLanguages != nullptr) {
            mLanguages->Shutdown();
            mFramework.RemoveSystemService(mLanguages);
        }
        mLanguages = nullptr;
        mPersist = nullptr;
        mSample.Stop();
    }
    virtual bool WithLanguageManager() const { return true; }
    virtual cKJLanguageManager* MakeLanguageManager() const { return new cKJLanguageManager(); }

    // The path ends in a slash, so a project's folder name can be appended directly.
    std::string StoreFolder() const { return mSample.Layout().userDataDir + "Projects/"; }

    // A new plain project with a name and a kind's record type, holding one reference.
    static cKJAutoRefCount<nPendra::cIJQProject> NewProject(const char* name, uint32_t type,
                                                            int64_t modified = 1000) {
        cKJAutoRefCount<nPendra::cIJQProject> project(new nPendra::cJQProject());
        project->SetName(name);
        project->SetType(type);
        project->SetLastModified(KJDateTime(modified));
        return project;
    }

    // Declared first because mSample is built over it; members are destroyed in reverse order, so
    // it also outlives them.
    vx::testing::FakeFrameWork mFramework;
    nQVPersistTest::SampleGamePersistence mSample{mFramework};
    cKJAutoRefCount<cQVPersistSystem> mPersist;
    cKJAutoRefCount<cKJLanguageManager> mLanguages;
    cKJAutoRefCount<nPendra::cJQProjectSystem> mSystem;
};

} // namespace nJQProjectTest
